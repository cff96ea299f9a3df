// The one entry point of contort_bench; each file registers its own benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
