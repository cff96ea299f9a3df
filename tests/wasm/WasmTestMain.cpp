// The WebAssembly test run: threadless, as the page runs, and saying which vector build it tests.
#include "curves/WideKernels.h"
#include "engine/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
#if !defined(__wasm_simd128__)
    std::fprintf(stderr, "curves_wasm_tests: built without SIMD128 (-msimd128)\n");
    return 1;
#endif
    engine::ThreadPool::SetThreadless(true);
    std::printf("Vector kernels: %s, on SIMD128\n", wide::BestKernels().name);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
