#!/usr/bin/env bash
# "hash" and "hashp" with absurd sizes through the real program: each is refused or ends
# in "no table" with its message, and the program goes on searching correctly (a mate in
# two found by the test runner, with and without a transposition table).
set -u

fail() {
  echo "FAIL: $*"
  [ -f out.txt ] && tail -n 60 out.txt
  exit 1
}
expect() { grep -qF -- "$1" out.txt || fail "expected \"$1\""; }

[ -x "${TOLVAK:-}" ] || fail "TOLVAK is not set to the program"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

printf 'title mate in two\nsetboard r5k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w\nsolution Rd8+\n' > mate.txt
cat > in.txt <<'CMDS'
hash 0
hash -5M
hash 96k
hash 2M
hash 9000000000M
hashp 0
hashp -1
hashp 9000000000M
sd 5
test mate.txt
hash 6M
hashp 640k
test mate.txt
quit
CMDS
"$TOLVAK" < in.txt > out.txt 2>&1
rc=$?
[ $rc -eq 0 ] || fail "tolvak exited with status $rc"
grep -qE "runtime error|AddressSanitizer|LeakSanitizer" out.txt && fail "sanitizer report"

[ "$(grep -cF "ERROR.  Minimum hash table size is 64K bytes." out.txt)" -eq 2 ] || fail "two refused hash sizes"
expect "hash table memory = 96K bytes."
expect "hash table memory = 1.5M bytes."
[ "$(grep -cF "malloc() failed, not enough memory." out.txt)" -eq 2 ] || fail "two sizes beyond memory"
expect "hash table memory = 0K bytes."
[ "$(grep -cF "ERROR:  pawn hash table size must be > 0" out.txt)" -eq 2 ] || fail "two refused pawn sizes"
expect "pawn hash table memory = 0K bytes."
expect "hash table memory = 6M bytes."
expect "pawn hash table memory = 640K bytes."
# Both searches, without tables and with them, find the mate.
[ "$(grep -cF -- "----------------------> solution correct (1/1)." out.txt)" -eq 2 ] || fail "mate not found twice"
echo "PASS"
