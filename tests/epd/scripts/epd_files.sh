#!/usr/bin/env bash
# The EPD file commands from the command line: normalising (twice gives the same file),
# repairing move texts (twice likewise), purging an operation, the Bookup form, tree
# counts against the perft reference, analysis by the program, locating cooks and
# scoring a result file; then bad input of every kind: missing, empty, garbage and
# over-long files, illegal positions, the output named as the input, unwritable output,
# bad depths. No bad input may crash the program or touch the input file.
set -u
fixtures="$TOLVAK_TEST_DATA/epd/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
# run LINE...: the program's output for those command lines, prompts removed.
run() {
  printf '%s\n' "$@" quit | timeout 120 "$TOLVAK" 2>&1 | sed -e '1,/^Tolvak v15.20$/d' -e '/^ \{8,\}/d' \
    -e 's/^\(\(White\|Black\)([0-9]*): \)*//' -e '/^$/d' -e '/^execution complete\.$/d'
}
cp "$fixtures"/*.epd .

# 1. Record transformations against hand-checked results, and their fixed points.
out=$(run "epdpfdn files_in.epd norm1.epd" "epdpfdn norm1.epd norm2.epd" "epdpfdr files_in.epd rep1.epd" \
  "epdpfdr rep1.epd rep2.epd" "epdpfop acd files_in.epd purged.epd" "epdbfix files_in.epd bfix.epd")
check "file commands print nothing" '[ -z "$out" ]'
check "normalised" 'diff -u "$fixtures/files_norm.expected" norm1.epd'
check "normalising twice changes nothing" 'cmp norm1.epd norm2.epd'
check "repaired" 'diff -u "$fixtures/files_repair.expected" rep1.epd'
check "repairing twice changes nothing" 'cmp rep1.epd rep2.epd'
check "purged" 'diff -u "$fixtures/files_purge.expected" purged.epd'
check "Bookup form" 'diff -u "$fixtures/files_bfix.expected" bfix.epd'
check "the input is untouched" 'cmp files_in.epd "$fixtures/files_in.epd"'

# 2. Tree counts: every depth-2 position of the perft reference, and depth 0.
awk -F'\t' '!/^#/ && $3 == 2 { split($2, f, " "); printf "%s %s %s %s id \"%s\";\n", f[1], f[2], f[3], f[4], $1 }' \
  "$TOLVAK_TEST_DATA/data/perft.tsv" > perft2.epd
want_total=$(awk -F'\t' '!/^#/ && $3 == 2 { t += $4 } END { print t }' "$TOLVAK_TEST_DATA/data/perft.tsv")
out=$(run "epdenum 2 perft2.epd enum2.epd" "epdenum 0 perft2.epd enum0.epd")
check "some perft positions" '[ "$(wc -l < perft2.epd)" -ge 5 ]'
check "the total line" 'echo "$out" | grep -qx "Enumeration to depth 2 totals $want_total"'
check "depth 0 counts one each" 'echo "$out" | grep -qx "Enumeration to depth 0 totals $(wc -l < perft2.epd)" && ! grep -v "acn 1;" enum0.epd | grep -q .'
paste -d'|' <(awk -F'\t' '!/^#/ && $3 == 2 { print $4 }' "$TOLVAK_TEST_DATA/data/perft.tsv") \
  <(sed 's/.* acn \([0-9]*\);.*/\1/' enum2.epd) > counts.txt
check "every count is the reference count" '! awk -F"|" "\$1 != \$2" counts.txt | grep -q . && [ -s counts.txt ]'
check "acd and acs are set" '! grep -v "acd 2; acn [0-9]*; acs [0-9]*;" enum2.epd | grep -q .'

# 3. Analysis by the program (4 plies, no tables): a single legal move is played without
# search, a mate in two is scored as such, and every pv starts with a legal move.
out=$(run "sd 4" "epdpfga pfga_in.epd ga.epd")
check "progress names each record" 'echo "$out" | grep -qx "PFGA: EPD record: 1   ID: single" &&
  echo "$out" | grep -qx "PFGA: EPD record: 3   ID: opening"'
check "one legal move: no search" 'sed -n 1p ga.epd | grep -qx "k7/8/8/8/8/8/1r6/K7 w - - acd 1; acn 1; acs 1; ce 0; id \"single\"; pv Kxb2;"'
check "mate in two" 'sed -n 2p ga.epd | grep -q "; ce 32764; id \"mate in 2\"; pv [^ ;]* [^ ;]* R[a-h][18]#;$"'
check "analysis sets the figures" 'sed -n 3p ga.epd | grep -Eq "acd [1-4]; acn [0-9]+; acs [0-9]+; ce -?[0-9]+; id \"opening\"; pv "'
check "no legal move: mate or stalemate without search" 'sed -n 4,5p ga.epd | diff - <(printf "%s\n" \
  "k7/1Q6/1K6/8/8/8/8/8 b - - acd 1; acn 1; acs 1; ce -32767; id \"mated\"; pv;" \
  "k7/2Q5/1K6/8/8/8/8/8 b - - acd 1; acn 1; acs 1; ce 0; id \"stalemate\"; pv;")'
first=$(sed -n 3p ga.epd | sed 's/.* pv \([^ ;]*\).*/\1/')
moves=$(run "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq" epddsml)
check "the pv move $first is legal" 'echo "$moves" | tr " " "\n" | grep -qx -- "$first"'

# 4. Cooks and scores.
out=$(run "epdpflc pflc_in.epd")
check "cooks" '[ "$out" = "$(printf "PFLC: record 1:   cook: Kb6   ID: cooked\nPFLC: record 5:   cook: Qc7")" ]'
out=$(run "epdscor scor_in.epd")
check "scores" 'diff -u "$fixtures/scor.expected" <(echo "$out")'
sed '2s/ acs 3;//' scor_in.epd > scor_noacs.epd
out=$(run "epdscor scor_noacs.epd")
check "a record without acs drops every acs figure" 'echo "$out" | grep -q "^total acn: 2000 " && ! echo "$out" | grep -q "acs\|frequency"'

# 5. Bad input.
: > empty.epd
head -c 3000 /dev/urandom > garbage.epd
printf '%s\n' "$(sed -n 1p files_in.epd)" "not a record at all" "$(sed -n 2p files_in.epd)" > broken.epd
{ sed -n 1p files_in.epd; printf '8/8/8/8/8/8/8/8 w - - id "no kings";\n'; sed -n 2p files_in.epd; } > illegal.epd
{ printf '%s' "$(sed -n 1p files_in.epd)"; head -c 5000 /dev/zero | tr '\0' ' '; printf '\n'; } > long.epd
cp files_in.epd same.epd
out=$(run "epdpfdn empty.epd empty_out.epd" "epdscor empty.epd")
check "an empty file gives an empty file" '[ -f empty_out.epd ] && [ ! -s empty_out.epd ] && echo "$out" | grep -qx "total: 0"'
for cmd in "epdpfdn missing.epd o.epd" "epdpfdr missing.epd o.epd" "epdpfop id missing.epd o.epd" \
  "epdbfix missing.epd o.epd" "epdenum 1 missing.epd o.epd" "epdpfga missing.epd o.epd" "epdpflc missing.epd" \
  "epdscor missing.epd"; do
  name=${cmd%% *}
  out=$(run "$cmd")
  # Only epdbfix, epdpfga and epdpflc name the file; the others give the fault line alone.
  case $name in
    epdbfix|epdpfga|epdpflc) want=$(printf "Can't open missing.epd for reading\nEG fault: a problem occurred during %s processing" "$name") ;;
    *) want="EG fault: a problem occurred during $name processing" ;;
  esac
  check "$name on a missing file" '[ "$out" = "$want" ]'
done
check "no output made for a missing input" '[ ! -e o.epd ]'
out=$(run "epdpfdn garbage.epd g.epd" "epdpfdn broken.epd b.epd" "epdpflc broken.epd" "epdpfdn long.epd l.epd")
check "garbage fails with the fault line alone" '[ ! -s g.epd ] && [ "$(echo "$out" | sed -n 1p)" = "EG fault: a problem occurred during epdpfdn processing" ]'
check "records before a bad line are kept" '[ "$(wc -l < b.epd)" = 1 ]'
check "an over-long line is reported" 'echo "$out" | grep -qx "Line 1 of long.epd is longer than 4095 characters\."'
check "each failure has its fault line and nothing else" '[ "$(echo "$out" | grep -c "^EG fault: a problem occurred during epdp[a-z]* processing$")" = 4 ] &&
  [ "$(echo "$out" | wc -l)" = 5 ]'
out=$(run "epdpfdr illegal.epd i1.epd" "epdenum 1 illegal.epd i2.epd" "sd 2" "epdpfga illegal.epd i3.epd")
check "illegal positions fail the three commands" '[ "$(echo "$out" | grep -c "^EG fault: a problem occurred during epd\(pfdr\|enum\|pfga\) processing$")" = 3 ] &&
  ! echo "$out" | grep -q "^Enumeration"'
check "the legal records before them are written" '[ "$(cat i1.epd i2.epd i3.epd | wc -l)" = 3 ]'
out=$(run "epdpfdn same.epd same.epd" "epdpfdr same.epd ./same.epd")
check "the input as output is refused" '[ "$(echo "$out" | grep -c "^The input and the output are the same file: ")" = 2 ] && cmp same.epd files_in.epd'
out=$(run "epdpfdn files_in.epd no/such/dir/out.epd" "epdbfix files_in.epd no/such/dir/out.epd")
check "an unwritable output is named by epdbfix only" '[ "$(echo "$out" | grep -c "^Can'"'"'t open no/such/dir/out.epd for writing$")" = 1 ] &&
  [ "$(echo "$out" | sed -n 1p)" = "EG fault: a problem occurred during epdpfdn processing" ]'
out=$(run "epdenum -1 files_in.epd d.epd" "epdenum x files_in.epd d.epd" "epdenum 51 files_in.epd d.epd")
check "bad depths are refused" '[ "$(echo "$out" | grep -c "^The depth must be a number from 0 to 50, not ")" = 3 ] && [ ! -e d.epd ]'
out=$(run "epdpfdn files_in.epd" "epdpfop acd files_in.epd" "epdenum 1 files_in.epd" "epdscor")
check "word counts" '[ "$(echo "$out" | grep -c "^This command takes \(one\|two\|three\) parameters*\.*$")" = 4 ]'
# A variation longer than the kit's move history is repaired as far as the history
# reaches; the rest stays as written.
{ printf '%s pv' "$(sed -n 1p perft2.epd | cut -d' ' -f1-4)"; for i in $(seq 160); do printf ' Ng1f3 Ng8f6 Nf3g1 Nf6g8'; done
  printf ';\n'; } > longpv.epd
out=$(run "epdpfdr longpv.epd longpv_out.epd")
check "a very long variation is repaired in part" '[ -z "$out" ] && [ "$(grep -o " Nf3 " longpv_out.epd | wc -l)" -ge 100 ] &&
  [ "$(grep -o " Ng1f3 " longpv_out.epd | wc -l)" -ge 1 ]'
# A directory opens like a file but reads as an empty one: it must be refused, not
# taken for a file without records. A failing read is no end of file either.
mkdir folder.epd
out=$(run "epdpfdn folder.epd f.epd" "epdscor folder.epd" "epdenum 1 folder.epd f2.epd" "epdpflc /proc/self/mem")
check "a directory is no input" '[ "$out" = "$(printf "%s\n" \
  "Can'"'"'t open folder.epd for reading: it is a directory" "EG fault: a problem occurred during epdpfdn processing" \
  "Can'"'"'t open folder.epd for reading: it is a directory" "EG fault: a problem occurred during epdscor processing" \
  "Can'"'"'t open folder.epd for reading: it is a directory" "EG fault: a problem occurred during epdenum processing" \
  "Can'"'"'t read line 1 of /proc/self/mem" "EG fault: a problem occurred during epdpflc processing")" ]'
check "no output made for a directory" '[ ! -e f.epd ] && [ ! -e f2.epd ]'
# The CR of a CRLF line end does not count towards the 4095 characters of a line.
rec=$(sed -n 1p files_in.epd)
pad() { printf '%s' "$rec"; head -c $(($1 - ${#rec})) /dev/zero | tr '\0' ' '; printf '\r\n'; }
{ pad 4095; pad 4095; } > crlf_4095.epd
pad 4096 > crlf_4096.epd
out=$(run "epdpfdn crlf_4095.epd crlf_out.epd" "epdpfdn crlf_4096.epd crlf_out2.epd")
check "a CRLF line of 4095 characters is read" '[ "$(sed -n 1p norm1.epd)" = "$(sed -n 1p crlf_out.epd)" ] &&
  [ "$(wc -l < crlf_out.epd)" = 2 ]'
check "one character more is too long" '[ "$out" = "$(printf "%s\n" "Line 1 of crlf_4096.epd is longer than 4095 characters." \
  "EG fault: a problem occurred during epdpfdn processing")" ]'
check "the program is still alive after all of it" 'echo epdshow | timeout 60 "$TOLVAK" 2>&1 | grep -q "^.*rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -$"'

[ $fail -eq 0 ] && echo "epd_files: all checks passed"
exit $fail
