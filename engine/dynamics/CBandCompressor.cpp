/*
 * Computes one band's compression gain per sample and applies it to the delayed wet pair. Setters
 * store atomics or post requests, and the audio thread alone changes the smoothed settings, gain
 * staging and envelope. A piece runs in a fixed order: beginPiece reads the settings into a Run
 * and advances the delays, stepSample or stepFour carries the Run through the samples, and
 * endPiece writes the running values back. When beginPiece returns false the Run holds no
 * envelope, so endPiece must not follow it.
 */
#include "engine/dynamics/CBandCompressor.h"

#include "dspvector/DspVector.h"
#include "engine/dynamics/DynamicsGroup.h"
#include "engine/dynamics/DynamicsKernels.h"
#include "engine/dynamics/DynamicsMath.h"
#include "engine/dynamics/GainLaw.h"
#include "platform/plat_vector.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {

constexpr float kDefaultRate = 44100.0f;
constexpr float kLimitingRatio = 10000.0f;   // a ratio of exactly 10 limits
constexpr float kAutoReleaseLimitMs = 1.0f;  // release times up to this select the automatic release
constexpr double kDenormalOffset = 1e-19;
constexpr double kGlideStep = 0.005;         // share of the remaining distance a smoothed setting moves per sample
constexpr float kGlideTolerance = 1e-4f;     // relative distance below which a smoothed setting lands on its target
constexpr float kDecibelsPerNeper = 8.685889638065037f;
// The automatic release's target time at unity gain (no reduction).
const float kUnityReleaseTarget = [] {
    // The formula of stepSample at p = 1: the fraction is 6 / 6, so the first term vanishes and
    // about 1.1 ms remains. At p = 0 it gives about 201.1 ms.
    const float p = 1.0f;
    return 200.0f * (1.0f - 6.0f * p / (5.0f * p + 1.0f)) + 0.1f + 1.0f;
}();

// Makeup gain from the knee constant: the larger formula with auto gain, an eighth of it without; at least 1.
float makeupFor(float kneeConstant, bool autoGain) noexcept
{
    // A knee constant of 0.178 gives (5.62 + 0.7) * 0.441 = 2.79 with auto gain; an eighth of that
    // is 0.35, which the floor raises to 1. Without auto gain the result exceeds 1 only once 1 /
    // kneeConstant passes about 17.4.
    double d = (1.0 / kneeConstant + 0.7) * 0.58823526 * 0.75;
    if (!autoGain)
        d *= 0.125;
    return std::max(1.0f, static_cast<float>(d));
}

bool needsGlide(float target, float smoothed) noexcept
{
    // The floor of 1e-3 gives a target of 0 an absolute tolerance of 1e-7. With a purely relative
    // tolerance a boost of 0 would never be reached, since glide only approaches it.
    return std::fabs(target - smoothed) > kGlideTolerance * std::max(std::fabs(target), 1e-3f);
}

float glide(float smoothed, float target) noexcept
{
    // Each step leaves 99.5 % of the distance: from 1.0 toward 2.0 the first result is 1.005, and
    // after 1000 steps about 0.7 % is left. The offset keeps a value that decays toward 0 out of
    // the denormal range.
    return static_cast<float>(smoothed + kDenormalOffset + (static_cast<double>(target) - smoothed) * kGlideStep);
}

const DynamicsKernels::Kind kKernelKind = DynamicsKernels::bestKind();

} // namespace

CBandCompressor::CBandCompressor()
{
    autoReleaseFall_.store(autoReleaseFallFactor(kDefaultRate), std::memory_order_relaxed);
    updateTimeCoefficients();

    const int lookahead = static_cast<int>(kMaxLookaheadMs * kDefaultRate * 0.001f); // 4410
    stage_.reserve(lookahead);
    // Inside a constructor the virtual call reaches this class's resizeBuffers, even when a
    // derived object is being built.
    resizeBuffers(kDefaultBlockSize);

    // The construction lookahead is in place before the first block.
    stage_.start(lookahead);
    stage_.setFadeRate(kDefaultRate);
}

CBandCompressor::~CBandCompressor()
{
    DSP::freeBuffer(gainDisplay_);
    DSP::freeBuffer(levelDisplay_);
}

void CBandCompressor::setSampleRate(float fs)
{
    if (!isValidSampleRate(fs))
        return;
    // The base class takes the rate first, because updateTimeCoefficients reads it back through
    // getSampleRate.
    CDynamicsProcessor::setSampleRate(fs);
    const int kept = stage_.getRequested();
    // The kept sample count can exceed 100 ms at a lower rate: 9600 samples from 96 kHz are 200 ms
    // at 48 kHz, where 100 ms needs only 4800. Reserving the larger of the two keeps the lookahead
    // unshortened.
    stage_.reserve(std::max(static_cast<int>(kMaxLookaheadMs * fs * 0.001f), kept));
    autoReleaseFall_.store(autoReleaseFallFactor(fs), std::memory_order_relaxed);
    updateTimeCoefficients();
    lookaheadMs_.store(static_cast<float>(kept / static_cast<double>(fs) * 1000.0), std::memory_order_relaxed);
    stage_.setFadeRate(fs);
}

void CBandCompressor::updateTimeCoefficients() noexcept
{
    // Both coefficients are stored whichever time changed, so a new attack also puts the release
    // coefficient back to the one releaseMs_ gives.
    const float fs = getSampleRate();
    attackCoef_.store(attackCoefficient(attackMs_.load(std::memory_order_relaxed), fs), std::memory_order_relaxed);
    releaseCoef_.store(releaseCoefficient(releaseMs_.load(std::memory_order_relaxed), fs),
                       std::memory_order_relaxed);
}

void CBandCompressor::reset() noexcept
{
    currentGain_.store(1.0f, std::memory_order_relaxed);
    resetRequest_.post();
}

void CBandCompressor::restart() noexcept
{
    currentGain_.store(1.0f, std::memory_order_relaxed);
    restartRequest_.post();
}

bool CBandCompressor::resizeBuffers(int blockSize)
{
    if (blockSize < 1)
        return false;
    // The new displays are allocated before the old ones are freed, so a failure leaves the old
    // ones in use. The stage is resized last in the test, once both displays exist, because its
    // block capacity is the length the audio thread assumes for them.
    float* gain = DSP::allocBuffer(blockSize);
    float* level = DSP::allocBuffer(blockSize);
    if (gain == nullptr || level == nullptr || !stage_.resizeBlock(blockSize)) {
        DSP::freeBuffer(gain);
        DSP::freeBuffer(level);
        return false;
    }
    DSP::freeBuffer(gainDisplay_);
    DSP::freeBuffer(levelDisplay_);
    gainDisplay_ = gain;
    levelDisplay_ = level;
    return true;
}

bool CBandCompressor::setParameter(int code, float value) noexcept
{
    // This comes before the range tests because a NaN compares false with everything and would
    // pass them.
    if (!std::isfinite(value))
        return false;
    switch (code) {
    case kThreshold:
        if (value <= 0.0f)
            return false;
        threshold_.store(value, std::memory_order_relaxed);
        updateMakeupGain();
        return true;
    case kRatio:
        if (value <= 0.0f)
            return false;
        // Only the exact value is replaced: 10 stores a reciprocal of 0.0001, while 9.9 stores
        // about 0.101.
        if (value == 10.0f)
            value = kLimitingRatio;
        ratioRecip_.store(1.0f / value, std::memory_order_relaxed);
        updateMakeupGain();
        return true;
    case kAttack:
    case kRelease:
        if (value < 0.0f)
            return false;
        (code == kAttack ? attackMs_ : releaseMs_).store(value, std::memory_order_relaxed);
        updateTimeCoefficients();
        return true;
    case kBoost:
        if (value < 0.0f)
            return false;
        boost_.store(value, std::memory_order_relaxed);
        return true;
    case 5:
    case 6:
        return true;
    case kBypass: {
        const bool on = value >= 0.5f;
        bypassed_.store(on, std::memory_order_relaxed);
        if (on)
            currentGain_.store(1.0f, std::memory_order_relaxed);
        return true;
    }
    default:
        return false;
    }
}

bool CBandCompressor::setLookaheadMs(float ms) noexcept
{
    if (!std::isfinite(ms) || ms < 0.0f)
        return false;
    const float fs = getSampleRate();
    const float product = fs * ms;
    const int capacity = stage_.getCapacity();
    int n = capacity;
    // The comparison is made in floating point, so a product too large for an int, or infinite,
    // takes the capacity instead of an undefined conversion. The count is truncated: 5 ms at 44100
    // Hz is 220.5, hence 220 samples, while lookaheadMs_ still reads the 5 ms asked for.
    if (static_cast<double>(product) * 0.001 < capacity)
        n = static_cast<int>(static_cast<double>(product) * 0.001);
    else
        ms = static_cast<float>(capacity / static_cast<double>(fs) * 1000.0); // as long as the memory allows
    lookaheadMs_.store(ms, std::memory_order_relaxed);
    stage_.request(n);
    return true;
}

bool CBandCompressor::setLookaheadSamples(int n) noexcept
{
    if (n < 0)
        return false;
    // Limited before the time is derived, so that lookaheadMs_ describes the length actually
    // requested.
    n = std::min(n, stage_.getCapacity());
    lookaheadMs_.store(static_cast<float>(n / static_cast<double>(getSampleRate()) * 1000.0),
                       std::memory_order_relaxed);
    stage_.request(n);
    return true;
}

void CBandCompressor::setAutoGain(bool on) noexcept
{
    autoGain_.store(on, std::memory_order_relaxed);
    updateMakeupGain();
}

void CBandCompressor::updateMakeupGain() noexcept
{
    // The knee constant and makeup gain are plain floats owned by the audio thread, so this only
    // posts a request that beginPiece takes.
    stagingRequest_.post();
}

void CBandCompressor::clearGainDisplay() noexcept
{
    displayRequest_.post();
}

void CBandCompressor::updateGainStaging(bool autoGain) noexcept
{
    // The makeup gain is derived from the knee constant and must follow it. Both have to be
    // renewed whenever a smoothed threshold or ratio moves; stagedAutoGain_ lets beginPiece notice
    // a changed switch without a request.
    kneeConstant_ = GainLaw::kneeConstant(smoothedThreshold_, smoothedRatioRecip_);
    makeupGain_ = makeupFor(kneeConstant_, autoGain);
    stagedAutoGain_ = autoGain;
}

void CBandCompressor::takeLookahead() noexcept
{
    stage_.takeRequest();
}

void CBandCompressor::applyRequests() noexcept
{
    if (!lookaheadHeld_)
        stage_.takeRequest();
    if (resetRequest_.take())
        stage_.clear(bypassed_.load(std::memory_order_relaxed)); // a cleared processor starts in its switch's state
    // With a reset pending too, the restart runs after it, so the restarted state is the one that
    // stands.
    if (restartRequest_.take()) {
        stage_.restart(bypassed_.load(std::memory_order_relaxed));
        envelope_ = 0.0f;
        autoReleaseTime_ = 0.0f;
        primed_ = false; // the smoothed settings and the makeup gain are taken from the settings at this block
        // endPiece may have left a coefficient of the automatic release in releaseCoef_, which
        // belongs to the audio before the restart.
        restoreReleaseCoefficient(releaseCoef_, releaseMs_);
        platVecZero(gainDisplay_, stage_.getBlockCapacity());
        platVecZero(levelDisplay_, stage_.getBlockCapacity());
    }
    if (displayRequest_.take()) {
        platVecZero(gainDisplay_, stage_.getBlockCapacity());
    }
}

void CBandCompressor::process(float* wetL, float* wetR, float* dryL, float* dryR, int count) noexcept
{
    processAlone(*this, wetL, wetR, dryL, dryR, count);
}

void CBandCompressor::processGroup(CBandCompressor* const* group, float* const* wetL, float* const* wetR,
                                   float* const* dryL, float* const* dryR, int size, int count) noexcept
{
    processSideBySide(group, wetL, wetR, dryL, dryR, size, count);
}

bool CBandCompressor::beginPiece(Run& run, float* wetL, float* wetR, float* dryL, float* dryR, int count,
                                 int offset) noexcept
{
    // With a capacity of 4096, a piece of 512 samples at offset 3840 shows 256 of them, and one at
    // offset 4096 or later shows none.
    const int shown = std::clamp(stage_.getBlockCapacity() - offset, 0, count); // samples that reach the displays

    const bool bypassed = bypassed_.load(std::memory_order_relaxed);
    // The target is set before isMoving is asked, so that a switch flipped since the last piece is
    // seen in this one.
    stage_.fade().setTarget(bypassed);
    const bool fading = stage_.fade().isMoving();
    if (bypassed && !fading) {
        // Bypassed: both pairs only delayed; detector and envelope stay current for the way back.
        stage_.advance(wetL, wetR, dryL, dryR, count);
        followEnvelope(count);
        platVecZero(gainDisplay_ + offset, shown);
        platVecZero(levelDisplay_ + offset, shown);
        currentGain_.store(1.0f, std::memory_order_relaxed);
        return false;
    }

    // Settings, once for the piece.
    run.threshold = threshold_.load(std::memory_order_relaxed);
    run.ratioRecip = ratioRecip_.load(std::memory_order_relaxed);
    run.boost = boost_.load(std::memory_order_relaxed);
    run.softKnee = softKnee_.load(std::memory_order_relaxed);
    run.autoGain = autoGain_.load(std::memory_order_relaxed);
    run.autoRelease = releaseMs_.load(std::memory_order_relaxed) <= kAutoReleaseLimitMs;
    run.fs = getSampleRate();
    run.fall = autoReleaseFall_.load(std::memory_order_relaxed);
    run.attack = attackCoef_.load(std::memory_order_relaxed);
    run.release = releaseCoef_.load(std::memory_order_relaxed);
    // Remembered so that endPiece can tell whether a setter replaced the coefficient while the
    // piece ran.
    run.releaseAtStart = run.release;
    run.bypassed = bypassed;
    run.fading = fading;
    run.wetL = wetL;
    run.wetR = wetR;
    run.shown = shown;
    run.offset = offset;

    // Smoothed settings: the first targets are taken as they are; later ones are glided toward and landed on.
    const float threshold = run.threshold;
    const float ratioRecip = run.ratioRecip;
    const float boost = run.boost;
    bool restage = false;
    if (!primed_) {
        primed_ = true;
        smoothedThreshold_ = threshold;
        smoothedRatioRecip_ = ratioRecip;
        smoothedBoost_ = boost;
        restage = true;
    }
    run.gliding = needsGlide(threshold, smoothedThreshold_) || needsGlide(ratioRecip, smoothedRatioRecip_) ||
                  needsGlide(boost, smoothedBoost_);
    // A change too small to glide is taken in one step: from a threshold of 0.5 to 0.50001 the
    // distance is 0.00001, below the tolerance of 0.00005. The staging still has to follow it.
    if (!run.gliding &&
        (smoothedThreshold_ != threshold || smoothedRatioRecip_ != ratioRecip || smoothedBoost_ != boost)) {
        smoothedThreshold_ = threshold;
        smoothedRatioRecip_ = ratioRecip;
        smoothedBoost_ = boost;
        restage = true;
    }
    // The request is taken first in the test, so it is consumed even when the switch has changed
    // as well and does not cause a second restaging later.
    if (stagingRequest_.take() || run.autoGain != stagedAutoGain_)
        restage = true;
    if (restage)
        updateGainStaging(run.autoGain);

    // From here on the wet pair holds the delayed samples and levels() the detector levels of this
    // piece. Both must be in place before the sample loop, which scales the one by a gain found
    // from the other.
    stage_.advance(wetL, wetR, dryL, dryR, count);

    run.envelope = envelope_;
    run.autoReleaseTime = autoReleaseTime_;
    // The stored coefficient may stem from a fixed release time, so the automatic release works
    // out its own at least once in each piece, even if its time has settled.
    run.releaseKnown = false;
    run.g = 1.0f;
    return true;
}

inline void CBandCompressor::stepSample(Run& run, int i) noexcept
{
    const float x = stage_.levels()[i];
    // The release coefficient is the one the previous sample left. The first sample of a piece
    // therefore uses the stored one, even with the automatic release.
    run.envelope = envelopeStep(run.envelope, x, run.attack, run.release);
    const float envelope = run.envelope;

    if (run.gliding) {
        // The settings land on their targets at the first sample that finds all three close enough, the same
        // test a piece starts with, so that where the blocks are cut changes nothing.
        if (needsGlide(run.threshold, smoothedThreshold_) || needsGlide(run.ratioRecip, smoothedRatioRecip_) ||
            needsGlide(run.boost, smoothedBoost_)) {
            smoothedThreshold_ = glide(smoothedThreshold_, run.threshold);
            smoothedRatioRecip_ = glide(smoothedRatioRecip_, run.ratioRecip);
            smoothedBoost_ = glide(smoothedBoost_, run.boost);
        } else {
            smoothedThreshold_ = run.threshold;
            smoothedRatioRecip_ = run.ratioRecip;
            smoothedBoost_ = run.boost;
            run.gliding = false;
        }
        // Also needed on the landing sample, since the settings have just moved by their last
        // small distance.
        updateGainStaging(run.autoGain);
    }

    const float t = smoothedThreshold_;
    const float exponent = GainLaw::exponentOf(smoothedRatioRecip_);
    float g;
    if (run.softKnee) {
        g = GainLaw::softKnee(envelope, t, smoothedRatioRecip_);
    } else {
        // With the automatic release the gain feeds the release time: that recurrence keeps the library's
        // powf. Without it, the power is the one the vector kernels compute.
        g = GainLaw::hardKnee(envelope, t, kneeConstant_, [&]() __attribute__((always_inline)) {
            return run.autoRelease ? std::pow(envelope, exponent) : DynamicsMath::powf(envelope, exponent);
        });
    }
    run.g = g;

    // A gain of exactly 0 leaves the release time and its coefficient as they are.
    if (run.autoRelease && g != 0.0f) {
        // Unity gain has a fixed target (no logarithm); a time that has settled keeps its factor.
        float target = kUnityReleaseTarget;
        if (g != 1.0f) {
            // The reduction in decibels, as a share of 48 dB, sets the target: 24 dB gives q = p =
            // 0.5 and 200 * (1 - 3 / 3.5) + 1.1, about 29.7 ms. From 48 dB on it stays at about
            // 201.1 ms.
            const float reduction = kDecibelsPerNeper * std::log(g);
            const float q = std::clamp(reduction / -48.0f, 0.0f, 1.0f);
            const float p = 1.0f - q;
            target = 200.0f * (1.0f - 6.0f * p / (5.0f * p + 1.0f)) + 0.1f + 1.0f;
        }
        // A rise of 1 takes a longer target over within one sample, while a shorter one is
        // approached by the share run.fall per sample.
        const float step = target > run.autoReleaseTime ? kAutoReleaseRise : run.fall;
        const float previousTime = run.autoReleaseTime;
        run.autoReleaseTime = static_cast<float>(
            run.autoReleaseTime + static_cast<double>(target - run.autoReleaseTime) * step + kDenormalOffset);
        if (run.autoReleaseTime != previousTime || !run.releaseKnown) {
            run.release = releaseCoefficient(run.autoReleaseTime, run.fs);
            run.releaseKnown = true;
        }
    }

    float total = smoothedBoost_ * makeupGain_ * g;
    if (run.fading) // on the way between compressing and bypassed: toward unity gain
        total += (1.0f - total) * stage_.fade().next();
    run.wetL[i] *= total;
    run.wetR[i] *= total;
    if (i < run.shown) {
        gainDisplay_[run.offset + i] = run.bypassed ? 0.0f : g;
        levelDisplay_[run.offset + i] = run.bypassed ? 0.0f : x;
    }
}

bool CBandCompressor::stepFour(CBandCompressor* const* four, Run* runs, int count) noexcept
{
    DynamicsKernels::CompressorLanes lanes;
    for (int k = 0; k < DynamicsKernels::kLanes; ++k) {
        CBandCompressor& p = *four[k];
        const Run& run = runs[k];
        // The kernel is given one factor per lane and the displays from their first element, so
        // settings that move within the piece, a later offset or a partly shown piece must go
        // through stepSample. Returning here is harmless at any lane, because only the local lanes
        // have been filled.
        if (run.gliding || run.softKnee || run.autoRelease || run.fading || run.offset != 0 || run.shown != count)
            return false;
        lanes.level[k] = p.stage_.levels();
        lanes.left[k] = run.wetL;
        lanes.right[k] = run.wetR;
        lanes.gainShown[k] = p.gainDisplay_;
        lanes.levelShown[k] = p.levelDisplay_;
        lanes.threshold[k] = p.smoothedThreshold_;
        lanes.power[k] = GainLaw::exponentOf(p.smoothedRatioRecip_);
        lanes.knee[k] = p.kneeConstant_;
        lanes.factor[k] = p.smoothedBoost_ * p.makeupGain_;
        lanes.attack[k] = run.attack;
        lanes.release[k] = run.release;
        lanes.envelope[k] = run.envelope;
        lanes.gain[k] = run.g;
    }
    DynamicsKernels::compress(kKernelKind, lanes, count);
    // Only the envelope and the last gain come back. The release coefficient cannot have changed,
    // since lanes with the automatic release were turned away.
    for (int k = 0; k < DynamicsKernels::kLanes; ++k) {
        runs[k].envelope = lanes.envelope[k];
        runs[k].g = lanes.gain[k];
    }
    return true;
}

void CBandCompressor::endPiece(Run& run) noexcept
{
    // A piece without samples puts the envelope and release time back as they were and reports a
    // gain of 1.
    envelope_ = run.envelope;
    autoReleaseTime_ = run.autoReleaseTime;
    currentGain_.store(run.bypassed ? 1.0f : run.g, std::memory_order_relaxed);
    // The automatic release hands its coefficient on to the next block, unless a release setting replaced it
    // meanwhile.
    if (run.autoRelease)
        releaseCoef_.compare_exchange_strong(run.releaseAtStart, run.release, std::memory_order_relaxed);
}

void CBandCompressor::followEnvelope(int count) noexcept
{
    // Uses the stored coefficients and leaves autoReleaseTime_ alone, so during bypass the
    // envelope falls at the last release coefficient stored, and the automatic release resumes
    // from the time it had reached.
    envelope_ = stage_.follow(envelope_, attackCoef_.load(std::memory_order_relaxed),
                              releaseCoef_.load(std::memory_order_relaxed), count);
}

} // namespace DSP
