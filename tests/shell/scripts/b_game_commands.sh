#!/bin/bash
# Game control: moves entered for both sides (xboard's force mode, so that the program
# makes none of its own), history, undo, remove, reset, mn, the passes of black/white,
# savepos and new, compared line by line with the expected session; then console play
# against a one-ply search: "force <move>" replacing the program's reply, draw, resign,
# result; then the game move files left by the sessions.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"

run_tolvak < "$fixtures/b_game_commands.in" | after_banner > out.txt
expect_same "$fixtures/b_game_commands.expected" out.txt "game command session"
mkdir console && (cd console && run_tolvak < "$fixtures/b_force_console.in" |
  sed -e '1,/^.\{0,1\}Black(1): /d' -e '/time used:/d' > ../console.txt)
expect_same "$fixtures/b_force_console.expected" console.txt "console force, draw, resign, result"
printf '%9s\n' e4 Nf6 > want_console.rec
expect_same want_console.rec console/game.001 "forced reply recorded in place of the program's"

# The session ends in a new game whose move file holds the pass of "black" that
# "white" took back: one 10-byte record.
if [ "$(od -An -c game.002 | tr -s ' ')" != " p a s s \n" ]; then
  echo "FAIL: game.002 should hold one right-aligned pass record"; od -c game.002
  failures=$((failures + 1))
fi
# The first game's file: the moves and the pass in their slots, stale records behind.
printf '%9s\n' e4 e5 pass Nc6 Bb5 > want.rec
expect_same want.rec game.001 "records of the first game"
# A continued game ("c") is replayed from its move file, passes included.
mkdir cont && cd cont || exit 1
printf '%s\n' xboard force e4 e5 black force Nc6 end | run_tolvak > /dev/null
printf '%s\n' history savepos end | run_tolvak c | sed 's/^\([A-Za-z]*([0-9]*): \)*//' |
  sed -n '/^    white/,/^setboard/p' > continued.txt
printf '%s\n' "    white       black" "  1  e4          e5        " "  2  pass        Nc6       " \
  "setboard r1bqkbnr/pppp1ppp/2n/4p/4P//PPPP1PPP/RNBQKBNR/ w KQkq" > want.txt
expect_same want.txt continued.txt "game continued from its move file"
cd ..
finish
