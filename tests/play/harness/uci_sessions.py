"""Scripted UCI sessions against the real binary, as a GUI drives it: the handshake and
options, every form of "go", stop and ponder hit, isready while searching, mate
scores, positions with castling, en passant and promotion, several lines, and bad
input of every kind.

usage: uci_sessions.py TOLVAK
"""
import os
import random
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Suite, require  # noqa: E402

BESTMOVE = r'^bestmove (\S+)(?: ponder (\S+))?\s*$'
UCI_LINE = re.compile(r'^(id (name|author) |option name |uciok$|readyok$|info |bestmove )')
OPTIONS = {
    "Hash": "spin", "Clear Hash": "button", "Ponder": "check", "OwnBook": "check", "MultiPV": "spin",
    "TablebasePath": "string", "TablebaseMen": "spin", "DrawScore": "spin", "Move Overhead": "spin",
    "Style": "combo",
}
# Only one legal move for White: Kh1-g1 (the rook on b2 covers the second rank).
ONE_MOVE_FEN = "7k/8/8/8/8/8/1r6/7K w - - 0 1"
MATE_IN_3 = "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1"


def start(s, name="tolvak", first=None):
    e = s.engine(name=name)
    for line in first or []:
        e.send(line)
    e.send("uci")
    e.expect(r'^id name Tolvak 15\.20$', 5, "id name")
    e.expect(r'^uciok$', 5, "uciok")
    return e


def ready(e, timeout=5.0):
    e.send("isready")
    e.expect(r'^readyok$', timeout, "readyok")


def bestmove(e, timeout=20.0):
    m = e.expect(BESTMOVE, timeout, "bestmove")
    return m.group(1), m.group(2)


def only_uci_after_handshake(e):
    """Every line from the handshake on is a UCI line."""
    text = e.text[e.text.index("id name"):]
    bad = [l for l in text.splitlines() if l.strip() and not UCI_LINE.match(l)]
    require(not bad, "%s printed non-UCI lines: %s" % (e.name, bad[:5]))


def quit_cleanly(e):
    e.send("quit")
    rc = e.wait(10)
    require(rc == 0, "exit status %s after quit" % rc)
    only_uci_after_handshake(e)


def said_after(e, mark, pattern):
    """Whether the program printed pattern between mark and the cursor."""
    return re.search(pattern, e.text[mark:e.cursor], re.M) is not None


def legal_in(e, position, move):
    """The program's own board takes the move in that position (no complaint)."""
    e.skip()
    mark = e.cursor
    e.send("%s %s %s" % (position, "" if " moves " in position else "moves", move))
    ready(e)
    return not said_after(e, mark, r'^info string (illegal move|bad FEN)')


def check_handshake(s):
    # "uci" after console commands at the prompt, as well as first.
    e = start(s, first=["sd 5", "ponder off"])
    text = e.text[e.text.index("id name"):]
    require(re.search(r'^id author \S', text, re.M), "no id author")
    for name, kind in OPTIONS.items():
        require(re.search(r'^option name %s type %s\b' % (re.escape(name), kind), text, re.M),
                "option %s (%s) missing" % (name, kind))
    require(text.index("uciok") > text.index("Move Overhead"), "uciok before the options")
    # A second "uci" answers again; unknown words and commands are ignored.
    e.send("uci")
    e.expect(r'^uciok$', 5, "second uciok")
    e.send("xyzzy")
    e.send("joho debug off")
    e.send("register later")
    ready(e)
    quit_cleanly(e)


def check_go_forms(s):
    e = start(s)
    ready(e)
    start_pos = "position startpos moves e2e4 e7e5"
    forms = [
        ("depth", "go depth 4", lambda info: re.search(r'^info depth 4 ', info, re.M)),
        ("nodes", "go nodes 20000", None),
        ("movetime", "go movetime 500", None),
        ("clock", "go wtime 3000 btime 3000 winc 100 binc 100", None),
        ("moves to go", "go wtime 4000 btime 4000 movestogo 5", None),
        ("mate", "go mate 2", None),
        ("searchmoves", "go depth 3 searchmoves d2d4 b1c3", None),
    ]
    for what, go, check in forms:
        e.send(start_pos)
        e.skip()
        mark = e.cursor
        t0 = time.monotonic()
        e.send(go)
        move, _ = bestmove(e, 30)
        spent = time.monotonic() - t0
        info = e.text[mark:e.cursor]
        require(legal_in(e, start_pos, move), "%s: bestmove %s is not legal" % (what, move))
        if check:
            require(check(info), "%s: the info lines miss what %r asks for" % (what, go))
        if what == "nodes":
            counts = [int(n) for n in re.findall(r' nodes (\d+)', info)]
            require(counts and max(counts) <= 20000 + 2000, "nodes 20000: reported %s" % counts[-3:])
        if what == "movetime":
            require(spent < 2.5, "movetime 500 took %.2fs" % spent)
        if what == "searchmoves":
            require(move in ("d2d4", "b1c3"), "searchmoves d2d4 b1c3 gave %s" % move)
        if what == "clock":
            # 3 s with 0.1 s increments: well under a second for one move.
            require(spent < 2.0, "a 3 s clock move took %.2fs" % spent)
    quit_cleanly(e)


def check_stop_and_isready(s):
    e = start(s)
    e.send("position startpos")
    e.skip()
    mark = e.cursor
    e.send("go infinite")
    e.expect(r'^info depth', 5, "an info line")
    e.expect_not(BESTMOVE, 1.5, "bestmove before stop")
    t0 = time.monotonic()
    ready(e, 2)
    require(time.monotonic() - t0 < 1.0, "readyok during the search took %.2fs" % (time.monotonic() - t0))
    e.expect_not(BESTMOVE, 0.3, "bestmove after isready")
    # currmove lines begin after a second, at the next root move: on a loaded machine that
    # can come well after the two seconds above, so the line is waited for (since the go).
    after_ready = e.cursor
    e.cursor = mark
    e.expect(r'^info depth \d+ currmove [a-h][1-8][a-h][1-8] currmovenumber \d+$', 30,
             "a currmove line in a search of more than a second")
    e.cursor = max(e.cursor, after_ready)
    e.send("stop")
    move, _ = bestmove(e, 3)
    require(re.search(r'^info depth \d+ seldepth \d+ score (cp|mate) -?\d+ nodes \d+ nps \d+ hashfull \d+ '
                      r'tbhits \d+ time \d+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+$', e.text, re.M),
            "no info line with every field")
    require(legal_in(e, "position startpos", move), "bestmove %s after stop is not legal" % move)
    # A stop without a search does nothing; exactly one bestmove per go.
    e.send("stop")
    ready(e)
    require(len(re.findall(BESTMOVE, e.text, re.M)) == 1, "more than one bestmove for one go")
    # Infinite searches with one legal move, and one that ends by itself (a mate found),
    # still wait for their stop.
    for fen, only in ((ONE_MOVE_FEN, "h1g1"), ("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8")):
        e.send("ucinewgame")
        e.send("position fen %s" % fen)
        e.send("go infinite")
        e.expect_not(BESTMOVE, 1.5, "bestmove before stop (%s)" % fen)
        e.send("stop")
        move, _ = bestmove(e, 3)
        require(move == only, "the move to play is %s, not %s" % (only, move))
    quit_cleanly(e)


def check_ponder(s):
    e = start(s)
    e.send("setoption name Ponder value true")
    # Ponder, then the predicted move is played: the search goes on as the program's own.
    e.send("position startpos moves e2e4 e7e5 g1f3")
    e.send("go ponder wtime 5000 btime 5000 winc 0 binc 0")
    e.expect(r'^info depth', 5, "an info line while pondering")
    e.expect_not(BESTMOVE, 1.5, "bestmove before ponderhit")
    t0 = time.monotonic()
    e.send("ponderhit")
    move, _ = bestmove(e, 5)
    require(time.monotonic() - t0 < 3.0, "the move after ponderhit took %.2fs of a 5 s clock" % (time.monotonic() - t0))
    require(legal_in(e, "position startpos moves e2e4 e7e5 g1f3", move), "bestmove %s not legal" % move)
    # Ponder, then another move is played: stop, and the move is not used.
    e.send("position startpos moves e2e4 e7e5 g1f3")
    e.send("go ponder wtime 5000 btime 5000")
    e.expect_not(BESTMOVE, 1.0, "bestmove before stop")
    e.send("stop")
    bestmove(e, 3)
    # A ponder search that ends by itself (a mate found) waits for the ponder hit.
    e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1")
    e.send("go ponder wtime 5000 btime 5000")
    e.expect_not(BESTMOVE, 1.5, "bestmove of a finished ponder search before ponderhit")
    e.send("ponderhit")
    move, _ = bestmove(e, 3)
    require(move == "a1a8", "mate in one is a1a8, not %s" % move)
    quit_cleanly(e)


def check_mate_scores(s):
    e = start(s)
    e.send("position fen %s" % MATE_IN_3)
    e.send("go depth 8")
    move, ponder = bestmove(e)
    info = e.text[:e.cursor]
    require(re.search(r'score mate 3 .* pv f6a6', info), "no \"score mate 3\" with f6a6 for the mate in 3")
    # The defender is mated in two (negative), and in one position no move is left.
    e.send("position fen %s moves f6a6" % MATE_IN_3)
    e.skip()
    e.send("go depth 6")
    bestmove(e)
    require(re.search(r'score mate -2\b', e.text[:e.cursor]), "the mated side does not see \"score mate -2\"")
    e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1 moves a1a8")
    e.skip()
    e.send("go depth 3")
    move, _ = bestmove(e)
    require(move == "0000", "a mated side answers bestmove 0000, not %s" % move)
    e.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")
    e.send("go movetime 200")
    move, _ = bestmove(e)
    require(move == "0000", "a stalemated side answers bestmove 0000, not %s" % move)
    quit_cleanly(e)


def check_position_moves(s):
    e = start(s)
    # Each move after a special one is legal only if the special one was made right:
    # f1e1 needs the rook castled to f1, e5f6 the en-passant capture of the f-pawn, the
    # queen's c8d8 the promotion on c8, and Black's own castling e8c8 its rights kept.
    moves = ("e2e4 d7d5 e4e5 f7f5 e5f6 g8h6 f6g7 b8c6 g1f3 c8e6 f1e2 d8d7 e1g1 e8c8 "
             "f1e1 h8g8 g7f8q g8f8 d2d4")
    e.send("position startpos moves %s" % moves)
    ready(e)
    require("illegal move" not in e.text, "a move of the list was refused: %s" % e.unread())
    e.send("go depth 3")
    move, _ = bestmove(e)
    require(legal_in(e, "position startpos moves %s" % moves, move), "bestmove %s not legal" % move)
    # Moves that depend on the special ones being wrong must be refused.
    for wrong in ("e2e4 a7a6 e4e5 d7d5 b1c3 a6a5 e5d6",  # en passant one move too late
                  "e2e4 e7e5 e1g1",  # castling through the bishop and the knight
                  "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1e2 f8c5 e2e1 d7d6 e1g1"):  # the king has moved
        e.skip()
        mark = e.cursor
        e.send("position startpos moves %s" % wrong)
        ready(e)
        require(said_after(e, mark, r'^info string illegal move (e5d6|e1g1) '), "the wrong list %r was taken" % wrong)
    # A promotion needs its letter, and under-promotions are their own moves.
    fen = "8/P6k/8/8/8/8/8/K7 w - - 0 1"
    require(not legal_in(e, "position fen %s" % fen, "a7a8"), "a7a8 without a letter was taken")
    for promotion in ("a7a8q", "a7a8r", "a7a8b", "a7a8n"):
        require(legal_in(e, "position fen %s" % fen, promotion), "%s refused" % promotion)
    quit_cleanly(e)


def check_multipv(s):
    e = start(s)
    e.send("setoption name MultiPV value 3")
    # Qxa8 mates on the back rank; every other move is far behind.
    e.send("position fen r5k1/5ppp/8/3n4/8/8/5PPP/Q5K1 w - - 0 1")
    e.send("go depth 5")
    bestmove(e, 30)
    groups = {}
    for depth, k, kind, v, pv in re.findall(
            r'^info depth (\d+) seldepth \d+ multipv (\d) score (cp|mate) (-?\d+) .* pv (\S+)', e.text, re.M):
        value = int(v) if kind == "cp" else (100000 - int(v) if int(v) > 0 else -100000 - int(v))
        groups.setdefault(int(depth), {})[int(k)] = (value, pv)
    require(5 in groups and sorted(groups[5]) == [1, 2, 3], "depth 5 does not list lines 1-3: %s" % groups.get(5))
    lines = [groups[5][k] for k in (1, 2, 3)]
    firsts = [pv for _, pv in lines]
    require(len(set(firsts)) == 3, "the three lines start alike: %s" % firsts)
    require(lines[0][0] >= lines[1][0] >= lines[2][0], "lines not ordered by score: %s" % lines)
    require(firsts[0] == "a1a8" and lines[0][0] > 90000, "the first line is not the mate: %s" % lines)
    # Fewer legal moves than lines, and none at all.
    e.send("position fen %s" % ONE_MOVE_FEN)
    e.send("go depth 4")
    move, _ = bestmove(e)
    require(move == "h1g1", "MultiPV 3 with one legal move gave %s" % move)
    e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1 moves a1a8")
    e.send("go depth 3")
    move, _ = bestmove(e)
    require(move == "0000", "MultiPV 3 in a mated position gave %s" % move)
    e.send("setoption name MultiPV value 1")
    e.skip()
    mark = e.cursor
    e.send("go depth 3")
    bestmove(e)
    require(not said_after(e, mark, r'multipv'), "MultiPV 1 still lists lines")
    quit_cleanly(e)


def check_options(s):
    e = start(s)
    cases = [
        ("setoption name Hash value 16", r'hash table memory = \d+M bytes'),
        ("setoption name Hash value 999999", r'Hash 999999 is outside 1\.\.1024, set to 1024'),
        ("setoption name Hash value lots", r'Hash takes a number'),
        ("setoption name MultiPV value 0", r'MultiPV 0 is outside 1\.\.64, set to 1'),
        ("setoption name OwnBook value perhaps", r'OwnBook takes true or false'),
        ("setoption name TablebaseMen value 3", r'TablebaseMen 3 taken as 0'),
        ("setoption name Move Overhead value -5", r'Move Overhead -5 is outside 0\.\.5000, set to 0'),
        ("setoption name Threads value 1024", r'1024 threads asked for, \d+ taken'),
        ("setoption name Threads value 0", r'Threads 0 is outside 1\.\.1024, set to 1'),
        ("setoption name Clear Hash", r'hash tables cleared'),
        ("setoption name TablebasePath value %s" % e.cwd, r'tablebase files'),
        ("setoption name Style value fast", r'Style takes classic or strong, not "fast": unchanged'),
    ]
    for line, said in cases:
        e.skip()
        e.send(line)
        e.expect(r'^info string .*' + said, 5, "the reply to %r" % line)
    # Unknown options are ignored without a word; known ones are case-blind.
    e.skip()
    e.send("setoption name NoSuchOption value 1")
    e.send("setoption name drawscore value 20")
    e.send("setoption name Hash value 8")
    ready(e)
    e.send("setoption name Hash value 1")  # back to a small table
    ready(e)
    # Style: a combo of the two profiles; the same fixed-depth search in each, the strong
    # one pruning far more (fewer nodes to the same depth), and classic again after it.
    require(re.search(r'^option name Style type combo default classic var classic var strong$', e.text, re.M),
            "no Style combo in the handshake")
    nodes = {}
    for style in ("classic", "strong", "Classic"):
        e.send("setoption name Style value %s" % style)
        e.send("ucinewgame")
        e.send("position fen r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 1")
        e.skip()
        mark = e.cursor
        e.send("go depth 8")
        move, _ = bestmove(e, 60)
        require(re.match(r'^[a-h][1-8][a-h][1-8]$', move), "style %s gave bestmove %s" % (style, move))
        counts = [int(n) for n in re.findall(r'^info depth 8 .* nodes (\d+)', e.text[mark:e.cursor], re.M)]
        require(counts, "style %s: no depth-8 info line" % style)
        nodes[style] = counts[-1]
    require(nodes["strong"] * 4 < nodes["classic"], "strong searched %s nodes to depth 8, classic %s" % (
        nodes["strong"], nodes["classic"]))
    require(nodes["Classic"] == nodes["classic"], "classic again after strong: %s nodes, first %s" % (
        nodes["Classic"], nodes["classic"]))
    # Two threads: the handshake offers the option; a search and its stop answer as ever.
    require(re.search(r'^option name Threads type spin default 1 min 1 max 1024$', e.text, re.M),
            "no Threads option in the handshake")
    e.send("setoption name Threads value 2")
    e.send("position startpos moves e2e4")
    e.send("go depth 7")
    move, _ = bestmove(e)
    require(re.match(r'^[a-h][1-8][a-h][1-8]$', move), "two threads gave bestmove %s" % move)
    e.send("go infinite")
    time.sleep(0.3)
    e.send("stop")
    move, _ = bestmove(e, 5)
    require(move != "0000", "a stopped two-thread search gave no move")
    quit_cleanly(e)


def check_bad_input(s):
    e = start(s)
    # A bad FEN leaves the previous position; an illegal move stops the list there.
    e.send("position fen %s" % ONE_MOVE_FEN)
    for bad in ("position fen 8/8/8 w - - 0 1", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x",
                "position fen 7k/8/8/8/8/8/8/7K w KQ - 0 1", "position fen 7k/7Q/8/8/8/8/8/K7 w - - 0 1",
                "position fen 9/8/8/8/8/8/8/8 w", "position", "position fen", "position nonsense"):
        e.skip()
        e.send(bad)
        e.expect(r'^info string (bad FEN|FEN refused|position needs)', 5, "a complaint about %r" % bad)
        e.send("go depth 2")
        move, _ = bestmove(e)
        require(move == "h1g1", "after %r the old position is gone (bestmove %s)" % (bad, move))
    e.send("position fen %s moves h1h2 h8g8" % ONE_MOVE_FEN)
    e.expect(r'^info string illegal move h1h2 \(move 1', 5, "the illegal h1h2")
    e.send("go depth 2")
    move, _ = bestmove(e)
    require(move == "h1g1", "moves after an illegal one were made (bestmove %s)" % move)
    # Lines no GUI should send: nothing crashes and the program still answers.
    garbage = ["go wtime", "go depth -3 nodes x movetime 200", "setoption", "setoption name", "setoption value 3",
               "debug", "position startpos moves", "position startpos moves e2e4 e2e4 zz", "\t  ",
               "go searchmoves zz depth 2", "ucinewgame extra words", "x" * 3000,
               "position startpos moves " + " ".join(["g1f3 g8f6 f3g1 f6g8"] * 120)]
    for line in garbage:
        e.send(line)
        if line.startswith("go"):
            bestmove(e, 30)
        ready(e)
    e.send("go depth 2")
    move, _ = bestmove(e)
    require(legal_in(e, "position startpos moves " + " ".join(["g1f3 g8f6 f3g1 f6g8"] * 120), move),
            "after a 480-move list the move %s is not legal" % move)
    quit_cleanly(e)


def check_random_lines(s):
    """Seeded random lines of UCI words: the program answers every go with one bestmove
    and is still there at the end."""
    rng = random.Random(20261225)
    words = ["startpos", "fen", "moves", "e2e4", "e7e5", "e7e8q", "e1g1", "a1a1", "0000", "8/8/8/8/8/8/8/8",
             "7k/8/8/8/8/8/8/K7", "w", "b", "KQkq", "-", "0", "1", "-7", "99999999999999", "name", "value",
             "Hash", "MultiPV", "Clear", "Move", "Overhead", "true", "on", "x" * 40, "searchmoves", "nodes",
             "wtime", "btime", "winc", "movestogo", "mate", "movetime"]
    commands = ["position", "position startpos moves", "go", "setoption name", "debug", "ucinewgame", "isready",
                "stop", "ponderhit", "register", "junk"]
    e = start(s)
    gos = readies = 0
    for _ in range(150):
        command = rng.choice(commands)
        line = " ".join([command] + [rng.choice(words) for _ in range(rng.randrange(6))])
        if command == "go":
            line += " depth 2"
            gos += 1
        readies += command == "isready"
        if command.startswith("setoption") and "Hash" in line:
            continue  # reallocating the table 150 times tells nothing more
        e.send(line)
    # isready is answered at once, also during a search: the bestmoves are counted.
    e.send("isready")
    for _ in range(readies + 1):
        e.expect(r'^readyok$', 60, "readyok")
    e.cursor = 0
    for i in range(gos):
        e.expect(BESTMOVE, 30, "bestmove %d of %d" % (i + 1, gos))
    e.expect_not(BESTMOVE, 0.5, "a bestmove more than go lines")
    quit_cleanly(e)


def check_end_of_input(s):
    # The GUI goes away in the middle of an infinite search: the program ends.
    e = start(s)
    e.send("position startpos")
    e.send("go infinite")
    e.expect(r'^info depth', 5, "an info line")
    e.close_input()
    rc = e.wait(10)
    require(rc == 0, "exit status %s at the end of input" % rc)


CHECKS = [
    ("uci handshake and unknown words", check_handshake),
    ("uci every go form", check_go_forms),
    ("uci stop and isready while searching", check_stop_and_isready),
    ("uci ponder, ponderhit and stop", check_ponder),
    ("uci mate scores and no move", check_mate_scores),
    ("uci castling, en passant, promotion", check_position_moves),
    ("uci MultiPV 3", check_multipv),
    ("uci options and clamping", check_options),
    ("uci bad positions and bad lines", check_bad_input),
    ("uci random lines", check_random_lines),
    ("uci end of input while searching", check_end_of_input),
]


def main():
    suite = Suite(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    for name, check in CHECKS:
        if only in name:
            suite.run(name, check)
    suite.finish()


if __name__ == "__main__":
    main()
