#!/usr/bin/env bash
# Loading the engine library as a host that has not loaded libMarvik32.so itself: the
# loader must find the host library (on its path, or beside the engine) or refuse to load
# with a message; it must never load and then die at the first report.
set -u
engine="$TOLVAK_BUILD/src/engine_lib/Tolvak 15-20.eng"
check_bin="$TOLVAK_BUILD/tests/engine_lib_load_check"
recorder="$TOLVAK_BUILD/tests/libMarvik32.so"
[ -f "$engine" ] && [ -x "$check_bin" ] && [ -f "$recorder" ] || { echo "FAIL: not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; echo "$out"; fail=1; fi; }

# 1. No host library anywhere the loader looks.
out=$(env -u LD_LIBRARY_PATH "$check_bin" "$engine" 2>&1); rc=$?
check "without libMarvik32.so loading fails (exit 3, no crash)" '[ $rc -eq 3 ]'
check "the message names the missing library" 'echo "$out" | grep -q "libMarvik32.so: cannot open shared object file"'

# 2. A libMarvik32.so that lacks Func3: refused at load time although binding is lazy.
out=$(LD_LIBRARY_PATH="$TOLVAK_BUILD/tests/without_func3" "$check_bin" "$engine" 2>&1); rc=$?
check "a host library without Func3 is refused (exit 3)" '[ $rc -eq 3 ]'
check "the message names Func3" 'echo "$out" | grep -q "undefined symbol: Func3"'

# 3. The host library on the loader's path: found, and the reports reach it.
out=$(LD_LIBRARY_PATH="$TOLVAK_BUILD/tests" "$check_bin" "$engine" 2>&1); rc=$?
check "with the host library on the path the search runs" '[ $rc -eq 0 ]'
check "the engine names itself" 'echo "$out" | grep -qx "loaded: Tolvak 15.20"'
check "a two-move main line" 'echo "$out" | grep -qx "main line moves: 2"'
check "the recorder heard the start, two iterations and their lines" \
  '[ "$(echo "$out" | sed -n "s/^reports: //p")" -ge 5 ]'

# 4. The host library beside the engine ($ORIGIN), nothing on the path.
cp "$engine" "$recorder" "$work/"
out=$(env -u LD_LIBRARY_PATH "$check_bin" "$work/Tolvak 15-20.eng" 2>&1); rc=$?
check "the host library beside the engine is found" '[ $rc -eq 0 ] && echo "$out" | grep -q "^reports: "'
rm "$work/libMarvik32.so"
out=$(env -u LD_LIBRARY_PATH "$check_bin" "$work/Tolvak 15-20.eng" 2>&1); rc=$?
check "and without it the copy refuses to load" '[ $rc -eq 3 ]'

# 5. The recorded dependency itself.
if command -v readelf >/dev/null; then
  dyn=$(readelf -d "$engine")
  out=$dyn
  check "DT_NEEDED libMarvik32.so" 'echo "$dyn" | grep -q "(NEEDED).*\[libMarvik32.so\]"'
  check "search path: the engine's own folder only" 'echo "$dyn" | grep -Eq "(RUNPATH|RPATH).*\[\\\$ORIGIN\]"'
fi
exit $fail
