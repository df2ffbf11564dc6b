#!/bin/bash
# Start-up of the EPD kit: its revision line comes first, then the count of the
# tablebase files in the tablebase directory that "tbpath" named on the command line.
source "$(dirname "$0")/../fixtures/a_common.sh"

quit="$SCRATCH/quit.txt"
printf 'quit\n' >"$quit"

dir=$(new_dir tables)
mkdir "$dir/tb"
: >"$dir/tb/KQK.tbw"
: >"$dir/tb/KQK.tbb"
: >"$dir/tb/KRK.tbw"
: >"$dir/tb/unrelated.tbw"
run_in "$dir" "$quit" tbpath=tb
expect_clean_exit "$dir" "three tablebase files"
head -n 2 "$dir/out.txt" >"$dir/head.txt"
printf 'EPD Kit revision date: 1996.04.21\n3 tablebase file(s) found in the tb directory.\n' >"$dir/want.txt"
expect_same "$dir/want.txt" "$dir/head.txt" "kit lines with three files"

# Without the setting the default directory ./TB is searched.
dir=$(new_dir default)
mkdir "$dir/TB"
: >"$dir/TB/KPK.tbb"
run_in "$dir" "$quit"
expect_clean_exit "$dir" "default directory"
expect_contains "$dir/out.txt" "1 tablebase file(s) found in the ./TB directory." "default directory count"

# "tbpath" typed after start-up changes nothing.
dir=$(new_dir late)
printf 'tbpath=elsewhere\nquit\n' >"$SCRATCH/late.txt"
run_in "$dir" "$SCRATCH/late.txt"
expect_clean_exit "$dir" "tbpath typed later"
expect_contains "$dir/out.txt" "No tablebase files found in the ./TB directory." "no files"
expect_contains "$dir/out.txt" "ERROR -- this must be used on command line only" "tbpath typed later"

# Every number from 1 to 299 taken: log.299 and game.299 are started afresh, and the
# next game moves on to number 301 without touching any earlier log.
dir=$(new_dir full)
for n in $(seq 1 299); do printf 'old %d\n' "$n" >"$dir/$(printf 'log.%03d' "$n")"; done
printf 'stale\n' >"$dir/game.299"
printf 'sd 3\nnew\nsd 4\nquit\n' >"$SCRATCH/full.txt"
run_in "$dir" "$SCRATCH/full.txt"
expect_clean_exit "$dir" "all numbers taken"
grep -q -F "old 299" "$dir/log.299" && fail "log.299 was not started afresh"
grep -q -F "search depth set to 3." "$dir/log.299" || fail "the first game did not log into log.299"
[ ! -s "$dir/game.299" ] || fail "game.299 was not started afresh"
grep -q -F "search depth set to 4." "$dir/log.301" || fail "the new game did not move on to log.301"
[ -f "$dir/game.301" ] || fail "the new game has no game.301"
[ "$(cat "$dir/log.298")" = "old 298" ] || fail "log.298 was touched"
[ ! -e "$dir/log.300" ] || fail "log.300 was opened"
echo "PASS"
