#!/bin/bash
# The board editor from the console (prompts, display, messages, castling rights from
# kings and rooks, the stored start position), help pages with their pauses and
# abbreviation rules, and "read" of moves typed at the console.
source "$TOLVAK_TEST_DATA/shell/fixtures/b_lib.sh"

run_tolvak < "$fixtures/b_editor_help.in" | after_banner > out.txt
expect_same "$fixtures/b_editor_help.expected" out.txt "editor, help and console read session"

# xboard's edit mode: no prompts, each word echoed, "." finishes, "c" switches colour.
printf '%s\n' xboard edit '#' Ke1 Pa2 c Ke8 Pa7 . savepos end | run_tolvak | after_banner > xboard.txt
expect_same "$fixtures/b_editor_xboard.expected" xboard.txt "editor in xboard mode"
# The echo is an informational message: hidden in xboard mode, but kept in the log.
grep '^edit\.command:' log.002 > echo.txt
printf 'edit.command:%s\n' '#' Ke1 Pa2 c Ke8 Pa7 . > want.txt
expect_same want.txt echo.txt "editor words echoed into the log"

# An edited position the game cannot go on from is refused and the old one kept; a
# side switch that would leave the other king in check is refused too.
printf '%s\n' edit Kd1 . savepos end | run_tolvak | after_banner > two_kings.txt
grep -q 'ERROR-- each side needs exactly one king' two_kings.txt || { echo "FAIL: two white kings accepted"; failures=$((failures + 1)); }
grep -q 'setboard rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR/ w KQkq' two_kings.txt || { echo "FAIL: position before editing not kept"; failures=$((failures + 1)); }
printf '%s\n' edit '#' Ke1 Pa2 c Ke8 Qe2 . black savepos end | run_tolvak | after_banner > in_check.txt
grep -q 'ERROR side not on move is in check!' in_check.txt || { echo "FAIL: side switch into a capturable king accepted"; failures=$((failures + 1)); }
finish
