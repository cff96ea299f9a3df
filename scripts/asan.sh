#!/usr/bin/env bash
# The sanitizer pass: the unit and scenario tests built with address and undefined-behaviour
# sanitizers (the `asan` preset, in build-asan/). It costs about 53 CPU-minutes of build and 8 of
# tests, so it runs whenever the machine has the cores to fit it in CI's 90 minutes beside the rest
# of the test command (8 or more: about 8 minutes there), and is skipped with a line saying so on
# fewer. CONTORT_ASAN=0 skips it anywhere, CONTORT_ASAN=force runs it anywhere.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="$(nproc 2>/dev/null || echo 2)"
case "${CONTORT_ASAN:-}" in
  force) ;;
  0) echo "asan: skipped (CONTORT_ASAN=0)"
     exit 0 ;;
  *) if [ "$cores" -lt 8 ]; then
       echo "asan: skipped, $cores cores here and the pass needs 8 to fit the time (CONTORT_ASAN=force runs it anyway)"
       exit 0
     fi ;;
esac
cd "$here"
if [ ! -f build-asan/CMakeCache.txt ]; then cmake --preset asan >/dev/null; fi
start=$(date +%s)
cmake --build --preset asan -j "$cores" --target contort engine_tests game_tests scenario_tests
built=$(date +%s)
ctest --preset asan -j "$cores" --timeout 900
echo "asan: built in $((built - start)) s, tests ran in $(($(date +%s) - built)) s on $cores cores"
