#!/usr/bin/env bash
# "score" and "display <piece>" from the console: the breakdown of hand-worked
# positions, the tables in force and the weak-pawn files, and the refusals.
set -u
[ -x "${TOLVAK:-}" ] || { echo "FAIL: TOLVAK not set or not executable"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
has() { grep -qxF -- "$1" "$work/out.txt"; }

cd "$work"
cat >in.txt <<'EOF'
score
score
setboard 4k3/8/3P4/3p1p2/8/4P3/8/4K3 w
score
display pawn
display ro
setboard 8/8/8/4k3/8/8/8/4KN2 w
score
setboard 8/8/4k3/P7/8/8/8/4K3 b
score
setboard 8/8/4k3/P7/8/8/8/4K3 w
score
quit
EOF
timeout 60 "$TOLVAK" <in.txt >out.txt 2>&1
rc=$?
check "clean exit" '[ $rc -eq 0 ]'

# The first set-up of the run has nothing to compare with: the table scores are cleared
# once, and the second "score" in the same set-up clears nothing.
check "first set-up clears" '[ "$(sed -n "1,/note: scores/p" out.txt | grep -c "clearing hash tables$")" = 1 ]'
check "same set-up again" '[ "$(awk "/note: scores/ { n++ } n < 2" out.txt | grep -c "clearing hash tables$")" = 1 ]'
# Start position: everything balances.
# A reply can follow the prompt on its line, so the first line of each is matched at its end.
check "note line" 'grep -q "note: scores are for the white side$" out.txt'
check "start total 0" '[ "$(grep -c -xF "total evaluation....................   0.00" out.txt)" -ge 1 ]'
# d6 passer (25 + 64), e3 backward and attacked twice (-4 - 16), two isolated black
# pawns (+24): 0.93; the passer's 5 steps against no pieces (50) and the outside
# passer bonus (80): 1.30; the kings' ending tables cancel.
check "pawn term" 'has "pawn evaluation.....................   0.93"'
check "passed term" 'has "passed pawn evaluation..............   1.30"'
check "race term" 'has "passed pawn race evaluation.........   0.00"'
check "pieces term" 'has "interactive piece evaluation........   0.00"'
check "total" 'has "total evaluation....................   2.23"'
check "ending announced" 'grep -q "end-game phase$" out.txt'
# Ending pawn table: rank 6 is 25 everywhere, rank 5 is 1 x the ending file weights.
check "pawn table rank 6" 'grep -q "^  25   25   25   25   25   25   25   25  " out.txt'
check "pawn table rank 5" 'grep -q "^   3    3    3    4    4    3    3    3  " out.txt'
# Weak files: White's e-pawn, Black's d- and f-pawns.
check "weak heading" 'has " -----------------weak-----------------      -----------------weak-----------------"'
check "weak files" 'has "   0    0    0    0    1    0    0    0        0    0    0    1    0    1    0    0 "'
# "ro" is an abbreviation of "rook": rank 1 of the rook table.
check "rook table" 'grep -q "^   0    2    3    4    4    3    2    0        0    2    3    4    4    3    2    0 $" out.txt'
# King and knight against king: a knight up, yet the total is the draw score (a
# contempt of at most a pawn), not the material.
check "knight material" 'has "material evaluation.................   3.00"'
check "drawn material total" '[ "$(grep "total evaluation" out.txt | sed -n 4p | grep -cE "  -?0\.[0-9][0-9]$")" = 1 ]'

# The a5 runner queens in 3 moves; the king on e6 is 4 steps from a8. The race line is
# for the side to move: Black steps into the square (0.00), with White to move the pawn
# runs (600 + 10 x 3). The total always takes the race with White to move: material 100,
# pawn 3 + 48 - 12 (isolated), passer 10 x 4, kings -20 and -10; with White to move the
# program plays Black and the pawn-up side trades down, 6 x 20.
races() { grep "passed pawn race evaluation" out.txt | tr -s " " | cut -d" " -f5 | sed -n "$1p"; }
check "race, defender to move" '[ "$(races 5)" = 0.00 ]'
check "race, pawn to move" '[ "$(races 6)" = 6.30 ]'
check "race totals" '[ "$(grep "total evaluation" out.txt | tail -2 | tr -s " " | cut -d" " -f3 | tr "\n" " ")" = "7.79 8.99 " ]'

exit $fail
