// What the band splitter remembers of its three splits beyond where they stand, as a state carries it: each split's
// wish (the value last given for it, which it goes back to once a neighbour that pushed it aside makes room), the
// order in which the wishes were given, and the places the spacing gave a split since its wish (what a host was told
// and may send back). A state that holds only the values loads as if every value had been given at once.
//
// Record (little-endian, 127 bytes): layout 1 (one byte), then for the low, mid and high split: where it stands and
// its wish (float32 Hz), its rank (one byte: 0 for a wish given all at once with the others, by a state, a preset or
// a band count; 1 to 3 for wishes given one by one since, the latest highest), the number of places (one byte, 0 to
// 8) and eight places (float32 Hz, the oldest first; those beyond the number are 0).
#pragma once

#include <cstdint>

namespace DSP {

struct SplitWishes {
    static constexpr int kSplits = 3;
    static constexpr int kPlaces = 8;
    static constexpr int kLayout = 1;
    static constexpr int kRecordSize = 1 + kSplits * (4 + 4 + 1 + 1 + 4 * kPlaces);

    float stood[kSplits] = {};
    float wish[kSplits] = {};
    uint8_t rank[kSplits] = {};
    uint8_t placeCount[kSplits] = {};
    float places[kSplits][kPlaces] = {};

    // Nothing beyond the values: every split stands at its wish, all given at once, and none has places. A state
    // that holds only the values loads to the same.
    bool plain() const noexcept;

    // The record of these wishes into out.
    void write(uint8_t out[kRecordSize]) const noexcept;

    enum class ReadResult { kRead, kOtherLayout, kRefused };
    // Reads a record: kRead (into this), kOtherLayout (a layout this reader does not know: skip it as a sub-chunk it
    // does not know) or kRefused (a layout-1 record of another size, or a frequency outside 10 to 22050 Hz or not a
    // number, a rank above 3, more than eight places). Left as it was unless read.
    ReadResult read(const void* data, int size) noexcept;
};

} // namespace DSP
