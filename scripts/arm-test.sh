#!/usr/bin/env bash
# The bend's and the tangents' bit-exact tests built for 64-bit ARM (NEON) with Debian's cross
# compiler (tests/targets) and run under qemu. Exit code 3: the tools cannot be installed on this
# machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CONTORT_ARM_TEST_BUILD_DIR:-$here/build-arm-tests}"
jobs="${CONTORT_ARM_TEST_JOBS:-4}"

"$here/scripts/deps.sh"
. "$here/scripts/install-missing.sh"
install_missing arm-test.sh g++-aarch64-linux-gnu qemu-user

mkdir -p "$build"
cat >"$build/aarch64.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
TOOLCHAIN
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
# A build folder configured from another source folder (the tests' earlier place) starts afresh.
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$here/tests/targets" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here/tests/targets" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$build/aarch64.cmake" >/dev/null
fi
log="$build/build.log"
cmake --build "$build" -j "$jobs" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "arm-test.sh: build failed (see $log)" >&2; exit 1; }
qemu-aarch64 "$build/curves_target_tests"
