// The gain law of the band dynamics, for the band compressor, the peak limiter and their vector kernels alike:
// unity up to the threshold t, above it knee * envelope^exponent with exponent = -(1 - 1 / ratio) and the knee
// constant knee = t^(1 - 1 / ratio), so that the curve meets unity at the threshold (the hard knee). The
// compressor's soft knee bends the same law around the threshold.
//
// The hard knee is written once for one lane (float) and for vectors of lanes (Float4). The power above the
// threshold comes from the caller (the library's powf, DynamicsMath's, or its two halves spread over a kernel's
// stages), which the law asks for only where a lane lies above the threshold; a caller passes it as a lambda
// marked always_inline, so that the vector kernels keep their inlining.
//
// Everything here has internal linkage (see DynamicsMath.h).
#pragma once

#include "engine/dynamics/DynamicsMath.h"

#include <cmath>

namespace DSP::GainLaw {

#define GAIN_LAW_INLINE static inline __attribute__((always_inline))

// The knee constant t^(1 - ratioRecip), in single precision by the library's powf (worked out when a setting
// changes, not per sample).
GAIN_LAW_INLINE float kneeConstant(float threshold, float ratioRecip) noexcept
{
    return std::pow(threshold, 1.0f - ratioRecip);
}

// The exponent of the envelope above the threshold: -(1 - ratioRecip).
GAIN_LAW_INLINE constexpr float exponentOf(float ratioRecip) noexcept
{
    return -(1.0f - ratioRecip);
}

// Whether the envelope is at or below the threshold (unity gain), lane by lane.
template <class F>
GAIN_LAW_INLINE auto isUnity(F envelope, F threshold) noexcept
{
    return envelope <= threshold;
}

// The hard knee: unity at or below the threshold, knee * power() above it, power() being envelope^exponent in
// every lane. power() is not called where every lane has unity gain.
template <class F, class Power>
GAIN_LAW_INLINE F hardKnee(F envelope, F threshold, F knee, Power power) noexcept
{
    const auto unity = isUnity(envelope, threshold);
    const F one = DynamicsMath::splatF<F>(1.0f);
    if constexpr (DynamicsMath::kWidth<F> == 1) {
        return unity ? one : knee * power();
    } else {
        if (DynamicsMath::everyLane(unity))
            return one;
        const F reduced = knee * power();
        return unity ? one : reduced;
    }
}

// The soft knee, in single precision with the library's calls: with u = log10(envelope / t), the gain
// 10^(-w u) = t^w * envelope^-w, where w = 0.65 (1 + k) (1 - ratioRecip) and k = u (3 + |u|) / (|u| (3 + |u|) + 6):
// the exponent w runs from 0 well below the threshold through 0.65 (1 - ratioRecip) at it to 1.3 (1 - ratioRecip)
// well above it.
GAIN_LAW_INLINE float softKnee(float envelope, float threshold, float ratioRecip) noexcept
{
    const float u = std::log10(envelope / threshold);
    const float a = std::fabs(u);
    const float s = 3.0f + a;
    const float k = u * s / (a * s + 6.0f);
    const float w = 0.65f * (1.0f + k) * (1.0f - ratioRecip);
    return std::pow(10.0f, -w * u);
}

#undef GAIN_LAW_INLINE

} // namespace DSP::GainLaw
