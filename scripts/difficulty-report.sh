#!/usr/bin/env bash
# The difficulty curve: plays every level of the list (runner and hide-and-seek) with the human
# model of the bot (--autoplay human) over 20 seeds, and once with a player who does nothing
# (one tap, which starts a runner level's run, and never a touch again), then prints a table (level, id, kind, median length in seconds, win rate, the idle player's
# result), checks the curve's targets and draws it as a PNG. A report, not a test.
# usage (from anywhere): scripts/difficulty-report.sh [BUILD_DIR] [--check] [--png FILE] [--assets DIR] [--jobs N] [-- extra contort options]
#   --check       exit 1 when a target is missed (default: exit 0 either way)
#   --png FILE    where the plot goes (default: BUILD_DIR/difficulty.png)
#   --assets DIR  the levels to play (default: this checkout's assets/)
#   --jobs N      runs played at once (default: one per core)
# Exit: 0; 1 with --check when a target is missed; 2 on a bad command line, an unreadable level
# list or a run that failed to play (each named on stderr).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
check=() png="" extra=() assets="$here/assets" jobs="$(nproc 2>/dev/null || echo 2)"
usage="usage: scripts/difficulty-report.sh [BUILD_DIR] [--check] [--png FILE] [--assets DIR] [--jobs N] [-- contort options]"
if [ $# -gt 0 ] && [ "${1:0:1}" != "-" ]; then build="$1"; shift; fi
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=(--check); shift ;;
    --png) [ $# -ge 2 ] || { echo "difficulty-report: --png needs a file" >&2; exit 2; }; png="$2"; shift 2 ;;
    --assets) [ -d "${2:-}" ] || { echo "difficulty-report: --assets needs a folder" >&2; exit 2; }; assets="$(cd "$2" && pwd)"; shift 2 ;;
    --jobs) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "difficulty-report: --jobs needs a whole number of runs, at least 1" >&2; exit 2; }; jobs="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "difficulty-report: unexpected \"$1\" ($usage)" >&2; exit 2 ;;
  esac
done
png="${png:-$build/difficulty.png}"
exe="$build/contort" report="$build/difficulty_report"
[ -x "$exe" ] && [ -x "$report" ] || { echo "difficulty-report: no $exe or $report (build first)" >&2; exit 2; }
seeds=20
frames=2700  # 90 s: time enough to finish any level
work=$(mktemp -d "${TMPDIR:-/tmp}/difficulty-report.$$.XXXXXX"); trap 'rm -rf "$work"' EXIT

# Levels the validator finds fault with are measured all the same, with a warning: a curve is
# worth seeing while a level is being fixed.
if ! "$exe" --validate --assets "$assets" >/dev/null 2>"$work/validate"; then
  echo "difficulty-report: warning: $(tail -n 1 "$work/validate" | sed 's/^contort: --validate: //') in $assets (contort --validate --assets $assets lists them); measuring anyway" >&2
fi

# The level list as "index id kind" lines.
python3 - "$assets" >"$work/levels" <<'PY'
import json, sys
root = sys.argv[1]
file = root + "/Scenes/Main.json"
try:
    for o in json.load(open(file))["objects"]:
        for c in o.get("components", []):
            if c.get("type") == "GameManager":
                for i, lid in enumerate(c["levels"]):
                    file = "%s/LevelConfig/Level%05d.json" % (root, lid)
                    print(i, lid, json.load(open(file)).get("LevelGameplay", "Runner"))
except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
    print("difficulty-report: %s: cannot be read as the level list needs it (%s); contort --validate says more" % (file, e), file=sys.stderr)
    sys.exit(2)
PY
printf '{"frame": 10, "action": "down", "x": 360, "y": 300}\n{"frame": 12, "action": "up", "x": 360, "y": 300}\n' >"$work/idle.json"
printf '%s\n' "${extra[@]}" >"$work/extra"

play() {  # player index id kind seed: prints "player index id kind seed result seconds"
  local player=$1 index=$2 id=$3 kind=$4 seed=$5 d="$work/run.$1.$2.$5"
  mkdir -p "$d"
  # The tutorial's hints are for a first session, not for a measured one.
  python3 -c "
import sqlite3, sys
c = sqlite3.connect(sys.argv[1] + '/store.sqlite')
c.execute('CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)')
c.execute('INSERT INTO kv VALUES (?, ?)', ('tutorialWasDisplayed', 1))
c.commit()" "$d"
  local who=() more=()
  mapfile -t more <"$work/extra"
  [ "${#more[@]}" -gt 0 ] && [ -z "${more[0]}" ] && more=()
  case $player in
    human) who=(--autoplay human "${more[@]}") ;;
    idle) who=(--input "$work/idle.json") ;;
  esac
  "$exe" --headless --assets "$assets" --data-dir "$d" --seed "$seed" --frames "$frames" --level $((index + 1)) \
    --trace "$d/trace.ndjson" "${who[@]}" >"$d/out.txt" 2>&1 &
  # The trace is written frame by frame: once the level has ended the rest of the run is not needed.
  local pid=$! stopped=0 status=0
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q '"game_finished"' "$d/trace.ndjson" 2>/dev/null; then kill "$pid" 2>/dev/null || true; stopped=1; break; fi
    sleep 0.2
  done
  wait "$pid" 2>/dev/null || status=$?
  # A run that failed (a crash, a game that would not start) is not a level unfinished: say so.
  if [ "$stopped" = 0 ] && [ "$status" != 0 ]; then
    echo "difficulty-report: level $((index + 1)) (id $id), $player seed $seed: contort exited with status $status: $(tail -n 1 "$d/out.txt" 2>/dev/null)" >&2
    echo "$index $seed" >>"$work/failed"
  fi
  # The first level's end in the trace: who won, and when.
  python3 - "$d/trace.ndjson" "$frames" <<'PY' | sed "s/^/$player $index $id $kind $seed /"
import json, sys
def first_end(path):
    try:
        for line in open(path):
            try:
                e = json.loads(line)
            except ValueError:
                continue  # a line cut short by the stop
            if e.get("type") == "analytics" and e.get("event") == "game_finished":
                return "won" if e.get("completed") else "lost", round(e.get("t", 0.0), 2)
    except OSError:
        pass
    return "unfinished", int(sys.argv[2]) / 30
print(*first_end(sys.argv[1]))
PY
  rm -rf "$d"
}
export -f play; export exe assets frames work

while read -r index id kind; do
  for ((s = 1; s <= seeds; s++)); do echo "human $index $id $kind $s"; done
  echo "idle $index $id $kind 1"
done <"$work/levels" | xargs -P "$jobs" -L 1 bash -c 'play "$@"' _ >"$work/results"

code=0
"$report" "$work/results" --png "$png" "${check[@]}" || code=$?
if [ -s "$work/failed" ]; then
  echo "difficulty-report: $(wc -l <"$work/failed") runs failed to play (above): the table counts them as unfinished, so it is not to be trusted" >&2
  exit 2
fi
exit "$code"
