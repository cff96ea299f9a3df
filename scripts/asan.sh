#!/usr/bin/env bash
# The sanitizer pass: the unit and scenario tests built with address and undefined-behaviour
# sanitizers (the `asan` preset, in build-asan/). It costs a second build and runs the tests
# several times slower, and its cost and first findings are still to be measured on a quiet
# machine, so for now it runs only when asked: CONTORT_ASAN=1 (and then needs 8 or more cores to
# fit CI's time, unless CONTORT_ASAN=force).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="$(nproc 2>/dev/null || echo 2)"
case "${CONTORT_ASAN:-}" in
  force) ;;
  1) if [ "$cores" -lt 8 ]; then
       echo "asan: skipped, $cores cores here and the pass needs 8 to fit the time (CONTORT_ASAN=force runs it anyway)"
       exit 0
     fi ;;
  *) echo "asan: skipped (not yet on by default; CONTORT_ASAN=1 runs the sanitizer pass)"
     exit 0 ;;
esac
cd "$here"
if [ ! -f build-asan/CMakeCache.txt ]; then cmake --preset asan >/dev/null; fi
start=$(date +%s)
cmake --build --preset asan -j "$cores" --target contort engine_tests game_tests scenario_tests
built=$(date +%s)
ctest --preset asan -j "$cores" --timeout 900
echo "asan: built in $((built - start)) s, tests ran in $(($(date +%s) - built)) s on $cores cores"
