/*
 * Builds the portable kernels by including the shared body under its own set name, and picks
 * between them and the AVX2 build.
 */
#include "curves/WideKernels.h"

#define CONTORT_WIDE_SET portable
#define CONTORT_WIDE_NAME "portable"
#include "curves/WideKernelsBody.h"

namespace wide {
namespace {
bool nativeAllowed = true;
}

const Kernels &PortableKernels() { return portable::kKernels; }

#if !defined(__x86_64__)
const Kernels *Avx2Kernels() { return nullptr; }
#endif

const Kernels &BestKernels() {
    // The processor is queried on the first call only, while nativeAllowed is read on every call,
    // so switching it still takes effect later.
    static const Kernels *const native = Avx2Kernels();
    return native && nativeAllowed ? *native : PortableKernels();
}

void AllowNativeKernels(bool allowed) { nativeAllowed = allowed; }

}  // namespace wide
