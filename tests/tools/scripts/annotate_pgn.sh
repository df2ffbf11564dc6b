#!/usr/bin/env bash
# The annotated copies are PGN: pgn-extract reads every game back without an error,
# moves, variations, set-up positions and results included.
set -u
source "$TOLVAK_TEST_DATA/tools/fixtures/script_lib.sh"
PGN_EXTRACT=$(command -v pgn-extract || true)
[ -z "$PGN_EXTRACT" ] && [ -x /usr/games/pgn-extract ] && PGN_EXTRACT=/usr/games/pgn-extract
if [ -z "$PGN_EXTRACT" ]; then
  echo "SKIP: pgn-extract is not installed (apt-get install pgn-extract); annotate output not checked as PGN"
  exit 0
fi
setup
cp "$FIX/games.pgn" "$FIX/truncated.pgn" .
cp games.pgn lines.pgn
cat > in.txt <<'CMDS'
sd 3
annotate games.pgn bw 1 0.3 60
annotate lines.pgn bw 1 -100 60 -2
annotate truncated.pgn bw 1 0.5 60
quit
CMDS
run_tolvak in.txt out.txt

# check file games: pgn-extract must read every game with no complaint.
check() {
  local file=$1 games=$2
  "$PGN_EXTRACT" -o "$file.back" "$file" > "$file.log" 2>&1
  local rc=$?
  OUT="$file.log"
  [ $rc -eq 0 ] || fail "pgn-extract exit status $rc on $file"
  grep -qE "^$games games? matched out of $games\.$" "$file.log" || fail "pgn-extract did not read $games games of $file"
  # Anything but the file name and the one summary line per game is a complaint.
  local complaints
  complaints=$(grep -vE "^Processing |^.* - .* .*$|games? matched out of" "$file.log")
  [ -z "$complaints" ] || fail "pgn-extract complained about $file: $complaints"
  # Every variation written survives the round trip.
  local written read
  written=$(grep -o "({" "$file" | wc -l)
  read=$(tr "\n" " " < "$file.back" | grep -o "( *{" | wc -l)
  [ "$written" -eq "$read" ] || fail "$file: $written variations written, $read read back"
  OUT=""
}
check games.pgn.can 4
check lines.pgn.can 4
check truncated.pgn.can 1
[ "$(grep -o "({" lines.pgn.can | wc -l)" -gt 20 ] || fail "the forced lines were not written"
echo "PASS"
