// Splits a stereo signal into one to four bands with the Linkwitz-Riley crossover bank (12 to 96 dB per octave),
// whose bands add up to an allpass-filtered copy of the input. Split-frequency changes glide in time, not in
// blocks: every kGlideStepSamples samples of the stream each moving crossover covers a share of its remaining
// distance such that half of it is left after kGlideHalfLifeSeconds, at any rate. The steps fall on a grid of
// the stream's samples, whatever the host's block lengths, so the output does not depend on them. A new splitter
// starts at its targets (the first split block sets every crossover to its frequency), and so does a splitter
// whose network changed (band count, cleared state), since its filters start afresh anyway.
//
// The band-count, split-frequency, rate and splitter-property operations are the base class's; the four
// inherited lowpasses are still designed but do not process audio here.
//
// Threads: setters on parameter threads store scalars (targets, slope, rate, band count) and post a state clear
// where one is due; processStereo takes them at the start of each block on the audio thread and designs the bank
// there, in fixed storage. So the audio thread owns the bank outright: no coefficient set is ever written while a
// block reads it, and a gliding crossover allocates nothing.
#pragma once

#include "engine/crossover/CBandSplitter.h"
#include "engine/crossover/CCrossoverBank.h"

#include <atomic>
#include <cstdint>

namespace DSP {

class CSmoothBandSplitter : public CBandSplitter {
public:
    // The slopes of splitter types 0..4, in dB per octave.
    static constexpr int32_t kSlopeTable[5] = {12, 24, 36, 48, 96};
    // Samples between two glide steps, and the time in which a glide halves its remaining distance.
    static constexpr int32_t kGlideStepSamples = 64;
    static constexpr double kGlideHalfLifeSeconds = 512.0 / 44100.0;

    // [main thread] Four bands at 60 dB per octave, 44100 Hz; the crossovers take their targets at the first
    // split block (until then the glide positions read 1, 2 and 3 Hz).
    CSmoothBandSplitter();
    ~CSmoothBandSplitter() override;

    // [any thread] The base's rate change, then the bank's (taken at the next block start).
    void setSampleRate(float rate) override;
    // [any thread] Stores the target of split 0..3; the next processStereo starts the glide. Other indices and
    // frequencies that are not positive numbers are refused.
    void setFrequency(int32_t index, float hz) override;
    // [any thread] Stores the count and asks for a bank reset; the branches follow at the next block start.
    // The linked properties are not touched.
    void setBandCount(int32_t count) override;
    // [any thread] The bank reset, and the glide grid starts again at the next block as a new splitter's does
    // (a reset alone keeps the grid on the stream's samples).
    void restart() override;

    // [audio thread] Splits in[0] (left) and in[1] (right) into bandPairs (band 1 L, band 1 R, ... band 4 R);
    // with one band (or a count outside 1..4) only band 1's pair is written and nothing glides (the glide grid
    // runs on).
    void processStereo(const float* const* in, float** bandPairs, int32_t count) noexcept;
    // [any thread] The split adds no delay to any band.
    virtual double getBandLatency(int32_t band) const;
    // [any thread] Slope of all three crossovers in dB per octave (Butterworth order dBPerOct / 12, 1..8); the
    // bank is reset.
    void setSlope(int32_t dBPerOct);
    // [any thread] Bank reset, then the preset row.
    void applyPresetRowAndReset(const CrossoverPreset* row);
    // [any thread] The limits update with linked properties 0, 1 and 2 as the low, mid and high split.
    void updateFrequencyLimitsFrom0();

    // [audio thread, or while nothing processes] Takes the posted rate, slope, band count and reset.
    void applyPendingBankChanges() noexcept;
    // [audio thread, or while nothing processes] The network and the glide position.
    const CCrossoverBank& getBank() const { return bank; }
    float getGlidedFrequency(int32_t index) const;
    int32_t getSlope() const { return slope_.load(std::memory_order_relaxed); }

private:
    void glide(int32_t bands) noexcept;
    void setCrossoverFrequency(int32_t index, int32_t bands) noexcept;
    void startAtTargets(int32_t bands) noexcept;
    bool isGliding(int32_t bands) const noexcept;

    // Settings posted to the audio thread.
    std::atomic<int32_t> slope_{60};

    // Running state (audio thread): the network, the glide position and what was taken of the settings.
    CCrossoverBank bank;
    float glidedFrequencies[kMaxBands] = {1.0f, 2.0f, 3.0f, 0.0f};
    bool started_ = false;          // the crossovers have taken their first targets
    int32_t glideCountdown_ = 0;    // samples of the stream until the next glide step
    double glideShare_ = 0.0;       // share of the remaining distance covered per glide step
    float appliedRate_ = 44100.0f;
    int32_t appliedSlope_ = 60;
    int32_t appliedBandCount_ = -1;
    Norix::CRequest::Reader bankClears_; // the bank's own reader of the splitter's clear requests
    Norix::CRequest gridRestart_;        // posted by restart: the glide grid starts again
};

} // namespace DSP
