/*
 * Carries blocks and meter readings from one writing thread to one reading thread through two
 * rings that are never locked. push makes sure a record is free, adds up the samples, asks reserve
 * for one unbroken stretch, copies the signals there and lets publish make the record and its
 * samples visible together. fill finds the signals again by walking them in the order push wrote
 * them, so the two must change together. The counts only grow and are reduced modulo the ring size
 * at access, which makes written minus read the space in use.
 */
#include "editor/window/CDisplayFrame.h"

#include <algorithm>
#include <cstring>

CDisplayFrame::CDisplayFrame() : records(new Record[kRecords]), samples(new float[kSamples]()) {}

// Only computes a place and stores nothing, so a refusal leaves the ring as it was; the count
// moves on in publish. With 262144 samples in the ring, 300 samples asked for at 262000 would pass
// the end, so the start moves up by 144 to 262144, which is index 0.
bool CDisplayFrame::reserve(int count, int64_t& start) noexcept
{
    // A block lies in one piece: one that would run past the end of the ring starts again at its beginning, and
    // the tail it skips counts as used until the block is given back.
    int64_t at = samplesWritten.load(std::memory_order_relaxed);
    const int64_t offset = at % kSamples;
    if (offset + count > kSamples)
        at += kSamples - offset;
    // The acquire pairs with the release stores in take and discard: the reader is done with old
    // samples before they are overwritten.
    if (at + count - samplesRead.load(std::memory_order_acquire) > kSamples)
        return false;
    start = at;
    return true;
}

void CDisplayFrame::publish(const Record& record, int64_t sampleEnd) noexcept
{
    const uint64_t at = recordsWritten.load(std::memory_order_relaxed);
    records[at % kRecords] = record;
    // Relaxed is enough here because only the writing thread loads this count. The reader learns
    // of the samples through the release store of recordsWritten, which must therefore come last.
    samplesWritten.store(sampleEnd, std::memory_order_relaxed);
    recordsWritten.store(at + 1, std::memory_order_release);
}

bool CDisplayFrame::push(const BlockSource& source) noexcept
{
    const uint64_t at = recordsWritten.load(std::memory_order_relaxed);
    if (at - recordsRead.load(std::memory_order_acquire) >= static_cast<uint64_t>(kRecords)) {
        refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Record record;
    record.kind = Record::kBlock;
    record.tick = source.tick;
    record.frames = std::max(source.frames, 0);
    // A missing buffer or channel counts as 0 frames, and a short buffer limits the copy: 512
    // frames with a buffer of 480 keeps 480.
    const auto framesOf = [&](const Norix::CStereoBuffer* buffer) {
        return buffer != nullptr && buffer->left() != nullptr && buffer->right() != nullptr
                   ? std::clamp(std::min(record.frames, buffer->frames()), 0, record.frames)
                   : 0;
    };
    record.inputFrames = framesOf(source.input);
    record.outputFrames = framesOf(source.output);
    // Two channels each for input and output, then three signals for each band that is on. With
    // 512 frames throughout and four bands on, that is 2048 + 6144 = 8192 samples.
    int count = 2 * record.inputFrames + 2 * record.outputFrames;
    for (int b = 0; b < kBandCount; ++b) {
        const BlockSource::Band& band = source.bands[b];
        record.bandOff[b] = band.off;
        record.bandLength[b] = std::max(band.length, 0);
        if (!band.off && (band.a == nullptr || band.b == nullptr || band.gain == nullptr))
            record.bandLength[b] = 0;
        if (!band.off)
            count += 3 * record.bandLength[b];
    }
    // The size test comes first because reserve relies on a block that fits into an empty ring.
    if (count > kSamples || !reserve(count, record.start)) {
        refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    record.samples = count;
    float* to = &samples[record.start % kSamples];
    const auto copy = [&to](const float* from, int n) {
        // With n at 0 the source may be null, which memcpy does not allow even for zero bytes.
        if (n > 0)
            std::memcpy(to, from, static_cast<size_t>(n) * sizeof(float));
        to += n;
    };
    for (int b = 0; b < kBandCount; ++b) {
        if (record.bandOff[b])
            continue;
        const BlockSource::Band& band = source.bands[b];
        copy(band.a, record.bandLength[b]);
        copy(band.b, record.bandLength[b]);
        copy(band.gain, record.bandLength[b]);
    }
    if (record.inputFrames > 0) {
        copy(source.input->left(), record.inputFrames);
        copy(source.input->right(), record.inputFrames);
    }
    if (record.outputFrames > 0) {
        copy(source.output->left(), record.outputFrames);
        copy(source.output->right(), record.outputFrames);
    }
    publish(record, record.start + count);
    return true;
}

bool CDisplayFrame::pushMeters(const Meters& meters) noexcept
{
    const uint64_t at = recordsWritten.load(std::memory_order_relaxed);
    if (at - recordsRead.load(std::memory_order_acquire) >= static_cast<uint64_t>(kRecords)) {
        refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Record record;
    record.kind = Record::kMeters;
    record.meters = meters;
    // A reading takes no samples, so the sample count is stored back unchanged.
    publish(record, samplesWritten.load(std::memory_order_relaxed));
    return true;
}

// The pointers set here lead straight into the ring, so they hold only until the caller moves
// samplesRead past the block. A band that is off took no samples, so its pointers stay null and
// the walk does not advance.
void CDisplayFrame::fill(const Record& record, Block& block) noexcept
{
    float* from = &samples[record.start % kSamples];
    block.tick = record.tick;
    block.frames = record.frames;
    for (int b = 0; b < kBandCount; ++b) {
        block.off[b] = record.bandOff[b];
        block.length[b] = record.bandLength[b];
        if (record.bandOff[b])
            continue;
        const int n = record.bandLength[b];
        block.a[b] = from;
        block.b[b] = from + n;
        block.gain[b] = from + 2 * n;
        from += 3 * n;
    }
    if (record.inputFrames > 0) {
        block.input.borrow(from, from + record.inputFrames, record.inputFrames);
        from += 2 * record.inputFrames;
    }
    if (record.outputFrames > 0)
        block.output.borrow(from, from + record.outputFrames, record.outputFrames);
}

void CDisplayFrame::discard() noexcept
{
    const uint64_t end = recordsWritten.load(std::memory_order_acquire);
    for (uint64_t at = recordsRead.load(std::memory_order_relaxed); at != end; ++at) {
        const Record& record = records[at % kRecords];
        // Storing the block's end, rather than adding its length, also gives back a tail that
        // reserve skipped before it.
        if (record.kind == Record::kBlock)
            samplesRead.store(record.start + record.samples, std::memory_order_release);
    }
    // Stored after the loop, so that no slot is written anew while the loop still reads it.
    recordsRead.store(end, std::memory_order_release);
}
