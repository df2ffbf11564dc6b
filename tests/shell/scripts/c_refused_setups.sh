#!/bin/bash
# A refused "setboard" leaves the game exactly as it was: the board, the side to move,
# the move number, the game record and its move file, at the console and towards an
# interface (which is told "tellusererror Illegal position"). Each bad set-up is played
# into the middle of the same game and compared with the game that never saw it.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"

# session DIR SETUP-LINE MODE: e4 e5 Nf3 entered, then the line, then the game saved.
session() {
  mkdir "$1" && (cd "$1" && {
    [ "$3" = xboard ] && printf '%s\n' xboard force || printf '%s\n' "sd 1"
    [ "$3" = xboard ] && printf '%s\n' e2e4 e7e5 g1f3 || printf '%s\n' "force e4" "force e5" "force Nf3"
    [ -n "$2" ] && printf '%s\n' "$2"
    printf '%s\n' "savepos pos.txt" "savegame game.pgn" "history" quit
  } | run_tolvak > out.txt)
}

bad_setups=(
  "setboard"
  "setboard 8/8/8/8/8/8/8/8 w"
  "setboard 4k2P/8/8/8/8/8/8/4K3 w"
  "setboard 4k3/8/8/8/8/8/8/4R1K1 w"
  "setboard 4k3/8/8/8/8/8/8/4K3 w KQ"
  "setboard 9k/8/8/8/8/8/8/K7 w"
)
for mode in xboard console; do
  session "plain-$mode" "" "$mode"
  n=0
  for line in "${bad_setups[@]}"; do
    n=$((n + 1))
    dir="bad-$mode-$n"
    session "$dir" "$line" "$mode"
    for f in pos.txt game.001; do
      cmp -s "plain-$mode/$f" "$dir/$f" || { echo "FAIL: $mode \"$line\" changed $f"; failures=$((failures + 1)); }
    done
    normalize_date "plain-$mode/game.pgn" > want.pgn
    normalize_date "$dir/game.pgn" > got.pgn
    expect_same want.pgn got.pgn "$mode \"$line\": saved game"
    # The history listing shows the game's moves and whose turn it is.
    diff -q <(grep -E '^ +[0-9]+ ' "plain-$mode/out.txt") <(grep -E '^ +[0-9]+ ' "$dir/out.txt") > /dev/null ||
      { echo "FAIL: $mode \"$line\" changed the history"; failures=$((failures + 1)); }
    replies=$(grep -c '^tellusererror Illegal position$' "$dir/out.txt")
    want=0
    [ "$mode" = xboard ] && want=1
    [ "$replies" -eq "$want" ] || { echo "FAIL: $mode \"$line\": $replies refusal replies"; failures=$((failures + 1)); }
  done
done
grep -q '^setboard rnbqkbnr/pppp1ppp//4p/4P/5N/PPPP1PPP/RNBQKB1R/ b KQkq$' plain-xboard/pos.txt ||
  { echo "FAIL: the game itself: $(cat plain-xboard/pos.txt)"; failures=$((failures + 1)); }
# An accepted set-up still replaces the game.
session good "setboard 4k3/8/8/8/8/8/8/4K2R w K" xboard
grep -q '^setboard 4k///////4K2R/ w K$' good/pos.txt || { echo "FAIL: good set-up: $(cat good/pos.txt)"; failures=$((failures + 1)); }
refuse=$(grep -c tellusererror good/out.txt)
[ "$refuse" -eq 0 ] || { echo "FAIL: a sound set-up was refused"; failures=$((failures + 1)); }
finish
