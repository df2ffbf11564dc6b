#!/bin/bash
# Game control from the console: moves, history, undo, remove, reset, mn, force, the
# passes of black/white, draw, resign, result, savepos and new, compared line by line
# with the expected session; then the game move file left by the session.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"

run_tolvak < "$fixtures/b_game_commands.in" | after_banner > out.txt
expect_same "$fixtures/b_game_commands.expected" out.txt "game command session"

# The session ends in a new game whose move file holds the pass of "black" that
# "white" took back: one 10-byte record.
if [ "$(od -An -c game.002 | tr -s ' ')" != " p a s s \n" ]; then
  echo "FAIL: game.002 should hold one right-aligned pass record"; od -c game.002
  failures=$((failures + 1))
fi
# The first game's file: e4 and the forced Nc6 in their slots, stale records behind.
printf '%9s\n' e4 Nc6 pass Nc6 Bb5 > want.rec
expect_same want.rec game.001 "records of the first game"
# A continued game ("c") is replayed from its move file, passes included.
mkdir cont && cd cont || exit 1
printf '%s\n' e4 e5 black Nc6 end | run_tolvak > /dev/null
printf '%s\n' history savepos end | run_tolvak c | sed 's/^\([A-Za-z]*([0-9]*): \)*//' |
  sed -n '/^    white/,/^setboard/p' > continued.txt
printf '%s\n' "    white       black" "  1  e4          e5        " "  2  pass        Nc6       " \
  "setboard r1bqkbnr/pppp1ppp/2n/4p/4P//PPPP1PPP/RNBQKBNR/ w KQkq" > want.txt
expect_same want.txt continued.txt "game continued from its move file"
cd ..
finish
