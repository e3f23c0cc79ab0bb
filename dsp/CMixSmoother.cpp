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

// The amount of the next sample. Near most targets a step rounds back to the amount it started from before the
// distance falls below the settle distance; the amount then lands on the target instead of stopping short of it
// for good.
inline float next(float a, float t) noexcept
{
    if (!moving(t, a))
        return t;
    const float stepped = step(a, t);
    return stepped == a ? t : stepped;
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

namespace {

// The gains of the wet and the dry signal at amount a.
template <class Law>
inline void gainsAt(float a, Law law, float& wetGain, float& dryGain) noexcept
{
    wetGain = a;
    dryGain = 1.0f - a;
    if (law == Law::kOverlap) {
        wetGain = std::clamp(2.0f * a, 0.0f, 1.0f);
        dryGain = std::clamp(2.0f * (1.0f - a), 0.0f, 1.0f);
    }
}

// A settled amount: the same gains on every sample, in a loop the compiler can run several samples at a time.
template <bool invertLeft>
inline void mixSteady(float* wl, float* wr, const float* dl, const float* dr, int n, float wetGain,
                      float dryGain) noexcept
{
    for (int i = 0; i < n; ++i) {
        const float dryLeft = invertLeft ? -dl[i] : dl[i];
        wl[i] = wl[i] * wetGain + dryLeft * dryGain;
        wr[i] = wr[i] * wetGain + dr[i] * dryGain;
    }
}

} // namespace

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
    float wetGain = 0.0f;
    float dryGain = 0.0f;
    if (!moving(t, current_)) {
        gainsAt(t, law, wetGain, dryGain);
        if (law == Law::kInvertLeft)
            mixSteady<true>(wl, wr, dl, dr, n, wetGain, dryGain);
        else
            mixSteady<false>(wl, wr, dl, dr, n, wetGain, dryGain);
        return;
    }
    // Tested sample by sample: the amount lands on its target at the first sample that finds it settled, so that
    // where the blocks are cut changes nothing.
    float a = current_;
    for (int i = 0; i < n; ++i) {
        a = next(a, t);
        gainsAt(a, law, wetGain, dryGain);
        const float dryLeft = law == Law::kInvertLeft ? -dl[i] : dl[i];
        wl[i] = wl[i] * wetGain + dryLeft * dryGain;
        wr[i] = wr[i] * wetGain + dr[i] * dryGain;
    }
    current_ = a;
}

} // namespace DSP
