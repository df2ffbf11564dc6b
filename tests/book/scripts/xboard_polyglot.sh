#!/usr/bin/env bash
# Two games through a real xboard (no window, under Xvfb) against fairymax, tolvak
# playing from Debian's gnuchess Polyglot book ("book polyglot FILE" on its command
# line): its first move in each game must be one the book holds, as an independent
# reader of the format lists it, and a log must show it playing from the book. Skips
# when the packages xboard, xvfb, fairymax or gnuchess-book are not installed.
set -uo pipefail
book=/usr/share/games/gnuchess/book.bin
xboard=$(command -v xboard || echo /usr/games/xboard)
opp=/usr/games/fairymax
for tool in "$xboard" "$opp" "$(command -v Xvfb || true)" "$(command -v python3 || true)"; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "SKIP: needs the packages xboard xvfb fairymax (and python3)"
    exit 0
  fi
done
if [ ! -r "$book" ]; then
  echo "SKIP: $book is absent (package gnuchess-book)"
  exit 0
fi
: "${TOLVAK:?TOLVAK must name the tolvak binary}"
here=$(cd "$(dirname "$0")/../../.." && pwd)
out=${TOLVAK_BUILD:-/tmp}/artefacts/xboard-book-polyglot
rm -rf "$out"
mkdir -p "$out"
# xboard starts the engine by a plain path: a wrapper gives it the book.
cat >"$out/tolvak-polyglot" <<WRAP
#!/bin/sh
exec "$TOLVAK" "book polyglot $book" "\$@"
WRAP
chmod +x "$out/tolvak-polyglot"
tc=0:30
[ "${TOLVAK_SANITIZED:-0}" = 1 ] && tc=1:00
# The games themselves are judged by the match script; only the opening matters here,
# so they are drawn after 30 moves.
"$here/scripts/xboard-match" -g 2 -tc "$tc" -mps 40 -maxmoves 30 -opp "$opp" -o "$out/match" "$out/tolvak-polyglot" \
  >"$out/match.txt" 2>&1
status=$?
cat "$out/match.txt"
[ $status -eq 0 ] || { echo "FAIL: the match did not end cleanly ($status)"; exit 1; }
debug=$(ls "$out"/match/pair*/xboard.debug | head -1)
python3 "$here/tests/book/polyglot_game_check.py" "$here/src/book/polyglot_random.inc" "$book" "$debug" || exit 1
logs=("$out"/match/pair*/log.[0-9][0-9][0-9])
grep -q -F "Polyglot book $book" "${logs[@]}" || { echo "FAIL: the book was not opened"; exit 1; }
# The book's own words for a move it chose (a reply found while pondering is logged
# with the pondering, so not every game's log need show one).
grep -q -E "^ +book +0\.0s" "${logs[@]}" || { echo "FAIL: no log shows a move from the book"; exit 1; }
echo "ok"
