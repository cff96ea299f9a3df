#pragma once
// The eight-lane kernels of the bend and the tangent solver, written once
// (WideKernelsBody.h) and built for each instruction set worth having: with
// AVX2 on x86 (chosen at run time where the processor has it), and for the
// build's own target everywhere (SSE2 on x86, NEON on ARM, SIMD128 on
// WebAssembly, each eight-lane operation done as two four-lane ones). Every
// build of them gives the same bits.

#include "curves/BendLayout.h"
#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>

namespace wide {

/// A vertex's two summed texture-space directions side by side, each padded to
/// four floats so that it is added four (or, both at once, eight) lanes at a
/// time.
struct alignas(32) Directions {
    float u[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

/// One face of a tangent step: its texture coordinate edges d1, d2 as d2.y,
/// -d2.x, d1.y, -d1.x, so that both directions take one form (u = (e1 * w[0] -
/// e2 * w[2]) * r, v = (e1 * w[1] - e2 * w[3]) * r), and its corners as byte
/// offsets into the position list.
struct alignas(16) StepFace {
    float w[4];
    std::uint32_t a, b, c;
    float r;  ///< 1 / the texture edges' determinant
};

/// kCareful: the step touches the last vertex, where a four-float read would
/// run past the list. kFirst << k: target k takes its vertex's first face, so
/// its sum is written rather than added to. kFollowing: a pair whose second
/// face starts at the first one's third corner and goes on to its second (as
/// the two halves of a quad are listed), so that four reads of positions serve
/// both. kChained: a pair whose first two targets are the previous step's last
/// two (the next quad along a strip) and not first faces, so that their sums are
/// taken from the registers that step stored rather than read back from memory,
/// which would put a store and a load on the chain from one step to the next.
enum StepKind : std::uint32_t {
    kPair = 0,
    kLone = 1,
    kCareful = 2,
    kShape = 3,
    kFirst = 4,
    kFollowing = 64,
    kChained = 128
};

/// Consecutive faces that share an edge, taken as one step so that the two
/// shared corners are read and written once for both, or a lone face. Targets
/// are byte offsets into the sums: the first face's own corner, the two shared
/// ones and the second face's own one; a lone face's three.
struct alignas(16) Step {
    StepFace first, second;
    std::uint32_t targets[4];
    std::uint32_t kind;
};

/// Writes the tangent of a vertex whose summed direction is unusable.
using FallbackFunction = void (*)(const engine::Vector3 &normal, engine::Vector4 &tangent);

/// One build of the kernels.
struct Kernels {
    /// Bends vertices [begin, end) (at least eight) that share `slot` into the
    /// bent lists.
    void (*bendRun)(const BendLayout::Slot &slot, int begin, int end, const float *y, const float *z, const float *nx,
                    const float *ny, const float *nz, float *ox, float *oy, float *oz, float *onx, float *ony,
                    float *onz);
    /// The same for vertices in the source's order, written straight out as (x,
    /// y, z) triples.
    void (*bendRunInPlace)(const BendLayout::Slot &slot, int begin, int end, const float *y, const float *z,
                           const float *nx, const float *ny, const float *nz, float *positions, float *normals);
    /// The steps' face directions summed into `sums` (faceless vertices' sums
    /// cleared).
    void (*accumulate)(const Step *steps, std::size_t stepCount, const int *faceless, std::size_t facelessCount,
                       const engine::Vector3 *positions, Directions *sums);
    /// The tangents of vertices [from, returned index) of the `count`; the rest
    /// is the caller's.
    std::size_t (*orthogonalise)(const engine::Vector3 *normals, const Directions *sums, engine::Vector4 *tangents,
                                 std::size_t from, std::size_t to, std::size_t count, FallbackFunction fallback);
    /// PositionBox::Of's pass over positions [from, returned index) of the (x,
    /// y, z) list, eight at a time: `lo` and `hi` (three floats each) take the
    /// smaller and larger coordinates, `nan` is set where one is not a number;
    /// the rest is the caller's.
    std::size_t (*box)(const float *positions, std::size_t from, std::size_t to, float *lo, float *hi, bool &nan);
    const char *name;  ///< "avx2" or "portable"
};

/// The build for the compiler's own target.
const Kernels &PortableKernels();
/// The AVX2 build where this is x86 and the processor has AVX2; nullptr
/// elsewhere.
const Kernels *Avx2Kernels();
/// The fastest build this processor runs, unless tests asked for the portable
/// one.
const Kernels &BestKernels();
/// For tests: whether BestKernels may give a build for a wider instruction set
/// than the target's.
void AllowNativeKernels(bool allowed);

}  // namespace wide
