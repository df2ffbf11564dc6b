#!/bin/bash
# Learning in whole games: eleven moves out of the book teach book.bin and log book.lrn;
# a lost result marks the loser's last book choice; the log imported into a fresh copy
# of the book gives the same learned book byte for byte.
source "$(dirname "$0")/../fixtures/book_lib.sh"
PGN="$FIXTURES/openings.pgn"

dir=$(new_dir learn)
printf 'book create %s 8\nquit\n' "$PGN" >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "book"
cp "$dir/book.bin" "$SCRATCH/fresh.bin"

# The program plays both sides ("go" each move): out of the book after at most eight
# plies, book learning runs at the eleventh move out of it.
printf 'ponder off\nsd 1\n' >"$dir/in.txt"
for i in $(seq 1 24); do echo go >>"$dir/in.txt"; done
printf 'quit\n' >>"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "book learning"
[ "$(grep -c -F "LearnBook() executed" "$dir/out.txt")" = 1 ] || fail "book learning did not run exactly once"
cmp -s "$dir/book.bin" "$SCRATCH/fresh.bin" && fail "book learning left book.bin unchanged"
[ "$(grep -c '^\[White ' "$dir/book.lrn")" = 1 ] || fail "book.lrn does not hold one entry"
grep -q -E '^ e4 e5 Nf3 Nc6 B[bc][45] [^{]*\{-?[0-9]+ [0-9]+ 0\}$' "$dir/book.lrn" || fail "book.lrn entry: $(cat "$dir/book.lrn")"

# A game the program loses as White: result learning runs once, -99900 in the log.
printf 'ponder off\nsd 1\ngo\ne5\nNc6\nresult 0-1\nresult 0-1\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "result learning"
[ "$(grep -c -F "LearnResult() executed" "$dir/out.txt")" = 1 ] || fail "result learning did not run exactly once"
grep -q -F -- "{-99900 10 0}" "$dir/book.lrn" || fail "no result entry in book.lrn"
cp "$dir/book.bin" "$SCRATCH/learned.bin"
cp "$dir/book.lrn" "$dir/saved.lrn"

# Import into the fresh book: the same learned book. Messages of class general are
# hidden from the import on.
cp "$SCRATCH/fresh.bin" "$dir/book.bin"
printf 'import saved.lrn clear\nponder off\nsd 1\ngo\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "import"
expect_contains "$dir/out.txt" "added 2 learned book lines to book.bin" "import"
expect_lacks "$dir/out.txt" "LearnBook() executed" "import"
expect_lacks "$dir/out.txt" "book moves {" "import"
expect_contains "$dir/out.txt" "White(1): " "import"
cmp -s "$dir/book.bin" "$SCRATCH/learned.bin" || fail "imported book differs from the learned one"
cmp -s "$dir/book.lrn" "$dir/saved.lrn" || fail "the import did not log the same entries"
