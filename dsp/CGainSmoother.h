// A smoothed gain for stereo buffers. The target is set from any thread; each sample the current gain moves 0.5 %
// of the remaining distance toward it. Whether the gain is still moving is tested once per block; once settled a
// block costs one constant multiply. An optional peak meter follows the output.
#pragma once

#include <atomic>
#include <cmath>

namespace Norix {
class CStereoBuffer;
}

namespace DSP {

class CGainSmoother {
public:
    CGainSmoother() = default;

    // [any thread] Gain to reach, linear. Non-finite gains are refused; denormal gains count as 0.
    void setTarget(float gain) noexcept;
    // [any thread] Gain to reach in dB: 10^(dB * 0.05); 0 dB is exactly 1.0.
    void setTargetDb(float dB) noexcept;

    // [any thread] The gain to reach.
    float getTarget() const noexcept { return target_.load(std::memory_order_relaxed); }
    // [audio thread] The gain now.
    float getCurrent() const noexcept { return current_; }
    // [audio thread] The settle test the process routines make at the start of a block and, while the gain moves,
    // at every sample (a gain found settled takes the target): true while |target - 1e-19 - current| >= 1e-4.
    // Callers that skip a settled smoother use this same test.
    bool isMoving() const noexcept { return isMoving(getTarget(), current_); }
    static bool isMoving(float target, float current) noexcept
    {
        return std::fabs(static_cast<double>(target) - 1e-19 - static_cast<double>(current)) >= kSettleDistance;
    }
    static constexpr double kSettleDistance = 1e-4; // how close a settled gain is to its target
    // [audio thread] The gain jumps to its target: the next block starts settled there. For a stream that starts
    // afresh, whose first sample must already have the gain it was given.
    void settle() noexcept { current_ = getTarget(); }

    // [audio thread] Both channels of io times the smoothed gain (a gain settled at exactly 1.0 leaves them as they
    // are, without a pass over them; so do processStereoMetered and processMono).
    void processStereo(Norix::CStereoBuffer& io, unsigned count) noexcept;
    // [audio thread] As processStereo, then folds the output samples into the meter (count >= 1).
    void processStereoMetered(Norix::CStereoBuffer& io, unsigned count) noexcept;
    // [audio thread] One channel.
    void processMono(float* values, int count) noexcept;
    // [audio thread] The same gain on all four channels of a and b; nothing at all once settled at exactly 1.0.
    void processStereoPair(Norix::CStereoBuffer& a, Norix::CStereoBuffer& b, unsigned count) noexcept;

    // [audio thread] out = the largest output magnitude since the last resetPeak.
    void getPeak(float* out) const noexcept;
    // [audio thread] Empties the meter.
    void resetPeak() noexcept;

    // [audio thread] Signed output extremes since the last resetPeak.
    float getMinLeft() const noexcept { return minL_; }
    float getMaxLeft() const noexcept { return maxL_; }
    float getMinRight() const noexcept { return minR_; }
    float getMaxRight() const noexcept { return maxR_; }

private:
    // The block loop of every process form: n samples of the channels times the smoothed gain, ramping sample by
    // sample while it moves, one constant multiply per channel once settled (none at exactly 1.0). Metered (the
    // stereo pair's form) folds the output samples into the meter as well.
    template <bool Metered, int Channels>
    void apply(float* const (&channels)[Channels], int n) noexcept;
    // Folds count output samples of each channel into the meter.
    void meterBlock(const float* left, const float* right, int count) noexcept;

    // Meter (audio thread): signed output extremes.
    float minL_ = 0.0f;
    float maxL_ = 0.0f;
    float minR_ = 0.0f;
    float maxR_ = 0.0f;

    // Setting (any thread).
    std::atomic<float> target_{1.0f};

    // Running state (audio thread).
    float current_ = 1.0f;
};

} // namespace DSP
