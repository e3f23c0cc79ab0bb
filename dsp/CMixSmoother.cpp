#include "dsp/CMixSmoother.h"

#include "framework/CStereoBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace DSP {

namespace {

constexpr double kSettleDistance = 1e-6;
constexpr double kRate = 0.005;
constexpr float kFlushBelow = 1e-20f;

inline float step(float a, float t) noexcept
{
    a = static_cast<float>(static_cast<double>(a) + static_cast<double>(t - a) * kRate);
    return std::fabs(a) < kFlushBelow ? 0.0f : a;
}

inline bool moving(float t, float a) noexcept
{
    return std::fabs(static_cast<double>(t - a)) >= kSettleDistance;
}

} // namespace

void CMixSmoother::setTarget(float amount) noexcept
{
    if (std::isnan(amount))
        return;
    amount = std::clamp(amount, 0.0f, 1.0f);
    target_.store(amount < kFlushBelow ? 0.0f : amount, std::memory_order_relaxed);
}

bool CMixSmoother::isMoving() const noexcept
{
    return moving(getTarget(), current_);
}

void CMixSmoother::mix(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry, unsigned count) noexcept
{
    run(wet, dry, count, Law::kLinear);
}

void CMixSmoother::mixOverlap(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry, unsigned count) noexcept
{
    run(wet, dry, count, Law::kOverlap);
}

void CMixSmoother::mixInvertLeft(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry,
                                 unsigned count) noexcept
{
    run(wet, dry, count, Law::kInvertLeft);
}

void CMixSmoother::run(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry, unsigned count,
                       Law law) noexcept
{
    float* wl = wet.left();
    float* wr = wet.right();
    const float* dl = dry.left();
    const float* dr = dry.right();
    const int n = static_cast<int>(std::min<unsigned>(count, INT_MAX));
    if (wl == nullptr || wr == nullptr || dl == nullptr || dr == nullptr || n == 0)
        return;
    const float t = getTarget();
    // Tested sample by sample: the amount lands on its target at the first sample that finds it settled, so that
    // where the blocks are cut changes nothing.
    const bool isMovingNow = moving(t, current_);
    float a = isMovingNow ? current_ : t;
    for (int i = 0; i < n; ++i) {
        if (isMovingNow)
            a = moving(t, a) ? step(a, t) : t;
        float wetGain = a;
        float dryGain = 1.0f - a;
        if (law == Law::kOverlap) {
            wetGain = std::clamp(2.0f * a, 0.0f, 1.0f);
            dryGain = std::clamp(2.0f * (1.0f - a), 0.0f, 1.0f);
        }
        const float dryLeft = law == Law::kInvertLeft ? -dl[i] : dl[i];
        wl[i] = wl[i] * wetGain + dryLeft * dryGain;
        wr[i] = wr[i] * wetGain + dr[i] * dryGain;
    }
    if (isMovingNow)
        current_ = a;
}

} // namespace DSP
