#!/usr/bin/env bash
# "bench <depth>": the recorded signature of the search, the same in every build; the
# settings bench changes come back afterwards and a new game has started.
set -u
source "$TOLVAK_TEST_DATA/tools/fixtures/script_lib.sh"
setup
depth=$(awk '$1 == "depth" { print $2 }' "$FIX/bench_signature.txt")
nodes=$(awk '$1 == "nodes" { print $2 }' "$FIX/bench_signature.txt")
[ -n "$depth" ] && [ -n "$nodes" ] || fail "bench_signature.txt lacks depth or nodes"
printf 'title a hanging queen\nsetboard 4k3/8/8/3q4/8/8/8/3QK3 w\nsolution Qxd5\n' > one.txt

cat > in.txt <<CMDS
st 7
setboard 4k3/8/8/8/8/8/8/4K3 w
bench $depth
savepos
sd 2
test one.txt
bench $depth
bench 0
bench deep
quit
CMDS
run_tolvak in.txt out.txt

got=$(grep -oE "Total nodes: [0-9]+" out.txt | awk '{ print $3 }' | tr '\n' ' ')
[ "$got" = "$nodes $nodes " ] || fail "bench $depth gave \"$got\", recorded $nodes (twice in one run)"
[ "$(grep -oE "position [1-6]: [1-9][0-9]* nodes$" out.txt | wc -l)" -eq 12 ] ||
  fail "six per-position counts expected for each run"
# A new game: the position set up before bench is gone.
expect_text out.txt "setboard rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR/ w KQkq"
# The fixed time and the display options are back: the test search shows its limit.
expect_text out.txt "time limit 7.00 (7.00)"
expect_text out.txt "----------------------> solution correct (1/1)."
expect_text out.txt "usage:  bench [depth]"
echo "PASS"
