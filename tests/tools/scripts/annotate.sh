#!/usr/bin/env bash
# annotate on real PGN files: comments where the game move is worse than the best by
# more than the margin, "suggested" lines for moves written in comments, the move range,
# forced line counts, set-up positions, and files that are missing, empty, truncated or
# hold an illegal move. Source files are never changed.
set -u
source "$TOLVAK_TEST_DATA/tools/fixtures/script_lib.sh"
setup
cp "$FIX/games.pgn" "$FIX/truncated.pgn" "$FIX/empty.pgn" .
cp games.pgn range.pgn
cp games.pgn blocked.pgn
cp games.pgn letters.pgn
sed -n '1,/^$/p;/^1\. e4 e5 2\. Qh5/,/0-1/p' games.pgn | sed 's/{Nf3 develops a piece instead} //' > three.pgn
mkdir blocked.pgn.can  # the output name is taken by a directory
sed -n '/After the illegal one/,$p' games.pgn > quiet.pgn
sums=$(cksum games.pgn range.pgn quiet.pgn truncated.pgn empty.pgn blocked.pgn letters.pgn)

# Depth 3 decides every search; the time allowed is generous so that a loaded machine
# cannot cut a search short and change the lines.
cat > in.txt <<'CMDS'
sd 3
annotate games.pgn bw 1 1.0 60
annotate range.pgn w 2-3 1.0 60
annotate quiet.pgn w 1 -100 60 -3
annotate truncated.pgn w 1 0.5 60
annotate empty.pgn w 1 0.5 1
annotate missing.pgn w 1 0.5 1
annotate letters.pgn q 1 0.5 60
annotate games.pgn w 1 0.5
annotate blocked.pgn w 1 0.5 1
annotate three.pgn w 3-3 1.0 60 3
quit
CMDS
run_tolvak in.txt out.txt
[ "$(cksum games.pgn range.pgn quiet.pgn truncated.pgn empty.pgn blocked.pgn letters.pgn)" = "$sums" ] ||
  fail "a source file was changed"

can=games.pgn.can
[ -f $can ] || fail "no $can written"
OUT=$can
# Tags of every game are its own, and the annotator names itself.
[ "$(count_text $can '[Annotator "Tolvak v15.20"]')" -eq 4 ] || fail "four games expected"
expect_text $can '[Event "Blunder test"]'
expect_text $can '[WhiteElo "1500"]'
expect_text $can '[Event "After the illegal one"]'
expect_text $can "{annotating both black and white moves.}"
expect_text $can "{using a scoring margin of +1.00 pawns.}"
expect_text $can "{search time limit is 1:00}"

# The queen thrown away on f7: the game line first, then a better line.
after=$(grep -A2 -E "^  3\. Qxf7\+$" $can)
echo "$after" | sed -n 2p | grep -qE "^ {16}\(\{3:-[0-9]+\.[0-9]{2}\} +(3\. )?Qxf7\+ Kxf7" ||
  fail "no game line after Qxf7+: $after"
echo "$after" | sed -n 3p | grep -qE "^ {16}\(\{3:[-+][0-9]+\.[0-9]{2}\} +(3\. )?[A-Za-z]" ||
  fail "no better line after Qxf7+: $after"
echo "$after" | sed -n 3p | grep -qF "Qxf7+" && fail "the better line repeats the game move"
# Black's reply to a commented White move carries its number.
expect_text $can "  3.   ...  Kxf7"
# The move written in the comment after 2. Qh5 is searched and shown.
grep -A1 -E "^  2\.   Qh5$" $can | tail -n 1 | grep -qE "^ {16}\(\{suggested 3:[-+][0-9.]+\} Nf3" ||
  fail "no suggested line for Nf3"
# The quiet moves of the last game carry no comment with a margin of one pawn.
sed -n '/After the illegal one/,$p' $can | grep -A1 "  4.   Bg5   Be7" | grep -qF "({" &&
  fail "a comment on a quiet move"

# The set-up game keeps its FEN and starts with Black's numbered move.
expect_text $can '[FEN "3r2k1/8/8/8/8/8/5PPP/6K1 b - - 0 1"]'
expect_text $can '[SetUp "1"]'
expect_text $can "  1.   ...  Rd1#"

# The illegal move: a message, the game cut before it, the next game complete.
OUT=out.txt
expect_text out.txt "Ke3 is not a legal move at move 2 of game 3"
sed -n '/An illegal move/,/After the illegal one/p' $can | grep -qF "Nc6" && fail "moves after the illegal one copied"
expect_text $can "  6.   Nf3    h6"
expect_text $can "1/2-1/2"

# The range 2-3: moves before 2 copied without comments, nothing after move 3.
r=range.pgn.can
OUT=$r
expect_text $r "  3.   ...  Kxf7"
refuse_text $r "  4."
refuse_text $r "Bg5"
[ "$(sed -n '/Blunder test/,/Set-up position/p' $r | grep -cE '^ {16}\(\{[0-9]')" -ge 2 ] ||
  fail "the range lost the comment on move 3"
sed -n '/Blunder test/,/^  2\./p' $r | grep -qF "({" && fail "a comment before the range"
expect_text $r "{annotating only white moves.}"

# n = -3 with a negative margin: every White move gets three lines or four (the game
# line and three others when the game move was not among the best three); Black none.
q=quiet.pgn.can
OUT=$q
counts=$(awk '/^ *[0-9]+\. /{ if (n) print n; n=0; next } /^ +\(\{/{ n++ } END{ if (n) print n }' $q | tr '\n' ' ')
[ "$(echo $counts | wc -w)" -eq 6 ] || fail "six White moves should be commented: $counts"
for c in $counts; do
  [ "$c" -eq 3 ] || [ "$c" -eq 4 ] || fail "a forced comment with $c lines: $counts"
done
grep -qE "^ {16}\(\{[0-9]+:[-+][0-9.]+\} +[0-9]+\. \.\.\. " $q && fail "a Black move was annotated"

# n = 3: the queen sacrifice is no best move, so its line and three better ones.
n3=$(grep -A5 -E "^  3\. Qxf7\+$" three.pgn.can | grep -cE "^ +\(\{3:")
[ "$n3" -eq 4 ] || fail "n = 3 after Qxf7+: $n3 lines"
grep -A1 -E "^  3\. Qxf7\+$" three.pgn.can | tail -n 1 | grep -qF "Qxf7+ Kxf7" || fail "n = 3: game line not first"

# The truncated file: the moves before the cut, then the end of the game.
t=truncated.pgn.can
OUT=$t
expect_text $t "  2.   Nf3 *"

OUT=out.txt
# An empty file: nothing to say, and a copy holding only the closing blank line.
refuse_text out.txt "empty.pgn"
[ "$(od -An -c empty.pgn.can | tr -d ' ')" = '\n' ] || fail "empty.pgn.can: $(od -c empty.pgn.can)"
expect_text out.txt "unable to open missing.pgn for input"
expect_text out.txt "unable to open blocked.pgn.can for output"
[ -e missing.pgn.can ] && fail "an output file for a missing input"
# Colours without a side letter: every game copied whole, none of its moves annotated;
# the move suggested in a comment is searched all the same.
l=letters.pgn.can
[ "$(count_text $l '[Annotator "Tolvak v15.20"]')" -eq 4 ] || fail "$l: four games expected"
[ "$(count_text $l "({")" -eq 1 ] || fail "$l: only the suggested line expected"
expect_text $l "({suggested "
refuse_text $l "{annotating"
expect_text $l "  5. Bxd5+  Qxd5"
expect_text $l "  6.   Nf3    h6"
expect_text $l "{using a scoring margin of +0.50 pawns.}"
expect_text out.txt "usage: annotate <file> <color> <moves> <margin> <time> [nmoves]"
echo "PASS"
