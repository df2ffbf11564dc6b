#!/usr/bin/env bash
# tolvak-tbgen from the command line: the files it writes, their sizes, the smaller
# tables it makes first, the same bytes from one thread and from four, a write that
# fails under a file-size limit, and its answers to bad arguments.
set -u
gen="$TOLVAK_BUILD/src/tolvak-tbgen"
[ -x "$gen" ] || { echo "FAIL: $gen not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
size() { stat -c %s "$1" 2>/dev/null || echo missing; }

out=$("$gen" -d "$work/tb" KQK KPK 2>&1); rc=$?
check "generation succeeds" '[ $rc -eq 0 ]'
check "KQK.tbw has 40960 bytes" '[ "$(size "$work/tb/KQK.tbw")" = 40960 ]'
check "KQK.tbb has 40960 bytes" '[ "$(size "$work/tb/KQK.tbb")" = 40960 ]'
check "KPK.tbw has 131072 bytes" '[ "$(size "$work/tb/KPK.tbw")" = 131072 ]'
# KPK promotes into KQK, KRK, KBK and KNK and is captured into KK.
for t in KK KRK KBK KNK; do
  check "$t made as a dependency" '[ -f "$work/tb/$t.tbw" ] && [ -f "$work/tb/$t.tbb" ]'
done
check "progress names the longest KQK mate" 'echo "$out" | grep -q "^KQK: 40960 positions per side, longest mate 20 plies"'
# A named table is made again; its dependencies are reused.
out=$("$gen" -d "$work/tb" KRK 2>&1)
check "KRK regenerated" 'echo "$out" | grep -q "^KRK: 40960 positions per side, longest mate 32 plies"'
check "KK reused" 'echo "$out" | grep -q "^KK: using the files already in"'
"$gen" -d "$work/tb2" KRK >/dev/null 2>&1
cmp -s "$work/tb/KRK.tbw" "$work/tb2/KRK.tbw"; same=$?
check "the same table twice is byte for byte the same" '[ $same -eq 0 ]'

out=$("$gen" -d "$work/tb" KXK 2>&1); rc=$?
check "unknown name fails" '[ $rc -eq 1 ] && echo "$out" | grep -q "unknown tablebase name: KXK"'
out=$("$gen" -d "$work/tb" KRPPKR 2>&1); rc=$?
check "six men refused" '[ $rc -eq 1 ] && echo "$out" | grep -q "unknown tablebase name: KRPPKR"'
for bad in 0 x 1x 257; do
  out=$("$gen" -j "$bad" -d "$work/tb" KQK 2>&1); rc=$?
  check "-j $bad refused" '[ $rc -eq 2 ] && echo "$out" | grep -q "^tolvak-tbgen: -j takes a number of threads from 1 to 256$"'
done
out=$("$gen" -d "$work/tb" -j 2>&1); rc=$?
check "-j without a number refused" '[ $rc -eq 2 ]'

# One thread and four write the same files, byte for byte, dependencies included.
"$gen" -j 1 -d "$work/j1" KQK KRK KPK KBNK > /dev/null 2>&1; rc1=$?
"$gen" -j 4 -d "$work/j4" KQK KRK KPK KBNK > /dev/null 2>&1; rc4=$?
check "generation with -j 1 and -j 4 succeeds" '[ $rc1 -eq 0 ] && [ $rc4 -eq 0 ]'
check "-j 1 and -j 4 write the same file names" '[ "$(ls "$work/j1")" = "$(ls "$work/j4")" ] && [ "$(ls "$work/j1" | wc -l)" = 14 ]'
for f in "$work"/j1/*; do
  check "$(basename "$f") is the same with -j 1 and -j 4" 'cmp -s "$f" "$work/j4/$(basename "$f")"'
done

# A file-size limit (51200 bytes) stops KPK's files: a message, exit status 1, and no
# part of KPK nor a temporary file left; the tables before it stay whole.
out=$( (ulimit -f 50; "$gen" -j 2 -d "$work/lim" KQK KPK) 2>&1); rc=$?
check "a failed write exits with 1" '[ $rc -eq 1 ]'
check "a failed write names the file and the reason" 'echo "$out" | grep -q "^tolvak-tbgen: cannot write $work/lim/KPK.tbw: File too large$"'
check "a failed write leaves nothing of KPK" '[ "$(ls -A "$work/lim" | grep -c KPK)" = 0 ]'
check "the tables before it are whole" '[ "$(size "$work/lim/KQK.tbw")" = 40960 ] && [ "$(size "$work/lim/KQK.tbb")" = 40960 ] && [ "$(ls -A "$work/lim" | wc -l)" = 10 ]'
out=$("$gen" 2>&1); rc=$?
check "no names prints usage" '[ $rc -eq 2 ] && echo "$out" | grep -q "^usage:  tolvak-tbgen"'
out=$("$gen" -d 2>&1); rc=$?
check "-d without directory prints usage" '[ $rc -eq 2 ]'
touch "$work/file"
out=$("$gen" -d "$work/file" KQK 2>&1); rc=$?
check "a file as directory fails" '[ $rc -eq 1 ] && echo "$out" | grep -q "is not a directory"'
out=$("$gen" -d "$work/no/such/dir" KQK 2>&1); rc=$?
check "an uncreatable directory fails" '[ $rc -eq 1 ]'
[ $fail -eq 0 ] && echo "tbgen_cli: all checks passed"
exit $fail
