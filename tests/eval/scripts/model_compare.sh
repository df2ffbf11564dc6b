#!/usr/bin/env bash
# The "score" breakdown against a second, plain model of the evaluation: seeded random
# positions (middle games, endings, pawn races, no pawns) and the opening positions of
# short self-played games. Any differing line fails.
set -u
if ! command -v python3 >/dev/null; then echo "SKIP: needs python3"; exit 0; fi
[ -x "${TOLVAK:-}" ] || { echo "FAIL: TOLVAK not set or not executable"; exit 1; }
status=0
for seed in 1 2 3; do
  python3 "$(dirname "$0")/../model/eval_model.py" "$TOLVAK" 1000 "$seed" || status=1
done
exit $status
