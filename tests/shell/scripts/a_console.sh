#!/bin/bash
# Console input and output from the outside: CR-LF lines, over-long lines, binary
# garbage, end of input, "input" with bad files, and the "log" command.
source "$(dirname "$0")/../fixtures/a_common.sh"

# CR-LF lines work like plain ones.
dir=$(new_dir crlf)
printf 'sd 5\r\nst 2\r\nquit\r\n' >"$SCRATCH/crlf.txt"
run_in "$dir" "$SCRATCH/crlf.txt"
expect_clean_exit "$dir" "CR-LF input"
expect_contains "$dir/out.txt" "search depth set to 5." "CR-LF sd"
expect_contains "$dir/out.txt" "search time set to 2.00." "CR-LF st"

# A line far longer than the input buffer is cut with a message; the next line is
# read normally.
dir=$(new_dir long)
{ printf 'sd 9'; head -c 5000 /dev/zero | tr '\0' '7'; printf '\nsd 3\nquit\n'; } >"$SCRATCH/long.txt"
run_in "$dir" "$SCRATCH/long.txt"
expect_clean_exit "$dir" "over-long line"
expect_contains "$dir/out.txt" "ERROR!  input line longer than 511 characters, the rest is ignored." "long line message"
expect_contains "$dir/out.txt" "search depth set to 3." "line after the long one"

# Binary garbage: every line is rejected one way or another, and the program ends
# normally at the end of input (no "quit": end of input runs "end").
dir=$(new_dir garbage)
run_in "$dir" "$FIXTURES/a_garbage.bin"
expect_clean_exit "$dir" "binary garbage"
expect_contains "$dir/out.txt" "execution complete." "end of input after garbage"

# Nothing at all on standard input.
dir=$(new_dir empty)
run_in "$dir" /dev/null
expect_clean_exit "$dir" "empty input"
expect_contains "$dir/out.txt" "execution complete." "end of empty input"

# "input": a missing file, a directory, then a file whose last line has no newline;
# after it the console is read again.
dir=$(new_dir input)
mkdir "$dir/adir"
printf 'sd 6\nst 4' >"$dir/cmds.txt"
printf 'input missing.txt\ninput adir\ninput=cmds.txt\nnoise 321\nquit\n' >"$SCRATCH/input.txt"
run_in "$dir" "$SCRATCH/input.txt"
expect_clean_exit "$dir" "input command"
expect_contains "$dir/out.txt" "file does not exist." "missing input file"
expect_contains "$dir/out.txt" 'ERROR "adir" is a directory, not an input file' "directory input file"
expect_contains "$dir/out.txt" "search depth set to 6." "input file first line"
expect_contains "$dir/out.txt" "search time set to 4.00." "input file last line without newline"
expect_contains "$dir/out.txt" "noise level set to 321." "console after the input file"
# The console line after "input" waits until the file is done.
order=$(grep -o -E "search time set to 4.00.|noise level set to 321." "$dir/out.txt" | tr '\n' '|')
[ "$order" = "search time set to 4.00.|noise level set to 321.|" ] || fail "input file and console order: $order"

# "log n" lists the end of the log, "log n file" writes it to a file, "log off"
# removes the log, "log on" opens the first free pair (here number 1 again).
dir=$(new_dir log)
printf 'sd 1\nsd 2\nlog 2\nlog 3 tail.txt\nlog off\nlog on\nsd 4\nquit\n' >"$SCRATCH/log.txt"
run_in "$dir" "$SCRATCH/log.txt"
expect_clean_exit "$dir" "log command"
after_banner "$dir/out.txt" >"$dir/after.txt"
printf 'White(1): search depth set to 1.\nWhite(1): search depth set to 2.\nWhite(1): search depth set to 2.\nWhite(1): log 2\n' \
  >"$SCRATCH/expect_log2"
head -4 "$dir/after.txt" | diff -u "$SCRATCH/expect_log2" - || fail "log 2 listing"
printf 'search depth set to 2.\nWhite(1): log 2\nWhite(1): log 3 tail.txt\n' | diff -u - "$dir/tail.txt" || fail "log 3 tail.txt"
grep -q -F "search depth set to 4." "$dir/log.001" || fail "log on: new log not written"
grep -q -F "search depth set to 1." "$dir/log.001" && fail "log on: the removed log came back"
dir=$(new_dir logoff)
printf 'log off\nquit\n' >"$SCRATCH/logoff.txt"
run_in "$dir" "$SCRATCH/logoff.txt"
expect_clean_exit "$dir" "log off"
[ ! -f "$dir/log.001" ] || fail "log off left log.001"
[ -f "$dir/game.001" ] || fail "log off removed the game file"

# Standard input that cannot be read (a directory): the message and exit status 1.
dir=$(new_dir unreadable)
mkdir "$dir/stdin_dir"
run_in "$dir" "$dir/stdin_dir"
[ "$status" -eq 1 ] || fail "unreadable input: exit status $status"
expect_contains "$dir/out.txt" "ERROR!  input I/O stream is unreadable, exiting." "unreadable input message"

# A command-line argument longer than a command line is refused, not cut.
dir=$(new_dir longarg)
run_in "$dir" "$SCRATCH/crlf.txt" "sd $(head -c 600 /dev/zero | tr '\0' '5')"
expect_clean_exit "$dir" "over-long argument"
expect_contains "$dir/out.txt" "is too long for a command line" "over-long argument message"
echo "PASS"
