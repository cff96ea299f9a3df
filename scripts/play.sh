#!/usr/bin/env bash
# Installs what is missing, builds, and plays: a window where a display exists, otherwise a
# headless run of the first level driven by the shipped input script, printing what happened.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
exe="${CONTORT_BUILD_DIR:-$here/build}/contort"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi
echo "No display found: playing the first level headless."
data="$(mktemp -d)"
trace="$data/trace.ndjson"
script="$here/assets/Input/FirstLevel.ndjson"
input=()
if [ -f "$script" ]; then input=(--input "$script"); fi
"$exe" --headless --frames 900 --data-dir "$data" --trace "$trace" "${input[@]}" "$@"
echo "What happened (from the trace, $trace):"
grep -E '"type":"(state|analytics|player|section)"' "$trace" | head -n 80 || true
