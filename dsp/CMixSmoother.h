// A smoothed crossfade between a processed (wet) and an unprocessed (dry) stereo buffer. The wet amount is set
// from any thread; each sample it moves 0.5 % of the remaining distance toward its target, and it lands on the
// target at the first sample that finds it within 1e-6, or where a step no longer moves it.
#pragma once

#include <atomic>

namespace Norix {
class CStereoBuffer;
}

namespace DSP {

class CMixSmoother {
public:
    CMixSmoother() = default;

    // [any thread] Wet amount 0..1 (clamped); NaN is refused.
    void setTarget(float amount) noexcept;
    float getTarget() const noexcept { return target_.load(std::memory_order_relaxed); } // [any thread]
    float getCurrent() const noexcept { return current_; }                              // [audio thread]
    // [audio thread] The settle test of the mix routines: true while |target - current| >= 1e-6.
    bool isMoving() const noexcept;
    // [audio thread] The amount jumps to its target: the next block starts settled there. For a stream that
    // starts afresh, whose first sample must already have the amount it was given.
    void settle() noexcept { current_ = getTarget(); }

    // [audio thread] wet = wet * a + dry * (1 - a) per channel.
    void mix(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry, unsigned count) noexcept;
    // [audio thread] Crossfade with both signals at full level in the middle: wet * clamp(2a, 0, 1) +
    // dry * clamp(2 (1 - a), 0, 1).
    void mixOverlap(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry, unsigned count) noexcept;
    // [audio thread] As mix, with the dry left channel subtracted instead of added.
    void mixInvertLeft(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry, unsigned count) noexcept;

private:
    enum class Law { kLinear, kOverlap, kInvertLeft };
    void run(Norix::CStereoBuffer& wet, const Norix::CStereoBuffer& dry, unsigned count, Law law) noexcept;

    // Setting (any thread).
    std::atomic<float> target_{1.0f};

    // Running state (audio thread).
    float current_ = 1.0f;
};

} // namespace DSP
