// The editor's display frame: what the effect's feeds hand from the audio thread to the views. The feeds only copy
// into it (the signals of each block for the scopes, the LED meters and the spectra; each meter reading), and the
// UI thread's idle pass takes what waits, in the order it came, and hands it to the views there. No view code runs
// on the audio thread.
//
// Two rings of fixed size, made with the frame: one of records (a block or a meter reading) and one of samples,
// where a block's signals lie one after the other in one piece. The audio thread writes a record and its samples,
// then publishes both with a release store; the UI thread reads what is published and gives the space back the
// same way. Neither side ever waits for the other. A record that finds no room is refused and not shown (the views
// skip it, as a display may); nothing already in the frame is touched.
//
// Threads: push and pushMeters [audio thread] (one producer; no allocation, no lock, no wait); take and discard
// [UI thread] (one consumer).
#pragma once

#include "engine/effect/CMBCPlugin.h"
#include "framework/CStereoBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CDisplayFrame {
public:
    static constexpr int kBandCount = CMBCPlugin::kBandCount;
    // Records that may wait between two idle passes.
    static constexpr int kRecords = 256;
    // Samples that may wait between two idle passes (a block of n frames takes at most 16 n).
    static constexpr int kSamples = 16 * 16384;

    // One block's signals as the effect leaves them (pointers into its buffers, read during push only).
    struct BlockSource {
        uint32_t tick = 0; // the toolkit's clock when it was fed (getTickCountMs)
        int frames = 0; // the block's frames
        struct Band {
            const float* a = nullptr; // the two display signals and the gain display, length samples each
            const float* b = nullptr;
            const float* gain = nullptr;
            int length = 0;
            bool off = false; // a switched-off band shows flat signals (no samples are kept)
        } bands[kBandCount];
        const Norix::CStereoBuffer* input = nullptr;
        const Norix::CStereoBuffer* output = nullptr;
    };

    // One meter reading, with what the feed decided from the editor's mirrors at that time.
    struct Meters {
        uint32_t tick = 0; // the toolkit's clock when it was read (getTickCountMs)
        CMBCPlugin::MeterSnapshot snapshot{};
        bool dpcPlaying[kBandCount] = {};
    };

    // What the idle pass is handed: a block (samples in the frame, valid during the call) or a meter reading.
    struct Record {
        enum Kind : uint8_t { kBlock, kMeters } kind = kBlock;
        uint32_t tick = 0;
        int frames = 0;
        int bandLength[kBandCount] = {};
        bool bandOff[kBandCount] = {};
        int64_t start = 0;  // the block's first sample in the ring (a running count)
        int samples = 0;    // the samples it takes there
        int inputFrames = 0;  // min(frames, the input's frames); 0 without an input
        int outputFrames = 0; // likewise
        Meters meters;
    };

    // A block as the views take it.
    struct Block {
        uint32_t tick = 0;
        int frames = 0;
        const float* a[kBandCount] = {};
        const float* b[kBandCount] = {};
        const float* gain[kBandCount] = {};
        int length[kBandCount] = {};
        bool off[kBandCount] = {};
        Norix::CStereoBuffer input;  // views of the frame's samples
        Norix::CStereoBuffer output;
    };

    // [main thread] Both rings, empty.
    CDisplayFrame();
    CDisplayFrame(const CDisplayFrame&) = delete;
    CDisplayFrame& operator=(const CDisplayFrame&) = delete;

    // [audio thread] Copies one block's signals; false when the frame has no room for it (it is not shown).
    bool push(const BlockSource& source) noexcept;
    // [audio thread] Keeps one meter reading; false when the frame has no room for it.
    bool pushMeters(const Meters& meters) noexcept;

    // [UI thread] Hands every waiting record, oldest first, to onBlock(const Block&) or onMeters(const Meters&),
    // and gives its space back. The count handed.
    template <class OnBlock, class OnMeters>
    int take(OnBlock&& onBlock, OnMeters&& onMeters);
    // [UI thread] Drops every waiting record.
    void discard() noexcept;

    // [any thread] Records refused for want of room so far.
    uint64_t getRefused() const noexcept { return refused.load(std::memory_order_relaxed); }

private:
    bool reserve(int samples, int64_t& start) noexcept;
    void publish(const Record& record, int64_t sampleEnd) noexcept;
    void fill(const Record& record, Block& block) noexcept;

    std::unique_ptr<Record[]> records;
    std::unique_ptr<float[]> samples;
    // Running counts: records and samples written (the audio thread's) and given back (the UI thread's).
    std::atomic<uint64_t> recordsWritten{0};
    std::atomic<uint64_t> recordsRead{0};
    std::atomic<int64_t> samplesWritten{0};
    std::atomic<int64_t> samplesRead{0};
    std::atomic<uint64_t> refused{0};
};

template <class OnBlock, class OnMeters>
int CDisplayFrame::take(OnBlock&& onBlock, OnMeters&& onMeters)
{
    const uint64_t end = recordsWritten.load(std::memory_order_acquire);
    uint64_t at = recordsRead.load(std::memory_order_relaxed);
    int handed = 0;
    for (; at != end; ++at, ++handed) {
        const Record& record = records[at % kRecords];
        if (record.kind == Record::kBlock) {
            Block block;
            fill(record, block);
            onBlock(static_cast<const Block&>(block));
            samplesRead.store(record.start + record.samples, std::memory_order_release);
        } else {
            onMeters(static_cast<const Meters&>(record.meters));
        }
        recordsRead.store(at + 1, std::memory_order_release);
    }
    return handed;
}
