#!/bin/bash
# Missing, damaged and foreign book files, bad PGN and absurd arguments: a clear message,
# the program plays on, and no file is damaged.
source "$(dirname "$0")/../fixtures/book_lib.sh"
PGN="$FIXTURES/openings.pgn"

dir=$(new_dir args)
printf 'book create %s 8\nquit\n' "$PGN" >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "first book"
cp "$dir/book.bin" "$SCRATCH/good.bin"
cat >"$dir/in.txt" <<IN
book create nothere.pgn 10
book create $PGN
book create $PGN zero
book create $PGN -4
book create $PGN 8 -1
book create $PGN 8 0 lots
book create .
ponder off
sd 2
go
quit
IN
run_in "$dir"
expect_clean_exit "$dir" "absurd arguments"
for line in "file nothere.pgn does not exist." "usage:  book|books create filename maxply [minplay] [win/lose %]" \
  "ERROR.  maxply must be a whole number of plies, 1 or more, not \"zero\"" \
  "ERROR.  maxply must be a whole number of plies, 1 or more, not \"-4\"" \
  "ERROR.  minplay must be a whole number, 0 or more, not \"-1\"" \
  "ERROR.  win/lose % must be a number, 0 or more, not \"lots\"" "White(1): e4"; do
  expect_contains "$dir/out.txt" "$line" "absurd arguments"
done
cmp -s "$dir/book.bin" "$SCRATCH/good.bin" || fail "absurd arguments changed book.bin"

# A PGN with an illegal move: reported with its line, the game's other moves kept.
cat >"$dir/bad.pgn" <<'IN'
[Site "one"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 3. Bb7 a6 1-0

[Site "two"]
[Result "1-0"]

1. d4 d5 1-0
IN
printf 'book create bad.pgn 10\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "illegal move"
expect_contains "$dir/out.txt" "ERROR!  move 3: Bb7 is illegal (line 4)" "illegal move"
expect_contains "$dir/out.txt" "found 1 errors during parsing." "illegal move"
expect_contains "$dir/out.txt" "book contains 6 unique positions." "illegal move"

# Damaged books. The start-up check rejects old or unreadable version words; a garbage
# body with a good version word gives no moves, and play goes on.
dir=$(new_dir damaged)
head -c 200000 /dev/urandom >"$dir/garbage"
printf 'ponder off\nsd 2\ngo\nquit\n' >"$dir/in.txt"
for kind in old short garbage truncated directory; do
  rm -rf "$dir/book.bin"
  case $kind in
    old) { head -c 131072 /dev/zero | tr '\0' '\377'; printf '\016\000\017\000'; } >"$dir/book.bin" ;;  # 15.14
    short) printf 'ab' >"$dir/book.bin" ;;
    garbage) { cat "$dir/garbage"; printf '\024\000\017\000'; } >"$dir/book.bin" ;;
    truncated) head -c 140000 "$SCRATCH/good.bin" >"$dir/book.bin" ;;
    directory) mkdir "$dir/book.bin" ;;
  esac
  [ -f "$dir/book.bin" ] && cp "$dir/book.bin" "$SCRATCH/before.bin"
  run_in "$dir"
  expect_clean_exit "$dir" "$kind book"
  expect_contains "$dir/out.txt" "White(1): " "$kind book"
  case $kind in
    old | short) expect_contains "$dir/out.txt" "ERROR!  book.bin not made by version 15.15 or later" "$kind book" ;;
    directory) expect_contains "$dir/out.txt" "unable to open book file [./book.bin]." "$kind book" ;;
  esac
  if [ -f "$dir/book.bin" ]; then cmp -s "$dir/book.bin" "$SCRATCH/before.bin" || fail "$kind book was changed"; fi
done

# A read-only book is played from but never written by learning.
dir=$(new_dir readonly)
cp "$SCRATCH/good.bin" "$dir/book.bin"
chmod 444 "$dir/book.bin"
printf 'ponder off\nsd 1\nlearn 7\n' >"$dir/in.txt"
for i in $(seq 1 24); do echo go >>"$dir/in.txt"; done
printf 'result 0-1\nquit\n' >>"$dir/in.txt"
if [ "$(id -u)" != 0 ]; then
  run_in "$dir"
  expect_clean_exit "$dir" "read-only book"
  expect_contains "$dir/out.txt" "unable to open book file [./book.bin] for \"write\"." "read-only book"
  expect_contains "$dir/out.txt" "book moves {e4}" "read-only book"
  expect_lacks "$dir/out.txt" "LearnBook() executed" "read-only book"
  cmp -s "$dir/book.bin" "$SCRATCH/good.bin" || fail "read-only book was changed"
fi

# Damaged learning files: import refuses them, position learning leaves a bad ring alone.
dir=$(new_dir learnfiles)
cp "$SCRATCH/good.bin" "$dir/book.bin"
printf '\377\377\377\177\000\000\000\000' >"$dir/position.bin"
cp "$dir/position.bin" "$SCRATCH/position.before"
head -c 3000 /dev/urandom >"$dir/junk.lrn"
printf 'import junk.lrn\nimport nothere.lrn\nimport\nponder off\nsd 2\ngo\nquit\n' >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "learning files"
expect_contains "$dir/out.txt" "unable to open nothere.lrn for input" "learning files"
expect_contains "$dir/out.txt" "usage:  import <filename> [clear]" "learning files"
expect_contains "$dir/out.txt" "White(1): e4" "learning files"
cmp -s "$dir/book.bin" "$SCRATCH/good.bin" || fail "a junk import changed book.bin"
cmp -s "$dir/position.bin" "$SCRATCH/position.before" || fail "position.bin with a bad header was written"

# Weights and learning flags that are no numbers: a usage line, the settings unchanged.
dir=$(new_dir settings)
printf 'bookw freq 2.5\nlearn 3\nbookw eval x\nbookw learn\nbookw freq 1e99\nlearn abc\nlearn 5 6\nlearn\nbookw\nquit\n' \
  >"$dir/in.txt"
run_in "$dir"
expect_clean_exit "$dir" "settings"
[ "$(grep -c -F "usage:  bookw freq|eval|learn <value>" "$dir/out.txt")" = 3 ] || fail "bookw: not three usage lines"
[ "$(grep -c -F "usage:  learn <n>" "$dir/out.txt")" = 2 ] || fail "learn: not two usage lines"
for line in "frequency (freq)..............2.50" "static evaluation (eval)......0.10" \
  "learning (learn)..............0.30" "result learning disabled"; do
  expect_contains "$dir/out.txt" "$line" "settings"
done
[ "$(grep -c -F "book learning enabled" "$dir/out.txt")" = 2 ] || fail "learn: the flags changed"

# No room for the learning files at start-up (file size limit 0, as on a full disk): each
# failure is said, and the program plays on. The output goes through a pipe, which the
# limit does not bound.
dir=$(new_dir fulldisk)
printf 'ponder off\nsd 2\nmove\nquit\n' >"$dir/in.txt"
(cd "$dir" && trap '' XFSZ && ulimit -f 0 && exec timeout 120 "$TOLVAK" <in.txt 2>&1) | cat >"$SCRATCH/fulldisk.txt"
for line in "ERROR!  writing ./position.bin failed, disk probably full." \
  "ERROR!  writing ./position.lrn failed, disk probably full." "White(1): "; do
  expect_contains "$SCRATCH/fulldisk.txt" "$line" "full disk"
done
grep -q -E "White\(1\): ([NBRQK]?[a-h]?x?[a-h][1-8]|O-O) *$" "$SCRATCH/fulldisk.txt" || fail "full disk: no move played"
