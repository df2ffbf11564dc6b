#!/usr/bin/env bash
# Move-tree counting beside Debian's stockfish in the same run: tolvak's "perft 6"
# from the start position and "perft 5" from Kiwipete against stockfish's
# "go perft" on the same positions, all pinned to one core and interleaved, so
# that load on a shared machine hits every program alike.
#
#   bench/perft_vs_stockfish.sh [-r rounds] [-c core] [-s stockfish] tolvak [tolvak-old]
#
# Each time is the wall time of one process minus that program's start-up (the
# fastest run of the same commands at depth 1), so stockfish's network loading
# does not count against it. The table shows the fastest and the median of the
# rounds; the ratio is tolvak's median over stockfish's. Every count is checked:
# tolvak's cumulative total and stockfish's leaf count of the same tree.
set -euo pipefail

rounds=5
core=2
stockfish=/usr/games/stockfish
usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
while getopts "r:c:s:h" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    c) core=$OPTARG ;;
    s) stockfish=$OPTARG ;;
    h) usage 0 ;;
    *) usage 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] && [ $# -le 2 ] || usage 2
[ -x "$stockfish" ] || { echo "no stockfish at $stockfish" >&2; exit 2; }
stockfish=$(realpath "$stockfish")
engines=(new)
declare -A binary=([new]=$1)
if [ $# -eq 2 ]; then engines=(old new); binary[old]=$2; fi
for e in "${engines[@]}"; do
  [ -x "${binary[$e]}" ] || { echo "not a program: ${binary[$e]}" >&2; exit 2; }
  binary[$e]=$(realpath "${binary[$e]}")
done
engines+=(stockfish)
# tolvak writes its log and learning files where it runs: a scratch folder takes them.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# name, FEN, depth, cumulative count (tolvak), leaf count (stockfish)
cases=(
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -|6|124132536|119060324"
  "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -|5|197876242|193690690"
)

now_ns() { date +%s%N; }

# Runs one program on one position; prints "nanoseconds count".
run_one() {
  local engine=$1 fen=$2 depth=$3 start end out
  if [ "$engine" = stockfish ]; then
    start=$(now_ns)
    out=$(printf 'uci\nisready\nposition fen %s\ngo perft %d\nquit\n' "$fen" "$depth" |
      taskset -c "$core" "$stockfish" 2>&1 | sed -n 's/^Nodes searched: //p')
    end=$(now_ns)
  else
    start=$(now_ns)
    out=$(printf 'setboard %s\nperft %d\nquit\n' "$fen" "$depth" |
      taskset -c "$core" "${binary[$engine]}" 2>&1 | sed -n 's/.*total moves=//p')
    end=$(now_ns)
  fi
  echo "$((end - start)) ${out:-none}"
}

declare -A startup
for e in "${engines[@]}"; do
  best=
  for _ in 1 2 3; do
    read -r ns _ < <(run_one "$e" "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -" 1)
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  startup[$e]=$best
done

declare -A times
failed=0
for ((r = 1; r <= rounds; r++)); do
  for c in "${cases[@]}"; do
    IFS='|' read -r name fen depth cumulative leaves <<<"$c"
    for e in "${engines[@]}"; do
      read -r ns count < <(run_one "$e" "$fen" "$depth")
      want=$cumulative
      [ "$e" = stockfish ] && want=$leaves
      if [ "$count" != "$want" ]; then
        echo "$e $name depth $depth: count $count, expected $want" >&2
        failed=1
      fi
      times[$e,$name]+="$((ns - startup[$e])) "
    done
  done
done

# Fastest and median of a list of nanoseconds, in seconds.
stats() {
  tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -n |
    awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
         printf "%.3f %.3f", v[1] / 1e9, m / 1e9}'
}

echo "core $core, $rounds rounds, start-up subtracted (s):$(for e in "${engines[@]}"; do
  printf ' %s %.3f' "$e" "$(awk -v n="${startup[$e]}" 'BEGIN {print n / 1e9}')"; done)"
printf '%-10s %-6s %-10s %10s %10s %18s\n' position depth program fastest median "median/stockfish"
for c in "${cases[@]}"; do
  IFS='|' read -r name _ depth _ _ <<<"$c"
  read -r _ sf_median <<<"$(stats "${times[stockfish,$name]}")"
  for e in "${engines[@]}"; do
    read -r best median <<<"$(stats "${times[$e,$name]}")"
    ratio=$(awk -v a="$median" -v b="$sf_median" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    printf '%-10s %-6s %-10s %10s %10s %18s\n' "$name" "$depth" "$e" "$best" "$median" "$ratio"
  done
done
exit $failed
