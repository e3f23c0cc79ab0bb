#include "engine/dynamics/CPeakLimiter.h"

#include "dspvector/DspVector.h"
#include "engine/dynamics/DynamicsGroup.h"
#include "framework/CStereoBuffer.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {

constexpr float kDefaultRate = 44100.0f;
constexpr float kAutoReleaseLimitMs = 1.0f;
constexpr double kDenormalOffset = 1e-19;
constexpr double kFollowerOffset = 1e-24;
constexpr double kFollowerRelease = 0.0001; // share of the distance a safety follower falls per sample
constexpr float kDecibelsPerNeper = 8.685889638065037f;
constexpr double kLn2 = 0.69314718055994530942;
// The automatic release's target time at unity gain (no reduction).
const float kUnityReleaseTarget = [] {
    const float p = 1.0f;
    return 650.0f * (1.0f - 7.0f * p / (6.0f * p + 1.0f)) + 0.1f + 1.0f;
}();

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

} // namespace

CPeakLimiter::CPeakLimiter()
{
    kneeConstant_ = std::pow(kThreshold, 1.0f - kRatioRecip);
    makeupGain_ = (1.0f / kneeConstant_ + 1.0f) * 0.5f;
    autoReleaseFall_.store(autoReleaseFallFactor(kDefaultRate), std::memory_order_relaxed);
    updateTimeCoefficients();

    const int capacity = lookaheadSamplesFor(kMaxLookaheadMs, kDefaultRate);
    detector_.reserve(capacity);
    wetDelay_.setMaxLength(capacity);
    dryDelay_.setMaxLength(capacity);
    lookaheadCapacity_.store(std::min({detector_.getCapacity(), wetDelay_.getCapacity(), dryDelay_.getCapacity()}),
                             std::memory_order_relaxed);
    resizeBuffers(kDefaultBlockSize);

    // The construction lookahead (5 ms, 221 samples) is in place before the first block.
    const int n = std::min(lookaheadSamplesFor(lookaheadMs_.load(std::memory_order_relaxed), kDefaultRate),
                           lookaheadCapacity_.load(std::memory_order_relaxed));
    requestedSamples_.store(n, std::memory_order_relaxed);
    detector_.restart(n);
    wetDelay_.setLength(n);
    dryDelay_.setLength(n);
    activeSamples_ = n;
    bypassFade_.setLength(static_cast<int>(kSwitchFadeMs * 0.001f * kDefaultRate));
}

CPeakLimiter::~CPeakLimiter()
{
    DSP::freeBuffer(detectorOut_);
}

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
    const int capacity = lookaheadSamplesFor(kMaxLookaheadMs, fs);
    detector_.reserve(capacity);
    wetDelay_.setMaxLength(capacity);
    dryDelay_.setMaxLength(capacity);
    lookaheadCapacity_.store(std::min({detector_.getCapacity(), wetDelay_.getCapacity(), dryDelay_.getCapacity()}),
                             std::memory_order_relaxed);
    autoReleaseFall_.store(autoReleaseFallFactor(fs), std::memory_order_relaxed);
    updateTimeCoefficients();
    bypassFade_.setLength(static_cast<int>(kSwitchFadeMs * 0.001f * fs));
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

bool CPeakLimiter::resizeBuffers(int blockSize)
{
    if (blockSize < 1)
        return false;
    float* fresh = DSP::allocBuffer(blockSize);
    if (fresh == nullptr)
        return false;
    DSP::freeBuffer(detectorOut_);
    detectorOut_ = fresh;
    blockCapacity_ = blockSize;
    wetDelay_.setMaxBlockSize(blockSize);
    dryDelay_.setMaxBlockSize(blockSize);
    detector_.clearMaximum();
    return true;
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
    const int n =
        std::min(lookaheadSamplesFor(ms, getSampleRate()), lookaheadCapacity_.load(std::memory_order_relaxed));
    lookaheadMs_.store(ms, std::memory_order_relaxed);
    requestedSamples_.store(n, std::memory_order_relaxed);
    lookaheadRequest_.post();
    return true;
}

void CPeakLimiter::applyRequests() noexcept
{
    if (lookaheadRequest_.take()) {
        const int n = std::min(requestedSamples_.load(std::memory_order_relaxed), detector_.getCapacity());
        if (n != activeSamples_) {
            detector_.resize(n);
            wetDelay_.setLength(n);
            dryDelay_.setLength(n);
            activeSamples_ = n;
        }
    }
    if (resetRequest_.take()) {
        wetDelay_.clear();
        dryDelay_.clear();
        detector_.clearRing();
        envelope_ = 1.0f;
        bypassFade_.setTarget(bypassed_.load(std::memory_order_relaxed));
        bypassFade_.settle(); // a cleared limiter starts in its switch's state
    }
}

void CPeakLimiter::process(float* left, float* right, float* dryL, float* dryR, int count) noexcept
{
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    applyRequests();
    if (detectorOut_ == nullptr || blockCapacity_ <= 0)
        return;
    const bool withDry = dryL != nullptr && dryR != nullptr;
    for (int done = 0; done < count; done += blockCapacity_) {
        const int piece = std::min(blockCapacity_, count - done);
        processPiece(left + done, right + done, withDry ? dryL + done : nullptr, withDry ? dryR + done : nullptr,
                     piece);
    }
}

void CPeakLimiter::processPiece(float* left, float* right, float* dryL, float* dryR, int count) noexcept
{
    Run run;
    if (!beginPiece(run, left, right, dryL, dryR, count))
        return;
    for (int i = 0; i < count; ++i)
        stepSample(run, i);
    endPiece(run);
}

void CPeakLimiter::processGroup(CPeakLimiter* const* group, float* const* wetL, float* const* wetR,
                                float* const* dryL, float* const* dryR, int size, int count) noexcept
{
    processSideBySide(group, wetL, wetR, dryL, dryR, size, count);
}

bool CPeakLimiter::fitsWhole(int count) const noexcept
{
    return detectorOut_ != nullptr && count <= blockCapacity_;
}

bool CPeakLimiter::beginPiece(Run& run, float* left, float* right, float* dryL, float* dryR, int count) noexcept
{
    run.outputGain = outputGain_.load(std::memory_order_relaxed) * makeupGain_;
    run.autoRelease = releaseMs_.load(std::memory_order_relaxed) <= kAutoReleaseLimitMs;

    Norix::CStereoBuffer wet;
    wet.borrow(left, right, count);
    if (dryL != nullptr) {
        Norix::CStereoBuffer dry;
        dry.borrow(dryL, dryR, count);
        dryDelay_.process(dry, static_cast<unsigned>(count));
    }

    const bool bypassed = bypassed_.load(std::memory_order_relaxed);
    bypassFade_.setTarget(bypassed);
    run.fading = bypassFade_.isMoving();
    run.bypassed = bypassed;

    detector_.process(left, right, detectorOut_, count);
    wetDelay_.process(wet, static_cast<unsigned>(count));

    run.fall = autoReleaseFall_.load(std::memory_order_relaxed);
    run.attack = attackCoef_.load(std::memory_order_relaxed);
    run.release = releaseCoef_.load(std::memory_order_relaxed);
    run.releaseAtStart = run.release;

    if (bypassed && !run.fading) {
        // Bypassed: the wet pair only delayed; detector and envelope stay current for the way back.
        float envelope = envelope_;
        for (int i = 0; i < count; ++i)
            envelope = envelopeStep(envelope, detectorOut_[i], run.attack, run.release);
        envelope_ = envelope;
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

inline void CPeakLimiter::stepSample(Run& run, int i) noexcept
{
    constexpr float exponent = kRatioRecip - 1.0f;
    run.envelope = envelopeStep(run.envelope, detectorOut_[i], run.attack, run.release);
    const float envelope = run.envelope;

    const float g = envelope <= kThreshold ? 1.0f : kneeConstant_ * std::pow(envelope, exponent);
    run.g = g;

    if (run.autoRelease && g != 0.0f) {
        // The release time's target: unity gain (no reduction) has a fixed one, so the logarithm is only taken
        // while the limiter reduces.
        float target = kUnityReleaseTarget;
        if (g != 1.0f) {
            const float reduction = kDecibelsPerNeper * std::log(g);
            const float q = std::clamp(reduction / -24.0f, 0.0f, 1.0f);
            const float p = 1.0f - q;
            target = 650.0f * (1.0f - 7.0f * p / (6.0f * p + 1.0f)) + 0.1f + 1.0f;
        }
        const float step = target > run.autoReleaseTime ? kAutoReleaseRise : run.fall;
        const float previousTime = run.autoReleaseTime;
        run.autoReleaseTime = static_cast<float>(
            run.autoReleaseTime + static_cast<double>(target - run.autoReleaseTime) * step + kDenormalOffset);
        // The factor is formed in single precision (exp of the single-precision exponent), off the long double
        // exponential; a time that has settled within single precision keeps the factor it has.
        if (run.autoReleaseTime != previousTime || !run.releaseKnown) {
            run.release = std::exp(static_cast<float>(run.releaseScale / run.autoReleaseTime));
            run.releaseKnown = true;
        }
    }

    float* left = run.left;
    float* right = run.right;
    const float limitedLeft = safety(left[i] * g, run.followerLeft) * run.outputGain;
    const float limitedRight = safety(right[i] * g, run.followerRight) * run.outputGain;
    if (run.fading) { // on the way between limiting and bypassed: toward the unlimited signal
        const float w = bypassFade_.next();
        left[i] = limitedLeft + (left[i] - limitedLeft) * w;
        right[i] = limitedRight + (right[i] - limitedRight) * w;
    } else {
        left[i] = limitedLeft;
        right[i] = limitedRight;
    }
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
