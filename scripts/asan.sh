#!/usr/bin/env bash
# The sanitizer pass: the unit and scenario tests built with address and undefined-behaviour
# sanitizers (the `asan` preset, in build-asan/). It costs a second build and runs the tests
# several times slower, so it runs only where the machine has the cores to fit CI's time:
# 8 or more, or CONTORT_ASAN=1 (CONTORT_ASAN=0 skips it anywhere).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="$(nproc 2>/dev/null || echo 2)"
if [ "${CONTORT_ASAN:-}" = "0" ] || { [ -z "${CONTORT_ASAN:-}" ] && [ "$cores" -lt 8 ]; }; then
  echo "asan: skipped, $cores cores here and the pass needs 8 to fit the time (CONTORT_ASAN=1 runs it anyway)"
  exit 0
fi
cd "$here"
if [ ! -f build-asan/CMakeCache.txt ]; then cmake --preset asan >/dev/null; fi
start=$(date +%s)
cmake --build --preset asan -j "$cores" --target contort engine_tests game_tests scenario_tests
built=$(date +%s)
ctest --preset asan -j "$cores" --timeout 900
echo "asan: built in $((built - start)) s, tests ran in $(($(date +%s) - built)) s on $cores cores"
