#!/usr/bin/env bash
# A game-end claim towards the interface comes from the board, never from a score: with
# damaged tablebase files of the right size (every position a mate, or a drawn root whose
# every move the table calls lost), the program must play a move and claim nothing in a
# position that is neither mate nor stalemate.
set -u
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# Value bytes: 126 = the side to move mates at once, 130 = it is mated now, 0 = a draw.
# KRK has 40960 positions for each side to move.
fill() { python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes([int(sys.argv[2])]) * 40960)" "$@"; }
cases=(
  "mate everywhere|126|130"
  "drawn root, every move lost|0|130"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what white black <<<"$c"
  rm -rf TB && mkdir TB
  fill TB/KRK.tbw "$white"
  fill TB/KRK.tbb "$black"
  printf '%s\n' xboard "protover 2" new force "setboard 8/8/8/4k3/8/8/8/R3K3 w - -" "st 1" go quit |
    timeout 60 "$TOLVAK" > out.txt 2>&1
  if ! grep -qE '^move [a-h][1-8][a-h][1-8]$' out.txt; then
    echo "FAIL: $what: no move played"; failures=$((failures + 1))
  fi
  if grep -E '^(1-0|0-1|1/2-1/2) ' out.txt; then
    echo "FAIL: $what: a claim in a position that is neither mate nor stalemate"; failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS"
