// A lookahead peak limiter with a ceiling of full scale (1.0), run after each band's compressor and on the
// summed output.
//
// Threshold (1.0), ratio (10000) and attack (1 ms) are fixed; the release (1 ms or less selects a
// program-dependent "Auto" release), the output gain, bypass and the lookahead are set by the effect. The
// detector window and the delays of the wet and dry pairs always have the same length n, the lookahead in
// samples, at every sample rate. After the gain stage a safety stage divides each channel by a fast peak follower
// whenever that follower is above 1.0, so no sample leaves the limiter above the ceiling times the output gain.
//
// Bypass crossfades between the limited and the unlimited signal over kSwitchFadeMs; detector, envelope and
// delays keep running, so switching the limiter on or off while it limits leaves no click.
//
// Threads: as the band compressor. process runs on the audio thread; settings, bypass, lookahead and reset may
// come from any thread and are taken up at the start of the next block; memory is sized only while processing is
// stopped (construction, setSampleRate, resizeBuffers).
#pragma once

#include "dsp/CDynamicsProcessor.h"
#include "engine/dynamics/CLookaheadStage.h"
#include "framework/CRequest.h"

#include <atomic>

namespace DSP {

class CPeakLimiter : public CDynamicsProcessor {
public:
    // Codes of setParameter.
    enum Parameter : int {
        kRelease = 3,    // ms, >= 0; 1 ms or less selects the automatic release
        kOutputGain = 4, // linear factor after the safety stage, >= 0
        kBypass = 5,     // on from 0.5
    };
    static constexpr float kCeiling = 1.0f;
    // Longest lookahead the memory is sized for, at any rate.
    static constexpr float kMaxLookaheadMs = 20.0f;
    // Block size the detector buffer holds until resizeBuffers.
    static constexpr int kDefaultBlockSize = 4096;
    // Time the bypass switch takes to crossfade.
    static constexpr float kSwitchFadeMs = CLookaheadStage::kSwitchFadeMs;

    CPeakLimiter();
    ~CPeakLimiter() override;

    // [main thread, processing stopped] New rate: memory for kMaxLookaheadMs, coefficients recomputed, and the
    // lookahead time turned into samples again as setLookahead does (window and delays stay equal).
    void setSampleRate(float fs) override;
    // [any thread] Stores the bypass switch only (the master limiter's on/off).
    void setBypass(bool on) noexcept override;
    // [any thread] From the next block on: delays cleared, window zeroed, envelope 1.0. The current gain reads
    // 1.0 at once.
    void reset() noexcept override;
    // [any thread] From the next block on the limiter runs as a new one with the present settings that was reset
    // (as a new effect's limiters start): delays and detector window cleared, the envelope at 1.0, the safety
    // followers and the automatic release where a new one's start, the crossfade settled on the switch. The
    // current gain reads 1.0 at once. For a stream that starts afresh, which nothing of the audio before may reach.
    void restart() noexcept;
    // [main thread, processing stopped] Detector buffer for blocks of blockSize samples. False (buffer unchanged)
    // when blockSize < 1 or memory ran out.
    virtual bool resizeBuffers(int blockSize);

    // [audio thread] One block in place. left and right are required; the dry pair is delayed when both its
    // channels are given. Any count is accepted.
    void process(float* left, float* right, float* dryL, float* dryR, int count) noexcept;

    // [audio thread] process for size limiters at once (at most 8; each with its own pairs, any dry pair may be
    // null): the same output as one process call after the other, with their per-sample work run side by side.
    static void processGroup(CPeakLimiter* const* group, float* const* left, float* const* right,
                             float* const* dryL, float* const* dryR, int size, int count) noexcept;

    // [any thread] One setting (codes above). False, with the setting unchanged, for another code or a value out
    // of its domain.
    bool setParameter(int code, float value) noexcept;
    // [any thread] Lookahead of n = int(ms * 0.001 * fs + 1) samples for the window and both delays (at most
    // kMaxLookaheadMs), taken up at the next block; the delays keep their history and the window its most
    // recent peaks, and an unchanged length changes nothing. False for a negative or non-finite time.
    bool setLookahead(float ms) noexcept;

    // Readers (any thread).
    float getCurrentGain() const noexcept { return currentGain_.load(std::memory_order_relaxed); }
    float getLookaheadMs() const noexcept { return lookaheadMs_.load(std::memory_order_relaxed); }
    // Delay of the wet and dry pairs in samples, equal to the window length, from the next block on.
    int getLatencySamples() const noexcept { return stage_.getRequested(); }
    float getOutputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    // [audio thread] Automatic release time (ms) as of the last block.
    float getAutoReleaseTime() const noexcept { return autoReleaseTime_; }

private:
    void updateTimeCoefficients() noexcept;
    void applyRequests() noexcept;
    // What one piece's sample loop carries: its settings, as read once at its start, and its running values.
    struct Run {
        float outputGain = 1.0f, fall = 0.0f;
        double attack = 0.0, releaseScale = 0.0;
        float release = 1.0f, releaseAtStart = 1.0f;
        float envelope = 0.0f, autoReleaseTime = 0.0f, g = 1.0f, followerLeft = 0.0f, followerRight = 0.0f;
        bool autoRelease = false, bypassed = false, fading = false, releaseKnown = false;
        float* left = nullptr;
        float* right = nullptr;
    };
    // The piece up to its sample loop (detector, delays); false when nothing is left to do.
    bool beginPiece(Run& run, float* left, float* right, float* dryL, float* dryR, int count, int offset) noexcept;
    template <class Processor>
    friend void processSideBySide(Processor* const*, float* const*, float* const*, float* const*, float* const*,
                                  int, int) noexcept;
    template <class Processor>
    friend void processAlone(Processor&, float*, float*, float*, float*, int) noexcept;
    void stepSample(Run& run, int i) noexcept;
    void stepReleaseTime(Run& run, float target) noexcept;
    void stepReleaseTimeToGain(Run& run, float gain, float logGain) noexcept;
    void fallReleaseTime(Run& run, double numerator, double d) noexcept;
    // Four pieces' sample loops at once in a vector kernel; false (nothing done) unless each runs a fixed release
    // without crossfade.
    static bool stepFour(CPeakLimiter* const* four, Run* runs, int count) noexcept;
    void endPiece(Run& run) noexcept;
    int lookaheadSamplesFor(float ms, float fs) const noexcept;

    // Fixed settings.
    static constexpr float kThreshold = 1.0f;
    static constexpr float kRatioRecip = 0.0001f;
    static constexpr float kAttackMs = 1.0f;

    // Settings (any thread).
    std::atomic<float> releaseMs_{50.0f};  // 1 or less: automatic release
    std::atomic<float> outputGain_{1.0f};
    std::atomic<float> lookaheadMs_{5.0f};

    // Requests to the audio thread.
    Norix::CRequest resetRequest_;
    Norix::CRequest restartRequest_;

    // Derived coefficients.
    std::atomic<float> attackCoef_{0.0f};
    std::atomic<float> releaseCoef_{0.0f}; // also moved by the automatic release on the audio thread
    std::atomic<float> autoReleaseFall_{0.0f};
    static constexpr float kAutoReleaseRise = 1.0f;
    float kneeConstant_ = 1.0f;            // threshold ^ (1 - ratio reciprocal)
    float makeupGain_ = 1.0f;              // (1 / knee constant + 1) * 0.5

    // Memory (sized while processing is stopped): window, delays, crossfade and the detector buffer.
    CLookaheadStage stage_;

    // Running state (audio thread).
    std::atomic<float> currentGain_{1.0f}; // read by meters
    float envelope_ = 0.0f;
    float followerLeft_ = 0.0f;            // safety-stage peak followers
    float followerRight_ = 0.0f;
    float autoReleaseTime_ = 0.0f;         // ms
};

} // namespace DSP
