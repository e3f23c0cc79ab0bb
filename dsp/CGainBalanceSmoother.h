// A smoothed gain times a smoothed left/right balance for stereo buffers (the effect's input and output stages).
// Targets are set from any thread; each sample the three current values move a fixed share (0.5 %) of their
// remaining distance toward their targets. The settle test is made once per block.
#pragma once

#include <atomic>

namespace Norix {
class CStereoBuffer;
}

namespace DSP {

class CGainBalanceSmoother {
public:
    CGainBalanceSmoother() = default;

    // [any thread] Gain to reach, linear; non-finite gains are refused.
    void setTarget(float gain) noexcept;
    // [any thread] Balance -1..1 (clamped): x >= 0 turns the left channel down to 1 - x, x < 0 the right one to
    // 1 + x; the other channel stays at 1.
    void setBalance(float x) noexcept;

    float getTarget() const noexcept { return target_.load(std::memory_order_relaxed); }          // [any thread]
    float getTargetLeft() const noexcept { return targetLeft_.load(std::memory_order_relaxed); }  // [any thread]
    float getTargetRight() const noexcept { return targetRight_.load(std::memory_order_relaxed); } // [any thread]
    float getGain() const noexcept { return gain_; }               // [audio thread]
    float getLeftFactor() const noexcept { return leftFactor_; }   // [audio thread]
    float getRightFactor() const noexcept { return rightFactor_; } // [audio thread]

    // [audio thread] The settle test of process: true while any one of the three distances exceeds 0.001.
    bool isMoving() const noexcept;
    // [audio thread] Gain and balance jump to their targets: the next block starts settled there. For a stream
    // that starts afresh, whose first sample must already have the values it was given.
    void settle() noexcept;

    // [audio thread] left *= gain * left factor, right *= gain * right factor, the values ramping per sample
    // while moving (1e-19 added on every step keeps a ramp toward 0 above the denormal range); a settled channel
    // whose product is exactly 1.0 is left as it is.
    void process(Norix::CStereoBuffer& io, int count) noexcept;
    // [audio thread] Variants in single precision that test the summed distance (moving while >= 0.001) and add
    // 1e-19 once per call; the metered one also follows the output in the meter.
    void processGrouped(Norix::CStereoBuffer& io, int count) noexcept;
    void processMetered(Norix::CStereoBuffer& io, int count) noexcept;

    // [audio thread] The meter of processMetered: out = largest output magnitude since resetPeak.
    void getPeak(float* out) const noexcept;
    void resetPeak() noexcept;

private:
    void processSinglePrecision(Norix::CStereoBuffer& io, int count, bool metered) noexcept;
    void meter(float left, float right) noexcept;

    // Meter (audio thread, processMetered only): signed output extremes.
    float minL_ = 0.0f;
    float maxL_ = 0.0f;
    float minR_ = 0.0f;
    float maxR_ = 0.0f;

    // Settings (any thread) and the values that follow them (audio thread).
    std::atomic<float> target_{1.0f};
    float gain_ = 1.0f;
    std::atomic<float> targetLeft_{1.0f};
    float leftFactor_ = 1.0f;
    std::atomic<float> targetRight_{1.0f};
    float rightFactor_ = 1.0f;

    // Coefficient: share of the distance moved per sample.
    float rate_ = 0.005f;
};

} // namespace DSP
