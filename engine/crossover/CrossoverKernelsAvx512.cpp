// The four-lane crossover kernel compiled for AVX-512: the same lanes and operations in the same order as the AVX2
// build, with the thirty-two vector registers of AVX-512's VL form holding more of the chains' state. The bank
// calls it only where the processor has AVX-512.
#if defined(__x86_64__)
#include "engine/crossover/CrossoverKernelsFour.h"

namespace CrossoverKernels {

int packAvx512(CCrossoverBank& bank, PackedNetwork& packed) noexcept
{
    return packFour(bank, packed);
}

void unpackAvx512(CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept
{
    unpackFour(bank, packed, sections);
}

void splitAvx512(PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept
{
    splitFour(packed, sections, bandPairs, count);
}

} // namespace CrossoverKernels

#endif
