#!/usr/bin/env bash
# How a person would fare: plays every runner level with the human model of the bot
# (--autoplay human) over ten seeds, and with two players who do nothing (one who never touches
# the screen, one who taps once to start the run and never again), and prints how many of the
# ten runs of each level each of them won. A benchmark-style report, not a test.
# usage (from anywhere): scripts/human-report.sh [BUILD_DIR] [-- extra contort options]
#   e.g. scripts/human-report.sh build -- --reaction 250
# The runs go in parallel, one per core.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"; shift || true
[ "${1:-}" = "--" ] && shift
extra=("$@")
exe="$build/contort"
[ -x "$exe" ] || { echo "human-report: no $exe (build first)" >&2; exit 2; }
assets="$here/assets"
seeds=10
frames=2700  # 90 s: time enough to finish any level
work=$(mktemp -d "${TMPDIR:-/tmp}/human-report.$$.XXXXXX"); trap 'rm -rf "$work"' EXIT

# The runner levels of the list, as "index id" pairs.
python3 - "$assets" >"$work/levels" <<'PY'
import json, sys
root = sys.argv[1]
for o in json.load(open(root + "/Scenes/Main.json"))["objects"]:
    for c in o.get("components", []):
        if c.get("type") == "GameManager":
            for i, lid in enumerate(c["levels"]):
                cfg = json.load(open("%s/LevelConfig/Level%05d.json" % (root, lid)))
                if cfg.get("LevelGameplay", "Runner") == "Runner": print(i, lid)
PY
: >"$work/idle.json"
printf '{"frame": 10, "action": "down", "x": 360, "y": 300}\n{"frame": 12, "action": "up", "x": 360, "y": 300}\n' >"$work/tap.json"

play() {  # player level-index seed: prints "player index seed won|lost|unfinished"
  local player=$1 index=$2 seed=$3 d="$work/run.$1.$2.$3"
  mkdir -p "$d"
  python3 -c "
import sqlite3, sys
c = sqlite3.connect(sys.argv[1] + '/store.sqlite')
c.execute('CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)')
c.executemany('INSERT INTO kv VALUES (?, ?)', [('levelNumber', int(sys.argv[2])), ('tutorialWasDisplayed', 1)])
c.commit()" "$d" "$index"
  local who=() extra=()
  mapfile -t extra <"$work/extra"
  case $player in
    human) who=(--autoplay human "${extra[@]}") ;;
    idle) who=(--input "$work/idle.json") ;;
    tap) who=(--input "$work/tap.json") ;;
  esac
  "$exe" --headless --assets "$assets" --data-dir "$d" --seed "$seed" --frames "$frames" \
    --trace "$d/trace.ndjson" "${who[@]}" >"$d/out.txt" 2>&1 || true
  # The bot's result line of the level; the others have no bot: their game-finished report.
  local result
  if [ "$player" = human ]; then
    result=$(grep -m1 -oE '^level [0-9]+ \(id -?[0-9]+\): [a-z]+' "$d/out.txt" | awk '{print $NF}' || true)
    [ -n "$result" ] || result=unfinished
  else
    result=$(python3 - "$d/trace.ndjson" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e.get("type") == "analytics" and e.get("event") == "game_finished":
        print("won" if e.get("completed") else "lost"); break
else:
    print("unfinished")
PY
)
  fi
  echo "$player $index $seed $result"
  rm -rf "$d"
}
export -f play; export exe assets frames work
: >"$work/extra"
[ "${#extra[@]}" -eq 0 ] || printf '%s\n' "${extra[@]}" >"$work/extra"

: >"$work/results"
while read -r index id; do
  for ((s = 1; s <= seeds; s++)); do
    for player in human tap idle; do echo "$player $index $s"; done
  done
done <"$work/levels" | xargs -P "$(nproc)" -L 1 bash -c 'play "$@"' _ >>"$work/results"

python3 - "$work/levels" "$work/results" "$seeds" <<'PY'
import sys
levels = [l.split() for l in open(sys.argv[1]) if l.strip()]
wins = {}
for line in open(sys.argv[2]):
    player, index, seed, result = line.split()
    wins[(player, index)] = wins.get((player, index), 0) + (result == "won")
n = sys.argv[3]
print("%-12s %10s %10s %10s" % ("level (id)", "human", "tap once", "idle"))
for index, lid in levels:
    row = ["%s/%s" % (wins.get((p, index), 0), n) for p in ("human", "tap", "idle")]
    print("%-12s %10s %10s %10s" % ("%d (%s)" % (int(index) + 1, lid), *row))
PY
