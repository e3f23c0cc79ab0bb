/*
 * Multiplies a stereo buffer by a gain and a left/right balance that glide to their targets. The
 * setters only store atomic targets; a process call reads them once, ramps its own current values
 * sample by sample or applies the targets directly when close enough, and keeps the current values
 * for the next block. process and the single-precision variants share those values but decide
 * differently when a ramp is over. Only the metered variant feeds the peak meter.
 */
#include "dsp/CGainBalanceSmoother.h"

#include "framework/CStereoBuffer.h"
#include "platform/plat_vector.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {

constexpr double kSettleDistance = 0.001;
constexpr float kFlushBelow = 1e-20f;

// One step of the form the effect uses: the product in single precision, the sum in double precision.
inline float stepDouble(float v, float t, float rate) noexcept
{
    // From 1 toward 0 at rate 0.005 the first step gives 0.995, and about 1380 steps bring the
    // value within 0.001.
    return static_cast<float>(static_cast<double>(v) + 1e-19 + static_cast<double>((t - v) * rate));
}

// One step of the single-precision variants; flushes what would otherwise decay into the denormal range.
inline float stepSingle(float v, float t, float rate) noexcept
{
    v += (t - v) * rate;
    return std::fabs(v) < kFlushBelow ? 0.0f : v;
}

inline bool beyond(float t, float v) noexcept
{
    // A distance of 0.001 or less counts as settled, so a target change that small is applied at
    // once, without a ramp.
    return std::fabs(static_cast<double>(t - v)) > kSettleDistance;
}

} // namespace

void CGainBalanceSmoother::setTarget(float gain) noexcept
{
    if (!std::isfinite(gain))
        return;
    // The test uses the magnitude, so negative gains pass and invert the signal, while tiny ones
    // of either sign become 0.
    target_.store(std::fabs(gain) < kFlushBelow ? 0.0f : gain, std::memory_order_relaxed);
}

void CGainBalanceSmoother::setBalance(float x) noexcept
{
    // NaN has to be caught here because clamp would let it through; infinities simply end up at -1
    // or 1.
    if (std::isnan(x))
        return;
    x = std::clamp(x, -1.0f, 1.0f);
    // For example, 0.25 gives left 0.75 and right 1, and -0.25 gives left 1 and right 0.75.
    if (x >= 0.0f) {
        targetLeft_.store(1.0f - x, std::memory_order_relaxed);
        targetRight_.store(1.0f, std::memory_order_relaxed);
    } else {
        targetLeft_.store(1.0f, std::memory_order_relaxed);
        targetRight_.store(1.0f + x, std::memory_order_relaxed);
    }
}

bool CGainBalanceSmoother::isMoving() const noexcept
{
    return beyond(getTarget(), gain_) || beyond(getTargetLeft(), leftFactor_) ||
           beyond(getTargetRight(), rightFactor_);
}

void CGainBalanceSmoother::settle() noexcept
{
    gain_ = getTarget();
    leftFactor_ = getTargetLeft();
    rightFactor_ = getTargetRight();
}

void CGainBalanceSmoother::process(Norix::CStereoBuffer& io, int count) noexcept
{
    float* left = io.left();
    float* right = io.right();
    if (left == nullptr || right == nullptr || count <= 0)
        return;
    // Read once so that the whole block heads for the same values; a target set meanwhile takes
    // effect in the next block.
    const float t = getTarget();
    const float tl = getTargetLeft();
    const float tr = getTargetRight();
    float g = gain_, lf = leftFactor_, rf = rightFactor_;
    if (beyond(t, g) || beyond(tl, lf) || beyond(tr, rf)) {
        // Tested sample by sample: the three land on their targets at the first sample that finds them all
        // settled, so that where the blocks are cut changes nothing.
        const float rate = rate_;
        for (int i = 0; i < count; ++i) {
            // While any one value is still away from its target all three keep stepping, so they
            // land together.
            if (beyond(t, g) || beyond(tl, lf) || beyond(tr, rf)) {
                g = stepDouble(g, t, rate);
                lf = stepDouble(lf, tl, rate);
                rf = stepDouble(rf, tr, rate);
            } else {
                g = t;
                lf = tl;
                rf = tr;
            }
            left[i] *= g * lf;
            right[i] *= g * rf;
        }
        gain_ = g;
        leftFactor_ = lf;
        rightFactor_ = rf;
    } else {
        // The targets are applied but the current values are not updated. If a ramp ended at a
        // block's edge with gain_ at 0.9995 and target 1, this block plays at 1 and the next ramp
        // starts from 0.9995.
        const float leftGain = tl * t;
        const float rightGain = t * tr;
        if (leftGain != 1.0f)
            platVecMulConstInPlace(leftGain, left, count);
        if (rightGain != 1.0f)
            platVecMulConstInPlace(rightGain, right, count);
    }
}

void CGainBalanceSmoother::processGrouped(Norix::CStereoBuffer& io, int count) noexcept
{
    processSinglePrecision(io, count, false);
}

void CGainBalanceSmoother::processMetered(Norix::CStereoBuffer& io, int count) noexcept
{
    processSinglePrecision(io, count, true);
}

void CGainBalanceSmoother::processSinglePrecision(Norix::CStereoBuffer& io, int count, bool metered) noexcept
{
    float* left = io.left();
    float* right = io.right();
    if (left == nullptr || right == nullptr || count <= 0)
        return;
    const float t = getTarget();
    const float tl = getTargetLeft();
    const float tr = getTargetRight();
    float g = gain_ + 1e-19f, lf = leftFactor_ + 1e-19f, rf = rightFactor_ + 1e-19f;
    const float distance = std::fabs(t - g) + std::fabs(tl - lf) + std::fabs(tr - rf);
    // The distances are summed, so three of 0.0004 make 0.0012 and still ramp here, whereas
    // process would treat them as settled. The test is not repeated inside the loop: a ramp runs
    // to the end of the block and never snaps to the target.
    if (distance >= 0.001f) {
        const float rate = rate_;
        for (int i = 0; i < count; ++i) {
            g = stepSingle(g, t, rate);
            lf = stepSingle(lf, tl, rate);
            rf = stepSingle(rf, tr, rate);
            left[i] *= g * lf;
            right[i] *= g * rf;
            if (metered)
                meter(left[i], right[i]);
        }
    } else {
        const float gainLeft = tl * t;
        const float gainRight = t * tr;
        for (int i = 0; i < count; ++i) {
            left[i] *= gainLeft;
            right[i] *= gainRight;
            if (metered)
                meter(left[i], right[i]);
        }
    }
    // Stored in the settled case too, where the values differ from those loaded by the 1e-19 at
    // most, not by a jump to the targets.
    gain_ = g;
    leftFactor_ = lf;
    rightFactor_ = rf;
}

void CGainBalanceSmoother::meter(float left, float right) noexcept
{
    // The extremes start at 0, so the minimum stays at or below 0 and the maximum at or above it
    // when the samples are numbers.
    minL_ = std::min(left, minL_);
    maxL_ = std::max(left, maxL_);
    minR_ = std::min(right, minR_);
    maxR_ = std::max(right, maxR_);
}

void CGainBalanceSmoother::getPeak(float* out) const noexcept
{
    if (out == nullptr)
        return;
    *out = std::max(std::max(std::fabs(minL_), std::fabs(maxL_)), std::max(std::fabs(minR_), std::fabs(maxR_)));
}

void CGainBalanceSmoother::resetPeak() noexcept
{
    minL_ = maxL_ = minR_ = maxR_ = 0.0f;
}

} // namespace DSP
