// Stereo peak limiter in two stages. Stage 1 looks ahead by 1.5 ms at 44100 Hz (66 samples, a length it keeps at
// other rates): its envelope follows the larger of the incoming and the delayed samples, and the delayed audio
// is divided by the envelope where it exceeds 1.0, with a fixed release or, for a release time below 1 ms, a
// program-dependent one that lengthens with the gain reduction (21 ms without reduction up to 671 ms at 24 dB).
// Stage 2 has an instant attack and keeps every output sample within +-1.0.
//
// A time t in ms gives the coefficient c(t) = min(1, 1 - 0.01^(1 / (t * rate / 1000))): the share of the remaining
// distance covered per sample, 99 % of a step in t ms.
#pragma once

#include "dsp/CDynamicsProcessor.h"
#include "dsp/CSimpleStereoDelay.h"

#include <atomic>

namespace DSP {

class CTwoStageLimiter : public CDynamicsProcessor {
public:
    CTwoStageLimiter();
    ~CTwoStageLimiter() override = default;

    // [main thread, processing stopped] Stores the rate (one that is not a positive number is ignored) and
    // recomputes the coefficients; the lookahead keeps its length in samples.
    void setSampleRate(float rate) override;
    // [audio thread, or processing stopped] Clears the lookahead; stage-1 envelope 1.0, stage-2 envelope 0.
    void reset() noexcept override;
    // [any thread] Stage-1 release in ms; below 1.0 selects the automatic release. A value that is not a number
    // or is negative is refused (false).
    bool setReleaseMs(float ms) noexcept;

    // [audio thread] Limits count samples of both channels in place; input samples that are not finite numbers
    // are taken as 0.
    void process(float* left, float* right, int count) noexcept;

    float getMeter() const noexcept { return meter_.load(std::memory_order_relaxed); } // [any thread]
    float getReleaseMs() const noexcept { return releaseMs_.load(std::memory_order_relaxed); }
    int getLookaheadSamples() const noexcept { return lookahead_.getDelaySamples(); }
    float getAutoReleaseMs() const noexcept { return autoReleaseMs_; }
    float getEnvelope() const noexcept { return envelope_; }

    // c(ms) at the rate; 1.0 for a time of 0 samples or less.
    static float coefficient(float ms, float rate) noexcept;

private:
    void updateCoefficients() noexcept;

    // Settings (release time and its coefficient change on any thread; read once per block).
    std::atomic<float> releaseMs_{100.0f};
    std::atomic<float> fixedReleaseCoef_{0.0f};
    // Coefficients for the current rate.
    float attackCoef_ = 0.0f;
    float autoRiseCoef_ = 1.0f;
    float autoFallCoef_ = 0.0f;
    float safetyAttackCoef_ = 1.0f;
    float safetyReleaseCoef_ = 0.0f;
    // Running state.
    float envelope_ = 0.0f;
    float releaseCoef_ = 0.0f; // stage-1 release coefficient in use (follows autoReleaseMs_ in automatic mode)
    float autoReleaseMs_ = 0.0f;
    float safetyEnvelope_ = 0.0f;
    float lastEnvelope_ = 1.0f;
    DELAY::CSimpleStereoDelay lookahead_;
    // Meter: the stage-1 envelope after the last processed sample.
    std::atomic<float> meter_{1.0f};
};

} // namespace DSP
