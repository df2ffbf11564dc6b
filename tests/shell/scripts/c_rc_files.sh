#!/bin/bash
# The rc-file's two names, "tolvak.rc" first and ".tolvakrc" when it is missing (only the
# first found is read), and command files that input themselves or each other: the
# chain is cut with a message, and the program reaches its prompt.
source "$(dirname "$0")/../fixtures/a_common.sh"

printf 'quit\n' >"$SCRATCH/quit.txt"

# Name cases: which files exist, and the settings that must (and must not) appear.
check_names() {
  local name=$1 plain=$2 dotted=$3 want=$4 refuse=$5
  local dir
  dir=$(new_dir "$name")
  [ -n "$plain" ] && printf '%s\n' "$plain" >"$dir/tolvak.rc"
  [ -n "$dotted" ] && printf '%s\n' "$dotted" >"$dir/.tolvakrc"
  run_in "$dir" "$SCRATCH/quit.txt"
  expect_clean_exit "$dir" "$name"
  [ -z "$want" ] || expect_contains "$dir/out.txt" "$want" "$name"
  if [ -n "$refuse" ] && grep -q -F -- "$refuse" "$dir/out.txt"; then fail "$name: [$refuse] was read"; fi
}
check_names plain "sd 4" "" "search depth set to 4." ""
check_names dotted "" "sd 5" "search depth set to 5." ""
check_names both "sd 4" "sd 5" "search depth set to 4." "search depth set to 5."

# loop CASE: tolvak.rc (and other.rc) that input each other without end.
loop() {
  local dir
  dir=$(new_dir "$1")
  shift
  while [ $# -gt 0 ]; do
    printf "$2" >"$dir/$1"
    shift 2
  done
  run_in "$dir" "$SCRATCH/quit.txt"
  expect_clean_exit "$dir" "$dir"
  [ "$(grep -c 'input files call each other more than 16 deep' "$dir/out.txt")" -eq 1 ] ||
    fail "$dir: the chain should be cut once"
  expect_contains "$dir/out.txt" "Tolvak v15.20" "$dir: the program started"
  [ "$(grep -c 'noise level set to 77.' "$dir/out.txt")" -ge 8 ] || fail "$dir: the files did not run"
}
loop self tolvak.rc 'noise 77\ninput tolvak.rc\n'
loop pair tolvak.rc 'noise 77\ninput other.rc\n' other.rc 'input tolvak.rc\n'
loop dotted_self .tolvakrc 'noise 77\ninput .tolvakrc\n'

# A chain that ends by itself stays as it was, and after the console had the input again
# the count starts anew: the same file read through "input" later runs in full.
dir=$(new_dir chain)
printf 'input b.rc\n' >"$dir/tolvak.rc"
printf 'sd 6\n' >"$dir/b.rc"
printf 'input b.rc\nquit\n' >"$SCRATCH/again.txt"
run_in "$dir" "$SCRATCH/again.txt"
expect_clean_exit "$dir" "chain"
[ "$(grep -c 'search depth set to 6.' "$dir/out.txt")" -eq 2 ] || fail "chain: b.rc should run twice"
grep -q -F 'call each other' "$dir/out.txt" && fail "chain: a short chain was cut"
echo "PASS"
