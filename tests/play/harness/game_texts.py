"""The main loop's announcements and the lines around them, exactly: the program's move
at the console and towards a front end, mate and stalemate, mates announced ahead,
draws by repetition, the kibitz and whisper lines that close a search, and the time
limit that a time control gives. Each session is a command file piped into the real
binary in a scratch folder; each check is a block of consecutive lines (regular
expressions, matched in full) that must appear, blocks in the given order; some
sessions also name lines that must not appear at all.

usage: game_texts.py TOLVAK
"""
import os
import re
import subprocess
import sys
import tempfile

BEL = "\x07"

SESSIONS = [
    ("the program mates in one at the console",
     ["setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", "sd 2", "go"],
     [["", BEL + r"White\(1\): Ra8# ", r"1-0 \{White mates\}", r" {14}time used: +\d+\.\d\d"]]),
    ("a mate in two is announced before the move",
     ["setboard 7k/8/8/8/8/8/1R6/R5K1 w - -", "kibitz 1", "sd 4", "go"],
     [["", r"mate in 2 moves\.", "", r"kibitz mate in 2 moves\.", "", "", BEL + r"White\(1\): R[ab]7 "]]),
    ("being mated is announced with the whisper prefix",
     ["setboard k7/2K5/8/8/8/8/8/7R b - -", "kibitz 1", "sd 3", "go"],
     [["", r"mated in 1 moves\.", "", r"whisper mated in 1 moves\.", "", "", BEL + r"Black\(1\): Ka7 "]]),
    ("a mated program makes no move",
     ["setboard R6k/6pp/8/8/8/8/8/6K1 b - -", "go"],
     [[r"1-0 \{White mates\}"]]),
    ("stalemate at the console, with the end-of-search kibitz",
     ["setboard 7k/5Q2/6K1/8/8/8/8/8 b - -", "kibitz 3", "go"],
     [["stalemate", r"kibitz d\d+; [+-]\d+\.\d\d; nps 1; time 0\.00; cpu 0%; p:0", "kibitz pv:n/a"]]),
    ("on a chess server a channel takes the whispers",
     ["ics", "whisper 3", "channel 5 chat", "setboard 7k/5Q2/6K1/8/8/8/8/8 b - -", "go"],
     [["stalemate", r"\*tell 5 \(chat\)  d\d+; [+-]\d+\.\d\d; nps 1; time 0\.00; cpu 0%; p:0",
       r"\*tell 5 \(chat\)  pv:n/a"]]),
    ("a front end gets the move, then the result",
     ["xboard", "setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", "sd 2", "go"],
     [["move a1a8", r"1-0 \{White mates\}"]]),
    ("a front end gets the stalemate as a result line",
     ["xboard", "setboard 7k/5Q2/6K1/8/8/8/8/8 b - -", "go"],
     [[r"1/2-1/2 \{stalemate\}"]]),
    ("a third occurrence entered by a front end",
     ["xboard", "force", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"],
     [[r"game is a draw by repetition\.", r"1/2-1/2 \{Drawn by 3-fold repetition\}"]]),
    ("the opponent's capture leaves bishop against king",
     ["setboard 8/8/4k3/8/8/3K4/3n4/3B4 w - -", "sd 2", "Kxd2"],
     [[r"game is a draw due to insufficient material\.", r" {14}time used: +\d+\.\d\d"],
      [BEL + r"Black\(1\): K[a-h][1-8] ", r" {14}time used: +\d+\.\d\d"],
      [r"game is a draw due to insufficient material\."]]),
    ("towards a front end the same is a claim with a result line",
     ["xboard", "setboard 8/8/4k3/8/8/3K4/3n4/3B4 w - -", "sd 2", "d3d2"],
     [[r"game is a draw due to insufficient material\.", r"1/2-1/2 \{Insufficient material\}",
       r"move e6[a-h][1-8]"]]),
    ("two knights: announced at the console",
     ["setboard 8/8/4k3/8/8/3K4/3n4/4NN2 w - -", "sd 2", "Kxd2"],
     [[r"game is a draw due to insufficient material\."]]),
    ("two knights: no claim towards a front end, which could not verify it",
     ["xboard", "setboard 8/8/4k3/8/8/3K4/3n4/4NN2 w - -", "sd 2", "d3d2"],
     [[r"move e6[a-h][1-8]"]],
     [r".*insufficient.*", r".*Insufficient.*"]),
    ("40 moves in 5 minutes with 3 s a move, just out of the book",
     ["level 40 5 3", "sd 1", "go"],
     [[r"40 moves/5 minutes primary time control"],
      [r" {14}time surplus   0\.00  time limit 12\.60 \(1:15\)"]]),
    ("two moves in 5 minutes: the surplus grows, then the next control comes",
     ["level 2 5 0", "sd 1", "e4", "d4", "Nc3"],
     # The searches take a few hundredths on a loaded machine, which the surplus loses.
     [[r" {14}time surplus   0\.00  time limit 2:30 \(2:30\)"],
      [r" {14}time surplus   2:(2\d|30)  time limit (4:5\d|5:00) \(2:(2\d|30)\)"],
      [BEL + r"Black\(2\): \S+ ", r" {14}time used: +\d+\.\d\d", "time control reached"],
      [r" {14}time surplus   (4:5\d|5:00)  time limit (4:5\d|5:00) \((4:5\d|5:00)\)"]]),
    ("sudden death 5 minutes",
     ["level 0 5 0", "sd 1", "go"],
     [[r" {14}time limit 8\.57 \(51\.42\)"]]),
]


def find_block(lines, block, start):
    rx = [re.compile(p + r"\Z") for p in block]
    for i in range(start, len(lines) - len(rx) + 1):
        if all(r.match(lines[i + k]) for k, r in enumerate(rx)):
            return i + len(rx)
    return -1


def main(binary):
    failures = 0
    for session in SESSIONS:
        name, commands, blocks = session[:3]
        absent = session[3] if len(session) > 3 else []
        with tempfile.TemporaryDirectory(prefix="tolvak-texts-") as folder:
            run = subprocess.run([binary], cwd=folder, input="\n".join(["book off"] + commands + ["quit"]) + "\n",
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60,
                                 encoding="latin-1")
        lines = run.stdout.replace("\r\n", "\n").split("\n")
        # The prompts have no newline: the text after one belongs to the line.
        lines = [re.sub(r"^((White|Black)\(\d+\): )+", "", line) for line in lines]
        at, missing = 0, None
        for block in blocks:
            at = find_block(lines, block, at)
            if at < 0:
                missing = block
                break
        unwanted = [line for line in lines for p in absent if re.match(p + r"\Z", line)]
        if run.returncode != 0 or missing or unwanted:
            failures += 1
            reason = ("no block %r" % missing if missing else "unexpected %r" % unwanted[:2] if unwanted
                      else "exit status %d" % run.returncode)
            print("FAIL  %s: %s" % (name, reason))
            print("\n".join(lines[-40:]))
        else:
            print("ok    %s" % name)
    if failures:
        print("%d session(s) failed" % failures)
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1])
