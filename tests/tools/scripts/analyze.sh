#!/usr/bin/env bash
# analyze mode driven as a user would: moves typed go on for the other side, "back" and
# "back n" take half-moves back, commands run inside the mode, nonsense is refused,
# "exit" leaves it, and the game record keeps the analysed line. At the console the
# search is interrupted only when the input is a terminal, so those runs go through a
# pseudo-terminal; the front end's analysis mode runs over a pipe in xboard mode.
set -u
source "$TOLVAK_TEST_DATA/tools/fixtures/script_lib.sh"
setup

# xboard's analysis mode: coordinates, "undo", "exit", no prompts.
cat > inx.txt <<'CMDS'
xboard
post
analyze
e2e4
e7e5
g1f3
undo
b1c3
exit
savegame xline.pgn
quit
CMDS
run_tolvak inx.txt outx.txt
expect_text outx.txt "analyze complete."
refuse_text outx.txt "analyze.White"
grep -qE "^1\. e4 e5 2\. Nc3 " xline.pgn || fail "xboard analysis line: $(tail -n 2 xline.pgn)"
refuse_text xline.pgn "Nf3"

# A "." answered during the analysis leaves the lines after it for the analysis: they
# must not end the mode nor be played as a game afterwards.
cat > indot.txt <<'CMDS'
xboard
analyze
e2e4
.
undo
d2d4
.
g8f6
exit
savegame dline.pgn
quit
CMDS
run_tolvak indot.txt outdot.txt
[ "$(grep -c '^stat01: ' outdot.txt)" -eq 2 ] || fail "two stat01 lines expected"
[ "$(count_text outdot.txt "analyze complete.")" -eq 1 ] || fail "the mode should end once, at exit"
grep -qE "^move " outdot.txt && fail "the program played a move after the analysis"
grep -qE "^1\. d4 Nf6 " dline.pgn || fail "analysis after stat01: $(tail -n 2 dline.pgn)"

if ! command -v script >/dev/null 2>&1; then
  echo "SKIP: script(1) is missing; console analysis needs a terminal"
  echo "PASS"
  exit 0
fi

cat > in.txt <<'CMDS'
analyze
e4
e5
back
e5
Nf3
back 2
Qz9
e5
exit
savegame line.pgn
quit
CMDS
run_tolvak_tty in.txt out.txt

expect_text out.txt 'Analyze Mode: type "exit" to terminate.'
# The prompts in order tell where the analysis stood after each line.
got=$(grep -aoE "analyze\.(White|Black)\([0-9]+\): " out.txt | tr -d ' \n')
want="analyze.White(1):analyze.Black(1):analyze.White(2):analyze.Black(1):analyze.White(2):analyze.Black(2):analyze.Black(1):analyze.Black(1):analyze.White(2):"
[ "$got" = "$want" ] || fail "prompts were: $got
expected:    $want"
expect_text out.txt "White(1): e4"
expect_text out.txt "Black(1): e5"
expect_text out.txt "illegal move."
expect_text out.txt "analyze complete."
# The line kept after the mode: 1. e4 e5 (Nf3 was taken back with e5).
[ -f line.pgn ] || fail "savegame wrote nothing"
grep -qE "^1\. e4 e5 \*?" line.pgn || fail "game record after analysis: $(tail -n 2 line.pgn)"
refuse_text line.pgn "Nf3"

# "back 3" at move 10 with White to move gives Black to move at move 8, and "back" at
# the start of the game leaves White to move at move 1.
cat > in2.txt <<'CMDS'
analyze
back
e4
e5
Nf3
Nc6
Bb5
a6
Ba4
Nf6
O-O
Be7
Re1
b5
Bb3
d6
c3
O-O
h3
Nb8
back 3
exit
quit
CMDS
run_tolvak_tty in2.txt out2.txt
got=$(grep -aoE "analyze\.(White|Black)\([0-9]+\): " out2.txt | head -n 2 | tr '\n' '|')
[ "$got" = "analyze.White(1): |analyze.White(1): |" ] || fail "back at the start: $got"
last=$(grep -aoE "analyze\.(White|Black)\([0-9]+\): " out2.txt | tail -n 2 | tr '\n' '|')
[ "$last" = "analyze.White(10): |analyze.Black(8): |" ] || fail "back 3 at move 10: $last"

# A "timeleft" line that arrives during the analysis search ends it, is run as a
# command, and the analysis starts again (a new prompt); an empty line only says "ok.".
printf 'analyze\ntimeleft 500 500\n\nexit\nquit\n' > in5.txt
run_tolvak_tty in5.txt out5.txt
got=$(grep -aoE "analyze\.(White|Black)\([0-9]+\): " out5.txt | tr -d ' ' | tr '\n' '|')
[ "$got" = "analyze.White(1):|analyze.White(1):|" ] || fail "timeleft during the search: $got"
expect_text out5.txt "ok."
[ "$(grep -ac "depth   time  score   variation" out5.txt)" -eq 2 ] || fail "the analysis did not restart once"

# With no legal move the analysis ends at once and the lines are read by the mode
# itself: a "timeleft" line is echoed and ignored with a new prompt.
cat > in4.txt <<'CMDS'
setboard 7k/6Q1/6K1/8/8/8/8/8 b
analyze
timeleft 500 500
exit
quit
CMDS
run_tolvak in4.txt out4.txt
expect_text out4.txt "timeleft 500 500"
got=$(grep -aoE "analyze\.(White|Black)\([0-9]+\): " out4.txt | tr -d ' ' | tr '\n' '|')
[ "$got" = "analyze.Black(1):|analyze.Black(1):|" ] || fail "timeleft outside a search: $got"
expect_text out4.txt "analyze complete."

# The front end going away inside the mode ends it and the program cleanly.
printf 'xboard\nanalyze\ne2e4\n' > in3.txt
run_tolvak in3.txt out3.txt
expect_text out3.txt "analyze complete."
echo "PASS"
