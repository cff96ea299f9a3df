#!/usr/bin/env bash
# The bend's and the tangents' bit-exact tests built for WebAssembly with SIMD128 (tests/targets)
# and run under node. Exit code 3: emscripten or node cannot be installed on this machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CONTORT_WASM_TEST_BUILD_DIR:-$here/build-wasm-tests}"
jobs="${CONTORT_WASM_TEST_JOBS:-4}"

"$here/scripts/deps.sh"
. "$here/scripts/install-missing.sh"
install_missing wasm-test.sh emscripten node-acorn binaryen
command -v node >/dev/null 2>&1 || { echo "wasm-test.sh: no node to run the tests" >&2; exit 3; }
# emscripten's optimiser loads acorn from Debian's node module folder.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

. "$here/scripts/target-tests.sh"
build_target_tests wasm-test.sh "$build" "$jobs" emcmake cmake

# This emscripten's loader fetches the module where node has fetch; it must read the file instead.
node_options=()
if node --help 2>/dev/null | grep -q -- --no-experimental-fetch; then node_options=(--no-experimental-fetch); fi
cd "$build"
node "${node_options[@]}" curves_target_tests.js
