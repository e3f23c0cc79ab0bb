// Common base of the dynamics processors: the sample rate, the bypass switch and the coefficient formulas the
// compressor, the limiters and the delay-buffer set share.
//
// Attack and release times are half-life times: t ms at the rate fs give the per-sample release factor
// exp(-ln 2 / (t * fs / 1000)) and the attack factor 1 minus that; a time of 0 gives 1.0.
#pragma once

#include <atomic>
#include <cmath>

namespace DSP {

class CDynamicsProcessor {
public:
    CDynamicsProcessor() = default;
    virtual ~CDynamicsProcessor() = default;
    CDynamicsProcessor(const CDynamicsProcessor&) = delete;
    CDynamicsProcessor& operator=(const CDynamicsProcessor&) = delete;

    // [main thread, processing stopped] Stores the rate; a rate that is not a positive number is ignored.
    virtual void setSampleRate(float fs);
    // [any thread] Stores the bypass switch.
    virtual void setBypass(bool on) noexcept;
    // [any thread] Nothing to clear in the base.
    virtual void reset() noexcept {}

    float getSampleRate() const noexcept { return sampleRate_.load(std::memory_order_relaxed); } // [any thread]
    bool getBypass() const noexcept { return bypassed_.load(std::memory_order_relaxed); }      // [any thread]

    // Coefficient formulas (pure functions, any thread).
    // 1 - exp(-ln 2 / (ms * 0.001 * fs)); 1.0 for 0 ms.
    static float attackCoefficient(float ms, float fs) noexcept;
    // exp(-ln 2 / (ms * 0.001 * fs)); 1.0 for 0 ms.
    static float releaseCoefficient(float ms, float fs) noexcept;
    // Per-sample step with which the program-dependent release time falls toward a shorter target: 1% of the
    // distance is left after 50 ms at the rate fs.
    static float autoReleaseFallFactor(float fs) noexcept;
    // A usable sample rate: finite and positive.
    static bool isValidSampleRate(float fs) noexcept;
    // One step of a peak envelope toward the detector level x: by the attack share upward, by the release factor
    // downward, plus 1e-19 so that it never becomes denormal or zero.
    static float envelopeStep(float envelope, float x, double attack, double release) noexcept
    {
        if (x > envelope)
            return static_cast<float>(withDenormalOffset(envelope + (x - envelope) * attack));
        return static_cast<float>(withDenormalOffset(x + static_cast<double>(envelope - x) * release));
    }
    // v + 1e-19, the offset that keeps the recurrences out of denormals. From 2^-10 up it is below half a unit in
    // the last place and leaves v as it is, so it is added only below: the same value, and for the usual
    // magnitudes one dependent addition fewer on a recurrence.
    static double withDenormalOffset(double v) noexcept { return std::fabs(v) >= 0x1p-10 ? v : v + 1e-19; }

protected:
    // [audio thread] A release factor that the automatic release moved goes back to the one of the release time
    // ms at the present rate, unless a setting stored a new factor meanwhile (read before the time, so that a
    // setting arriving now is never undone).
    void restoreReleaseCoefficient(std::atomic<float>& factor, const std::atomic<float>& ms) const noexcept
    {
        float handedOn = factor.load(std::memory_order_relaxed);
        factor.compare_exchange_strong(handedOn,
                                       releaseCoefficient(ms.load(std::memory_order_relaxed), getSampleRate()),
                                       std::memory_order_relaxed);
    }

    // Settings (any thread).
    std::atomic<bool> bypassed_{false};
    std::atomic<float> sampleRate_{44100.0f};
};

} // namespace DSP
