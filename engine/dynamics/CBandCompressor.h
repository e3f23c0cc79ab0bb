// The dynamics stage of one band: a feed-forward peak compressor with lookahead.
//
// Each process call receives two stereo pairs of the band: the wet pair, compressed in place, and the dry pair, an
// unprocessed copy that the band later mixes back for its dry/wet control. Both pairs are delayed by the lookahead
// so that they stay sample-aligned; only the wet pair is multiplied by the computed gain. A detector window of the
// last n input peaks (n = the lookahead in samples) feeds a half-life envelope, a hard- or soft-knee gain computer
// and, for release times of 1 ms or less, a program-dependent ("Auto") release.
//
// Bypass does not cut: the gain crossfades to unity (and back) over kSwitchFadeMs while the detector, the envelope
// and both delays keep running, so the switch neither clicks nor starts from a stale state. A new lookahead keeps
// the delays' history and the detector's recent peaks; an unchanged one changes nothing.
//
// Threads: process runs on the audio thread. Settings, the two switches, the lookahead and reset may come from any
// thread while audio runs: they store scalars, and whatever touches the ring, the delays or the envelope is
// handed to the audio thread, which takes it up at the start of its next block. Memory is sized only while
// processing is stopped (construction, setSampleRate, resizeBuffers): for the longest lookahead at the rate and
// for the block size, so process never allocates, and a block longer than the block size is processed in pieces.
#pragma once

#include "dsp/CDynamicsProcessor.h"
#include "engine/dynamics/CLookaheadStage.h"
#include "framework/CRequest.h"

#include <atomic>

namespace DSP {

class CBandCompressor : public CDynamicsProcessor {
public:
    // Codes of setParameter.
    enum Parameter : int {
        kThreshold = 0, // linear amplitude, > 0
        kRatio = 1,     // ratio, > 0; exactly 10 means limiting (10000)
        kAttack = 2,    // ms, >= 0
        kRelease = 3,   // ms, >= 0; 1 ms or less selects the automatic release
        kBoost = 4,     // linear output factor, >= 0
        kBypass = 7,    // on from 0.5
    };
    // Longest lookahead the memory is sized for, at any rate.
    static constexpr float kMaxLookaheadMs = 100.0f;
    // Block size the buffers hold until resizeBuffers.
    static constexpr int kDefaultBlockSize = 4096;
    // Time the bypass switch takes to crossfade.
    static constexpr float kSwitchFadeMs = CLookaheadStage::kSwitchFadeMs;

    CBandCompressor();
    ~CBandCompressor() override;

    // [main thread, processing stopped] New rate: memory for kMaxLookaheadMs at that rate, time coefficients and
    // the automatic release recomputed. The lookahead keeps its number of samples (all bands stay aligned); its
    // time in ms is restated for the new rate.
    void setSampleRate(float fs) override;
    // [any thread] Clears both delays from the next block on; the current gain reads 1.0 at once. Envelope,
    // detector window and smoothed settings stay.
    void reset() noexcept override;
    // [any thread] From the next block on the compressor runs as a new one with the present settings that was
    // reset (as a new effect's compressors start): both delays and the detector window cleared, the envelope and
    // the automatic release where a new one's start, the smoothed settings at their targets and the crossfade
    // settled on the switch. The current gain reads 1.0 at once. For a stream that starts afresh, which nothing of
    // the audio before may reach.
    void restart() noexcept;
    // [main thread, processing stopped] Detector and display buffers for blocks of blockSize samples (zeroed).
    // False (buffers unchanged) when blockSize < 1 or memory ran out.
    virtual bool resizeBuffers(int blockSize);

    // [audio thread] One block in place. wetL and wetR are required; the dry pair may be null (then it is not
    // delayed). Any count is accepted.
    void process(float* wetL, float* wetR, float* dryL, float* dryR, int count) noexcept;

    // [audio thread] process for size processors at once (at most 8; each with its own pairs, any dry pair may
    // be null): the same output as one process call after the other, with their per-sample work run side by side.
    static void processGroup(CBandCompressor* const* group, float* const* wetL, float* const* wetR,
                             float* const* dryL, float* const* dryR, int size, int count) noexcept;

    // [any thread] One setting (codes above; 5 and 6 are accepted and change nothing). False, with the setting
    // unchanged, for an unknown code or a value out of its domain (not a number, or not positive where required).
    bool setParameter(int code, float value) noexcept;
    // [any thread] Lookahead of int(fs * ms * 0.001) samples (the product in single precision), at most
    // kMaxLookaheadMs. Taken up at the next block (or, while held, at takeLookahead): the delays keep their
    // history and read it at the new length, the detector keeps its most recent peaks. False for a negative or
    // non-finite time.
    bool setLookaheadMs(float ms) noexcept;
    // [any thread] Lookahead of n samples (at most the memory holds); the time becomes n / fs * 1000 ms. False for
    // n < 0.
    bool setLookaheadSamples(int n) noexcept;
    // [main thread, before processing] With held lookaheads, a new lookahead waits for takeLookahead instead of
    // the next block, so that an owner can switch several processors in the same block.
    void setLookaheadHeld(bool held) noexcept { lookaheadHeld_ = held; }
    // [main thread, before processing] With dry from input, process fills the dry pair it is given with the
    // input delayed by the lookahead, whatever the pair held: the output an owner gets by copying the input into
    // the dry pair first, without a second delay.
    void setDryFromInput(bool on) noexcept { stage_.setDryFromWet(on); }
    // [audio thread] Takes up the lookahead set last, now.
    void takeLookahead() noexcept;
    // [audio thread] The smoothed settings (threshold, ratio, boost) take their targets as they are at the next
    // block, as on the first block, instead of gliding toward them: for a stream that starts afresh.
    void settleSettings() noexcept { primed_ = false; }
    // [audio thread] The lookahead in samples the delays run at.
    int getActiveLookaheadSamples() const noexcept { return stage_.getActive(); }
    // [any thread] Gain computer with a soft knee.
    void setSoftKnee(bool on) noexcept { softKnee_.store(on, std::memory_order_relaxed); }
    // [any thread] The larger makeup gain.
    void setAutoGain(bool on) noexcept;
    // [any thread] Knee constant and makeup gain are recomputed from the smoothed settings at the next block.
    void updateMakeupGain() noexcept;
    // [any thread] The gain display is zeroed over its capacity at the next block.
    void clearGainDisplay() noexcept;

    // Readers.
    float getCurrentGain() const noexcept { return currentGain_.load(std::memory_order_relaxed); } // [any thread]
    float getLookaheadMs() const noexcept { return lookaheadMs_.load(std::memory_order_relaxed); } // [any thread]
    // [any thread] Delay of both pairs in samples (the window length) from the next block on.
    int getLookaheadSamples() const noexcept { return stage_.getRequested(); }
    bool getSoftKnee() const noexcept { return softKnee_.load(std::memory_order_relaxed); }
    bool getAutoGain() const noexcept { return autoGain_.load(std::memory_order_relaxed); }
    // [audio thread] Gain (without boost and makeup) and detector level of each sample of the last block, for
    // the first getDisplayCapacity() samples.
    const float* getGainDisplay() const noexcept { return gainDisplay_; }
    const float* getLevelDisplay() const noexcept { return levelDisplay_; }
    int getDisplayCapacity() const noexcept { return stage_.getBlockCapacity(); }
    // [audio thread] Makeup gain and automatic release time (ms) as of the last block.
    float getMakeupGain() const noexcept { return makeupGain_; }
    float getAutoReleaseTime() const noexcept { return autoReleaseTime_; }

private:
    void updateTimeCoefficients() noexcept;
    void applyRequests() noexcept;
    void updateGainStaging(bool autoGain) noexcept;
    // What one piece's sample loop carries: its settings, as read once at its start, and its running values.
    struct Run {
        float threshold = 1.0f, ratioRecip = 1.0f, boost = 1.0f, fs = 44100.0f, fall = 0.0f;
        double attack = 0.0;
        float release = 1.0f, releaseAtStart = 1.0f;
        float envelope = 0.0f, autoReleaseTime = 0.0f, g = 1.0f;
        bool softKnee = false, autoGain = false, autoRelease = false, gliding = false;
        bool bypassed = false, fading = false, releaseKnown = false;
        float* wetL = nullptr;
        float* wetR = nullptr;
        int shown = 0, offset = 0;
    };
    // The piece up to its sample loop (settings, detector, delays); false when nothing is left to do (bypassed).
    bool beginPiece(Run& run, float* wetL, float* wetR, float* dryL, float* dryR, int count, int offset) noexcept;
    template <class Processor>
    friend void processSideBySide(Processor* const*, float* const*, float* const*, float* const*, float* const*,
                                  int, int) noexcept;
    template <class Processor>
    friend void processAlone(Processor&, float*, float*, float*, float*, int) noexcept;
    void stepSample(Run& run, int i) noexcept;
    // Four pieces' sample loops at once in a vector kernel; false (nothing done) unless each is steady (hard
    // knee, fixed release, no glide, no crossfade) and whole.
    static bool stepFour(CBandCompressor* const* four, Run* runs, int count) noexcept;
    void endPiece(Run& run) noexcept;
    void followEnvelope(int count) noexcept;

    // Settings (any thread).
    std::atomic<float> threshold_{1.0f};    // linear
    std::atomic<float> ratioRecip_{2.0f};   // 1 / ratio
    std::atomic<float> attackMs_{5.0f};
    std::atomic<float> releaseMs_{50.0f};   // 1 or less: automatic release
    std::atomic<float> boost_{1.0f};        // linear
    std::atomic<bool> softKnee_{false};
    std::atomic<bool> autoGain_{false};
    std::atomic<float> lookaheadMs_{kMaxLookaheadMs};

    // Requests to the audio thread.
    Norix::CRequest resetRequest_;
    Norix::CRequest restartRequest_;
    Norix::CRequest stagingRequest_;
    Norix::CRequest displayRequest_;

    // Derived coefficients.
    std::atomic<float> attackCoef_{0.0f};
    std::atomic<float> releaseCoef_{0.0f};  // also moved by the automatic release on the audio thread
    std::atomic<float> autoReleaseFall_{0.0f};
    static constexpr float kAutoReleaseRise = 1.0f;

    // Memory (sized while processing is stopped): window, delays, crossfade and the pieces' buffers.
    CLookaheadStage stage_;
    float* gainDisplay_ = nullptr;          // as long as the stage's block capacity
    float* levelDisplay_ = nullptr;
    bool lookaheadHeld_ = false;            // set before processing

    // Running state (audio thread).
    std::atomic<float> currentGain_{1.0f};  // read by meters
    float envelope_ = 0.0f;
    float smoothedThreshold_ = 1.0f;
    float smoothedRatioRecip_ = 2.0f;
    float smoothedBoost_ = 1.0f;
    bool primed_ = false;                   // the smoothed settings start on the first targets
    float kneeConstant_ = 1.0f;             // smoothed threshold ^ (1 - smoothed ratio reciprocal)
    float makeupGain_ = 1.0f;
    bool stagedAutoGain_ = false;           // the switch the makeup gain was computed with
    float autoReleaseTime_ = 0.0f;          // ms
};

} // namespace DSP
