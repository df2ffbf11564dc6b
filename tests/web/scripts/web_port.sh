#!/usr/bin/env bash
# `tolvak web`: the "open" line with the port, the next free port when it is taken, the
# usage for a bad port, and Ctrl-C ending the server.
set -uo pipefail
dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$dir" || exit 1

# Waits for the "open" line of the server writing to $1; prints its port.
open_port() {
  for _ in $(seq 1 100); do
    line=$(grep -m1 '^open http://127\.0\.0\.1:[0-9]*/$' "$1") && { echo "$line" | sed 's|.*:\([0-9]*\)/$|\1|'; return 0; }
    sleep 0.1
  done
  return 1
}

base=$((40000 + RANDOM % 10000))
"$TOLVAK" web --port "$base" > first.out 2>&1 < /dev/null &
pids+=($!)
first=$(open_port first.out) || fail "no open line: $(cat first.out)"
[ "$first" -ge "$base" ] || fail "port $first below the one asked for, $base"
"$TOLVAK" web --port "$first" > second.out 2>&1 < /dev/null &
pids+=($!)
second=$(open_port second.out) || fail "no open line from the second server: $(cat second.out)"
[ "$second" -gt "$first" ] || fail "the second server took port $second, the first has $first"
state=$(curl -s "http://127.0.0.1:$second/api/state") || fail "no answer on $second"
case "$state" in *'"fen":"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"'*) ;; *) fail "state: $state" ;; esac

# Ctrl-C ends the server.
kill -INT "${pids[1]}"
for _ in $(seq 1 50); do kill -0 "${pids[1]}" 2>/dev/null || break; sleep 0.1; done
kill -0 "${pids[1]}" 2>/dev/null && fail "the server did not end on SIGINT"

for bad in "--port 0" "--port 65536" "--port x" "--prot 8080" "--port"; do
  # shellcheck disable=SC2086
  out=$(printf 'end\n' | "$TOLVAK" web $bad 2>&1)
  case "$out" in *"usage: web [--port N]"*) ;; *) fail "web $bad: $out" ;; esac
  case "$out" in *"open http"*) fail "web $bad opened a server" ;; esac
done
echo "web ports: first $first, second $second, bad ports refused"
