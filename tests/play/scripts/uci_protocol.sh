#!/usr/bin/env bash
# Scripted UCI sessions driving the real binary over stdin/stdout, as a GUI does.
set -euo pipefail
if ! command -v python3 >/dev/null; then echo "SKIP: needs python3"; exit 0; fi
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
exec python3 "$(dirname "$0")/../harness/uci_sessions.py" "$TOLVAK"
