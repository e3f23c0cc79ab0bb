// The DPC runs for the baseline instruction set (four lanes in SSE2 on x86-64), one by one for Kind::Scalar, and
// the dispatch to the AVX2 ones (also where the processor has AVX-512: a build for it measured no faster).
#include "engine/dynamics/DpcKernels.h"

#include "engine/dynamics/DpcKernelSteps.h"

namespace DSP::DpcKernels {

void curveRunAvx2(float* out, int count, double phase, double step, const Curve& curve) noexcept;
void fadeRunAvx2(float* out, int count, double phase, double step, const Curve& curve, const Fade& fade) noexcept;
void curveInPlaceAvx2(float* out, int count, const Curve& curve) noexcept;

void curveRun(Kind kind, float* out, int count, double phase, double step, const Curve& curve) noexcept
{
    switch (kind) {
    case Kind::Avx512: // a processor with AVX-512 has AVX2
    case Kind::Avx2:
        curveRunAvx2(out, count, phase, step, curve);
        return;
    case Kind::Sse2:
        curveRunLanes<kLanes>(out, count, phase, step, curve);
        return;
    case Kind::Scalar:
        break;
    }
    curveRunLanes<1>(out, count, phase, step, curve);
}

void fadeRun(Kind kind, float* out, int count, double phase, double step, const Curve& curve,
             const Fade& fade) noexcept
{
    switch (kind) {
    case Kind::Avx512: // a processor with AVX-512 has AVX2
    case Kind::Avx2:
        fadeRunAvx2(out, count, phase, step, curve, fade);
        return;
    case Kind::Sse2:
        fadeRunLanes<kLanes>(out, count, phase, step, curve, fade);
        return;
    case Kind::Scalar:
        break;
    }
    fadeRunLanes<1>(out, count, phase, step, curve, fade);
}

void curveInPlace(Kind kind, float* out, int count, const Curve& curve) noexcept
{
    switch (kind) {
    case Kind::Avx512: // a processor with AVX-512 has AVX2
    case Kind::Avx2:
        curveInPlaceAvx2(out, count, curve);
        return;
    case Kind::Sse2:
        curveInPlaceLanes<kLanes>(out, count, curve);
        return;
    case Kind::Scalar:
        break;
    }
    curveInPlaceLanes<1>(out, count, curve);
}

float curveSample(double phase, const Curve& curve) noexcept
{
    float gain;
    curveRunLanes<1>(&gain, 1, phase, 0.0, curve);
    return gain;
}

float fadeSample(double phase, const Curve& curve, const Fade& fade) noexcept
{
    float gain;
    fadeRunLanes<1>(&gain, 1, phase, 0.0, curve, fade);
    return gain;
}

} // namespace DSP::DpcKernels
