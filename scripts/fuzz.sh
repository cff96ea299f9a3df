#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined sanitizers) in build/fuzz,
# replays the kept crash inputs, then fuzzes every target at once for SECONDS (default 30).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 3600 fuzz_store_file
# New inputs gather in build/fuzz/corpus/TARGET; a crash is written to build/fuzz/crashes/ and
# fails the run: keep it under tests/fuzz/regressions/TARGET/ once it is fixed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CONTORT_BUILD_DIR:-$here/build}/fuzz"
seconds="${1:-30}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_template_reader fuzz_level_config fuzz_input_script fuzz_store_file fuzz_gltf)
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: skipped, clang++ is not installed (scripts/deps.sh installs it)"
  exit 0
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  CXX=clang++ cmake -S "$here/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" store_seed

# Seeds: the game's own data, and a store file written by the store itself.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{fuzz_template_reader,fuzz_level_config,fuzz_input_script,fuzz_store_file,fuzz_gltf}
(cd "$here/assets" && find Templates Levels Scenes -name '*.json') | while read -r f; do
  cp "$here/assets/$f" "$seeds/fuzz_template_reader/${f//\//_}"
done
cp "$here"/assets/LevelConfig/*.json "$seeds/fuzz_level_config/"
cp "$here"/assets/Meshes/*.gltf "$seeds/fuzz_gltf/"
cp "$here"/tests/scenario/scripts/*.ndjson "$seeds/fuzz_input_script/"
"$build/store_seed" "$seeds/fuzz_store_file"
rm -f "$seeds"/fuzz_store_file/*-journal

# The store syncs every write; on a memory file system that costs nothing, so the fuzzers
# spend their time on parsing rather than waiting for the disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
  kept="$here/tests/fuzz/regressions/$t"
  if [ -d "$kept" ] && [ -n "$(ls -A "$kept")" ]; then
    if ! "$build/$t" "$kept"/* >"$build/$t.regressions.log" 2>&1; then
      echo "fuzz: $t fails on a kept crash input again; see $build/$t.regressions.log"
      status=1
    fi
  fi
done

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes"
  "$build/$t" "$build/corpus/$t" "$seeds/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" >"$build/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz: $t: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/$t.log" | grep -Eo '[0-9]+$' || echo '?') runs in ${seconds} s, nothing found"
  else
    echo "fuzz: $t found a crash; see $build/$t.log and $build/crashes/"
    status=1
  fi
done
exit $status
