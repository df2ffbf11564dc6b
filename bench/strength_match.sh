#!/usr/bin/env bash
# Playing strength of one search profile against another engine: scripts/xboard-match in
# several parallel parts, games that an engine failure spoilt (the opponent died, a
# crash) played again, then one table: wins, draws and losses, the score with its Elo
# difference and 95% interval, and each side's average search depth per move from the
# games' own comments ("{+0.35/17 0.3}").
#
# usage: bench/strength_match.sh [options] [path-to-tolvak]
#   -opp PATH     opponent engine command (default bench/peers/gnuchess-x.sh)
#   -style S      tolvak's profile: classic or strong (default strong)
#   -opp-style S  the opponent's profile when it is tolvak too
#   -g N          games wanted (default 100)
#   -j N          match processes at once (default 4)
#   -cores-list L pin the parts to these cores, one part per core (e.g. 0-9 or 0,2,4;
#                 -j becomes their number), so that a match leaves the other cores alone
#   -hash SIZE    tolvak's transposition table (e.g. 128M; the program's default otherwise)
#   -tc T -mps N  the control (default 0:30 and 40)
#   -book FILE    xboard's book for the first 8 plies (default the gnuchess-book one)
#   -retries N    rounds of replays for spoilt games (default 3)
#   -o DIR        output folder (default a new one under /tmp)
# Examples: the goal match and the Phalanx runs
#   bench/strength_match.sh -style strong -g 100 -j 4
#   bench/strength_match.sh -style classic -opp bench/peers/phalanx.sh -g 20 -j 1
# A self-play step, strong against classic at a fast control:
#   bench/strength_match.sh -opp build/release/src/tolvak -opp-style classic -tc 0:10 -g 48
set -uo pipefail
main() {

here=$(cd "$(dirname "$0")/.." && pwd)
opp=$here/bench/peers/gnuchess-x.sh style=strong opp_style="" games=100 jobs=4 tc=0:30 mps=40
book=/usr/share/games/gnuchess/book.bin retries=3 out="" tolvak="" cores_list="" hash=""
while [ $# -gt 0 ]; do
  case "$1" in
    -opp) opp=$2; shift 2 ;;
    -style) style=$2; shift 2 ;;
    -opp-style) opp_style=$2; shift 2 ;;
    -g) games=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -cores-list) cores_list=$2; shift 2 ;;
    -hash) hash=$2; shift 2 ;;
    -tc) tc=$2; shift 2 ;;
    -mps) mps=$2; shift 2 ;;
    -book) book=$2; shift 2 ;;
    -retries) retries=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) tolvak=$1; shift ;;
  esac
done
[ -n "$tolvak" ] || tolvak=$here/build/release/src/tolvak
[ -n "$out" ] || out=$(mktemp -d /tmp/strength-match.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)
extra_args=()
[ -n "$opp_style" ] && extra_args=(-opp-style "$opp_style")
[ -n "$hash" ] && extra_args+=(-hash "$hash")
# The cores of -cores-list, one per part.
cores=()
if [ -n "$cores_list" ]; then
  for item in ${cores_list//,/ }; do
    if [[ $item =~ ^([0-9]+)-([0-9]+)$ ]]; then
      for ((c = BASH_REMATCH[1]; c <= BASH_REMATCH[2]; c++)); do cores+=("$c"); done
    elif [[ $item =~ ^[0-9]+$ ]]; then
      cores+=("$item")
    else
      echo "bad core list $cores_list" >&2; exit 2
    fi
  done
  jobs=${#cores[@]}
fi

# Clean games in a part's PGN: a result and no engine failure in the last comment.
clean_games() {
  python3 - "$1" <<'EOF'
import re, sys, pathlib
p = pathlib.Path(sys.argv[1])
text = p.read_text(errors="replace") if p.exists() else ""
n = 0
for g in re.split(r'(?=\[Event )', text):
    m = re.search(r'\[Result "([^"]*)"\]', g)
    if not m or m.group(1) not in ("1-0", "0-1", "1/2-1/2"):
        continue
    comments = re.findall(r'\{([^}]*)\}', g.split("\n\n", 1)[-1])
    last = comments[-1].lower() if comments else ""
    if any(w in last for w in ("crash", "exited", "died", "disconnect", "terminated", "killed")):
        continue
    n += 1
print(n)
EOF
}

# 1. Rounds of parallel parts until the games are in (or the retries are spent).
round=0 have=0
while [ "$have" -lt "$games" ] && [ "$round" -le "$retries" ]; do
  need=$((games - have))
  parts=$jobs
  [ $(((need + 1) / 2)) -lt "$parts" ] && parts=$(((need + 1) / 2))
  per=$(((need + parts - 1) / parts))
  per=$(((per + 1) / 2 * 2))  # whole pairs, so that colours stay balanced
  pids=()
  for ((k = 1; k <= parts; k++)); do
    dir=$out/round$round-part$k
    pin=()
    [ ${#cores[@]} -gt 0 ] && pin=(taskset -c "${cores[k - 1]}")
    "${pin[@]}" "$here/scripts/xboard-match" -g "$per" -tc "$tc" -mps "$mps" -book "$book" -style "$style" \
      -opp "$opp" "${extra_args[@]}" -o "$dir" "$tolvak" > "$dir.log" 2>&1 &
    pids+=($!)
  done
  wait "${pids[@]}"
  have=0
  for dir in "$out"/round*-part*/; do
    have=$((have + $(clean_games "$dir/games.pgn")))
  done
  echo "round $round: $have clean games of $games"
  round=$((round + 1))
done

# 2. The table, from every clean game (at most the number wanted).
cat "$out"/round*-part*/games.pgn > "$out/all.pgn" 2>/dev/null
python3 - "$out/all.pgn" "$games" <<'EOF'
import math, re, sys, pathlib
text = pathlib.Path(sys.argv[1]).read_text(errors="replace")
wanted = int(sys.argv[2])
wins = draws = losses = spoilt = 0
depth = {"tolvak": [], "opponent": []}
for g in re.split(r'(?=\[Event )', text):
    tag = lambda k: (re.search(r'\[%s "([^"]*)"\]' % k, g) or [None, ""])[1]
    result = tag("Result")
    if result not in ("1-0", "0-1", "1/2-1/2"):
        continue
    body = g.split("\n\n", 1)[-1]
    comments = re.findall(r'\{([^}]*)\}', body)
    last = comments[-1].lower() if comments else ""
    if any(w in last for w in ("crash", "exited", "died", "disconnect", "terminated", "killed")):
        spoilt += 1
        continue
    if wins + draws + losses >= wanted:
        break
    ours_white = tag("White").startswith("Tolvak")
    if result == "1/2-1/2":
        draws += 1
    elif (result == "1-0") == ours_white:
        wins += 1
    else:
        losses += 1
    # Each move's comment after it: "{score/depth time}"; the mover alternates.
    white_moves, mover = True, None
    for t in re.findall(r'\{[^}]*\}|\d+\.\.\.|\d+\.|[^\s{}]+', body):
        if t.startswith("{"):
            m = re.match(r'\{\s*\S*/(\d+)', t)
            if m and mover is not None:
                depth["tolvak" if mover == ours_white else "opponent"].append(int(m.group(1)))
            mover = None
        elif t.endswith("..."):
            white_moves = False
        elif t.endswith("."):
            white_moves = True
        elif t not in ("1-0", "0-1", "1/2-1/2", "*"):
            mover, white_moves = white_moves, not white_moves
n = wins + draws + losses
print("games %d (spoilt and replayed: %d): tolvak +%d =%d -%d" % (n, spoilt, wins, draws, losses))
if n:
    p = (wins + 0.5 * draws) / n
    var = (wins * (1 - p) ** 2 + draws * (0.5 - p) ** 2 + losses * p ** 2) / n
    half = 1.96 * math.sqrt(var / n)
    elo = lambda q: -400 * math.log10(1 / q - 1) if 0 < q < 1 else (math.inf if q >= 1 else -math.inf)
    print("score %.1f/%d = %.1f%%; Elo %+.0f (95%%: %+.0f .. %+.0f)" % (
        p * n, n, 100 * p, elo(p), elo(max(p - half, 1e-9)), elo(min(p + half, 1 - 1e-9))))
for side, ds in depth.items():
    if ds:
        print("average depth per move, %s: %.1f over %d moves" % (side, sum(ds) / len(ds), len(ds)))
EOF
echo "PGN: $out/all.pgn"
}
main "$@"
