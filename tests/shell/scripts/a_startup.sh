#!/bin/bash
# Start-up: messages with no book, the numbered log and game files, "c", the command
# line's two passes, the rc-file, and the termination signal.
source "$(dirname "$0")/../fixtures/a_common.sh"

quit="$SCRATCH/quit.txt"
printf 'quit\n' >"$quit"

# A fresh directory: the book messages, the banner, log.001/game.001 and the learning files.
dir=$(new_dir fresh)
run_in "$dir" "$quit"
expect_clean_exit "$dir" "fresh start"
expect_same "$FIXTURES/a_startup_fresh.expected" "$dir/out.txt" "fresh start output"
for f in log.001 game.001 book.lrn position.bin position.lrn; do
  [ -f "$dir/$f" ] || fail "fresh start did not create $f"
done
[ "$(od -An -tx1 "$dir/position.bin" | tr -d ' \n')" = "00000000ffffffff" ] || fail "position.bin is not the empty file"
[ "$(cat "$dir/position.lrn")" = "position" ] || fail "position.lrn lacks its first line"
cp "$dir/log.001" "$SCRATCH/log.001.first"

# The next run takes the next number and leaves the first log alone.
run_in "$dir" "$quit"
expect_clean_exit "$dir" "second start"
[ -f "$dir/log.002" ] && [ -f "$dir/game.002" ] || fail "second start did not open log.002/game.002"
cmp -s "$dir/log.001" "$SCRATCH/log.001.first" || fail "second start changed log.001"
[ "$(cat "$dir/position.lrn")" = "position" ] || fail "position.lrn was written again"

# log.001 to log.005 present: a normal start opens log.006 and game.006.
dir=$(new_dir five)
for n in 1 2 3 4 5; do echo "old $n" >"$dir/log.00$n"; done
run_in "$dir" "$quit"
expect_clean_exit "$dir" "start after five logs"
[ -f "$dir/log.006" ] && [ -f "$dir/game.006" ] || fail "expected log.006 and game.006"
for n in 1 2 3 4 5; do [ "$(cat "$dir/log.00$n")" = "old $n" ] || fail "log.00$n was touched"; done

# "c" with nothing to continue: the message, and fresh files without truncating any log.
dir=$(new_dir nothing)
run_in "$dir" "$quit" c
expect_clean_exit "$dir" "c without a game"
expect_contains "$dir/out.txt" "sorry.  nothing to continue." "c without a game"
[ -f "$dir/log.001" ] && [ -f "$dir/game.001" ] || fail "c without a game opened no files"

# "c" after a game: the moves are replayed, the same log goes on.
dir=$(new_dir continue)
printf 'xboard\nforce\ne4\ne5\nNf3\nquit\n' >"$SCRATCH/moves.txt"
run_in "$dir" "$SCRATCH/moves.txt"
expect_clean_exit "$dir" "first game"
printf '%9s\n' e4 e5 Nf3 >"$SCRATCH/records"
cmp -s "$dir/game.001" "$SCRATCH/records" || fail "game.001 does not hold the three records"
run_in "$dir" "$quit" c
expect_clean_exit "$dir" "continued game"
grep -q -F "Black(2): " "$dir/out.txt" || fail "continued game is not at Black's second move"
[ ! -f "$dir/log.002" ] || fail "continuing opened a new log"
grep -q -F "White(1): e4" "$dir/log.001" || fail "continuing truncated log.001"

# Command line: "path" arguments run before the files are opened, the rest after;
# a number pair is a time control; an unknown argument is reported and skipped.
dir=$(new_dir cmdline)
mkdir "$dir/logs"
printf 'info\nlogpath=elsewhere\nquit\n' >"$SCRATCH/info.txt"
run_in "$dir" "$SCRATCH/info.txt" 40 60 hash=3m bookpath=nowhere frobnicate logpath=logs
expect_clean_exit "$dir" "command line"
expect_contains "$dir/out.txt" "unable to open book file [nowhere/book.bin]." "bookpath before start-up"
expect_contains "$dir/out.txt" 'ERROR "frobnicate" is unknown command-line option' "unknown option"
expect_contains "$dir/out.txt" "hash table memory = 3M bytes." "hash=3m"
expect_contains "$dir/out.txt" "40 moves/60 minutes 0 seconds primary time control" "time control pair"
expect_contains "$dir/out.txt" "ERROR -- this must be used on command line only" "logpath typed later"
[ -f "$dir/logs/log.001" ] && [ -f "$dir/logs/game.001" ] || fail "logpath=logs not used"
[ ! -f "$dir/log.001" ] || fail "log opened outside logpath"

# rc-file: its lines run as commands after the command line; unknown lines are
# reported; "input" chains to another file; a last line without newline still runs.
dir=$(new_dir rc)
printf 'sd 4\nnot-a-command here\ninput more.rc\n' >"$dir/tolvak.rc"
printf 'st 3\nnoise 77' >"$dir/more.rc"
printf 'info\nquit\n' >"$SCRATCH/rcinput.txt"
run_in "$dir" "$SCRATCH/rcinput.txt"
expect_clean_exit "$dir" "rc-file"
after_banner "$dir/out.txt" >"$dir/after.txt"
expect_contains "$dir/out.txt" "search depth set to 4." "rc sd"
expect_contains "$dir/out.txt" 'ERROR "not-a-command here" is unknown rc-file option' "rc unknown line"
expect_contains "$dir/out.txt" "search time set to 3.00." "rc input chain"
expect_contains "$dir/out.txt" "noise level set to 77." "rc last line without newline"
grep -q -F "Tolvak version 15.20" "$dir/after.txt" || fail "console input after the rc-file was lost"

# "exit" in the rc-file returns to the console at once.
dir=$(new_dir rcexit)
printf 'sd 4\nexit\nsd 9\n' >"$dir/tolvak.rc"
run_in "$dir" "$quit"
expect_clean_exit "$dir" "rc-file with exit"
expect_contains "$dir/out.txt" "search depth set to 4." "rc before exit"
grep -q -F "search depth set to 9." "$dir/out.txt" && fail "rc-file went on after exit"

# An rc-file that is a directory: a message, and the program runs.
dir=$(new_dir rcdir)
mkdir "$dir/tolvak.rc"
printf 'sd 2\nquit\n' >"$SCRATCH/sd2.txt"
run_in "$dir" "$SCRATCH/sd2.txt"
expect_clean_exit "$dir" "rc-file directory"
expect_contains "$dir/out.txt" 'ERROR "tolvak.rc" is a directory, not an rc-file' "rc directory message"
expect_contains "$dir/out.txt" "search depth set to 2." "console after rc directory"

# Named pipes as the rc-file or the books, and a device as a Polyglot book: nothing
# waits for a writer or reads without end; the program starts and answers.
dir=$(new_dir rcfifo)
mkfifo "$dir/tolvak.rc" "$dir/book.bin"
printf 'book polyglot book.bin\nbook polyglot /dev/zero\nsd 2\nquit\n' >"$SCRATCH/fifo.txt"
run_in "$dir" "$SCRATCH/fifo.txt"
expect_clean_exit "$dir" "named pipes at start-up"
expect_contains "$dir/out.txt" 'ERROR "tolvak.rc" is a named pipe, not an rc-file' "rc named pipe message"
expect_contains "$dir/out.txt" "book.bin is not a Polyglot book" "named pipe as a Polyglot book"
expect_contains "$dir/out.txt" "/dev/zero is not a Polyglot book" "device as a Polyglot book"
expect_contains "$dir/out.txt" "search depth set to 2." "console after named pipes"

# The termination signal ends the program at once and cleanly.
dir=$(new_dir signal)
mkfifo "$dir/fifo"
(cd "$dir" && exec "$TOLVAK" <fifo >out.txt 2>err.txt) &
pid=$!
exec 3>"$dir/fifo"  # held open: the program waits for input, not at end of input
for _ in $(seq 50); do grep -q "White(1): " "$dir/out.txt" 2>/dev/null && break; sleep 0.1; done
kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "termination signal did not end the program"
fi
wait "$pid"
status=$?
exec 3>&-
[ "$status" -eq 0 ] || fail "termination signal: exit status $status"
echo "PASS"
