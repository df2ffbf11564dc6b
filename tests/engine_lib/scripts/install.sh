#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the engine library and its C header land, the
# link-time stand-in for the host library does not; a host built from the installed
# header alone (the example host's sources, as C11, and the header as C99 and C++)
# searches with the installed engine.
set -u
src="$TOLVAK_TEST_DATA/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail=0
out=""
check() { if ! eval "$2"; then echo "FAIL: $1"; echo "$out"; fail=1; fi; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$TOLVAK_BUILD/CMakeCache.txt"; }

out=$(cmake --install "$TOLVAK_BUILD" --prefix "$prefix" 2>&1); rc=$?
check "cmake --install succeeds" '[ $rc -eq 0 ]'
libdir=$(cached CMAKE_INSTALL_LIBDIR)
includedir=$(cached CMAKE_INSTALL_INCLUDEDIR)
engine="$prefix/$libdir/Tolvak 15-20.eng"
check "the engine library is installed in $libdir" '[ -f "$engine" ]'
check "the header is installed in $includedir, as in the sources" \
  'cmp -s "$prefix/$includedir/tolvak_eng.h" "$src/src/engine_lib/include/tolvak_eng.h"'
check "no libMarvik32 is installed" '[ -z "$(find "$prefix" -name "libMarvik32*")" ]'

# A host from the installed header only.
cc=${CC:-cc}
cxx=${CXX:-c++}
flags=(-Wall -Wextra -Wpedantic -Werror -I"$prefix/$includedir")
[ "${TOLVAK_SANITIZED:-0}" = 1 ] && flags+=(-fsanitize=address,undefined)
out=$(echo '#include "tolvak_eng.h"' | "$cc" -std=c99 "${flags[@]}" -fsyntax-only -x c - 2>&1); rc=$?
check "the header compiles as C99" '[ $rc -eq 0 ] && [ -z "$out" ]'
out=$(echo '#include "tolvak_eng.h"' | "$cxx" -std=c++11 "${flags[@]}" -fsyntax-only -x c++ - 2>&1); rc=$?
check "the header compiles as C++11" '[ $rc -eq 0 ] && [ -z "$out" ]'
mkdir -p "$work/host"
out=$("$cc" -std=c99 "${flags[@]}" -fPIC -shared -o "$work/host/libMarvik32.so" "$src/examples/host/marvik32.c" 2>&1 &&
      "$cc" -std=c11 "${flags[@]}" -o "$work/host/host" "$src/examples/host/host.c" \
        -L"$work/host" -lMarvik32 -Wl,-rpath,"$work/host" -ldl 2>&1); rc=$?
check "the example host builds from the installed header" '[ $rc -eq 0 ] && [ -x "$work/host/host" ]'
out=$("$work/host/host" -d 3 "$engine" "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -" 2>&1)
check "and finds the mate in one with the installed engine" 'echo "$out" | grep -q "^result bestmove d1d8 score mate 1 "'

# Installed, the engine finds a host library put beside it.
if [ -x "$TOLVAK_BUILD/tests/engine_lib_load_check" ]; then
  out=$(env -u LD_LIBRARY_PATH "$TOLVAK_BUILD/tests/engine_lib_load_check" "$engine" 2>&1); rc=$?
  check "installed without a host library: refused to load" '[ $rc -eq 3 ]'
  cp "$TOLVAK_BUILD/tests/libMarvik32.so" "$prefix/$libdir/"
  out=$(env -u LD_LIBRARY_PATH "$TOLVAK_BUILD/tests/engine_lib_load_check" "$engine" 2>&1); rc=$?
  check "installed with the host library beside it: searches" '[ $rc -eq 0 ] && echo "$out" | grep -q "^reports: "'
fi
exit $fail
