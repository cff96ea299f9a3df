#!/usr/bin/env bash
# Installs what is missing, checks the include graph, builds, and runs every test (unit, scenario
# and, under Xvfb, screenshot tests).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/deps.sh"
# The subsystems' include graph: no cycle, no upward edge, backends only where they belong.
python3 "$here/scripts/include-graph.py" --quiet
"$here/scripts/build.sh"
build="${CONTORT_BUILD_DIR:-$here/build}"

export SDL_AUDIODRIVER=dummy
. "$here/scripts/virtual-display.sh"
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then start_virtual_display 90 120 || true; fi

jobs="$(nproc 2>/dev/null || echo 2)"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600

# Every loader fuzzed for a short while, all at once (needs clang); then the sanitizer pass.
"$here/scripts/fuzz.sh" "${CONTORT_FUZZ_SECONDS:-30}"
"$here/scripts/asan.sh"

# Steps whose tools may not be installable on a machine: their script exits 3 then, and the step
# is skipped with a line saying so (false is returned); any other failure ends the run.
optional_step() {
  local what="$1" status=0
  shift
  "$@" || status=$?
  if [ "$status" -eq 3 ]; then
    echo "test.sh: $what: its tools cannot be installed on this machine: skipped"
    return 1
  elif [ "$status" -ne 0 ]; then
    exit "$status"
  fi
}

# The browser build, played in headless Chromium (scripts/web.sh installs what it needs).
cd "$here"
if optional_step "the browser build's test" "$here/scripts/web.sh"; then
  node "$here/tests/web/web_test.js" --site "${CONTORT_WEB_BUILD_DIR:-$here/build-web}/site" \
    --native "$build/contort" --assets "$here/assets"
fi

# The vector fast paths' bit-exact tests built for WebAssembly (SIMD128), run under node, and for
# 64-bit ARM (NEON), run under qemu.
for target in wasm arm; do
  optional_step "the $target test" "$here/scripts/$target-test.sh" || true
done
