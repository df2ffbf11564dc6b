"""Scripted front-end sessions against the real binary: the handshake, moves, the
game-control words, move-now, ping, pondering, end of input, and a whole game of the
program against itself in which each side's record of the game is compared.

usage: xboard_sessions.py TOLVAK [group]   (groups: protocol, ponder, selfplay, threads; default all)
"""
import glob
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import MOVE_RE, Suite, SessionError, game_records, require  # noqa: E402

RESULT_RE = r'^(1-0|0-1|1/2-1/2) \{[^}]*\}\s*$'
MOVE_OR_RESULT = r'^(move [a-h][1-8][a-h][1-8][NBRQnbrq]?|(?:1-0|0-1|1/2-1/2) \{[^}]*\})\s*$'


# Lines every session sends after the handshake (the threads group's "cores 2").
START_LINES = []


def start(s, name="tolvak"):
    e = s.engine(name=name)
    e.send("xboard")
    e.send("protover 2")
    e.expect(r'^feature .*done=1', 3, "the feature line")
    for line in START_LINES:
        e.send(line)
    return e


def latest_game_file(e):
    files = sorted(glob.glob(os.path.join(e.cwd, "game.[0-9][0-9][0-9]")))
    require(files, "no game move file in %s" % e.cwd)
    return files[-1]


def quit_cleanly(e):
    e.send("quit")
    rc = e.wait(10)
    require(rc == 0, "%s: exit status %s after quit" % (e.name, rc))


def expect_move(e, timeout=20.0):
    return e.expect(MOVE_RE.pattern, timeout, "a move").group(1)


def no_complaints(e):
    bad = re.findall(r'^(Illegal move.*|Error.*|unrecognized.*|ERROR.*|command not legal now.*)$',
                     e.text, re.M)
    require(not bad, "%s complained: %s" % (e.name, bad[:3]))


# --- protocol group ---

def check_handshake(s):
    e = s.engine()
    e.send("xboard")
    e.send("protover 2")
    t0 = time.monotonic()
    m = e.expect(r'^feature (.*)$', 2, "the feature line")
    require(time.monotonic() - t0 < 2, "feature line took too long")
    text = m.group(1)
    feats = dict(re.findall(r'(\w+)=("[^"]*"|\S+)', text))
    want = {"ping": "1", "setboard": "1", "usermove": "0", "time": "1", "draw": "1", "sigint": "0",
            "sigterm": "0", "analyze": "1", "colors": "1", "myname": '"Tolvak 15.20"', "done": "1"}
    for k, v in want.items():
        require(feats.get(k) == v, "feature %s=%s expected, line was: %s" % (k, v, text))
    require(text.rstrip().endswith("done=1"), "done=1 must close the feature line")
    e.expect_not(r'^feature', 0.3, "a second feature line")
    for line in ("accepted ping", "accepted setboard", "rejected nps", "ping 17"):
        e.send(line)
    e.expect(r'^pong 17$', 3)
    no_complaints(e)
    quit_cleanly(e)


def check_ping_order(s):
    # Every line before a ping is done when the pong comes: after "new" and a move in
    # force mode, the position must already hold the move.
    e = start(s)
    for line in ("new", "force", "e2e4", "ping 3", "e7e5", "ping 4"):
        e.send(line)
    e.expect(r'^pong 3$', 3)
    e.expect(r'^pong 4$', 3)
    e.send("e7e5")
    e.expect(r'^Illegal move: e7e5$', 3, "black's e7e5 refused at white's turn")
    quit_cleanly(e)


def check_illegal_move_keeps_position(s):
    e = start(s)
    for line in ("new", "st 1", "e2e5"):
        e.send(line)
    e.expect(r'^Illegal move: e2e5$', 3)
    e.expect_not(MOVE_RE.pattern, 1.5, "a reply to an illegal move")
    e.send("e2e4")
    reply = expect_move(e)
    require(reply[1] in "78", "black's reply expected, got %s" % reply)
    e.send("e7e5")  # black's move at white's turn: refused, game goes on
    e.expect(r'^Illegal move: e7e5$', 3)
    e.send("ping 1")
    e.expect(r'^pong 1$', 3)
    quit_cleanly(e)


def check_undo_and_remove(s):
    e = start(s)
    for line in ("new", "force", "e2e4", "e7e5", "undo", "e7e5", "remove", "e7e5", "d2d4", "st 0.5", "go"):
        e.send(line)
    e.expect(r'^Illegal move: e7e5$', 3, "e7e5 refused after remove (white to move at the start)")
    reply = expect_move(e)
    require(reply[1] in "78", "black's reply expected, got %s" % reply)
    e.send("ping 2")
    e.expect(r'^pong 2$', 3)
    records = game_records(latest_game_file(e))
    require(len(records) >= 2 and records[0] == "d4", "first record should be d4: %s" % records)
    require(reply[2:4] in records[1], "second record %r is not the reply %s" % (records[1], reply))
    require(e.text.count("Illegal move") == 1, "only the one refusal expected")
    quit_cleanly(e)


SETBOARD_CASES = [
    # position, expected output lines (in order), whether a move must come
    ("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", [r'^move a1a8$', r'^1-0 \{White mates\}$'], True),
    ("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", [r'^move a8a1$', r'^0-1 \{Black mates\}$'], True),
    ("6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", [r'^0-1 \{Black mates\}$'], False),
    ("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", [r'^1/2-1/2 \{stalemate\}$'], False),
]


def check_setboard_then_go(s):
    for fen, lines, moves in SETBOARD_CASES:
        e = start(s, name="tolvak[%s]" % fen)
        for line in ("new", "force", "setboard " + fen, "st 2", "go"):
            e.send(line)
        for pattern in lines:
            e.expect(pattern, 15)
        if not moves:
            e.send("ping 5")
            e.expect(r'^pong 5$', 3)
            require(not MOVE_RE.search(e.text), "no move expected in %s" % fen)
        no_complaints(e)
        quit_cleanly(e)


def check_move_now(s):
    e = start(s)
    for line in ("new", "force", "st 60", "go"):
        e.send(line)
    time.sleep(1.0)
    e.skip()
    t0 = time.monotonic()
    e.send("?")
    reply = expect_move(e, 5)
    took = time.monotonic() - t0
    require(took < 3, "move-now took %.1fs" % took)
    require(reply[1] in "12", "white's move expected, got %s" % reply)
    print("      move-now answered in %.2fs" % took)
    quit_cleanly(e)


def check_ping_while_thinking(s):
    e = start(s)
    for line in ("new", "force", "st 2", "go", "ping 9"):
        e.send(line)
    m = e.expect(MOVE_RE.pattern, 20, "the move")
    e.expect(r'^pong 9$', 5)
    before = e.text[:m.start()]
    require("pong 9" not in before, "pong came before the move it must follow")
    quit_cleanly(e)


def check_end_of_input(s):
    for when in ("idle", "thinking"):
        e = start(s, name="tolvak[%s]" % when)
        e.send("new")
        if when == "thinking":
            e.send("force")
            e.send("st 60")
            e.send("go")
            time.sleep(0.5)
        t0 = time.monotonic()
        e.close_input()
        rc = e.wait(10)
        require(rc == 0, "exit status %s at end of input (%s)" % (rc, when))
        require(time.monotonic() - t0 < 5, "took %.1fs to exit" % (time.monotonic() - t0))


# --- ponder group ---

def check_ponder_hit_and_miss(s):
    e = start(s)
    for line in ("new", "hard", "post", "display general", "st 1", "e2e4"):
        e.send(line)
    expect_move(e)
    hint = e.expect(r'^Hint: (\S+)$', 10, "the hint of the ponder move").group(1)
    time.sleep(0.3)
    e.send("ping 21")
    e.expect(r'^pong 21$', 2, "an immediate pong while pondering")
    e.send("e2e5")
    e.expect(r'^Illegal move: e2e5$', 3, "an illegal move refused while pondering")
    t0 = time.monotonic()
    e.send(hint)
    e.expect(r'^predicted move made\.$', 3)
    reply = expect_move(e)
    print("      ponder hit on %s answered %s in %.2fs" % (hint, reply, time.monotonic() - t0))
    hint = e.expect(r'^Hint: (\S+)$', 10, "the next ponder move").group(1)
    other = "a2a3" if hint not in ("a3", "a2a3") else "h2h3"
    e.send(other)
    reply = expect_move(e)
    require("predicted move made." not in e.text[e.text.rfind("Hint:"):], "a miss taken for a hit")
    e.send("ping 22")
    e.expect(r'^pong 22$', 5)
    records = game_records(latest_game_file(e))
    require(len(records) == 6 and records[0] == "e4" and records[4] == other[2:4],
            "records after two pondered moves: %s" % records)
    no_illegal = [l for l in re.findall(r'^Illegal move.*$', e.text, re.M) if "e2e5" not in l]
    require(not no_illegal, "unexpected refusals: %s" % no_illegal)
    quit_cleanly(e)


def check_new_and_force_end_ponder(s):
    for word in ("new", "force"):
        e = start(s, name="tolvak[%s]" % word)
        for line in ("new", "hard", "post", "st 1", "e2e4"):
            e.send(line)
        expect_move(e)
        e.expect(r'^Hint: ', 10)
        time.sleep(0.3)
        e.send(word)
        e.send("ping 31")
        e.expect(r'^pong 31$', 3, "pong after %s during pondering" % word)
        e.skip()
        if word == "new":
            e.send("d2d4")  # a fresh game: white's first move is legal again
            reply = expect_move(e)
            require(reply[1] in "78", "black's reply expected, got %s" % reply)
        else:
            e.send("d2d4")  # force mode: accepted, and no reply
            e.expect_not(MOVE_RE.pattern, 2, "a move in force mode")
        e.send("ping 32")
        e.expect(r'^pong 32$', 3)
        no_complaints(e)
        quit_cleanly(e)


def check_finished_ponder_search_is_reused(s):
    # With a depth limit the ponder search ends by itself; the predicted move typed
    # afterwards is then answered from that search: no new search, so no statistics.
    e = start(s)
    for line in ("new", "hard", "post", "display stats", "sd 7", "e2e4"):
        e.send(line)
    expect_move(e)
    hint = e.expect(r'^Hint: (\S+)$', 10, "the hint of the ponder move").group(1)
    e.expect(r'time=.* n=\d+', 10, "the end of the ponder search")
    time.sleep(0.5)
    e.skip()
    sent_at = len(e.text)
    e.send(hint)
    m = e.expect(MOVE_RE.pattern, 10, "the stored reply")
    between = e.text[sent_at:m.start()]
    require(not re.search(r'time=.* n=\d+', between), "a new search ran for a predicted move: %r" % between)
    e.send("ping 41")
    e.expect(r'^pong 41$', 3)
    no_complaints(e)
    quit_cleanly(e)

def check_force_after_ponder_hit(s):
    # The predicted move turns pondering into the program's own search; "force" (or
    # "new") then ends it: the opponent's move stands and no reply is sent.
    for word in ("force", "new"):
        e = start(s, name="tolvak[%s]" % word)
        for line in ("new", "hard", "post", "st 2", "e2e4"):
            e.send(line)
        expect_move(e)
        hint = e.expect(r'^Hint: (\S+)$', 10, "the hint of the ponder move").group(1)
        time.sleep(0.3)
        e.skip()
        sent_at = len(e.text)
        e.send(hint)
        time.sleep(0.5)
        e.send(word)
        e.send("ping 51")
        e.expect(r'^pong 51$', 3)
        e.expect_not(MOVE_RE.pattern, 1.0, "a reply after %s" % word)
        require(not MOVE_RE.search(e.text, sent_at), "a reply was sent after %s: %s" % (word, e.text[sent_at:]))
        if word == "force":
            records = game_records(latest_game_file(e))
            require(len(records) == 3 and records[0] == "e4" and records[2] == hint.rstrip("+#"),
                    "the pondered move should be the last record: %s" % records)
        else:
            e.send("d2d4")
            reply = expect_move(e)
            require(reply[1] in "78", "black's reply in the new game expected, got %s" % reply)
        no_complaints(e)
        quit_cleanly(e)


def check_line_during_the_search_for_a_ponder_move(s):
    # Without a predicted move the program first searches briefly for one. A line that
    # cuts that search short is read by the ponder search that follows: the hint comes
    # before the pong, and pondering goes on until something ends it.
    e = start(s)
    for line in ("new", "hard", "post", "display general", "st 30",
                 "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -"):
        e.send(line)
    e.expect(r'^ +puzzling over a move to ponder\.$', 5, "the search for a move to ponder")
    time.sleep(0.5)
    e.send("ping 7")
    hint = e.expect(r'^Hint: (\S+)$', 5, "the hint after the short search").group(1)
    e.expect(r'^pong 7$', 5, "the pong from within the ponder search")
    require("pong 7" not in e.text[:e.text.find("Hint: " + hint)], "the line was read before pondering began")
    e.expect_not(r'^move ', 1.0, "a move of the program while it ponders")
    e.send("force")
    e.send("ping 8")
    e.expect(r'^pong 8$', 5)
    no_complaints(e)
    quit_cleanly(e)


# --- selfplay group ---

def check_selfplay(s, max_plies=160):
    white, black = start(s, "white"), start(s, "black")
    for e in (white, black):
        e.send("new")
        e.send("st 0.1")
    white.send("go")
    engines = [white, black]
    plies, result = 0, None
    while plies < max_plies:
        mover, other = engines[plies % 2], engines[(plies + 1) % 2]
        m = mover.expect(MOVE_OR_RESULT, 30, "a move or a result")
        text = m.group(0).strip()
        if not text.startswith("move"):
            result = text
            break
        move = text.split()[1]
        other.send(move)
        plies += 1
        # A move that ends the game is followed by the result line.
        tail = mover.unread()
        r = re.search(RESULT_RE, tail, re.M)
        if r:
            result = r.group(0).strip()
            break
    for e in engines:
        e.send("ping 99")
        e.expect(r'^pong 99$', 10)
        no_complaints(e)
    rec_w = game_records(latest_game_file(white))
    rec_b = game_records(latest_game_file(black))
    require(rec_w[:plies] == rec_b[:plies] and len(rec_w) >= plies,
            "the two game move files disagree:\n%s\n%s" % (rec_w, rec_b))
    print("      %d plies, result: %s" % (plies, result or "none (ply limit)"))
    for e in engines:
        quit_cleanly(e)


# --- threads group ---

def check_cores_setting(s):
    e = start(s)
    e.send("protover 2")
    require(re.search(r'^feature .*\bsmp=1\b', e.text, re.M), "the feature line offers no smp=1")
    e.send("cores 2")
    m = e.expect(r'^search threads = (\d+)\.$', 3, "the threads taken")
    taken = int(m.group(1))
    require(taken in (1, 2), "cores 2 took %d threads" % taken)
    e.send("cores 100000")
    e.expect(r'^100000 threads asked for, (\d+) taken: the machine has \1 hardware threads\.$', 3,
             "the clamp message")
    e.expect(r'^search threads = \d+\.$', 3, "the clamped count")
    e.send("cores 0")
    e.expect(r'usage: +cores <n>', 3, "the refusal of 0 threads")
    quit_cleanly(e)


def on_two_threads(check):
    def run(s):
        START_LINES[:] = ["cores 2"]
        try:
            check(s)
        finally:
            START_LINES.clear()
    run.__name__ = check.__name__ + "_on_two_threads"
    return run


GROUPS = {
    "protocol": [check_handshake, check_ping_order, check_illegal_move_keeps_position, check_undo_and_remove,
                 check_setboard_then_go, check_move_now, check_ping_while_thinking, check_end_of_input],
    "ponder": [check_ponder_hit_and_miss, check_new_and_force_end_ponder, check_finished_ponder_search_is_reused,
               check_force_after_ponder_hit, check_line_during_the_search_for_a_ponder_move],
    "selfplay": [check_selfplay],
    "threads": [check_cores_setting] + [on_two_threads(c) for c in (
        check_move_now, check_ping_while_thinking, check_ponder_hit_and_miss, check_new_and_force_end_ponder)],
}

if __name__ == "__main__":
    binary = sys.argv[1]
    groups = sys.argv[2:] or list(GROUPS)
    suite = Suite(binary)
    for g in groups:
        for check in GROUPS[g]:
            suite.run(check.__name__[6:], check)
    suite.finish()
