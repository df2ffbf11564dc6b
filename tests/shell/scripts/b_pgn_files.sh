#!/bin/bash
# Game and position files from the console: "read" of a 61-half-move game and its
# "savegame" (lines broken after 60 characters, the result last), reading the saved
# file back gives the same PGN, a FEN tag with Black to move, "reada" appending,
# "savepos" to a file, "load" from a problem file, and bad files of every kind:
# missing, a directory, truncated, binary, unwritable, a set-up that does not fit.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"

cp "$fixtures"/b_game61.pgn "$fixtures"/b_fen.pgn "$fixtures"/b_first_half.pgn "$fixtures"/b_second_half.pgn \
  "$fixtures"/b_problems.txt "$fixtures"/b_truncated.pgn "$fixtures"/b_garbage.pgn "$fixtures"/b_crlf.pgn "$fixtures"/b_two_games.pgn .
mkdir subdir
cp b_truncated.pgn truncated.before

run_tolvak < "$fixtures/b_pgn_files.in" | after_banner > out.txt
expect_same "$fixtures/b_pgn_files.expected" out.txt "file command session"

normalize_date out.pgn > out.norm
expect_same "$fixtures/b_game61_saved.pgn" out.norm "PGN written by savegame"
normalize_date again.pgn > again.norm
expect_same out.norm again.norm "PGN read back and saved again"

printf 'setboard b5k/1q2rp/3p1np/1pnP2Qp/2p1P/2P2NNP/1PB3P/R5K/ b \nexit\n' > want.pos
expect_same want.pos pos.txt "position file after the game"

# A file the reader choked on is left as it was.
expect_same truncated.before b_truncated.pgn "truncated file untouched"

# The position file is itself a command file: run as the rc-file it sets the position up.
cp pos.txt tolvak.rc
printf 'savepos\nend\n' | run_tolvak | grep '^.*setboard ' | sed 's/^[A-Za-z]*([0-9]*): //' > got.pos
printf 'setboard b5k/1q2rp/3p1np/1pnP2Qp/2p1P/2P2NNP/1PB3P/R5K/ b \n' > want.pos
expect_same want.pos got.pos "position file read back with input"
finish
