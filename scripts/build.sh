#!/usr/bin/env bash
# Configures and builds the game, its tests and its benchmarks in build/ (release with debug info).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CONTORT_BUILD_DIR:-$here/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONTORT_WERROR="$werror"
else
  cmake -S "$here" -B "$build" -DCONTORT_WERROR="$werror" >/dev/null
fi
cmake --build "$build" -j "$jobs"
