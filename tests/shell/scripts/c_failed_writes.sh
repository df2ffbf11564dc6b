#!/bin/bash
# Writes that fail: "savegame" and "savepos" to /dev/full, and, with a file size limit
# of 0 standing in for a full disk, over existing files and into the log and game move
# files. Each failure is reported (never "save complete"), an existing file keeps its
# text, nothing half-written is left, and the game goes on.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"
check() { "$@" || { echo "FAIL: line ${BASH_LINENO[0]}: $*"; failures=$((failures + 1)); }; }
lines() { grep -cF -- "$2" "$1"; }

printf '%s\n' xboard force e2e4 e7e5 "savegame /dev/full" "savepos /dev/full" quit | run_tolvak > dev.txt
check [ "$(lines dev.txt 'ERROR:  writing /dev/full failed (No space left on device); the file was not saved.')" -eq 2 ]
check [ "$(lines dev.txt 'save complete')" -eq 0 ]

# The limit must not reach the output, which goes into a pipe.
echo "the old game" > game.pgn
echo "the old position" > pos.txt
(
  ulimit -f 0
  trap '' XFSZ
  printf '%s\n' xboard force e2e4 e7e5 "savegame game.pgn" "savepos pos.txt" "savegame new.pgn" \
    g1f3 b8c6 savepos quit | run_tolvak
) | cat > full.txt
check [ "$(cat game.pgn)" = "the old game" ]
check [ "$(cat pos.txt)" = "the old position" ]
check [ ! -e new.pgn ]
check [ "$(lines full.txt 'the file was not saved.')" -eq 3 ]
check [ "$(lines full.txt 'save complete')" -eq 1 ]  # the last, to standard output
check [ "$(lines full.txt 'ERROR:  writing the log file failed (File too large); play goes on without it.')" -eq 1 ]
check [ "$(lines full.txt 'ERROR:  writing the game file failed')" -eq 1 ]
# Play went on: the moves after the failures are on the board (the game record itself
# lives in the move file that could not be written).
check grep -q '^setboard r1bqkbnr/pppp1ppp/2n/4p/4P/5N/PPPP1PPP/RNBQKB1R/ w KQkq$' full.txt
# Nothing but the files the program creates at start-up (and those of the first run).
leftovers=$(ls -A | grep -vE '^(dev\.txt|full\.txt|game\.pgn|pos\.txt|log\.00[12]|game\.00[12]|book\.lrn|position\.(bin|lrn))$')
check [ -z "$leftovers" ]
finish
