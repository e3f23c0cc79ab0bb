// Splits one channel into one to four bands with up to three second-order lowpasses ("Simple 6dB"): band 1 is
// the first lowpass, each further band the next lowpass minus the bands below it, the top band the input minus
// all bands below it, so the bands always add up to the input.
//
// The splitter also looks after the parameters that shape the crossover: it holds eight linked properties (band
// count, the three split frequencies, the four band volumes), applies crossover presets and keeps the split
// frequencies' ranges consistent with one another and with the band count.
//
// A host treats every parameter as one value of its own: it plays automation lanes back, sends the same value
// again and restores values one by one in any order. So the splitter that takes the hosts' split values
// (takeHostSplitValues) gives the split frequencies a fixed normalized span (a host's value names one frequency)
// and takes their values itself, and so the values set on them (the editor's, a typed text's): each split keeps
// the last value given for it, its wish, and when it was given. The values end where the wishes say when they keep
// the spacing, in any order; a value that breaks the spacing stands (within what the band count allows) and the
// splits with older wishes move aside as little as the spacing needs, and a split moved aside that way goes back
// to its wish once there is room again, whoever makes the room. A value given for one split leaves the others'
// wishes as they were; the same host value sent again moves nothing. Values given all at once (a preset, a state,
// a band count) are the wishes from then on, none standing above the others, unless they come with the wishes they
// were captured with (captureWishes, restoreWishes: a state saved while a split stood moved aside).
// A host also sends back what it was told (a generic slider follows the value reported to it and sends it): while
// a split stands moved aside, a host value that names one of the places the spacing gave it since its wish is no
// wish of the host's, and the split still goes back to its wish once there is room. Once the split stands at its
// wish again, every value a host sends for it is the host's own.
//
// Threads: settings arrive on parameter threads and are stored in atomics; a setting that needs new coefficients
// or cleared filter state posts a request. The audio thread takes the requests at the start of its next block:
// it designs the coefficients (in fixed storage, without allocating) and clears the state there, so a block never
// sees a half-written coefficient set and the filter arrays are only ever touched by the audio thread.
// The split values and ranges are placed by one thread at a time, without a lock: a wish is stored before it is
// posted, and a wish or a limits update that arrives while another thread places them is left to that thread,
// which places again before it stops, so none is lost (whichever thread gave it: a host's, the editor's) and no
// caller waits.
#pragma once

#include "engine/crossover/CrossoverPresetTable.h"
#include "engine/crossover/SplitWishes.h"
#include "framework/CProperty.h"
#include "framework/CRequest.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace DSP {

class CBandSplitter : public Norix::IValueTaker {
public:
    static constexpr int32_t kMaxBands = 4;
    static constexpr int32_t kLinkedPropertyCount = 8;
    // The split ranges held open, and the fixed span of the split frequencies' host values: every frequency a
    // split can hold, whatever the band count and the other splits.
    static constexpr float kOpenMin = 10.0f;
    static constexpr float kOpenMax = 22050.0f;
    // The splits a band count uses are kept between these, each at least 4/3 of the one below.
    static constexpr float kLowestSplit = 50.0f;
    static constexpr float kHighestSplit = 14000.0f;
    // Two host values of a split within this share of each other name the same frequency (the single-precision
    // round trip between a frequency and its normalized value is far finer).
    static constexpr double kSameFrequency = 1e-5;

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
    // [any thread] From the next block on the split runs as a new splitter's with the present settings (here: the
    // state clear of reset). For a stream that starts afresh.
    virtual void restart();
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
    // range moved a value, until the ranges are those of the values as they stand. The values as they stand were
    // given all at once (a preset, a state, a band count): they are the wishes from then on, and a split that a
    // wish had moved aside no longer goes back. While another thread places the splits, that thread does this
    // before it stops; a reaction to a value this thread is placing does nothing.
    void updateFrequencyLimits();

    // [main thread, before hosts see the properties] This splitter takes the hosts' values of its three linked
    // split frequencies (it becomes their value taker) and gives them the fixed normalized span kOpenMin to
    // kOpenMax. Needs linked properties 1 to 3.
    void takeHostSplitValues();
    // [any thread] A host's value of a split frequency (value: the frequency its normalized value names). The same
    // frequency as the split's wish moves nothing, nor, while the split stands moved aside, does one of the places
    // the spacing gave it since (what the host was told, sent back): the wish stays. Another one is the split's
    // wish from now on, and the splits end where the wishes say, limited only where they break the spacing: the
    // value given last stands first (within what the band count allows), and splits it leaves no room move aside.
    // Split ranges held open (a state load, a preset) take the value as it is. False when another thread is placing
    // the splits: it places this value too, and tells origin as well.
    bool takeValue(Norix::CProperty* property, Norix::ParameterChangeListener* origin, float value) noexcept override;
    // [any thread] A value set on a split (the editor's drag or readout, a reset; clamped into the split's range): the
    // split's wish from now on, standing first; the others keep theirs. Split ranges held open take it as it is.
    // False when another thread is placing the splits: it places this value too.
    bool takeGivenValue(Norix::CProperty* property, float value) noexcept override;

    // The ranges of the three split properties (Hz), read with the wishes.
    struct SplitRanges {
        float min[3] = {};
        float max[3] = {};
    };
    // [any thread but the audio thread] What the splitter remembers of the splits beyond where they stand (their
    // wishes, the order they were given in, the places the spacing gave them since), with where they stand and
    // (ranges not null) their ranges, all of one moment: a wish or a placing under way on another thread is waited
    // out (it never waits for this).
    void captureWishes(SplitWishes& out, SplitRanges* ranges = nullptr) const;
    // [main thread, while the split ranges are held open: a state load that brings the values captured with them]
    // The limits update that ends the hold takes these wishes in place of the values as they stand, so that the
    // splits answer every later value as the splitter that captured them would have. A wish given meanwhile stays.
    void restoreWishes(const SplitWishes& wishes) noexcept;

    // Points of a placing where a test may hold the thread that reaches them, to meet on purpose the moments other
    // threads meet by chance: a wish stored and not posted yet; the wishes read and not placed yet; nothing left to
    // place, just before the thread lets the placing go; and a reading of captureWishes made, not yet checked.
    enum class PlacingStep { kWishStored, kPlacing, kLettingGo, kCaptured };
    using StepHook = void (*)(void* context, PlacingStep step) noexcept;
    // [main thread, before other threads use the splitter] Null: none (as in the effect).
    void setStepHook(StepHook hook, void* context)
    {
        stepHook_ = hook;
        stepContext_ = context;
    }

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
    // The values and ranges of the low, mid and high split properties for the given wishes and their ages (the
    // latest standing first; null: the values as they stand are settled), into placed. The splits of the bits of
    // own are those the hosts' values are for: each is told of its value, all but origins[i] (may be null). The
    // caller holds limitsBusy.
    void placeSplits(Norix::CProperty* const splits[3], const float wanted[3], const uint32_t* ages, uint32_t own,
                     Norix::ParameterChangeListener* const origins[3], float placed[3]);
    bool splitsLinked() const;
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
    // Raised while the split values and ranges are being placed, by placer_.
    std::atomic<bool> limitsBusy{false};
    std::atomic<std::thread::id> placer_{};
    // The wishes: each split as it was last given (a host's value, the editor's, or as it stood at the last limits
    // update), packed with when (packHostSplit): a count of the wishes given, 0 for one not given since that update.
    // One word, so that a limits update never overwrites a wish stored meanwhile.
    std::atomic<uint64_t> hostSplits_[3];
    std::atomic<uint32_t> hostClock_{0};
    // The latest values the spacing gave each split since its wish was given, while it stands moved aside (NaN:
    // none): what the host is told, and may send back. Forgotten once the split stands at its wish again.
    static constexpr int kShownCount = SplitWishes::kPlaces;
    std::atomic<float> shown_[3][kShownCount];
    std::atomic<uint32_t> shownNext_[3] = {};
    // Placings waiting for the thread that places: wishes (a bit per split, posted once the wish is stored, with
    // the listener not to be told and the thread that gave it) and a limits update. hostStoring_ counts the wishes
    // of each split on their way in (stored, not posted yet): a limits update leaves those as they are.
    std::atomic<uint32_t> pendingHost_{0};
    std::atomic<int> hostStoring_[3] = {};
    std::atomic<Norix::ParameterChangeListener*> pendingOrigins_[3] = {};
    std::atomic<std::thread::id> pendingThreads_[3] = {};
    std::atomic<bool> pendingUpdate_{false};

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
    // What captureWishes reads is changed only inside a WishWrite (a wish given, a placing, a band count, a row, a
    // value let through as it is, the ranges held open): how many are under way, and how many began. While a wish
    // waits to be placed, the write that gave it or the placing that takes it is under way. A reading ends with a
    // read-modify-write of the writes begun that leaves the count as it is (mutable for that).
    std::atomic<uint32_t> wishWriters_{0};
    mutable std::atomic<uint32_t> wishWrites_{0};
    class WishWrite;
    // Wishes of a state waiting for the limits update that ends its load (restoreWishes): packed as hostSplits_ (the
    // rank as the age), and the places with their number.
    std::atomic<bool> restorePending_{false};
    std::atomic<uint64_t> restoredSplits_[3] = {};
    std::atomic<float> restoredPlaces_[3][kShownCount] = {};
    std::atomic<uint32_t> restoredPlaceCount_[3] = {};
    StepHook stepHook_ = nullptr;
    void* stepContext_ = nullptr;

    // Places what waits until nothing does, unless another thread is placing (false: that thread places it).
    bool runPlacings() noexcept;
    // One round of runPlacings: the limits update first (the values as they stand, or a state's wishes), then the
    // wishes given since.
    void updatePlacing(uint32_t waitingHostValues) noexcept;
    void wishPlacing(uint32_t own) noexcept;
    bool placingHere() const noexcept { return placer_.load() == std::this_thread::get_id(); }
    // Stores value as split's wish, the latest given, and places it (or leaves it to the thread that places).
    bool giveWish(int split, float value, Norix::ParameterChangeListener* origin) noexcept;
    // The split index of property (0..2), or -1 when it is none of this splitter's or the value goes in as it is
    // (ranges held open, a placing on this thread, no value).
    int wishIndex(const Norix::CProperty* property, float value) const noexcept;
    void step(PlacingStep at) const noexcept
    {
        if (stepHook_ != nullptr)
            stepHook_(stepContext_, at);
    }
    void forgetShown(int split) noexcept;
    void rememberShown(int split, float value) noexcept;
    bool wasShown(int split, float value) const noexcept;

    void runLowpass(int32_t index, const float* in, float* out, int32_t count) noexcept;
};

// Adds the four band buffers into out.
void sumBands(float* out, float** bands, uint32_t count);

} // namespace DSP
