#!/usr/bin/env bash
# The example host (examples/host, in C) against the built engine library: a mate, a
# refused request, a line list and game moves, as the host prints them.
set -u
engine="$TOLVAK_BUILD/src/engine_lib/Tolvak 15-20.eng"
host="$TOLVAK_BUILD/examples/tolvak-example-host"
[ -x "$host" ] || { echo "SKIP: example host not built"; exit 0; }
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; echo "$out"; fail=1; fi; }

out=$("$host" -d 3 "$engine" "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -" 2>&1); rc=$?
check "mate in one: exit 0" '[ $rc -eq 0 ]'
check "the engine and its tables are named" 'echo "$out" | grep -qx "engine Tolvak 15.20 by .*, tables 14848 KB"'
check "three iterations" '[ "$(echo "$out" | grep -c "^depth ")" -eq 3 ]'
check "mate in one found" 'echo "$out" | grep -q "^result bestmove d1d8 score mate 1 "'

# No black king: refused, and the host tells it from a score.
out=$("$host" -d 3 "$engine" "8/8/8/8/8/8/8/4K3 w - -" 2>&1); rc=$?
check "refusal: exit 0" '[ $rc -eq 0 ]'
check "refusal seen as such" 'echo "$out" | grep -qx "result refused"'
check "no iteration for a refusal" '! echo "$out" | grep -q "^depth "'

# A stalemate is a scored draw, not a refusal; with contempt 20 the draw is worth -86
# to the side to move in the first 30 moves.
out=$("$host" -d 3 -c 20 "$engine" "7k/5Q2/6K1/8/8/8/8/8 b - -" 2>&1)
check "stalemate: no move, the draw value" 'echo "$out" | grep -q "^result bestmove none score cp -86 "'

# Three lines wanted where only two moves are legal (in check: take the rook, a draw by
# bare kings, or step aside): two lines, the draw first.
out=$("$host" -d 4 -l 3 "$engine" "4k3/8/8/8/8/8/r7/K7 w - -" 2>&1)
check "line list of the two legal moves" 'echo "$out" | grep -q "^result bestmove a1a2 score cp -66 value .* lines 2$"'
check "the last list: a1a2 then a1b1" \
  '[ "$(echo "$out" | grep "^  line " | tail -2 | awk "{print \$2, \$7}")" = "$(printf "1 a1a2\n2 a1b1")" ]'

# Game moves from the initial position: after 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 White mates.
out=$("$host" -d 3 -m "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6" "$engine" 2>&1)
check "game moves replayed: Qxf7 mate" 'echo "$out" | grep -q "^result bestmove h5f7 score mate 1 "'
exit $fail
