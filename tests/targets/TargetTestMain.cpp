// The test run on another target: threadless where the target has no threads (as the page
// runs), and saying which vector build it tests.
#include "curves/WideKernels.h"
#include "engine/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
#if defined(__EMSCRIPTEN__)
#if !defined(__wasm_simd128__)
    std::fprintf(stderr, "curves_target_tests: built without SIMD128 (-msimd128)\n");
    return 1;
#endif
    engine::ThreadPool::SetThreadless(true);
    const char* instructions = "SIMD128";
#elif defined(__aarch64__)
    const char* instructions = "NEON";
#else
    const char* instructions = "the compiler's target";
#endif
    std::printf("Vector kernels: %s, on %s\n", wide::BestKernels().name, instructions);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
