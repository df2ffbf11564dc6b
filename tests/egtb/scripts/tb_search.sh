#!/usr/bin/env bash
# Tablebases in play, from the command line, with KQK, KRK and KPK made by tolvak-tbgen
# in a scratch folder: the mate distances the search finds at depths 1 and 2 against
# epdcert's reading of the tables and against a plain search without them; the driver's
# stop at a tablebase root, the statistics line, the "egtb" limits, the swindle at a
# drawn root (with a doctored table that makes one move lose), epdcert's answers,
# missing and truncated tables, a pipe or a folder in the tables' place, and five-man
# tables when TOLVAK_TB5_DIR names them.
set -u
gen="$TOLVAK_BUILD/src/tolvak-tbgen"
[ -x "$gen" ] || { echo "FAIL: $gen not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
"$gen" -d "$work/TB" KQK KRK KPK > /dev/null || { echo "FAIL: tables not generated"; exit 1; }

# run DIR LINE...: the program with those command lines, from the banner on.
run() {
  local dir=$1; shift
  printf '%s\n' "$@" quit | timeout 120 "$TOLVAK" tbpath="$dir" 2>&1 | tr '\r' '\n' | sed -n '/^Tolvak v/,$p'
}
mate_text() { grep -o 'mated* in [0-9]* moves' | head -1; }
# The distance epdcert reads from the tables: "mate in N" or "mated in N".
cert_text() {
  run "$work/TB" "setboard $1" epdcert | sed -n 's/^.* can mate in \([0-9]*\) moves*\.$/mate in \1 moves/p;
    s/^.* can be mated in \([0-9]*\) moves*\.$/mated in \1 moves/p'
}

# 1. Mate distances. The short ones are also found by a plain search (egtb 0).
while read -r fen side plain_depth; do
  [ -n "$fen" ] || continue
  want=$(cert_text "$fen $side")
  check "epdcert reads a mate for $fen $side" '[ -n "$want" ]'
  got=$(run "$work/TB" "setboard $fen $side" "sd 2" go | mate_text)
  check "depth 2 in $fen $side: $got, tables say $want" '[ "$got" = "$want" ]'
  if [ "$plain_depth" != - ]; then
    got=$(run "$work/TB" "setboard $fen $side" "egtb 0" "sd $plain_depth" go | mate_text)
    check "plain search in $fen $side: $got, tables say $want" '[ "$got" = "$want" ]'
  fi
  # Depth 1 sees the tables only behind checks; a mate it reports must be the one the
  # tables give for the move it plays, one move longer than the position after it.
  out=$(run "$work/TB" "setboard $fen $side" "sd 1" go)
  got=$(echo "$out" | mate_text)
  if [ -n "$got" ]; then
    move=$(echo "$out" | sed -n 's/^.*\(White\|Black\)(1): \([A-Za-z][^ ]*\) *$/\2/p' | tail -1)
    n=$(echo "$got" | grep -o '[0-9]*')
    after=$(run "$work/TB" "setboard $fen $side" xboard force "$move" epdcert | grep -o 'can be mated in [0-9]*' | grep -o '[0-9]*$')
    check "depth 1 in $fen $side: $got with $move, then mated in ${after:-?}" '[ -n "$after" ] && [ $((after + 1)) -eq "$n" ]'
  fi
done <<'EOF'
k7/8/2K5/8/8/8/8/1R6 w 4
k7/8/2K5/8/8/8/8/1R6 b 6
8/8/8/8/8/2k5/8/KQ6 w -
8/8/8/8/8/2k5/8/KQ6 b -
4k3/8/4K3/4P3/8/8/8/8 w -
8/8/8/8/8/8/k1K5/1q6 w -
EOF

# 2. The driver stops once the root is known, after the second iteration; the
# statistics line counts the probes; "egtb" sets the men limit.
out=$(run "$work/TB" "setboard 8/8/8/8/8/2k5/8/KQ6 w" "noise 0" "st 30" go)
check "the driver stops after iteration 2" 'echo "$out" | grep -q "^ *2-> " && ! echo "$out" | grep -q "^ *3 "'
check "statistics count probes and hits" 'echo "$out" | grep -Eq "endgame tablebase-> probes done=[1-9][0-9]*  successful=[1-9]"'
out=$(run "$work/TB" "setboard 8/8/8/8/8/2k5/8/KQ6 w" "egtb 0" "noise 0" "sd 3" go)
check "egtb 0: no probes" 'echo "$out" | grep -q "probes done=0  successful=0"'
check "egtb 0: the driver does not stop at the known root" 'echo "$out" | grep -q "^ *3-> "'
out=$(run "$work/TB" "setboard 8/8/8/8/8/2k5/8/KQ6 w" "egtb 4" "sd 2" go)
check "egtb 4 probes three men" 'echo "$out" | grep -Eq "probes done=[1-9][0-9]*  successful=[1-9]"'
out=$(run "$work/TB" "setboard 8/8/8/8/8/2k5/8/KQ6 w" "egtb 3" "sd 2" go)
check "egtb 3 is refused" 'echo "$out" | grep -q "egtb value must be 0, 4 or 5 \*only\*$"'
check "egtb 3 turns probing off" 'echo "$out" | grep -q "probes done=0  successful=0"'
out=$(run "$work/TB" egtb)
check "egtb without a number prints its usage" 'echo "$out" | grep -q "usage:  tb <n>"'

# 3. A drawn root with the side to move ahead: the search plays on for a swindle without
# probes. All 11 moves draw; a KQK table doctored so that Black, to move, mates at once
# makes the queen promotion lose, and it leaves the root list.
swindle=(setboard "8/6Pk/8/5K2/8/8/8/8 w")
out=$(run "$work/TB" "${swindle[*]}" "trace 1" "sd 1" go)
check "drawn root announces the swindle" 'echo "$out" | grep -q "^Drawn at root, trying for swindle\.$"'
check "the swindle searches without probes" 'echo "$out" | grep -q "probes done=0  successful=0"'
check "every drawing move stays" 'echo "$out" | grep -q "produced 11 moves at root" && echo "$out" | grep -q "g8=Q+/"'
mkdir doctored && cp TB/* doctored/
head -c 40960 /dev/zero | tr '\0' '\176' > doctored/KQK.tbb
out=$(run "$work/doctored" "${swindle[*]}" "trace 1" "sd 1" go)
check "a losing promotion leaves the root list" 'echo "$out" | grep -q "produced 10 moves at root" && ! echo "$out" | grep -q "g8=Q"'
check "the other promotions stay" 'echo "$out" | grep -q "g8=R/"'
out=$(run "$work/TB" "setboard 8/8/8/4k3/8/8/4P3/4K3 b" "sd 2" go)
check "no swindle for the side behind" '! echo "$out" | grep -q "Drawn at root"'

# 4. epdcert on won, lost and drawn positions and the answers that need no table.
: > cert.txt
while read -r fen; do
  echo "setboard $fen" >> cert.txt
  run "$work/TB" "setboard $fen" epdcert | sed -e '1,2d' -e 's/^\(\(White\|Black\)(1): \)*//' -e '/^execution complete/d' >> cert.txt
done <<'EOF'
8/8/8/8/8/2k5/8/KQ6 w
8/8/8/8/8/2k5/8/KQ6 b
8/8/8/4k3/8/8/4P3/4K3 w
8/8/8/8/8/8/k1K5/1q6 w
k7/1Q6/1K6/8/8/8/8/8 b
k7/2Q5/1K6/8/8/8/8/8 b
8/8/8/8/8/8/8/k1K4B w
k7/8/1K6/8/8/8/8/2Q5 w
4k3/8/8/8/8/8/8/4K2R w K
8/8/8/8/8/2k5/8/KBN5 w
EOF
cat > cert_want.txt <<'EOF'
setboard 8/8/8/8/8/2k5/8/KQ6 w
The position score was located in a tablebase file.
White can mate in 6 moves.
Centipawn evaluation: 32756
setboard 8/8/8/8/8/2k5/8/KQ6 b
The position score was located in a tablebase file.
Black can be mated in 7 moves.
Centipawn evaluation: -32753
setboard 8/8/8/4k3/8/8/4P3/4K3 w
The position score was located in a tablebase file.
The position is a draw with best play.
Centipawn evaluation: 0
setboard 8/8/8/8/8/8/k1K5/1q6 w
The position score was located in a tablebase file.
White can be mated in 5 moves.
Centipawn evaluation: -32757
setboard k7/1Q6/1K6/8/8/8/8/8 b
Black is checkmated.
Centipawn evaluation: -32767
setboard k7/2Q5/1K6/8/8/8/8/8 b
Black is stalemated.
Centipawn evaluation: 0
setboard 8/8/8/8/8/8/8/k1K4B w
Position is drawn: insufficient mating material.
Centipawn evaluation: 0
setboard k7/8/1K6/8/8/8/8/2Q5 w
White can checkmate in one move with Qc8#.
Centipawn evaluation: 32766
setboard 4k3/8/8/8/8/8/8/4K2R w K
No certain evaluation is available.
setboard 8/8/8/8/8/2k5/8/KBN5 w
No certain evaluation is available.
EOF
check "epdcert answers" 'diff -u cert_want.txt cert.txt'
out=$(run "$work/TB" "setboard 8/8/8/8/8/2k5/8/KQ6 w" "epdcert now")
check "epdcert takes no parameters" 'echo "$out" | grep -q "This command takes no parameters\." && echo "$out" | grep -q "EG fault: a problem occurred during epdcert processing"'

# 5. Missing and truncated tables: a message, no value, the search goes on.
mkdir empty
out=$(run "$work/empty" "setboard 8/8/8/8/8/2k5/8/KQ6 w" epdcert "sd 3" go)
start=$(echo quit | timeout 60 "$TOLVAK" tbpath="$work/empty" 2>&1)
check "no files found" 'echo "$start" | grep -q "^No tablebase files found in the $work/empty directory\.$"'
check "no table: no certain evaluation" 'echo "$out" | grep -q "No certain evaluation is available\."'
check "no table: probes fail" 'echo "$out" | grep -Eq "probes done=[1-9][0-9]*  successful=0"'
mkdir cut && cp TB/KQK.* cut/ && truncate -s 1000 cut/KQK.tbw cut/KQK.tbb
start=$(echo quit | timeout 60 "$TOLVAK" tbpath="$work/cut" 2>&1)
check "truncated files are named at start-up" 'echo "$start" | grep -q "^Tablebase file $work/cut/KQK.tbw has 1000 bytes instead of 40960; it is not used\.$" &&
  echo "$start" | grep -q "^Tablebase file $work/cut/KQK.tbb has 1000 bytes instead of 40960; it is not used\.$"'
out=$(run "$work/cut" "setboard 8/8/8/8/8/2k5/8/KQ6 w" epdcert "sd 3" go)
check "truncated table: no certain evaluation" 'echo "$out" | grep -q "No certain evaluation is available\."'
check "truncated table: probes fail, the search plays" 'echo "$out" | grep -Eq "probes done=[1-9][0-9]*  successful=0" && echo "$out" | grep -q "^Black(1): "'
check "tables are only read" 'cmp -s TB/KQK.tbw doctored/KQK.tbw && [ "$(stat -c %s cut/KQK.tbw)" = 1000 ]'
# Only regular files are tables: a named pipe used to block start-up forever (even with
# "egtb 0"), and a folder with a table's name is not counted.
mkdir odd && cp TB/KQK.tbb odd/ && mkfifo odd/KQK.tbw && mkdir odd/KRK.tbw odd/KRK.tbb
start=$(printf 'egtb 0\nquit\n' | timeout 60 "$TOLVAK" tbpath="$work/odd" 2>&1); rc=$?
check "a pipe and folders among the tables: start-up ends ($rc)" '[ $rc -eq 0 ]'
check "a pipe and folders are not counted" 'echo "$start" | grep -q "^1 tablebase file(s) found in the $work/odd directory\.$"'
out=$(run "$work/odd" "setboard 8/8/8/8/8/2k5/8/KQ6 w" epdcert "setboard 8/8/8/8/8/2k5/8/KQ6 b" epdcert)
check "the pipe gives no value, the regular file does" 'echo "$out" | grep -q "No certain evaluation is available\." && echo "$out" | grep -q "Black can be mated in 7 moves\."'

# 6. Five-man tables, when TOLVAK_TB5_DIR names the folder of "tolvak-tbgen all5r" (they
# take minutes and gigabytes to make, so a normal run has none): epdcert reads the Lucena
# position as a White mate and the Philidor position as a draw; the search probes five
# men with a rook on each side (the statistics line counts the hits) and announces the
# tables' mate distance; deep searches without tables agree in sign: this program's own
# on Lucena, and Debian's stockfish (an independent engine, when installed) on both,
# whose scores are from the side to move (White in Lucena, Black in Philidor).
# The score of the last completed iteration ("9->   0.05   3.33   1. Rd1+ ..."), in pawns.
last_score() { grep -E '^ +[0-9]+-> ' | tail -1 | awk '{print $3}'; }
# oracle FEN DEPTH: stockfish's last "score cp N" or "score mate N" at that depth.
oracle() {
  local line score=""
  coproc SF { timeout 300 /usr/games/stockfish 2>&1; }
  printf 'uci\nsetoption name Threads value 1\nisready\nposition fen %s 0 1\ngo depth %s\n' "$1" "$2" >&"${SF[1]}"
  while read -r line <&"${SF[0]}"; do
    case $line in
      *" score "*) score=$(echo "$line" | grep -oE 'score (cp|mate) -?[0-9]+') ;;
      bestmove*) break ;;
    esac
  done
  echo quit >&"${SF[1]}"
  wait "$SF_PID" 2>/dev/null
  echo "$score"
}
five_men() {
  local dir=$1 lucena="1K1k4/1P6/8/8/8/8/r7/2R5 w" philidor="3k4/R7/1r6/3PK3/8/8/8/8 b"
  out=$(run "$dir" "setboard $lucena" epdcert)
  moves=$(echo "$out" | sed -n 's/^.*White can mate in \([0-9]*\) moves\.$/\1/p' | head -1)
  check "epdcert: the Lucena position is a White mate ($moves moves)" '[ -n "$moves" ] && [ "$moves" -gt 5 ]'
  check "epdcert found Lucena in a table" 'echo "$out" | grep -q "The position score was located in a tablebase file\."'
  out=$(run "$dir" "setboard $philidor" epdcert)
  check "epdcert: the Philidor position is a draw" 'echo "$out" | grep -q "The position is a draw with best play\." &&
    echo "$out" | grep -q "Centipawn evaluation: 0$"'
  out=$(run "$dir" "setboard $lucena" "sd 3" go)
  check "statistics count successful five-man probes" 'echo "$out" | grep -Eq "endgame tablebase-> probes done=[1-9][0-9]*  successful=[1-9]"'
  check "the search announces the tables' mate in $moves" 'echo "$out" | grep -q "mate in $moves moves"'
  echo "Lucena: White mates in $moves moves; $(echo "$out" | grep -o "probes done.*")"
  score=$(run "$dir" "setboard $lucena" "egtb 0" "sd 12" go | last_score)
  echo "Lucena, egtb 0, depth 12: $score"
  check "deep search on Lucena without tables is positive ($score)" 'awk -v s="$score" "BEGIN { exit !(s + 0 > 1.0) }"'
  if [ -x /usr/games/stockfish ]; then
    s_lucena=$(oracle "$lucena - -" 22)
    s_philidor=$(oracle "$philidor - -" 22)
    echo "stockfish depth 22: Lucena $s_lucena, Philidor $s_philidor"
    check "stockfish: Lucena won for White ($s_lucena)" 'echo "$s_lucena" | grep -Eq "score (cp [3-9][0-9][0-9]|cp [1-9][0-9]{3,}|mate [1-9])"'
    check "stockfish: Philidor level ($s_philidor)" 'echo "$s_philidor" | grep -Eq "score cp -?[0-9]{1,2}$"'
  else
    echo "stockfish not installed: no independent deep search"
  fi
}
if [ -n "${TOLVAK_TB5_DIR:-}" ] && [ -f "$TOLVAK_TB5_DIR/KRPKR.tbw" ] && [ -f "$TOLVAK_TB5_DIR/KRPKR.tbb" ]; then
  five_men "$TOLVAK_TB5_DIR"
else
  echo "five-man checks skipped: no KRPKR table (TOLVAK_TB5_DIR names the folder of \"tolvak-tbgen all5r\")"
fi

[ $fail -eq 0 ] && echo "tb_search: all checks passed"
exit $fail
