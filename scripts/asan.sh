#!/usr/bin/env bash
# The sanitizer pass: the unit and scenario tests built with address and undefined-behaviour
# sanitizers (the `asan` preset, in build-asan/). Measured on 2 cores it costs 53 CPU-minutes of
# build and 8 of tests, which with the rest of the test command comes too close to CI's 90
# minutes, so it runs only when asked: CONTORT_ASAN=1 (and then needs 8 or more cores to fit
# CI's time, unless CONTORT_ASAN=force).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="$(nproc 2>/dev/null || echo 2)"
case "${CONTORT_ASAN:-}" in
  force) ;;
  1) if [ "$cores" -lt 8 ]; then
       echo "asan: skipped, $cores cores here and the pass needs 8 to fit the time (CONTORT_ASAN=force runs it anyway)"
       exit 0
     fi ;;
  *) echo "asan: skipped (about half an hour on 2 cores; CONTORT_ASAN=1 runs the sanitizer pass)"
     exit 0 ;;
esac
cd "$here"
if [ ! -f build-asan/CMakeCache.txt ]; then cmake --preset asan >/dev/null; fi
start=$(date +%s)
cmake --build --preset asan -j "$cores" --target contort engine_tests game_tests scenario_tests
built=$(date +%s)
ctest --preset asan -j "$cores" --timeout 900
echo "asan: built in $((built - start)) s, tests ran in $(($(date +%s) - built)) s on $cores cores"
