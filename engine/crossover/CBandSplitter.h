// Splits one channel into one to four bands with up to three second-order lowpasses ("Simple 6dB"): band 1 is
// the first lowpass, each further band the next lowpass minus the bands below it, the top band the input minus
// all bands below it, so the bands always add up to the input.
//
// The splitter also looks after the parameters that shape the crossover: it holds eight linked properties (band
// count, the three split frequencies, the four band volumes), applies crossover presets and keeps the split
// frequencies' ranges consistent with one another and with the band count.
//
// Threads: settings arrive on parameter threads and are stored in atomics; a setting that needs new coefficients
// or cleared filter state posts a request. The audio thread takes the requests at the start of its next block:
// it designs the coefficients (in fixed storage, without allocating) and clears the state there, so a block never
// sees a half-written coefficient set and the filter arrays are only ever touched by the audio thread.
#pragma once

#include "engine/crossover/CrossoverPresetTable.h"
#include "framework/CRequest.h"

#include <atomic>
#include <cstdint>

namespace Norix {
class CProperty;
}

namespace DSP {

class CBandSplitter {
public:
    static constexpr int32_t kMaxBands = 4;
    static constexpr int32_t kLinkedPropertyCount = 8;

    // The coefficients of one lowpass (a0 = 1).
    struct LowpassCoefficients {
        float b0, b1, b2, a1, a2;
    };

    // [main thread] Four bands, splits at 350 Hz (the fourth lowpass at 22050 Hz), q 0.6999999, 44100 Hz.
    CBandSplitter();
    virtual ~CBandSplitter();
    CBandSplitter(const CBandSplitter&) = delete;
    CBandSplitter& operator=(const CBandSplitter&) = delete;

    // [any thread] Stores the rate (a rate that is not positive is refused), asks for a redesign and a state
    // clear.
    virtual void setSampleRate(float rate);
    // [audio thread] Splits count samples by the band count into all four band buffers (bands above the band
    // count are zeroed); writes nothing for a band count outside 1..4. in must not be a band buffer.
    virtual void process(const float* in, float** bands, int32_t count) noexcept;
    // [any thread] Stores the frequency of lowpass 0..3 and asks for a redesign; other indices, and frequencies
    // that are not positive numbers, are refused. The filter state is kept.
    virtual void setFrequency(int32_t index, float hz);
    // [any thread] Stored only; the split does not apply it.
    virtual void setBandGain(int32_t index, float gain);
    // [any thread] Stores q (a q that is not positive is refused) and asks for a redesign.
    virtual void setQ(float q);
    // [any thread] Band enables (stored only).
    virtual void soloBand(int32_t index);
    virtual void setBandEnabled(int32_t index, bool on);
    virtual void disableBand(int32_t index);
    virtual void enableBand(int32_t index);
    // [main thread] Linked properties 0..7 (not owned; may be null).
    virtual Norix::CProperty* getLinkedProperty(int32_t index);
    virtual void setLinkedProperty(int32_t index, Norix::CProperty* property);
    // [any thread] Asks for a state clear, stores the count and parks or re-limits the split properties.
    // Split ranges held open by a caller (openFrequencyLimits, a preset) stay open: the parameter reactions call
    // this in the middle of a preset or a state load, whose later split values must not be clamped against the
    // old neighbours.
    virtual void setBandCount(int32_t count);
    // [any thread] setBandCount without parking: the split values stay as they are and only the ranges follow the
    // count. For a state being loaded, whose split values were parked (or set since) when it was saved.
    void setBandCountKeepingSplits(int32_t count);
    // [any thread] Asks for a state clear (clearState through the virtual table).
    virtual void reset();
    // [audio thread] The four band-count cases of process.
    virtual void processOneBand(const float* in, float** bands, int32_t count) noexcept;
    virtual void processTwoBands(const float* in, float** bands, int32_t count) noexcept;
    virtual void processThreeBands(const float* in, float** bands, int32_t count) noexcept;
    virtual void processFourBands(const float* in, float** bands, int32_t count) noexcept;
    // [audio thread, or while nothing processes] Computes lowpass index's coefficients from the settings.
    virtual void designFilter(int32_t index) noexcept;
    virtual void designFilters() noexcept;
    // [any thread] Asks for the filter state to be cleared at the next block start.
    virtual void clearState();

    // [any thread] Crossover presets: apply row index (0..9) and remember it, apply a row directly, restore
    // the remembered index (below 10).
    void applyPreset(int32_t index);
    void applyPresetRow(const CrossoverPreset* row);
    void setPresetIndex(uint32_t index);
    int32_t getPresetIndex() const { return presetIndex.load(std::memory_order_relaxed); }
    // [any thread] Holds the split ranges open at 10..22050 Hz (around state loads and handle drags) until
    // closeFrequencyLimits or releaseFrequencyLimits.
    void openFrequencyLimits();
    // [any thread] Ends the hold and limits the split ranges again (updateFrequencyLimits).
    void closeFrequencyLimits();
    // [any thread] Ends the hold only; the ranges stay open until the next updateFrequencyLimits (for an owner
    // that lets another splitter on the same properties limit them).
    void releaseFrequencyLimits();
    // [any thread] True while the split ranges are held open.
    bool areFrequencyLimitsOpen() const { return limitsOpened.load(); }
    // [any thread] Recomputes the split ranges from the band count and the present split values, again after a
    // range moved a value, until the ranges are those of the values as they stand.
    void updateFrequencyLimits();

    // [audio thread] Takes posted designs and state clears; process does this first.
    void applyPendingChanges() noexcept;
    // [audio thread] Counts the process calls that started with a different network than the one before: a new
    // band count, a cleared state or (in derived splitters) a new slope or rate. An owner compares it across a
    // process call to learn that the split changed at the start of that call.
    uint32_t getStructureVersion() const noexcept { return structureVersion_; }
    // [audio thread, or while nothing processes] The present coefficients of lowpass index.
    LowpassCoefficients getLowpassCoefficients(int32_t index) const noexcept;

    int32_t getBandCount() const { return bandCount.load(std::memory_order_relaxed); }
    float getFrequency(int32_t index) const;
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    float getBandGain(int32_t index) const;
    float getBandEnable(int32_t index) const;

protected:
    // The band count, and with parkSplits the unused splits parked at the top of the range.
    void changeBandCount(int32_t count, bool parkSplits);
    // The splits a band count leaves unused set to the top of the range (with onlyMoved, those not there yet).
    void parkUnusedSplits(int32_t count, bool onlyMoved);
    // The limits update on the given low, mid and high split properties.
    void updateLimitsOf(Norix::CProperty* low, Norix::CProperty* mid, Norix::CProperty* high);
    void openLimitsOfSplits();
    void applyRow(const CrossoverPreset* row);
    void requestDesign() { designRequest_.post(); }

    // Settings (written by parameter threads, read by the audio thread).
    Norix::CProperty* linkedProperties[kLinkedPropertyCount] = {};
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<float> frequencies[kMaxBands];
    std::atomic<float> bandGains[kMaxBands];
    std::atomic<float> bandEnables[kMaxBands];
    std::atomic<float> q{0.6999999f};
    std::atomic<int32_t> bandCount{4};
    std::atomic<int32_t> presetIndex{0};
    std::atomic<bool> limitsBusy{false};

    // Requests posted to the audio thread (counters; a change means "do it").
    Norix::CRequest designRequest_;
    Norix::CRequest clearRequest_;

    // Derived coefficients of the four lowpasses (audio thread).
    float b0[kMaxBands] = {}, b1[kMaxBands] = {}, b2[kMaxBands] = {}, a1[kMaxBands] = {}, a2[kMaxBands] = {};

    // Running state (audio thread): last two inputs and outputs of each lowpass, and the requests taken.
    float x1[kMaxBands] = {}, x2[kMaxBands] = {}, y1[kMaxBands] = {}, y2[kMaxBands] = {};
    uint32_t structureVersion_ = 0;
    int32_t processedBandCount_ = -1;

private:
    // Raised while the split ranges are held open; whoever opened them closes or releases them.
    std::atomic<bool> limitsOpened{false};

    void runLowpass(int32_t index, const float* in, float* out, int32_t count) noexcept;
};

// Adds the four band buffers into out.
void sumBands(float* out, float** bands, uint32_t count);

} // namespace DSP
