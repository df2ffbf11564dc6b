#!/bin/bash
# "show book" with Debian's gnuchess Polyglot book: the moves the program lists for the
# start position, after 1.e4 and after 1.d4 carry exactly the weights an independent
# reader of the format finds there, one listed move per book entry. Skips without
# gnuchess-book.
source "$(dirname "$0")/../fixtures/book_lib.sh"
book=/usr/share/games/gnuchess/book.bin
if [ ! -r "$book" ]; then
  echo "SKIP: $book is absent (package gnuchess-book)"
  exit 0
fi
command -v python3 >/dev/null || { echo "SKIP: needs python3"; exit 0; }
here="$(cd "$FIXTURES/../../.." && pwd)"
reader="$here/tests/book/polyglot_reader.py"
table="$here/src/book/polyglot_random.inc"
check() {
  local what=$1 moves=$2 fen=$3
  local dir
  dir=$(new_dir "$what")
  printf 'ponder off\nshow book\nbook polyglot %s\n%s\nquit\n' "$book" "$moves" >"$dir/in.txt"
  run_in "$dir"
  expect_clean_exit "$dir" "$what"
  # The listing: from its heading to the "book moves" line; the count is the second field.
  listed=$(awk '/after screening/{on=1; next} /book moves \{/{on=0} on && $1 != "move" {print $2}' "$dir/out.txt" |
    sort -n | tr '\n' ' ')
  wanted=$(python3 "$reader" "$table" moves "$book" "$fen" | awk '{print $2}' | sort -n | tr '\n' ' ')
  [ -n "$wanted" ] || fail "$what: the reader found no entries"
  [ "$listed" = "$wanted" ] || fail "$what: listed counts [$listed], the book's weights [$wanted]"
}
check start move "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
check e4 e4 "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"
check d4 d4 "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1"
echo ok
