// The dynamics kernels for the baseline instruction set (SSE2 on x86-64) and the dispatch to the AVX2 and AVX-512
// ones.
#include "engine/dynamics/DynamicsKernels.h"

#include "engine/dynamics/DynamicsKernelSteps.h"

namespace DSP::DynamicsKernels {

// Picks a kernel once per block, so the sample loops carry no dispatch. The wider kernels are
// declared here by hand because DynamicsKernels.h does not list them, so these signatures must
// match their definitions.
void compressAvx2(CompressorLanes& lanes, int count) noexcept;
void limitAvx2(LimiterLanes& lanes, int count) noexcept;
void compressAvx512(CompressorLanes& lanes, int count) noexcept;
void limitAvx512(LimiterLanes& lanes, int count) noexcept;

void compress(Kind kind, CompressorLanes& lanes, int count) noexcept
{
    switch (kind) {
    case Kind::Avx512:
        compressAvx512(lanes, count);
        return;
    case Kind::Avx2:
        compressAvx2(lanes, count);
        return;
    // compressFour is static, so this runs the copy built with this file's instruction set, not
    // the one inside compressAvx2.
    case Kind::Sse2:
        compressFour(lanes, count);
        return;
    case Kind::Scalar:
        break;
    }
    compressOneByOne(lanes, count);
}

void limit(Kind kind, LimiterLanes& lanes, int count) noexcept
{
    switch (kind) {
    case Kind::Avx512:
        limitAvx512(lanes, count);
        return;
    case Kind::Avx2:
        limitAvx2(lanes, count);
        return;
    case Kind::Sse2:
        limitFour(lanes, count);
        return;
    case Kind::Scalar:
        break;
    }
    // Reached by Scalar through its break, and by a value outside the four cases.
    limitOneByOne(lanes, count);
}

} // namespace DSP::DynamicsKernels
