// The detector window on AVX2 (see DetectorWindowKernels.h). Built with -mavx2 and called only where the processor
// has it.
#include "engine/dynamics/DetectorWindowKernels.h"

namespace DSP::DetectorWindowKernels {

void processAvx2(State& state, const float* left, const float* right, float* out, int count) noexcept
{
#ifdef __AVX2__
    processBlock<true>(state, left, right, out, count, true);
#else
    processSse2(state, left, right, out, count, true);
#endif
}

} // namespace DSP::DetectorWindowKernels
