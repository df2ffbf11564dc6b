#!/usr/bin/env bash
# Two short games through a real xboard (no window, under Xvfb) against fairymax:
# both must finish with no illegal move, crash or loss on time. The PGN and xboard's
# debug logs stay under $TOLVAK_BUILD/artefacts/xboard-ci. Skips when the Debian
# packages xboard, xvfb or fairymax are not installed.
set -uo pipefail
xboard=$(command -v xboard || echo /usr/games/xboard)
opp=/usr/games/fairymax
for tool in "$xboard" "$opp" "$(command -v Xvfb || true)" "$(command -v python3 || true)"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "SKIP: xboard match needs the packages xboard xvfb fairymax (and python3)"
    exit 0
  fi
done
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
out=${TOLVAK_BUILD:-/tmp}/artefacts/xboard-ci
rm -rf "$out"
mkdir -p "$out"
here=$(cd "$(dirname "$0")/../../.." && pwd)
# The sanitized engine runs several times slower: it gets twice the clock, so that the
# test still checks the time keeping rather than the sanitizer's overhead.
# Games still going after 100 moves (two controls passed; one for the sanitized
# engine) are drawn: a long endgame tells nothing more about the clock and would only
# stretch the run.
tc=0:30 maxmoves=100
[ "${TOLVAK_SANITIZED:-0}" = 1 ] && tc=1:00 maxmoves=50
exec "$here/scripts/xboard-match" -g 2 -tc "$tc" -mps 40 -maxmoves "$maxmoves" -opp "$opp" -o "$out" "$TOLVAK"
