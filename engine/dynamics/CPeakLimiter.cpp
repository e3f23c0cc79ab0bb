#include "engine/dynamics/CPeakLimiter.h"

#include "engine/dynamics/AutoReleaseMath.h"
#include "engine/dynamics/DynamicsGroup.h"
#include "engine/dynamics/DynamicsKernels.h"
#include "engine/dynamics/DynamicsMath.h"
#include "engine/dynamics/GainLaw.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {

constexpr float kDefaultRate = 44100.0f;
constexpr float kAutoReleaseLimitMs = 1.0f;
constexpr double kFollowerOffset = 1e-24;
constexpr double kFollowerRelease = 0.0001; // share of the distance a safety follower falls per sample
constexpr float kDecibelsPerNeper = 8.685889638065037f;
constexpr double kLn2 = 0.69314718055994530942;
// The automatic release's target time (ms) for a gain whose natural logarithm is logGain, in single precision:
// with the reduction q = -dB / 24 held within 0..1 and p = 1 - q, 650 (1 - 7p / (6p + 1)) + 0.1 + 1.
inline float releaseTargetOf(float logGain) noexcept
{
    const float reduction = kDecibelsPerNeper * logGain;
    const float q = std::clamp(reduction / -24.0f, 0.0f, 1.0f);
    const float p = 1.0f - q;
    return 650.0f * (1.0f - 7.0f * p / (6.0f * p + 1.0f)) + 0.1f + 1.0f;
}
// The target at unity gain (no reduction).
const float kUnityReleaseTarget = releaseTargetOf(0.0f);

// The same target in double precision as numerator / d, from the envelope's natural logarithm (the gain's is
// the power's exponent times it): d = 6p + 1 and numerator = (650 + 0.1 + 1) d - 4550 p.
struct TargetFraction {
    double numerator;
    double d;
};
inline TargetFraction releaseTargetFraction(double lnEnvelope, float exponent) noexcept
{
    const double q = -static_cast<double>(kDecibelsPerNeper) * static_cast<double>(exponent) / 24.0;
    const double p = std::min(std::max(1.0 - q * lnEnvelope, 0.0), 1.0);
    const double d = 6.0 * p + 1.0;
    constexpr double kTop = 650.0 + static_cast<double>(0.1f) + 1.0;
    return {kTop * d - 4550.0 * p, d};
}

// One channel's safety stage: the follower jumps to a larger magnitude and falls slowly; a follower above 1.0
// divides the sample, which therefore never leaves above 1.0.
inline float safety(float sample, float& follower) noexcept
{
    const float a = std::fabs(sample);
    if (a > follower)
        follower = a;
    else
        follower = static_cast<float>(follower + kFollowerOffset +
                                      (static_cast<double>(a) - follower) * kFollowerRelease);
    return follower > 1.0f ? sample / follower : sample;
}

const DynamicsKernels::Kind kKernelKind = DynamicsKernels::bestKind();

} // namespace

CPeakLimiter::CPeakLimiter()
{
    kneeConstant_ = GainLaw::kneeConstant(kThreshold, kRatioRecip);
    makeupGain_ = (1.0f / kneeConstant_ + 1.0f) * 0.5f;
    autoReleaseFall_.store(autoReleaseFallFactor(kDefaultRate), std::memory_order_relaxed);
    updateTimeCoefficients();

    stage_.reserve(lookaheadSamplesFor(kMaxLookaheadMs, kDefaultRate));
    resizeBuffers(kDefaultBlockSize);

    // The construction lookahead (5 ms, 221 samples) is in place before the first block.
    stage_.start(std::min(lookaheadSamplesFor(lookaheadMs_.load(std::memory_order_relaxed), kDefaultRate),
                          stage_.getCapacity()));
    stage_.setFadeRate(kDefaultRate);
}

CPeakLimiter::~CPeakLimiter() = default;

int CPeakLimiter::lookaheadSamplesFor(float ms, float fs) const noexcept
{
    return static_cast<int>(ms * 0.001 * fs + 1.0);
}

void CPeakLimiter::updateTimeCoefficients() noexcept
{
    const float fs = getSampleRate();
    attackCoef_.store(attackCoefficient(kAttackMs, fs), std::memory_order_relaxed);
    releaseCoef_.store(releaseCoefficient(releaseMs_.load(std::memory_order_relaxed), fs),
                       std::memory_order_relaxed);
}

void CPeakLimiter::setSampleRate(float fs)
{
    if (!isValidSampleRate(fs))
        return;
    CDynamicsProcessor::setSampleRate(fs);
    stage_.reserve(lookaheadSamplesFor(kMaxLookaheadMs, fs));
    autoReleaseFall_.store(autoReleaseFallFactor(fs), std::memory_order_relaxed);
    updateTimeCoefficients();
    stage_.setFadeRate(fs);
    setLookahead(lookaheadMs_.load(std::memory_order_relaxed));
}

void CPeakLimiter::setBypass(bool on) noexcept
{
    bypassed_.store(on, std::memory_order_relaxed);
}

void CPeakLimiter::reset() noexcept
{
    currentGain_.store(1.0f, std::memory_order_relaxed);
    resetRequest_.post();
}

void CPeakLimiter::restart() noexcept
{
    currentGain_.store(1.0f, std::memory_order_relaxed);
    restartRequest_.post();
}

bool CPeakLimiter::resizeBuffers(int blockSize)
{
    return stage_.resizeBlock(blockSize);
}

bool CPeakLimiter::setParameter(int code, float value) noexcept
{
    if (!std::isfinite(value))
        return false;
    switch (code) {
    case kRelease:
        if (value < 0.0f)
            return false;
        releaseMs_.store(value, std::memory_order_relaxed);
        break;
    case kOutputGain:
        if (value < 0.0f)
            return false;
        outputGain_.store(value, std::memory_order_relaxed);
        break;
    case kBypass: {
        const bool on = value >= 0.5f;
        bypassed_.store(on, std::memory_order_relaxed);
        if (on)
            currentGain_.store(1.0f, std::memory_order_relaxed);
        break;
    }
    default:
        return false;
    }
    updateTimeCoefficients();
    return true;
}

bool CPeakLimiter::setLookahead(float ms) noexcept
{
    if (!std::isfinite(ms) || ms < 0.0f)
        return false;
    ms = std::min(ms, kMaxLookaheadMs);
    const int n = std::min(lookaheadSamplesFor(ms, getSampleRate()), stage_.getCapacity());
    lookaheadMs_.store(ms, std::memory_order_relaxed);
    stage_.request(n);
    return true;
}

void CPeakLimiter::applyRequests() noexcept
{
    stage_.takeRequest();
    if (resetRequest_.take()) {
        stage_.clear(bypassed_.load(std::memory_order_relaxed)); // a cleared limiter starts in its switch's state
        stage_.window().clearRing();
        envelope_ = 1.0f;
    }
    if (restartRequest_.take()) {
        stage_.restart(bypassed_.load(std::memory_order_relaxed));
        envelope_ = 1.0f; // as reset leaves it, at the threshold
        followerLeft_ = 0.0f;
        followerRight_ = 0.0f;
        autoReleaseTime_ = 0.0f;
        restoreReleaseCoefficient(releaseCoef_, releaseMs_);
    }
}

void CPeakLimiter::process(float* left, float* right, float* dryL, float* dryR, int count) noexcept
{
    processAlone(*this, left, right, dryL, dryR, count);
}

void CPeakLimiter::processGroup(CPeakLimiter* const* group, float* const* wetL, float* const* wetR,
                                float* const* dryL, float* const* dryR, int size, int count) noexcept
{
    processSideBySide(group, wetL, wetR, dryL, dryR, size, count);
}

bool CPeakLimiter::beginPiece(Run& run, float* left, float* right, float* dryL, float* dryR, int count,
                              int /*offset*/) noexcept
{
    run.outputGain = outputGain_.load(std::memory_order_relaxed) * makeupGain_;
    run.autoRelease = releaseMs_.load(std::memory_order_relaxed) <= kAutoReleaseLimitMs;

    const bool bypassed = bypassed_.load(std::memory_order_relaxed);
    stage_.fade().setTarget(bypassed);
    run.fading = stage_.fade().isMoving();
    run.bypassed = bypassed;

    stage_.advance(left, right, dryL, dryR, count);

    run.fall = autoReleaseFall_.load(std::memory_order_relaxed);
    run.attack = attackCoef_.load(std::memory_order_relaxed);
    run.release = releaseCoef_.load(std::memory_order_relaxed);
    run.releaseAtStart = run.release;

    if (bypassed && !run.fading) {
        // Bypassed: the wet pair only delayed; detector and envelope stay current for the way back.
        envelope_ = stage_.follow(envelope_, run.attack, run.release, count);
        currentGain_.store(1.0f, std::memory_order_relaxed);
        return false;
    }

    run.envelope = envelope_;
    run.autoReleaseTime = autoReleaseTime_;
    run.releaseKnown = false;
    run.releaseScale = -kLn2 / (0.001 * getSampleRate());
    run.followerLeft = followerLeft_;
    run.followerRight = followerRight_;
    run.g = 1.0f;
    run.left = left;
    run.right = right;
    return true;
}

// The release time's step toward its target; a time that has settled within single precision keeps its factor.
inline void CPeakLimiter::stepReleaseTime(Run& run, float target) noexcept
{
    const float step = target > run.autoReleaseTime ? kAutoReleaseRise : run.fall;
    const float previousTime = run.autoReleaseTime;
    run.autoReleaseTime = static_cast<float>(
        withDenormalOffset(run.autoReleaseTime + static_cast<double>(target - run.autoReleaseTime) * step));
    // The factor is formed in single precision (exp of the single-precision exponent).
    if (run.autoReleaseTime != previousTime || !run.releaseKnown) {
        run.release = AutoReleaseMath::expSmall(static_cast<float>(run.releaseScale / run.autoReleaseTime));
        run.releaseKnown = true;
    }
}

// The step toward the gain's target, formed from the gain's logarithm as the library's logf gives it; a gain of 0
// (an infinite envelope) leaves the time as it is.
inline void CPeakLimiter::stepReleaseTimeToGain(Run& run, float gain, float logGain) noexcept
{
    if (gain != 0.0f)
        stepReleaseTime(run, gain != 1.0f ? releaseTargetOf(logGain) : kUnityReleaseTarget);
}

// The fall toward a shorter target numerator / d and its factor, in double precision: the new time
// time + (target - time) * fall as one fraction scaled / d, whose reciprocal also gives the factor's exponent,
// so that one division stands between the target and the factor.
inline void CPeakLimiter::fallReleaseTime(Run& run, double numerator, double d) noexcept
{
    const double fall = run.fall;
    const double scaled = (run.autoReleaseTime * (1.0 - fall)) * d + fall * numerator;
    run.autoReleaseTime = static_cast<float>(scaled / d);
    run.release = AutoReleaseMath::expNearZero(run.releaseScale * d / scaled);
    run.releaseKnown = true;
}

inline void CPeakLimiter::stepSample(Run& run, int i) noexcept
{
    constexpr float exponent = GainLaw::exponentOf(kRatioRecip);
    run.envelope = envelopeStep(run.envelope, stage_.levels()[i], run.attack, run.release);
    const float envelope = run.envelope;

    if (!run.autoRelease) {
        run.g = GainLaw::hardKnee(envelope, kThreshold, kneeConstant_, [&]() __attribute__((always_inline)) {
            return DynamicsMath::powfNearInverse(envelope, exponent);
        });
    } else if (GainLaw::isUnity(envelope, kThreshold)) {
        // Unity gain has a fixed release target (no logarithm).
        run.g = 1.0f;
        stepReleaseTime(run, kUnityReleaseTarget);
    } else {
        // The gain, the library's powf in a shorter-latency form (the same value), feeds the release time, which
        // feeds the next envelope: a recurrence from sample to sample. A rise to a longer target takes the whole
        // distance in one step, so the target's roundings would stay in the time: it is formed in single
        // precision from the gain's logarithm, as the library's logf gives it (or correctly rounded where that
        // one is not), and the time takes exactly the value of its definition. A fall toward a shorter target
        // takes a small share of the distance per sample, which averages the single-precision target's roundings
        // out: it is formed in double precision straight from the envelope, off the gain's path and with one
        // division, and the time stays within a few units in its last place of its single-precision definition.
        static_assert(kThreshold == 1.0f, "at the threshold 1 the knee constant is 1: ln 0, reciprocal 1");
        const AutoReleaseMath::GainAndLog gain =
            AutoReleaseMath::nearInverseGain(envelope, exponent, kneeConstant_, 0.0, 1.0);
        run.g = gain.gain;
        if (!(envelope < AutoReleaseMath::kGainArgumentLimit)) { // beyond the shorter forms (or not a number)
            stepReleaseTimeToGain(run, gain.gain, gain.log);
        } else {
            const TargetFraction target =
                releaseTargetFraction(AutoReleaseMath::lnPrecise(AutoReleaseMath::reduce(envelope)), exponent);
            if (target.numerator > run.autoReleaseTime * target.d)
                stepReleaseTimeToGain(run, gain.gain, gain.log);
            else
                fallReleaseTime(run, target.numerator, target.d);
        }
    }
    const float g = run.g;

    float* left = run.left;
    float* right = run.right;
    const float limitedLeft = safety(left[i] * g, run.followerLeft) * run.outputGain;
    const float limitedRight = safety(right[i] * g, run.followerRight) * run.outputGain;
    if (run.fading) { // on the way between limiting and bypassed: toward the unlimited signal
        const float w = stage_.fade().next();
        left[i] = limitedLeft + (left[i] - limitedLeft) * w;
        right[i] = limitedRight + (right[i] - limitedRight) * w;
    } else {
        left[i] = limitedLeft;
        right[i] = limitedRight;
    }
}

bool CPeakLimiter::stepFour(CPeakLimiter* const* four, Run* runs, int count) noexcept
{
    static_assert(kRatioRecip <= 1e-4f, "the limiters' power is computed in its form for exponents near -1");
    DynamicsKernels::LimiterLanes lanes;
    lanes.threshold = kThreshold;
    lanes.power = GainLaw::exponentOf(kRatioRecip);
    lanes.knee = four[0]->kneeConstant_;
    for (int k = 0; k < DynamicsKernels::kLanes; ++k) {
        CPeakLimiter& p = *four[k];
        const Run& run = runs[k];
        if (run.autoRelease || run.fading || p.kneeConstant_ != lanes.knee)
            return false;
        lanes.level[k] = p.stage_.levels();
        lanes.left[k] = run.left;
        lanes.right[k] = run.right;
        lanes.outputGain[k] = run.outputGain;
        lanes.attack[k] = run.attack;
        lanes.release[k] = run.release;
        lanes.envelope[k] = run.envelope;
        lanes.followerLeft[k] = run.followerLeft;
        lanes.followerRight[k] = run.followerRight;
        lanes.gain[k] = run.g;
    }
    DynamicsKernels::limit(kKernelKind, lanes, count);
    for (int k = 0; k < DynamicsKernels::kLanes; ++k) {
        runs[k].envelope = lanes.envelope[k];
        runs[k].followerLeft = lanes.followerLeft[k];
        runs[k].followerRight = lanes.followerRight[k];
        runs[k].g = lanes.gain[k];
    }
    return true;
}

void CPeakLimiter::endPiece(Run& run) noexcept
{
    envelope_ = run.envelope;
    autoReleaseTime_ = run.autoReleaseTime;
    followerLeft_ = run.followerLeft;
    followerRight_ = run.followerRight;
    currentGain_.store(run.bypassed ? 1.0f : run.g, std::memory_order_relaxed);
    if (run.autoRelease)
        releaseCoef_.compare_exchange_strong(run.releaseAtStart, run.release, std::memory_order_relaxed);
}

} // namespace DSP
