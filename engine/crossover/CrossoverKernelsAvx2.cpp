// The four-lane crossover kernel compiled for AVX2; the bank calls it only where the processor has it.
#if defined(__x86_64__)
#include "engine/crossover/CrossoverKernelsFour.h"

namespace CrossoverKernels {

int packAvx2(CCrossoverBank& bank, PackedNetwork& packed) noexcept
{
    return packFour(bank, packed);
}

void unpackAvx2(CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept
{
    unpackFour(bank, packed, sections);
}

void splitAvx2(PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept
{
    splitFour(packed, sections, bandPairs, count);
}

} // namespace CrossoverKernels

#endif
