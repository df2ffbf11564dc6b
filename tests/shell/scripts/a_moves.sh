#!/bin/bash
# Moves entered for both sides (force mode, so that the program makes none of its own):
# the game move file's 10-byte records at their half-move positions, the log's copy of
# each line, and a rejected move.
source "$(dirname "$0")/../fixtures/a_common.sh"

dir=$(new_dir moves)
printf 'xboard\nforce\ne4\ne5\nNf3\nKe3\nNc6\nBb5\na6\nquit\n' >"$SCRATCH/moves.txt"
run_in "$dir" "$SCRATCH/moves.txt"
expect_clean_exit "$dir" "typed moves"
expect_contains "$dir/out.txt" "Illegal move" "Ke3 rejected"
printf '%9s\n' e4 e5 Nf3 Nc6 Bb5 a6 >"$SCRATCH/records"
cmp "$dir/game.001" "$SCRATCH/records" || fail "game.001 records"
[ "$(dd if="$dir/game.001" bs=1 skip=40 count=10 2>/dev/null)" = "      Bb5" ] || fail "White's 3rd move not at byte 40"
[ "$(dd if="$dir/game.001" bs=1 skip=50 count=10 2>/dev/null)" = "       a6" ] || fail "Black's 3rd move not at byte 50"
for line in "White(1): e4" "Black(1): e5" "Black(2): Ke3" "Black(3): a6" "White(4): quit"; do
  grep -q -x -F "$line" "$dir/log.001" || fail "log lacks [$line]"
done
echo "PASS"
