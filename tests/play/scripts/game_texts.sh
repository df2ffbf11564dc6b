#!/usr/bin/env bash
# The main loop's announcements, results, kibitz lines and time limits, line by line.
set -euo pipefail
if ! command -v python3 >/dev/null; then echo "SKIP: needs python3"; exit 0; fi
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
exec python3 "$(dirname "$0")/../harness/game_texts.py" "$TOLVAK"
