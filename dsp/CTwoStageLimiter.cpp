/*
 * Runs each stereo frame through a 66-sample delay and two peak envelopes in turn, dividing both
 * channels by the same envelope so that the stereo balance holds. setReleaseMs only publishes the
 * release time and its coefficient through atomics, and process picks them up at the start of a
 * block. Coefficients depend on the rate, so the rate has to be stored before updateCoefficients
 * runs.
 */
#include "dsp/CTwoStageLimiter.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
constexpr float kLookaheadMs = 1.5f;
constexpr float kAttackMs = 0.05f;
constexpr float kAutoFallMs = 50.0f;
constexpr float kSafetyReleaseMs = 500.0f;
constexpr float kAutoReleaseThreshold = 1.0f;
constexpr float kMaxReduction = 15.848933f; // 10^(24/20): 24 dB of reduction

// Added in double precision to each recursive state so that it never turns denormal.
inline float antiDenormal(float v) noexcept
{
    return static_cast<float>(static_cast<double>(v) + 1e-19);
}
} // namespace

float CTwoStageLimiter::coefficient(float ms, float rate) noexcept
{
    const float samples = ms * rate; // single precision, as the formula has it
    const double perSample = static_cast<double>(samples) * 0.001;
    // Catches zero, negative and NaN times; a coefficient of 1 makes an envelope jump at once.
    // Example: 0.05 ms at 44100 Hz is 2.205 samples and gives about 0.88.
    if (!(perSample > 0.0))
        return 1.0f;
    return static_cast<float>(std::min(1.0, 1.0 - std::pow(0.01, 1.0 / perSample)));
}

CTwoStageLimiter::CTwoStageLimiter()
{
    sampleRate_.store(44100.0f, std::memory_order_relaxed);
    updateCoefficients();
    releaseCoef_ = fixedReleaseCoef_.load(std::memory_order_relaxed);
    lookahead_.setDelayMs(kLookaheadMs);
}

void CTwoStageLimiter::updateCoefficients() noexcept
{
    const float rate = getSampleRate();
    attackCoef_ = coefficient(kAttackMs, rate);
    fixedReleaseCoef_.store(coefficient(releaseMs_.load(std::memory_order_relaxed), rate),
                            std::memory_order_relaxed);
    safetyAttackCoef_ = 1.0f;
    safetyReleaseCoef_ = coefficient(kSafetyReleaseMs, rate);
    autoRiseCoef_ = 1.0f;
    autoFallCoef_ = coefficient(kAutoFallMs, rate);
}

void CTwoStageLimiter::setSampleRate(float rate)
{
    if (!isValidSampleRate(rate))
        return;
    CDynamicsProcessor::setSampleRate(rate);
    updateCoefficients();
    releaseCoef_ = fixedReleaseCoef_.load(std::memory_order_relaxed);
    // The lookahead keeps its length in samples (66, set for 44100 Hz): the attack, 0.05 ms at any rate, still
    // catches every peak well within it.
}

void CTwoStageLimiter::reset() noexcept
{
    lookahead_.reset();
    envelope_ = 1.0f;
    safetyEnvelope_ = 0.0f;
    lastEnvelope_ = 1.0f;
}

bool CTwoStageLimiter::setReleaseMs(float ms) noexcept
{
    if (!(ms >= 0.0f) || !std::isfinite(ms))
        return false;
    releaseMs_.store(ms, std::memory_order_relaxed);
    // releaseCoef_ is left alone here because process works on it; the next block with a fixed
    // release loads the new value.
    fixedReleaseCoef_.store(coefficient(ms, getSampleRate()), std::memory_order_relaxed);
    return true;
}

void CTwoStageLimiter::process(float* left, float* right, int count) noexcept
{
    if (left == nullptr || right == nullptr || count < 1)
        return;
    const float rate = getSampleRate();
    const bool automatic = releaseMs_.load(std::memory_order_relaxed) < kAutoReleaseThreshold;
    if (!automatic)
        releaseCoef_ = fixedReleaseCoef_.load(std::memory_order_relaxed);

    for (int i = 0; i < count; ++i) {
        // A sample that is not a finite number would stick in the envelopes for good: it counts as silence.
        float l = std::isfinite(left[i]) ? left[i] : 0.0f;
        float r = std::isfinite(right[i]) ? right[i] : 0.0f;
        const float p0 = std::max(std::fabs(r), std::fabs(l));

        if (automatic) {
            const float u = std::clamp(lastEnvelope_ / kMaxReduction, 0.0f, 1.0f);
            const float v = 1.0f - u;
            // Equals u / (5 - 4u) * 650 + 21: 21 ms at u = 0, about 129 ms at u = 0.5, 671 ms at u
            // = 1.
            const float target = (1.0f - 5.0f * v / (4.0f * v + 1.0f)) * 650.0f + 21.0f;
            // A longer target is taken at once, a shorter one is approached over 50 ms.
            autoReleaseMs_ += (target - autoReleaseMs_) * (target > autoReleaseMs_ ? autoRiseCoef_ : autoFallCoef_);
            autoReleaseMs_ = antiDenormal(autoReleaseMs_);
            releaseCoef_ = coefficient(autoReleaseMs_, rate);
        }

        lookahead_.processSample(&l, &r);

        // p0 starts the attack 66 samples before the peak leaves the delay; the delayed samples
        // hold the envelope up when it does.
        const float p = std::max({std::fabs(r), std::fabs(l), p0});
        envelope_ += (p - envelope_) * (p > envelope_ ? attackCoef_ : releaseCoef_);
        envelope_ = antiDenormal(envelope_);
        lastEnvelope_ = envelope_;
        if (envelope_ > 1.0f) {
            l /= envelope_;
            r /= envelope_;
        }

        const float q = std::max(std::fabs(r), std::fabs(l));
        // An attack of 1 lifts this envelope to q within the same sample, so the division below
        // brings whatever stage 1 let through down to 1.0.
        safetyEnvelope_ += (q - safetyEnvelope_) * (q > safetyEnvelope_ ? safetyAttackCoef_ : safetyReleaseCoef_);
        safetyEnvelope_ = antiDenormal(safetyEnvelope_);
        if (safetyEnvelope_ > 1.0f) {
            l /= safetyEnvelope_;
            r /= safetyEnvelope_;
        }
        left[i] = l;
        right[i] = r;
    }
    meter_.store(lastEnvelope_, std::memory_order_relaxed);
}

} // namespace DSP
