// The DPC runs built for AVX2 (eight single and four double lanes in one register); called only where the
// processor has it.
#include "engine/dynamics/DpcKernels.h"

#include "engine/dynamics/DpcKernelSteps.h"

namespace DSP::DpcKernels {

void curveRunAvx2(float* out, int count, double phase, double step, const Curve& curve) noexcept
{
    curveRunLanes<kLanes>(out, count, phase, step, curve);
}

void fadeRunAvx2(float* out, int count, double phase, double step, const Curve& curve, const Fade& fade) noexcept
{
    fadeRunLanes<kLanes>(out, count, phase, step, curve, fade);
}

void curveInPlaceAvx2(float* out, int count, const Curve& curve) noexcept
{
    curveInPlaceLanes<kLanes>(out, count, curve);
}

} // namespace DSP::DpcKernels
