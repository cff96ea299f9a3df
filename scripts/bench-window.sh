#!/usr/bin/env bash
# The window's frame at each render quality, uncapped, on a 720x1280 Xvfb display of its own
# (Mesa's software rasteriser): frames per second of the low and the high setting in one run,
# and their ratio. Extra arguments go to the benchmark binary (e.g. --benchmark_repetitions=3).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${CONTORT_BUILD_DIR:-$here/build}/bench/contort_bench"
[ -x "$bench" ] || { echo "bench-window: build first (scripts/build.sh): no $bench" >&2; exit 1; }
xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
for n in $(seq 130 170); do
  if [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 720x1280x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  fi
done
[ -n "$xvfb_pid" ] || { echo "bench-window: no free display number for Xvfb" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy
"$bench" --benchmark_filter='BM_WindowFrame' "$@"
