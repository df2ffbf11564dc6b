#!/usr/bin/env bash
# Scripted front-end sessions (threads group): the cores setting, and move-now, ping and
# pondering with the search on two threads.
set -euo pipefail
if ! command -v python3 >/dev/null; then echo "SKIP: needs python3"; exit 0; fi
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
exec python3 "$(dirname "$0")/../harness/xboard_sessions.py" "$TOLVAK" threads
