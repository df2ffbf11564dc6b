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
finish
