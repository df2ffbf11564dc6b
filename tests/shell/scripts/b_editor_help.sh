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
finish
