"""A game at the console, typed by a script as a person would: the program runs on a
pseudo-terminal (so it prompts, highlights its moves and ponders as it does for a
person), and the person's moves come from a second copy of the program in xboard mode.
Both sides' game move files must hold the same game at the end.

usage: console_game.py TOLVAK [moves]
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import MOVE_RE, Suite, game_records, require  # noqa: E402
from xboard_sessions import latest_game_file, quit_cleanly, start  # noqa: E402

PROMPT = r'White\((\d+)\): $'
ANNOUNCE = r'Black\((\d+)\): (\S+) '
RESULT = r'(1-0|0-1|1/2-1/2) \{[^}]*\}|stalemate|game is a draw'


def check_console_game(s, full_moves=25):
    person = start(s, "person")
    person.send("new")
    person.send("st 0.1")
    person.send("go")
    console = s.engine(use_pty=True, name="console")
    console.expect(PROMPT, 10, "the first prompt")
    console.send("st 0.3")
    console.expect(PROMPT, 5, "the prompt after a command")
    console.send("e2e5")
    console.expect(r'Illegal move: e2e5', 5, "the refusal of an illegal move")
    console.expect(PROMPT, 5, "the prompt again")
    plies = 0
    result = None
    for number in range(1, full_moves + 1):
        m = person.expect(MOVE_RE.pattern + "|" + r'^(1-0|0-1|1/2-1/2) \{', 30, "the person's move")
        if not m.group(0).startswith("move"):
            result = m.group(0)
            break
        time.sleep(0.2)  # a person types after looking at the board
        console.send(m.group(1))
        plies += 1
        a = console.expect(ANNOUNCE + "|" + RESULT, 30, "the program's reply")
        if not a.group(0).startswith("Black"):
            result = a.group(0)
            break
        require(int(a.group(1)) == number, "reply numbered %s at move %d" % (a.group(1), number))
        person.send(a.group(2))
        plies += 1
        tail = console.unread()
        if re.search(RESULT, tail):
            result = re.search(RESULT, tail).group(0)
            break
    time.sleep(0.3)
    console.send("quit")
    console.expect(r'execution complete\.', 10)
    rc = console.wait(10)
    require(rc == 0, "console exit status %s" % rc)
    person.send("ping 1")
    person.expect(r'^pong 1$', 10)
    require(not re.search(r'^Illegal move', person.text, re.M), "the person's side refused a move")
    rec_c = game_records(latest_game_file(console))
    rec_p = game_records(latest_game_file(person))
    require(len(rec_c) >= plies and rec_c[:plies] == rec_p[:plies],
            "game move files differ:\nconsole %s\nperson  %s" % (rec_c[:plies], rec_p[:plies]))
    print("      %d plies typed and answered, result: %s" % (plies, result or "none (move limit)"))
    quit_cleanly(person)


def check_console_highlighting(s):
    # On a terminal the program's move and the stalemate are shown in reverse video:
    # the move text with the alarm inside the highlighting and the newline after it,
    # "stalemate" with its newline inside.
    console = s.engine(use_pty=True, name="console")
    console.expect(PROMPT, 10, "the first prompt")
    console.send("setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -")
    console.send("sd 2")
    console.send("go")
    console.expect(r'\n\x1b\[7m\x07White\(1\): Ra8# \x1b\[0m\n1-0 \{White mates\}\n', 10, "the highlighted mate")
    console.send("setboard 7k/5Q2/6K1/8/8/8/8/8 b - -")
    console.send("go")
    console.expect(r'\x1b\[7mstalemate\n\x1b\[0m', 10, "the highlighted stalemate")
    console.send("quit")
    console.expect(r'execution complete\.', 10)
    require(console.wait(10) == 0, "console exit status")


def check_console_input_while_thinking(s):
    # A terminal is polled during the search: "." shows the search state, an empty line
    # is answered "ok.", and "?" makes the program move at once. Each line but "." is
    # echoed for the side to move, Black's with the move number less one.
    console = s.engine(use_pty=True, name="console")
    console.expect(PROMPT, 10, "the first prompt")
    console.send("st 20")
    console.expect(PROMPT, 5, "the prompt after st")
    t0 = time.monotonic()
    console.send("e4")
    console.expect(r'depth +time +score +variation', 10, "the search under way")
    time.sleep(0.5)
    console.skip()
    console.send(".")
    console.expect(r'time: *\d+\.\d\d nodes:\d+\n(\d+:\d+/\d+  )+\n', 5, "the search state")
    console.send("")
    console.expect(r'(^|\r)ok\.\n', 5, "the answer to an empty line")
    console.send("?")
    console.expect(r'Black\(0\): \?\n', 5, "the echo of the move-now request")
    console.expect(ANNOUNCE, 5, "the move made at once")
    require(time.monotonic() - t0 < 10, "the program did not move at once")
    console.send("quit")
    console.expect(r'execution complete\.', 10)
    require(console.wait(10) == 0, "console exit status")


def check_console_ponder_hit(s):
    # At the console the program ponders on the move it predicts and says so; typing
    # that move is echoed, turns the ponder search into its own, and it answers.
    console = s.engine(use_pty=True, name="console")
    console.expect(PROMPT, 10, "the first prompt")
    console.send("st 1")
    console.expect(PROMPT, 5, "the prompt after st")
    console.send("e4")
    console.expect(ANNOUNCE, 20, "the reply to e4")
    predicted = console.expect(r'White\(2\): (\S+) \[pondering\]\n', 20, "the ponder announcement").group(1)
    time.sleep(0.3)
    console.send(predicted)
    console.expect(r'White\(2\): %s\n' % re.escape(predicted), 5, "the echo of the typed move")
    console.expect(r'predicted move made\.\n', 5, "the ponder hit")
    a = console.expect(ANNOUNCE, 20, "the reply after the ponder hit")
    require(a.group(1) == "2", "reply numbered %s" % a.group(1))
    console.send("quit")
    console.expect(r'execution complete\.', 10)
    require(console.wait(10) == 0, "console exit status")


if __name__ == "__main__":
    suite = Suite(sys.argv[1])
    moves = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    suite.run("console_game", lambda s: check_console_game(s, moves))
    suite.run("console_highlighting", check_console_highlighting)
    suite.run("console_input_while_thinking", check_console_input_while_thinking)
    suite.run("console_ponder_hit", check_console_ponder_hit)
    suite.finish()
