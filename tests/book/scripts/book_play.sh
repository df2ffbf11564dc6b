#!/bin/bash
# A book made from the fixture games is then played from: the announced moves are book
# moves, with the selection's lines; the book commands answer as documented.
source "$(dirname "$0")/../fixtures/book_lib.sh"
PGN="$FIXTURES/openings.pgn"

# Creation, then White's first move: e4 is the only first move of a game White won.
dir=$(new_dir create)
printf 'book create %s 8\nponder off\nsd 2\ngo\nquit\n' "$PGN" >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "create and play"
for line in "parsing pgn move file (10000 moves/dot)" "merging sorted files (1) (10K/dot)" \
  "parsed 34 moves (5 games)." "found 0 errors during parsing." "book contains 24 unique positions." \
  "deepest book line was 8 plies." "               book moves {e4}" "               book   0.0s     80%    e4" \
  "White(1): e4"; do
  expect_contains "$dir/out.txt" "$line" "create and play"
done
[ -f "$dir/book.bin" ] || fail "no book.bin"
[ "$(word_at "$dir/book.bin" $(($(stat -c %s "$dir/book.bin") - 4)))" = 983060 ] || fail "version word"
ls "$dir" | grep -q '^sort\.' && fail "run files left behind"

# The next start reads the book without complaint and answers from it as Black, at the
# console and under a front end.
printf 'ponder off\nsd 2\ne4\nNf3\nBb5\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "console game"
expect_lacks "$dir/out.txt" "unable to open book file [./book.bin]" "console game"
expect_contains "$dir/out.txt" "Black(1): e5" "console game"
expect_contains "$dir/out.txt" "Black(2): Nc6" "console game"
# After 3. Bb5 only Nf6 comes from a game Black won; a6 is screened out.
expect_contains "$dir/out.txt" "               book moves {Nf6}" "console game"
expect_contains "$dir/out.txt" "Black(3): Nf6" "console game"
printf 'xboard\nprotover 2\nnew\nsd 2\neasy\ne2e4\ng1f3\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "xboard game"
expect_contains "$dir/out.txt" "move e7e5" "xboard game"
expect_contains "$dir/out.txt" "move b8c6" "xboard game"

# Searching among the book moves instead of choosing at random; "book off" stops the book.
printf 'ponder off\nsd 2\nbook random 0\nbook width 2\ngo\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "book random 0"
expect_contains "$dir/out.txt" "play best book line after search." "book random 0"
expect_contains "$dir/out.txt" "choose from 2 best moves." "book random 0"
expect_contains "$dir/out.txt" "               book moves {e4}" "book random 0"
expect_contains "$dir/out.txt" "White(1): e4" "book random 0"
expect_lacks "$dir/out.txt" "book   0.0s" "book random 0"
printf 'ponder off\nsd 2\nbook off\ngo\nbook on\nnew\ngo\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "book off"
expect_contains "$dir/out.txt" "book file disabled." "book off"
expect_contains "$dir/out.txt" "book file enabled." "book off"
[ "$(grep -c -F "book moves {" "$dir/out.txt")" = 1 ] || fail "book off: the book answered while off"
# "book on" with the book open already does nothing and says nothing.
printf 'book on\nbook off\nbook on\nbook on\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "book on twice"
[ "$(grep -c -F "book file enabled." "$dir/out.txt")" = 1 ] || fail "book on: an open book was enabled again"

# The options and their messages.
cat >"$dir/in.txt" <<'IN'
book random 2
book random
book trigger 7
book trigger
book width
book mask
book mask accept
book frobnicate
book
books width 4
bookw
bookw freq 0.5
bookw
show book
quit
IN
run_in "$dir"
expect_clean_exit "$dir" "options"
for line in "valid options are 0-1." "usage:  book random <n>" "search book moves if the most popular was not played" \
  "at least 7 times." "usage:  book trigger <n>" "usage:  book width <n>" "usage:  book mask accept|reject value" \
  "usage:  book [option] [filename] [maxply] [minplay]" "choose from 4 best moves." \
  "frequency (freq)..............1.00" "frequency (freq)..............0.50" "static evaluation (eval)......0.10" \
  "learning (learn)..............0.30" "show book statistics"; do
  expect_contains "$dir/out.txt" "$line" "options"
done

# A small book: its play percentage makes a move the book would otherwise avoid.
cat >"$dir/small.pgn" <<'IN'
[Site "custom"]
[Result "0-1"]

1. d4 {play 60} d5 0-1
IN
printf 'books create small.pgn 4\nponder off\nsd 2\nshow book\ngo\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "books.bin"
[ -f "$dir/books.bin" ] || fail "no books.bin"
expect_contains "$dir/out.txt" "  after screening, the following moves can be played" "books.bin"
expect_contains "$dir/out.txt" "               book moves {d4}" "books.bin"
expect_contains "$dir/out.txt" "White(1): d4" "books.bin"

# Searching among book moves: the search picks one of them, and a book move that the
# search finds losing (Qg4 hangs the queen) is dropped for a search over every move.
dir=$(new_dir searched)
cat >"$dir/g.pgn" <<'IN'
[Site "x"]
[Result "1-0"]

1. e4 d5 2. Qg4 Bxg4 1-0

[Site "y"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0

[Site "z"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 1-0
IN
printf 'book create g.pgn 10\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "searched book"
printf 'xboard\nprotover 2\nnew\nsd 2\neasy\nbook random 0\nforce\ne2e4\nd7d5\ngo\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "losing book move"
cat "$dir"/log.* >"$dir/logs.txt"
expect_contains "$dir/logs.txt" "               book moves {Qg4}" "losing book move"
expect_contains "$dir/out.txt" "move e4d5" "losing book move"
printf 'xboard\nprotover 2\nnew\nsd 2\neasy\nbook random 0\nforce\ne2e4\ne7e5\ng1f3\nb8c6\ngo\nquit\n' >"$dir/in.txt"
rm "$dir"/log.*
run_in "$dir"
expect_clean_exit "$dir" "search among book moves"
cat "$dir"/log.* >"$dir/logs.txt"
grep -q -E "               book moves \{(Bb5, Bc4|Bc4, Bb5)\}" "$dir/logs.txt" || fail "search among book moves: no book line"
grep -q -E "^move (f1b5|f1c4)$" "$dir/out.txt" || fail "search among book moves: not a book move"
