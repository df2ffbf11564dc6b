#!/usr/bin/env bash
# A console game typed by a script at the program's prompt (on a pseudo-terminal).
set -euo pipefail
if ! command -v python3 >/dev/null; then echo "SKIP: needs python3"; exit 0; fi
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
exec python3 "$(dirname "$0")/../harness/console_game.py" "$TOLVAK" 25
