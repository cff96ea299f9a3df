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
. "$here/scripts/target-tests.sh"
build_target_tests arm-test.sh "$build" "$jobs" cmake -DCMAKE_TOOLCHAIN_FILE="$build/aarch64.cmake"
qemu-aarch64 "$build/curves_target_tests"
