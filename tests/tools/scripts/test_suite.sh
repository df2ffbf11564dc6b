#!/usr/bin/env bash
# "test", "evtest" and "load" on problem files: solutions judged both ways (plain and
# with the avoid mark), the summary's counts, the title box, "end", files that are
# missing or full of junk, and the evaluation of mirrored positions.
set -u
source "$TOLVAK_TEST_DATA/tools/fixtures/script_lib.sh"
setup
cp "$FIX/problems.txt" "$FIX/bad_problems.txt" "$FIX/evaluation.txt" .
mkdir sub && cp "$FIX/evaluation.txt" sub/
sums=$(cksum problems.txt bad_problems.txt evaluation.txt)

cat > in.txt <<'CMDS'
sd 4
test problems.txt
test missing.txt
test
test bad_problems.txt
evtest evaluation.txt
evtest sub/evaluation.txt
evtest missing.txt
evtest
load problems.txt knight forks
savepos
load problems.txt
test evaluation.txt
quit
CMDS
run_tolvak in.txt out.txt

# Each position judged; the program mates, takes the queen, forks, avoids the poisoned
# pawn; the solution it does not play is judged incorrect.
for n in 1 2 3 4 5; do
  expect_text out.txt "----------------------> solution correct ($n/$n)."
done
expect_text out.txt "----------------------> solution incorrect (5/6)."
expect_text out.txt "solution 1. Qxd5? "
expect_text out.txt "solution 1. Kf2  2. Ke2  "
refuse_text out.txt "never reached"
expect_text out.txt "total positions searched..........         6"
expect_text out.txt "number right......................         5"
expect_text out.txt "number wrong......................         1"
expect_text out.txt "percentage right..................        83"
expect_text out.txt "percentage wrong..................        16"
expect_text out.txt "average search depth..............       3.3"
grep -qE "^nodes per second\.{18} +[1-9][0-9]*$" out.txt || fail "no nodes per second line"
# Two summaries: the good file's and the junk file's. Of the junk file, the solution
# line before any set-up searches the position in place (its move is illegal there),
# the one after a refused set-up is skipped, the one whose moves are all illegal is
# judged wrong, and the good position at its end right.
[ "$(count_text out.txt "test results summary:")" -eq 2 ] || fail "expected two summaries"
expect_text out.txt "total positions searched..........         3"
expect_text out.txt "----------------------> solution incorrect (0/1)."
expect_text out.txt "----------------------> solution incorrect (0/2)."
expect_text out.txt "----------------------> solution correct (1/3)."
# An illegal solution move shows the board.
grep -A2 "Illegal move (unrecognizable): Zz9" out.txt | grep -qF "+---+---+" ||
  fail "no board shown after an illegal solution move"

# The early-exit count: without a depth limit, a queen taken from the first iteration
# on stops the search after two iterations with "test file 2"; the next run is back to
# the full depth.
printf 'title a hanging queen\nsetboard 4k3/8/8/3q4/8/8/8/3QK3 w\nsolution Qxd5\n' > one.txt
# The side may be written as a word: the set-up reads its first letter.
printf 'title side words\nsetboard 4k3/8/8/3q4/8/8/8/3QK3 white\nsolution Qxd5\nsetboard 3qk3/8/8/8/3Q4/8/8/4K3 black\nsolution Qxd4\n' > words.txt
printf 'st 30\ntest one.txt 2\nsd 5\ntest one.txt\ntest one.txt 0\nsd 2\ntest words.txt\nquit\n' > in2.txt
run_tolvak in2.txt out2.txt
refuse_text out2.txt "not a usable position"
expect_text out2.txt "----------------------> solution correct (2/2)."
depths=$(grep -oE "^average search depth\.+ +[0-9.]+" out2.txt | awk '{ print $NF }' | tr '\n' ' ')
[ "$depths" = "2.0 5.0 2.0 " ] || fail "early exit after 2 iterations, then depth 5: got $depths"
expect_text out2.txt "usage:  test <filename> [exitcnt]"
OUT=out.txt

# The title box: 70 "=" around "! title ... !" filled to 67 on the console.
rule=$(printf '=%.0s' $(seq 70))
expect_text out.txt "$rule"
grep -qxF "! back-rank mate in one                                            !" out.txt ||
  fail "title line not padded to 67 characters"

# Missing files and missing arguments.
expect_text out.txt "file missing.txt does not exist."
expect_text out.txt "usage:  test <filename> [exitcnt]"

# The junk file: messages, no crash, and the good position at its end still searched.
expect_text out.txt "ERROR.  solution line without a position, skipped."
expect_text out.txt "ERROR.  setboard 9k/ppppppppp/8/8 is not a usable position, skipped."
expect_text out.txt "! the position after the junk"
# The log keeps the title without the console's filling blanks.
grep -qxF "! back-rank mate in one !" log.001 || fail "log title should not be padded"

# evtest: a position and its colour-flipped mirror evaluate alike for the side to move.
mapfile -t evals < <(grep -oE "^Evaluation=-?[0-9]+" out.txt | cut -d= -f2)
[ "${#evals[@]}" -eq 12 ] || fail "expected 12 evaluations (a file read twice), got ${#evals[@]}"
[ "${evals[0]}" = "${evals[1]}" ] || fail "mirrored opening positions: ${evals[0]} vs ${evals[1]}"
[ "${evals[4]}" = "${evals[5]}" ] || fail "mirrored rook-up positions: ${evals[4]} vs ${evals[5]}"
[ "${evals[4]}" -gt 300 ] || fail "a rook up should score well above 3 pawns: ${evals[4]}"
[ "${evals[2]}" = "${evals[3]}" ] || fail "symmetric position differs by side to move: ${evals[2]} vs ${evals[3]}"
# The same file through a path in a folder gives the same values, run after run.
[ "${evals[*]:0:6}" = "${evals[*]:6:6}" ] || fail "evtest not reproducible: ${evals[*]}"
expect_text out.txt "usage:  evtest <filename> [exitcnt]"

# load: the position under the title, as savepos writes it.
expect_text out.txt "setboard r3k///3N////4K/ w"
expect_text out.txt "usage:  input <filename> title"

# The strong profile judges the same problems alike; "style" shows and checks its words.
printf 'style\nstyle strong\nsd 4\ntest problems.txt\nstyle\nstyle strong 1023\nstyle fast\nstyle classic 5\nstyle strong 4096\nstyle\nstyle classic\nstyle\nquit\n' > in3.txt
run_tolvak in3.txt out3.txt
for n in 1 2 3 4 5; do
  expect_text out3.txt "----------------------> solution correct ($n/$n)."
done
expect_text out3.txt "----------------------> solution incorrect (5/6)."
expect_text out3.txt "number right......................         5"
[ "$(grep -oE "search style = [a-z]+( \(techniques [0-9]+\))?\." out3.txt | tr '\n' '|')" = \
  "search style = classic.|search style = strong.|search style = strong.|search style = strong (techniques 1023).|search style = strong (techniques 1023).|search style = classic.|search style = classic.|" ] ||
  fail "style settings as shown: $(grep -oE "search style = [^.]*" out3.txt | tr '\n' '|')"
[ "$(count_text out3.txt "usage:  style classic|strong [<techniques 0..2047>]")" -eq 3 ] || fail "expected three style usage lines"

[ "$(cksum problems.txt bad_problems.txt evaluation.txt)" = "$sums" ] || fail "a problem file was changed"
echo "PASS"
