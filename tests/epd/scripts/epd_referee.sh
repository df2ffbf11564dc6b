#!/usr/bin/env bash
# The referee link ("epdcomm") from the command line. First with the referee's commands
# written in advance: the sign-on, ignored commands before the first reset, tags from
# "inform", moves from "execute" and "respond", a reply without a move in a mated
# position, the finished games appended to c<pid>.pgn, the link game move file removed,
# the program's own game untouched; then faults and unopenable files. Last, a scripted
# referee over two named pipes that has the program play both sides of a short game.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
run() {
  printf '%s\n' "$@" quit | timeout 120 "$TOLVAK" 2>&1 | sed -e '1,/^Tolvak v15.20$/d' -e '/^ \{8,\}/d' \
    -e 's/^\(\(White\|Black\)([0-9]*): \)*//' -e '/^$/d' -e '/^execution complete\.$/d'
}
start="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"

# 1. A referee session written in advance.
cat > ref.pc1 <<EOF
$start refcom execute; sm e4;
$start refcom reset;
$start refcom inform; ptp Event "Link Test" White "Referee" Colour "none";
$start refcom execute; sm e2e4;
$start refcom respond;
$start refcom execute; sm xyz;
$start refcom respond; sm Nf3;
$start refcom inform; ptp Result "0-1";
$start refcom conclude;
$start refcom reset;
$start refcom execute; sm f3;
$start refcom execute; sm e5;
$start refcom execute; sm g4;
$start refcom execute; sm Qh4;
$start refcom respond;
$start refcom conclude;
$start refcom reset;
$start refcom execute; sm d4;
$start refcom disconnect;
EOF
out=$(run xboard force d4 d5 "sd 2" "epdcomm ref" "history" "epdshow")
check "the link announces its start and end" 'echo "$out" | grep -qx "Duplex slave mode begin" && echo "$out" | grep -qx "Duplex slave mode end"'
# The end of the referee's input clears the link's continue flag like every other way
# out, so the command reports its fault line after the end message.
check "the end of the referee's input ends the link with the fault line" 'echo "$out" | grep -A1 -x "Duplex slave mode end" | sed -n 2p | grep -qx "EG fault: a problem occurred during epdcomm processing"'
check "the first line is the sign-on" '[ "$(sed -n 1p ref.pc0)" = "$start refreq sign_on;" ]'
check "four lines were sent" '[ "$(wc -l < ref.pc0)" = 4 ]'
reply1=$(sed -n 2p ref.pc0)
reply2=$(sed -n 3p ref.pc0)
check "the first reply is from the position after e4" 'echo "$reply1" | grep -q "^rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 refreq reply; sm [^ ;]*;$"'
m1=$(echo "$reply1" | sed 's/.* sm \([^ ;]*\);$/\1/')
m2=$(echo "$reply2" | sed 's/.* sm \([^ ;]*\);$/\1/')
check "the second reply follows the program's move and Nf3" 'echo "$reply2" | grep -q "^[^ ]* b [KQkq-]* - refreq reply; sm [^ ;]*;$"'
check "the mated side replies without a move" '[ "$(sed -n 4p ref.pc0)" = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - refreq reply;" ]'
pgn=$(ls c*.pgn 2>/dev/null)
check "one PGN file named after the process" '[ "$(echo "$pgn" | grep -c "^c[-0-9]*\.pgn$")" = 1 ]'
check "two games in it" '[ "$(grep -c "^\[Event " "$pgn")" = 2 ]'
check "inform set Event and White only" 'sed -n 1,7p "$pgn" | tr "\n" "|" | grep -qx "\[Event \"Link Test\"\]|\[Site \"\"\]|\[Date \"\"\]|\[Round \"\"\]|\[White \"Referee\"\]|\[Black \"\"\]|\[Result \"0-1\"\]|"'
check "the first game's moves and result" 'grep -qx "1\. e4 $m1 2\. Nf3 $m2 0-1" "$pgn"'
check "the second game ends in mate" 'grep -qx "1\. f3 e5 2\. g4 Qh4# \*" "$pgn"'
check "no link game move file is left" '! ls h*.pml > /dev/null 2>&1'
check "the program's game is back" 'echo "$out" | grep -q "^  1  d4 *d5 *$" && echo "$out" | grep -qx "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -"'
check "the program's game move file is untouched" '[ "$(cat game.001)" = "$(printf "%9s\n%9s" d4 d5)" ]'

# 2. Faults end the link: an unknown command, the referee's fault, unreadable lines.
for bad in "$start refcom dance;" "$start refcom fault;" "this is no record" "$start id \"no command\";"; do
  rm -f bad.pc0
  printf '%s\n' "$start refcom reset;" "$bad" "$start refcom respond;" > bad.pc1
  out=$(run "sd 1" "epdcomm bad")
  check "'$bad' ends the link with a fault" 'echo "$out" | grep -qx "EG fault: a problem occurred during epdcomm processing"'
  check "'$bad': nothing answered after it" '[ "$(wc -l < bad.pc0)" = 1 ]'
done
printf '%s\n' "this is no record" > u.pc1
out=$(run "epdcomm u")
check "an unreadable message ends the link silently" '[ "$out" = "$(printf "Duplex slave mode begin\nDuplex slave mode end\nEG fault: a problem occurred during epdcomm processing")" ]'
printf '%s\n' "$start refcom fault;" > f.pc1
out=$(run "epdcomm f")
check "refcom fault message" 'echo "$out" | grep -qx "EPDCommHandler: refcom fault"'
out=$(run "epdcomm no/such/dir/base" "epdcomm")
check "unopenable link files fail with the fault line alone" '[ "$out" = "$(printf "Duplex slave mode begin\nDuplex slave mode end\nEG fault: a problem occurred during epdcomm processing\nThis command takes one parameter.\nEG fault: a problem occurred during epdcomm processing")" ]'

# 3. A live referee over named pipes: the program plays four plies, one reply at a time.
mkfifo live.pc0 live.pc1
printf '%s\n' "sd 2" "epdcomm live" quit | timeout 60 "$TOLVAK" > live.out 2>&1 &
program=$!
exec 3< live.pc0 4> live.pc1
ok=1
IFS= read -r -t 30 line <&3 || ok=0
[ "$line" = "$start refreq sign_on;" ] || ok=0
echo "$start refcom reset;" >&4
echo "$start refcom inform; ptp White \"Tolvak\" Black \"Tolvak\";" >&4
sides=""
moves=()
for ply in 1 2 3 4; do
  echo "$start refcom respond;" >&4
  IFS= read -r -t 30 line <&3 || { ok=0; break; }
  sides="$sides$(echo "$line" | cut -d' ' -f2)"
  moves+=("$(echo "$line" | sed -n 's/.* refreq reply; sm \([^ ;]*\);$/\1/p')")
done
echo "$start refcom conclude;" >&4
exec 4>&-
IFS= read -r -t 30 line <&3 && ok=0  # the program closes its side once the input ends
exec 3<&-
wait $program
check "the live referee saw the sign-on and four replies" '[ $ok = 1 ] && [ "${#moves[@]}" = 4 ]'
check "the replies alternate sides" '[ "$sides" = wbwb ]'
live_pgn=$(ls -t c*.pgn | head -1)
check "the live game is in the PGN file" 'grep -qx "1\. ${moves[0]} ${moves[1]} 2\. ${moves[2]} ${moves[3]} \*" "$live_pgn"'
check "the live link ends at the end of its input" 'grep -qx "Duplex slave mode end" live.out && [ "$(grep -c "EG fault" live.out)" = 1 ]'

[ $fail -eq 0 ] && echo "epd_referee: all checks passed"
exit $fail
