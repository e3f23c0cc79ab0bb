// The dynamics kernels built for AVX-512: the same four double lanes and operations as the AVX2 build, with the
// thirty-two vector registers of AVX-512's VL form holding the power's constants; called only where the processor
// has AVX-512.
#include "engine/dynamics/DynamicsKernels.h"

#include "engine/dynamics/DynamicsKernelSteps.h"

namespace DSP::DynamicsKernels {

void compressAvx512(CompressorLanes& lanes, int count) noexcept
{
    compressFour(lanes, count);
}

void limitAvx512(LimiterLanes& lanes, int count) noexcept
{
    limitFour(lanes, count);
}

} // namespace DSP::DynamicsKernels
