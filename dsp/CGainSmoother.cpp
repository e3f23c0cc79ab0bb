#include "dsp/CGainSmoother.h"

#include "framework/CStereoBuffer.h"
#include "platform/plat_vector.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace DSP {

namespace {

constexpr double kRate = 0.005;
// A gain this close to 0 is 0: keeps a ramp toward 0 out of the denormal range even in very long blocks.
constexpr float kFlushBelow = 1e-20f;

// One sample of the ramp: the distance in single precision, scaled and added in double precision.
inline float step(float g, float t) noexcept
{
    g = static_cast<float>(static_cast<double>(g) + static_cast<double>(t - g) * kRate);
    return std::fabs(g) < kFlushBelow ? 0.0f : g;
}

// The gain of the next sample: one step of the ramp while the gain is not settled, the target from the first
// sample that finds it settled. Tested sample by sample, so that where the blocks are cut changes nothing.
inline float next(float g, float t) noexcept
{
    return CGainSmoother::isMoving(t, g) ? step(g, t) : t;
}

inline int frameCount(unsigned count) noexcept
{
    return static_cast<int>(std::min<unsigned>(count, INT_MAX));
}

inline float sanitizeGain(float gain) noexcept
{
    return std::fabs(gain) < kFlushBelow ? 0.0f : gain;
}

} // namespace

void CGainSmoother::setTarget(float gain) noexcept
{
    if (!std::isfinite(gain))
        return;
    target_.store(sanitizeGain(gain), std::memory_order_relaxed);
}

void CGainSmoother::setTargetDb(float dB) noexcept
{
    if (std::isnan(dB))
        return;
    const float gain = std::pow(10.0f, dB * 0.05f);
    if (std::isinf(gain))
        return;
    target_.store(sanitizeGain(gain), std::memory_order_relaxed);
}

template <bool Metered, int Channels>
inline void CGainSmoother::apply(float* const (&channels)[Channels], int n) noexcept
{
    static_assert(!Metered || Channels == 2, "the meter follows one stereo pair");
    for (float* channel : channels)
        if (channel == nullptr)
            return;
    if (n == 0)
        return;
    const float t = getTarget();
    float g = current_;
    if (isMoving(t, g)) {
        for (int i = 0; i < n; ++i) {
            g = next(g, t);
            for (float* channel : channels)
                channel[i] *= g;
            if constexpr (Metered) {
                minL_ = std::min(channels[0][i], minL_);
                maxL_ = std::max(channels[0][i], maxL_);
                minR_ = std::min(channels[1][i], minR_);
                maxR_ = std::max(channels[1][i], maxR_);
            }
        }
        current_ = g;
        return;
    }
    if (t != 1.0f)
        for (float* channel : channels)
            platVecMulConstInPlace(t, channel, n);
    if constexpr (Metered)
        meterBlock(channels[0], channels[1], n);
}

void CGainSmoother::processStereo(Norix::CStereoBuffer& io, unsigned count) noexcept
{
    float* const channels[2] = {io.left(), io.right()};
    apply<false>(channels, frameCount(count));
}

void CGainSmoother::processStereoMetered(Norix::CStereoBuffer& io, unsigned count) noexcept
{
    float* const channels[2] = {io.left(), io.right()};
    apply<true>(channels, frameCount(count));
}

void CGainSmoother::meterBlock(const float* left, const float* right, int count) noexcept
{
    float lo = minL_, hi = maxL_;
    platVecMin(left, count, &lo);
    platVecMax(left, count, &hi);
    minL_ = std::min(lo, minL_);
    maxL_ = std::max(hi, maxL_);
    lo = minR_;
    hi = maxR_;
    platVecMin(right, count, &lo);
    platVecMax(right, count, &hi);
    minR_ = std::min(lo, minR_);
    maxR_ = std::max(hi, maxR_);
}

void CGainSmoother::processMono(float* values, int count) noexcept
{
    float* const channels[1] = {values};
    apply<false>(channels, count > 0 ? count : 0);
}

void CGainSmoother::processStereoPair(Norix::CStereoBuffer& a, Norix::CStereoBuffer& b, unsigned count) noexcept
{
    float* const channels[4] = {a.left(), a.right(), b.left(), b.right()};
    apply<false>(channels, frameCount(count));
}

void CGainSmoother::getPeak(float* out) const noexcept
{
    if (out == nullptr)
        return;
    *out = std::max(std::max(std::fabs(minL_), std::fabs(maxL_)), std::max(std::fabs(minR_), std::fabs(maxR_)));
}

void CGainSmoother::resetPeak() noexcept
{
    minL_ = maxL_ = minR_ = maxR_ = 0.0f;
}

} // namespace DSP
