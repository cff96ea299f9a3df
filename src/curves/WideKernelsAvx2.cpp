// The eight-lane kernels built for AVX2 (this file alone is compiled with it),
// run only where the processor reports it.
#include "curves/WideKernels.h"

#if defined(__x86_64__)
#if !defined(__AVX2__)
#error "WideKernelsAvx2.cpp must be compiled with -mavx2"
#endif

#define CONTORT_WIDE_SET avx2
#define CONTORT_WIDE_NAME "avx2"
#include "curves/WideKernelsBody.h"

namespace wide {

const Kernels *Avx2Kernels() { return __builtin_cpu_supports("avx2") ? &avx2::kKernels : nullptr; }

}  // namespace wide
#endif
