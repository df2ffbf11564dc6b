#!/usr/bin/env bash
# analyze driven by a script through a pipe: the analysis has no end of its own, so the
# piped lines ("exit", moves) and the end of the input must still reach it, or the
# script never ends. Each run has a time limit far above what it needs.
set -u
source "$TOLVAK_TEST_DATA/tools/fixtures/script_lib.sh"
setup

# run_piped input output: as run_tolvak, with the time limit ("book off": the built-in
# book would answer the start position without a search).
run_piped() {
  OUT="$2"
  timeout 120 "$TOLVAK" "book off" < "$1" > "$2" 2>&1
  local rc=$?
  [ $rc -ne 124 ] || fail "the analysis never ended on $1"
  [ $rc -eq 0 ] || fail "tolvak exited with status $rc on $1"
}

# Every line waiting at once: moves and "exit" are taken, then the game goes on.
printf '%s\n' analyze e4 e5 exit "savegame line.pgn" quit > in.txt
run_piped in.txt out.txt
expect_text out.txt "analyze complete."
grep -qE '^1\. e4 e5 \*$' line.pgn || fail "analysed line: $(tail -n 1 line.pgn)"

# The end of the input ends the mode, and with it the program.
printf '%s\n' analyze > eof.txt
run_piped eof.txt out_eof.txt
expect_text out_eof.txt "analyze complete."

# A last line without its newline still counts.
printf 'analyze\nexit' > nonl.txt
run_piped nonl.txt out_nonl.txt
expect_text out_nonl.txt "analyze complete."

# Lines that come later: the analysis runs on meanwhile (past the first iterations, which
# always complete) and the line stops it when it comes.
(echo analyze; sleep 2; echo d4; sleep 1; echo exit; echo "savegame slow.pgn"; echo quit) |
  timeout 120 "$TOLVAK" "book off" > out_slow.txt 2>&1
rc=$?
OUT=out_slow.txt
[ $rc -eq 0 ] || fail "slow writer: status $rc"
grep -qE '^ +[3-9][0-9]*-?>? ' out_slow.txt || fail "no analysis past the second iteration"
grep -qE '^1\. d4 \*$' slow.pgn || fail "slow writer's line: $(tail -n 1 slow.pgn)"
echo "PASS"
