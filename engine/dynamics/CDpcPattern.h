// The DPC pattern: a tempo-synchronised four-step gain pattern. For every sample of a block it produces a gain
// factor from the current step {level, curve, end}: the value moves from level to end along the curve, blends
// over the last 150 samples of the step into the next step's level, and is scaled by polarity × strength ×
// multiplier into a gain from 0 through 1 to 3. A step lasts a sixteenth, an eighth or a quarter note.
//
// A step lasts exactly 60 / tempo × rate × beats samples, fraction included: the position carries the part of a
// sample that a step ends on into the next step, so the pattern stays on the host's beat grid however long the
// transport plays (each step boundary falls on the first sample at or after its place on the grid). The position
// runs on from block to block and is derived again from the host's musical position whenever the sample position
// does not continue the previous block (first block, transport jump, after resetPosition).
//
// The pattern saves and loads itself as a chunk container with the ident "enckey" + its four-character tag and
// one 52-byte "data" record (little-endian): note length (int32), then level, curve and end (float32) of the
// four steps.
//
// Threads: process, setTempo and the three per-block setters (flip, strength, multiplier) run on the audio
// thread. setSampleRate, setNoteLength, resetPosition, setStep and loadChunk may run on other threads while audio
// runs: they store single values, and whatever moves the position is handed to the audio thread's next block.
// saveChunk and loadChunk use the chunk container and are not called at once from two threads.
#pragma once

#include "framework/CPresetChunk.h"
#include "framework/CRequest.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace DSP {

class CDpcPattern {
public:
    struct Step {
        float level = 0.0f;
        float curve = 0.0f;
        float end = 0.0f;
    };
    static constexpr int kStepCount = 4;
    static constexpr int kRecordSize = 52;       // bytes of the "data" record
    static constexpr int kCrossfadeSamples = 150;
    static constexpr uint32_t kDefaultTag = 0x50415454; // 'PATT'

    CDpcPattern();
    ~CDpcPattern();
    CDpcPattern(const CDpcPattern&) = delete;
    CDpcPattern& operator=(const CDpcPattern&) = delete;

    // [audio thread] Tempo in beats per minute; the phase is kept. False (tempo unchanged) for a tempo that is
    // not a positive number.
    bool setTempo(float bpm) noexcept;
    float getTempo() const noexcept { return tempo_; }
    // [any thread] Sample rate; the phase is kept. False for a rate that is not a positive number.
    bool setSampleRate(float fs) noexcept;
    // [any thread] Step length: 0 "1/16", 1 "1/8", 2 "1/4"; the position is forgotten. False for other values.
    bool setNoteLength(int index) noexcept;
    int getNoteLength() const noexcept { return noteLength_.load(std::memory_order_relaxed); }
    // [audio thread] Per-block settings: flip inverts the pattern; strength 0..1; multiplier 1 or 2. Values that
    // are not numbers are ignored.
    void setFlip(bool flip) noexcept { polarity_ = flip ? -1.0f : 1.0f; }
    void setStrength(float value) noexcept;
    void setMultiplier(float value) noexcept;
    // [any thread] The next block derives its position from the host's musical position.
    void resetPosition() noexcept;

    // [audio thread] Writes count gain factors for a block starting at the host sample position samplePos and
    // the musical position ppqPos (quarter notes; negative during pre-roll).
    void process(float* out, int count, double samplePos, double ppqPos) noexcept;
    // [any thread] Play position in the pattern, 0 to 1, after the last block.
    float getPosition() const noexcept { return position_.load(std::memory_order_relaxed); }
    // [audio thread] Length of one step in samples, fraction included, for the present tempo, rate and note
    // length (at least 1).
    double getStepLength() const noexcept;

    // [any thread] One step; false (step unchanged) for an index outside 0..3 or a value that is not finite.
    bool setStep(int index, float level, float curve, float end) noexcept;
    Step getStep(int index) const noexcept; // [any thread] a zero step for a bad index

    // [main thread] Four-character code of the chunk ident, read from its high byte down ('PAT1' gives
    // "enckeyPAT1").
    void setTag(uint32_t tag) noexcept { tag_ = tag; }
    uint32_t getTag() const noexcept { return tag_; }

    // [main thread] Packs the pattern into a compressed chunk; *out points into the pattern's container until the
    // next save or load. The size, or 0 (and *out null) when nothing was built.
    int saveChunk(void** out);
    // [main thread] Loads a chunk of saveChunk. bandNumber <= 0 accepts only this pattern's own ident; a band
    // number above 0 accepts a pattern saved by any of the bands 1 to 4. False, with the pattern unchanged, when
    // no ident fits, the data is not a valid container, the "data" record is missing or shorter than 52 bytes, or
    // it holds a value that is not finite. A stored note length other than 0, 1 or 2 keeps the present one.
    bool loadChunk(const void* data, int size, int bandNumber);

private:
    // A step's length and what the block loop derives from it, for one tempo, rate and note length.
    struct Timing {
        float tempo = 0.0f;
        float sampleRate = 0.0f;
        int noteLength = -1;
        double length = 1.0;    // samples a step
        double increment = 1.0; // 1 / length: the phase's advance per sample
        double fadeStart = 0.0; // samples into a step where its cross-fade begins
        double fadePhase = 0.0; // fadeStart / length
    };

    void makeIdent(char* out) const noexcept;
    void resync(double ppqPos, int noteLength) noexcept;
    const Timing& timing(int noteLength) noexcept;

    // Settings.
    std::atomic<float> levels_[kStepCount];  // each step's level, curve and end (any thread)
    std::atomic<float> curves_[kStepCount];
    std::atomic<float> ends_[kStepCount];
    std::atomic<int> noteLength_{0};         // 0 sixteenth, 1 eighth, 2 quarter note per step
    std::atomic<float> sampleRate_{44100.0f};
    float tempo_ = 30.0f;                    // audio thread
    float polarity_ = 1.0f;                  // audio thread: -1 when flipped
    float strength_ = 1.0f;                  // audio thread
    float multiplier_ = 1.0f;                // audio thread
    uint32_t tag_ = kDefaultTag;             // main thread

    // Requests to the audio thread.
    Norix::CRequest resetRequest_;

    // The previous block's start when there is none (a new pattern, after resetPosition): no position continues it.
    static constexpr double kNoBlock = std::numeric_limits<double>::quiet_NaN();

    // Running state (audio thread).
    Timing timing_;
    double phase_ = 0.0;                     // position inside the current step, 0 to 1
    int currentIndex_ = 0;
    double lastSamplePos_ = kNoBlock;        // start of the previous block
    int lastBlockLength_ = 0;
    std::atomic<float> position_{0.0f};     // for getPosition

    // Save and load (main thread).
    Norix::CPresetChunk chunk_;
};

} // namespace DSP
