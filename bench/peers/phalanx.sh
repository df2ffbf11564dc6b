#!/bin/sh
# Phalanx 25 as an xboard engine command for scripts/xboard-match -opp (which takes a path
# without arguments): "-l-" turns off its learning file, so that every game starts alike.
exec /usr/games/phalanx -l- "$@"
