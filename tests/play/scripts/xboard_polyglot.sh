#!/usr/bin/env bash
# One short game through a real xboard against fairymax with tolvak as a UCI engine
# behind polyglot (xboard's -fUCI): it must finish with no illegal move, refused move
# list, crash or loss on time. The PGN and the xboard and polyglot logs stay under
# $TOLVAK_BUILD/artefacts/xboard-polyglot. Skips without xboard, xvfb, fairymax, polyglot.
set -uo pipefail
xboard=$(command -v xboard || echo /usr/games/xboard)
opp=/usr/games/fairymax
adapter=$(command -v polyglot || echo /usr/games/polyglot)
for tool in "$xboard" "$opp" "$adapter" "$(command -v Xvfb || true)" "$(command -v python3 || true)"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "SKIP: the polyglot match needs the packages xboard xvfb fairymax polyglot (and python3)"
    exit 0
  fi
done
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
out=${TOLVAK_BUILD:-/tmp}/artefacts/xboard-polyglot
rm -rf "$out"
mkdir -p "$out"
here=$(cd "$(dirname "$0")/../../.." && pwd)
# 40 moves in 20 s (the sanitized engine gets twice that); a game still going after 50
# moves is drawn, which keeps the run near a minute.
tc=0:20
[ "${TOLVAK_SANITIZED:-0}" = 1 ] && tc=0:40
exec "$here/scripts/xboard-match" -polyglot -ponder -g 1 -tc "$tc" -mps 40 -maxmoves 50 -opp "$opp" -o "$out" "$TOLVAK"
