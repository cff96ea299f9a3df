#!/usr/bin/env bash
# The window's frame at each render quality, uncapped, on a 720x1280 Xvfb display of its own
# (Mesa's software rasteriser): frames per second of the low and the high setting in one run,
# and their ratio. Extra arguments go to the benchmark binary (e.g. --benchmark_repetitions=3).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${CONTORT_BUILD_DIR:-$here/build}/bench/contort_bench"
[ -x "$bench" ] || { echo "bench-window: build first (scripts/build.sh): no $bench" >&2; exit 1; }
. "$here/scripts/virtual-display.sh"
start_virtual_display 130 170 || { echo "bench-window: no free display number for Xvfb" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy
"$bench" --benchmark_filter='BM_WindowFrame' "$@"
