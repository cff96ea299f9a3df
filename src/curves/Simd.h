#pragma once
// The fast paths' one vocabulary of vector operations: the x86 intrinsics as
// SIMDe spells them (simde_mm_*, simde_mm256_*). SIMDe compiles them to the
// instructions themselves on x86 (SSE2, and AVX2 in a file built for it), to
// NEON on 64-bit ARM and to SIMD128 on WebAssembly; an eight-lane operation
// without eight-lane registers becomes two four-lane ones. Every operation used
// here does per lane exactly what the scalar float operation does (no fused
// multiply-add, no estimates), so each translation gives the same bits as the
// others and as the scalar code.

#include <simde/x86/avx2.h>
