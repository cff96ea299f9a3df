# Sourced by the scripts that build the vector fast paths' tests (tests/targets) for another
# instruction set.

# build_target_tests SCRIPT BUILD JOBS CONFIGURE...: configures BUILD from tests/targets by running
# CONFIGURE with the source and build folders, the generator and the build type added (unless BUILD
# already is configured from there), then builds it; on failure the log's end is shown and the
# script stops.
build_target_tests() {
  local script="$1" build="$2" jobs="$3"
  shift 3
  local tests
  tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/targets"
  local generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  # A build folder configured from another source folder (the tests' earlier place) starts afresh.
  if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$tests" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    "$@" -S "$tests" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  local log="$build/build.log"
  cmake --build "$build" -j "$jobs" >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "$script: build failed (see $log)" >&2
    exit 1
  }
}
