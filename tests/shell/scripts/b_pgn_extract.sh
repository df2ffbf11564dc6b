#!/bin/bash
# Games written by "savegame" are read by an independent PGN tool (pgn-extract) without
# a complaint, and the tool's final position of each game is the position the program
# reached: normal games, a 61-half-move game, set-ups with either side to move, a turn
# given away at the start and in mid-game, castling, en passant, promotion, mate, and two
# men reaching one square where only one of the moves checks.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"

extract=$(command -v pgn-extract || ls /usr/games/pgn-extract 2>/dev/null)
if [ -z "$extract" ]; then
  echo "SKIPPED: pgn-extract is not installed (apt-get install pgn-extract); nothing checked"
  exit 0
fi
cp "$fixtures/b_game61.pgn" .

# One game per case: the commands, then "savegame" and "savepos" of the final position.
# Each case runs in xboard's force mode so that the program makes no move of its own
# ("black" and "white" end force mode, so it is asked for again after them).
cases=(
  "read b_game61.pgn"
  "e4|e5|Nf3|Nc6|Bc4|Bc5|O-O|Nf6|d3|O-O"
  "e4|Nf6|e5|d5|exd6|Qxd6|d4|Bf5|Nc3|Nc6|Be3|O-O-O|Qd2|e5"
  "setboard 4k3/P7/8/8/8/8/8/4K3 w|a8=Q+|Kd7|Qb7+|Ke6|Qc6+|Kf5"
  "setboard r3k2r/8/8/8/8/8/8/R3K2R b KQkq|O-O-O|O-O|Rd2|Ra7|Rh2|Ra8+|Kb7"
  "black|e5|d4|exd4|Qxd4|Nc6"
  "e4|e5|Bc4|Nc6|Qh5|Nf6|Qxf7#"
  "f3|e5|g4|Qh4#"
  "setboard 7k/8/6K1/8/8/8/5Q2/8 w|Qf7"
  "e4|e5|black|Nf3|Nc6|white|d6|Bb5|a6"
  # Both bishops reach d6 and only the b4 bishop's move checks: the text must name it.
  "setboard 7R/4B3/1k6/8/1B4P1/8/8/1R5K w|b4d6|Ka6|d6e7|Kb6|e7d6"
)
n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  IFS='|' read -r -a words <<< "xboard|force|${c//black/black|force}"
  words=("${words[@]//white/white|force}")
  IFS='|' read -r -a words <<< "$(IFS='|'; echo "${words[*]}")"
  { printf '%s\n' "${words[@]}"; printf 'savegame case%d.pgn\nsavepos\nend\n' "$n"; } | run_tolvak > run$n.txt
  ours=$(grep -o 'setboard .*' run$n.txt | tail -1 | awk '{print $2, $3}')
  "$extract" -F --notags -w 1000 -o tool$n.pgn case$n.pgn 2> tool$n.err
  # The tool lists each game it reads; anything about line numbers, warnings, errors
  # or illegal or inconsistent text is a complaint.
  if grep -q -i -e 'line number' -e 'warning' -e 'error' -e 'illegal' -e 'inconsistent' -e 'only allowed' \
       -e 'unknown move' -e 'missing' tool$n.err ||
     ! grep -q '^1 game matched out of 1\.$' tool$n.err; then
    echo "FAIL: case $n ($c): the tool complained"; cat tool$n.err; cat case$n.pgn
    failures=$((failures + 1))
    continue
  fi
  # The tool's final FEN, turned into the program's compact set-up form: empty squares
  # at the end of a rank are not written and every rank ends with "/".
  theirs=$(grep -o '{ "[^"]*" }' tool$n.pgn | tail -1 | tr -d '{}"' |
           awk '{ n = split($1, r, "/"); t = ""; for (i = 1; i <= n; i++) { sub(/[1-8]$/, "", r[i]); t = t r[i] "/" } print t, $2 }')
  if [ "$ours" != "$theirs" ]; then
    echo "FAIL: case $n ($c): final position differs: program '$ours', tool '$theirs'"
    cat case$n.pgn
    failures=$((failures + 1))
  fi
done
finish
