#!/bin/bash
# "perft" against the known move-tree sizes (every ply counted), its usage line, a
# position without legal moves, and "perf" reporting both of its rates.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"

printf '%s\n' "perf" "perft 1" "perft 2" "perft 3" "perft 5" "perft" \
  "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq" "perft 3" \
  "setboard 7k/5Q2/6K1/8/8/8/8/8 b -" "perft 3" "end" | run_tolvak > out.txt

grep -o 'total moves=[0-9]*\|usage:  perftest <depth>' out.txt > got.txt
# Kiwipete: 48 + 2039 + 97862 legal moves over its first three plies.
printf '%s\n' "total moves=20" "total moves=420" "total moves=9322" "total moves=5072212" \
  "usage:  perftest <depth>" "total moves=99949" "total moves=0" > want.txt
expect_same want.txt got.txt "perft totals"

# perf in the start position: 20 moves per generation, 100000 generations.
for pattern in '^generated 2000000 moves, time=[0-9]*\.[0-9][0-9] seconds$' '^generated [0-9]* moves per second$' \
  '^generated/made/unmade 2000000 moves, time=[0-9]*\.[0-9][0-9] seconds$' \
  '^generated/made/unmade [0-9]* moves per second$'; do
  if ! sed 's/^[A-Za-z]*([0-9]*): //' out.txt | grep -q "$pattern"; then
    echo "FAIL: perf line matching $pattern missing"
    failures=$((failures + 1))
  fi
done
# With the trace at depth 1 the 20 root moves are listed, no replies; at depth 2 each
# reply follows its root move, indented by two blanks.
printf '%s\n' "trace 1" "perft 2" "trace 2" "perft 2" "end" | run_tolvak | sed 's/^\([A-Za-z]*([0-9]*): \)*//' > trace.txt
sed -n '/^trace=1$/,/^total moves=/p' trace.txt > trace1.txt
sed -n '/^trace=2$/,/^total moves=/p' trace.txt > trace2.txt
count() { grep -c -E "$1" "$2"; }
if [ "$(count '^[NBRQK]?[a-h][1-8]$' trace1.txt)" != 20 ] || [ "$(count '^  ' trace1.txt)" != 0 ] ||
   [ "$(count '^[NBRQK]?[a-h][1-8]$' trace2.txt)" != 20 ] || [ "$(count '^  [NBRQK]?[a-h][1-8]$' trace2.txt)" != 400 ] ||
   ! grep -q '^total moves=420$' trace1.txt || ! grep -q '^total moves=420$' trace2.txt; then
  echo "FAIL: perft trace listing"; cat trace.txt | head -50
  failures=$((failures + 1))
fi
finish
