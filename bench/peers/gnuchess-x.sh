#!/usr/bin/env bash
# gnuchess-x.sh - run Debian's gnuchess 6.2.7 in xboard mode without its startup deadlock.
# Usage (as an engine command for scripts/xboard-match -opp or xboard -fcp): bench/peers/gnuchess-x.sh [extra gnuchess args]
# Plain "gnuchess -x" on this Debian 12 machine does not answer "protover"/"go" until another
# input line arrives (stdin-lock deadlock, see nostdinbuf.c); this wrapper LD_PRELOADs a shim.
# Works also for "gnuchess -u" (UCI):  GNUCHESS_MODE=-u gnuchess-x.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${CHESS_TOOLS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/chess-tools}
so=$cache/nostdinbuf.so
if [[ ! -f $so || $here/nostdinbuf.c -nt $so ]]; then
  mkdir -p "$cache"
  gcc -O2 -shared -fPIC -o "$so.tmp.$$" "$here/nostdinbuf.c" -ldl && mv -f "$so.tmp.$$" "$so"
fi
LD_PRELOAD=$so exec /usr/games/gnuchess "${GNUCHESS_MODE:--x}" "$@"
