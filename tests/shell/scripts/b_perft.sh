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
finish
