// The dynamics kernels built for AVX2 (four double lanes in one register); called only where the processor has it.
#include "engine/dynamics/DynamicsKernels.h"

#include "engine/dynamics/DynamicsKernelSteps.h"

namespace DSP::DynamicsKernels {

void compressAvx2(CompressorLanes& lanes, int count) noexcept
{
    compressFour(lanes, count);
}

void limitAvx2(LimiterLanes& lanes, int count) noexcept
{
    limitFour(lanes, count);
}

} // namespace DSP::DynamicsKernels
