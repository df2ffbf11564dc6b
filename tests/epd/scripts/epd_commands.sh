#!/usr/bin/env bash
# The epd commands on the current game and position, piped into the program and
# compared with the expected session: help pages and detailed help, word-count and
# not-implemented messages, tags, the four fields and the SAN move list, the game as
# PGN (displayed, saved, appended), loading records (good, missing, illegal, garbage)
# and a game with a passed turn. Then the detailed-help titles of all 26 commands, the
# SAN move list against the program's own move generator, and play from a loaded record.
set -u
fixtures="$TOLVAK_TEST_DATA/epd/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
run_tolvak() { timeout 120 "$TOLVAK" "$@" 2>&1; }

cp "$fixtures/records.epd" .
run_tolvak < "$fixtures/commands.in" | sed -e '1,/^Tolvak v15.20$/d' > session.txt
check "epd command session" 'diff -u "$fixtures/commands.expected" session.txt'

# The saved game, saved again by appending; the appended file was new.
pgn=$(sed -n '/^1\. e4 e5/,/ 1-0$/p' session.txt)
check "saved PGN holds the game twice" '[ "$(grep -c "^\[Event \"Club Match\"\]$" saved.pgn)" = 2 ] &&
  [ "$(grep -c "^1\. e4 e5 2\. Nf3" saved.pgn)" = 2 ]'
check "appended PGN created with one game" '[ "$(grep -c "^\[Result \"1-0\"\]$" appended.pgn)" = 1 ]'
check "PGN file text is the displayed text" 'sed -n "/^1\. e4/,/ 1-0$/p" appended.pgn | diff - <(echo "$pgn") > /dev/null'
check "PGN move lines stay within 78 characters" '! awk "length > 78" saved.pgn | grep -q .'

# Every command's detailed help starts with its title.
while IFS='|' read -r name title; do
  got=$(printf 'epdmore %s\nquit\n' "$name" | run_tolvak | sed -n "/^.*$name:/{s/^.*\($name:\)/\1/p;q}")
  check "epdmore $name title" '[ "$got" = "$title" ]'
done <<'EOF'
epdapgn|epdapgn: Append the game to a PGN file
epdbfix|epdbfix: Fix an EPD file for import into Bookup
epdcert|epdcert: Try to display a certain evaluation
epdcics|epdcics: Slave to an Internet Chess Server
epdcomm|epdcomm: Slave to the Duplex referee program
epddpgn|epddpgn: Display the game using PGN
epddsml|epddsml: Display SAN move list
epddstr|epddstr: Display the PGN Seven Tag Roster
epddtpv|epddtpv: Display a PGN tag pair value
epdenum|epdenum: Enumerate positions in an EPD file
epdhelp|epdhelp: Display available epdglue commands
epdlink|epdlink: Slave to the Argus moderator program
epdlpgn|epdlpgn: Load the game from a PGN file
epdlrec|epdlrec: Load a selected EPD record from a file
epdmore|epdmore: Display detailed help for a given command
epdnoop|epdnoop: No operation
epdpfdn|epdpfdn:  Process file: data normalization
epdpfdr|epdpfdr:  Process file: data repair
epdpfga|epdpfga:  Process file: general analysis
epdpflc|epdpflc:  Process file: locate cooks
epdpfop|epdpfop:  Process file: operation purge
epdscor|epdscor:  Score EPD analysis file
epdshow|epdshow:  Show EPD four fields for the current position
epdspgn|epdspgn: Save the game to a PGN file
epdstpv|epdstpv: Set a PGN tag pair value
epdtest|epdtest:  Developer testing
EOF

# The kit's legal move count against the program's own generator (perft 1), and the
# SAN list holds that many distinct moves.
while read -r fen; do
  out=$(printf 'setboard %s\nperft 1\nepddsml\nquit\n' "$fen" | run_tolvak | sed 's/^\(\(White\|Black\)([0-9]*): \)*//')
  engine=$(echo "$out" | sed -n 's/^total moves=\([0-9]*\)$/\1/p')
  kit=$(echo "$out" | sed -n 's/^There are \([0-9]*\) moves available\.$/\1/p; s/^There is 1 move available\.$/1/p')
  listed=$(echo "$out" | sed -n '/moves* available\.$/,/^execution complete/p' | sed '1d;$d' | tr ' ' '\n' | grep -c .)
  check "move count in $fen: kit $kit, program $engine, listed $listed" '[ -n "$kit" ] && [ "$kit" = "$engine" ] && [ "$listed" = "$kit" ]'
done <<'EOF'
r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -
8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -
r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -
rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -
rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6
7k/8/8/8/8/8/8/K6R b - -
EOF

# A loaded record is the program's game: its move number and side, and play goes on.
out=$(printf 'epdlrec records.epd 2\nsd 2\ngo\nquit\n' | run_tolvak)
check "loaded record plays Black's 23rd move" 'echo "$out" | grep -Eq "Black\(23\): [a-zA-Z][a-z0-9+#=-]* *$"'
check "no position error after play" '! echo "$out" | grep -q "ERROR"'

# From the rc-file, epdhelp shows all its pages without taking the next line as the
# return key.
mkdir rc && cd rc && printf 'epdhelp\nepdshow\n' > tolvak.rc
out=$(echo quit | run_tolvak)
check "epdhelp in the rc-file" '[ "$(echo "$out" | grep -c "^Available EPD glue command list$")" = 3 ] &&
  echo "$out" | grep -qx "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"'
cd ..

[ $fail -eq 0 ] && echo "epd_commands: all checks passed"
exit $fail
