#!/bin/bash
# The built-in book: a fresh folder plays book moves from the first move on (and the
# game's first moves all come from it); "book off" and a user's own book.bin win over
# it; a Polyglot file named book.bin is recognised at start-up and by "book on" (and
# one named books.bin refused).
source "$(dirname "$0")/../fixtures/book_lib.sh"

# 1. A fresh folder: the program's first move as White and its reply to 1.e4 as Black
# come from the book.
dir=$(new_dir fresh)
printf 'ponder off\nst 1\nmove\nnew\ne4\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "fresh"
expect_contains "$dir/out.txt" "unable to open book file [./book.bin]." "fresh"
expect_contains "$dir/out.txt" "using the built-in opening book." "fresh"
[ "$(grep -c -E "^ +book +0\.0s" "$dir/out.txt")" = 2 ] || fail "fresh: not two book moves"
expect_lacks "$dir/out.txt" "book is disabled" "fresh"

# 2. "book off" first: the search plays, the book says nothing; "book on" brings it back.
dir=$(new_dir off)
printf 'ponder off\nsd 3\nbook off\nmove\nbook on\nnew\nmove\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "off"
[ "$(grep -c -F "book moves {" "$dir/out.txt")" = 1 ] || fail "off: the book spoke while off, or not after book on"
expect_contains "$dir/out.txt" "book file enabled." "off"

# 3. A book.bin of the user's: its moves only (1.e4 in every game of the fixture).
dir=$(new_dir own)
printf 'book create %s 10\nquit\n' "$FIXTURES/openings.pgn" >"$dir/in.txt"
run_in "$dir"
printf 'ponder off\nsd 3\nmove\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "own"
expect_lacks "$dir/out.txt" "built-in" "own"
expect_contains "$dir/out.txt" "book moves {e4}" "own"

# 4. A Polyglot book named book.bin: said at start-up, played from, found again by
# "book on" after "book off".
poly=/usr/share/games/gnuchess/book.bin
if [ -r "$poly" ]; then
  dir=$(new_dir polyglot)
  cp "$poly" "$dir/book.bin"
  cp "$poly" "$dir/books.bin"
  printf 'ponder off\nsd 3\nbook off\nbook on\nmove\nquit\n' >"$dir/in.txt"
  run_in "$dir"
  expect_clean_exit "$dir" "polyglot"
  [ "$(grep -c -F "is a Polyglot book; books.bin must be made by" "$dir/out.txt")" = 2 ] ||
    fail "polyglot: a Polyglot books.bin was not refused at start-up and by book on"
  [ "$(grep -c -F "book file [./book.bin] is a Polyglot book (180358 entries)" "$dir/out.txt")" = 2 ] ||
    fail "polyglot: book on did not say what book.bin is"
  rm "$dir/books.bin"
  expect_contains "$dir/out.txt" "book file [./book.bin] is a Polyglot book (180358 entries)" "polyglot"
  expect_lacks "$dir/out.txt" "not made by version" "polyglot"
  expect_contains "$dir/out.txt" "book moves {e4, d4, Nf3, c4}" "polyglot"
  cmp -s "$poly" "$dir/book.bin" || fail "polyglot: book.bin was changed"
  # Converted: never over its own source; from the other copy, a book.bin of this
  # program's format that plays the same moves and can be learned into.
  printf 'ponder off\nsd 3\nbook convert book.bin\nbook convert %s\nnew\nmove\nquit\n' "$poly" >"$dir/in.txt"
  run_in "$dir"
  expect_clean_exit "$dir" "convert"
  expect_contains "$dir/out.txt" "ERROR.  book.bin is book.bin itself" "convert"
  expect_contains "$dir/out.txt" "180358 entries read from $poly; 139787 moves of 109325 positions" "convert"
  expect_contains "$dir/out.txt" "book moves {e4, d4, Nf3, c4}" "convert"
  [ "$(word_at "$dir/book.bin" $(($(stat -c %s "$dir/book.bin") - 4)))" = 983060 ] || fail "convert: no version word"
  [ -w "$dir/book.bin" ] || fail "convert: book.bin is not writable"
else
  echo "note: $poly is absent (package gnuchess-book); its part is skipped"
fi
echo ok
