#!/usr/bin/env bash
# Five-man tables in play, from the folder named by TOLVAK_TB5_DIR ("tolvak-tbgen all5r"
# makes them; a normal run has none and this script says so and passes): epdcert reads
# the Lucena position as a White mate and the Philidor position as a draw; the search
# probes five men with a rook on each side (the statistics line counts the hits) and
# announces the tables' mate distance; deep searches without tables agree in sign.
set -u
dir=${TOLVAK_TB5_DIR:-}
if [ -z "$dir" ] || [ ! -f "$dir/KRPKR.tbw" ] || [ ! -f "$dir/KRPKR.tbb" ]; then
  echo "SKIP: no KRPKR table (set TOLVAK_TB5_DIR to the folder of \"tolvak-tbgen all5r\")"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
run() {
  local tb=$1; shift
  printf '%s\n' "$@" quit | timeout 600 "$TOLVAK" tbpath="$tb" 2>&1 | tr '\r' '\n' | sed -n '/^Tolvak v/,$p'
}
# The score of the last completed iteration ("9->   0.05   3.33   1. Rd1+ ..."), in pawns.
last_score() { grep -E '^ +[0-9]+-> ' | tail -1 | awk '{print $3}'; }

lucena="1K1k4/1P6/8/8/8/8/r7/2R5 w"
philidor="3k4/R7/1r6/3PK3/8/8/8/8 b"

out=$(run "$dir" "setboard $lucena" epdcert)
moves=$(echo "$out" | sed -n 's/^.*White can mate in \([0-9]*\) moves\.$/\1/p' | head -1)
check "epdcert: the Lucena position is a White mate ($moves moves)" '[ -n "$moves" ] && [ "$moves" -gt 5 ]'
check "epdcert found Lucena in a table" 'echo "$out" | grep -q "The position score was located in a tablebase file\."'
echo "Lucena: White mates in $moves moves"
out=$(run "$dir" "setboard $philidor" epdcert)
check "epdcert: the Philidor position is a draw" 'echo "$out" | grep -q "The position is a draw with best play\." &&
  echo "$out" | grep -q "Centipawn evaluation: 0$"'

# The search probes the five-man positions and plays the tables' mate.
out=$(run "$dir" "setboard $lucena" "sd 3" go)
check "statistics count successful five-man probes" 'echo "$out" | grep -Eq "endgame tablebase-> probes done=[1-9][0-9]*  successful=[1-9]"'
check "the search announces the tables' mate in $moves" 'echo "$out" | grep -q "mate in $moves moves"'
echo "$out" | grep "endgame tablebase->"

# Deep searches without tables agree in sign: this program's own on Lucena, and
# Debian's stockfish (an independent engine, when installed) on both positions, whose
# scores are from the side to move (White in Lucena, Black in Philidor).
score=$(run "$dir" "setboard $lucena" "egtb 0" "sd 12" go | last_score)
echo "Lucena, egtb 0, depth 12: $score"
check "deep search on Lucena without tables is positive ($score)" 'awk -v s="$score" "BEGIN { exit !(s + 0 > 1.0) }"'
# oracle FEN DEPTH: stockfish's last "score cp N" or "score mate N" at that depth.
oracle() {
  local line score=""
  coproc SF { timeout 300 /usr/games/stockfish 2>&1; }
  printf 'uci\nsetoption name Threads value 1\nisready\nposition fen %s 0 1\ngo depth %s\n' "$1" "$2" >&"${SF[1]}"
  while read -r line <&"${SF[0]}"; do
    case $line in
      *" score "*) score=$(echo "$line" | grep -oE 'score (cp|mate) -?[0-9]+') ;;
      bestmove*) break ;;
    esac
  done
  echo quit >&"${SF[1]}"
  wait "$SF_PID" 2>/dev/null
  echo "$score"
}
if [ -x /usr/games/stockfish ]; then
  s_lucena=$(oracle "$lucena - -" 22)
  s_philidor=$(oracle "$philidor - -" 22)
  echo "stockfish depth 22: Lucena $s_lucena, Philidor $s_philidor"
  check "stockfish: Lucena won for White ($s_lucena)" 'echo "$s_lucena" | grep -Eq "score (cp [3-9][0-9][0-9]|cp [1-9][0-9]{3,}|mate [1-9])"'
  check "stockfish: Philidor level ($s_philidor)" 'echo "$s_philidor" | grep -Eq "score cp -?[0-9]{1,2}$"'
else
  echo "stockfish not installed: no independent deep search"
fi

[ $fail -eq 0 ] && echo "tb_five_men: all checks passed"
exit $fail
