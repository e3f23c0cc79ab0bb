// Storage of two sets of four delay lines (set A: lines 0 to 3, set B: lines 4 to 7, one line per channel), each
// sized from a maximum delay time and the sample rate. A set sized to n samples has lines of 2n floats with the
// read position n ahead of the write position. When a line changes length its content is stretched to the new
// length by linear interpolation, so audio already in it keeps its place in time proportion.
//
// Storage management only: every operation runs on the main thread with no audio running through the lines.
#pragma once

#include "dsp/CDynamicsProcessor.h"

#include <atomic>
#include <cstdint>

namespace DSP {

class CFourChannelDelay : public CDynamicsProcessor {
public:
    static constexpr int kLineCount = 8;

    // Rate 44100 Hz, both maximum times 0: every line rebuilt to 2 floats.
    CFourChannelDelay();
    ~CFourChannelDelay() override;

    // [main thread] Stores the rate (a rate that is not a positive number is ignored), then rebuilds set A for
    // its maximum time and set B for its own.
    void setSampleRate(float rate) override;
    // [main thread] Zeroes every line that has a length.
    void reset() noexcept override;

    // [main thread] Rebuild one set for ms without storing it as the set's maximum. A time that is not a number,
    // or one too long to address, is refused (false, lines kept); a time giving less than one sample removes the
    // set's lines.
    bool resizeSetA(float ms);
    bool resizeSetB(float ms);

    const float* line(int index) const noexcept { return lines_[index]; }
    float* line(int index) noexcept { return lines_[index]; }
    int32_t length(int index) const noexcept { return lengths_[index]; }
    int32_t writeIndex(int index) const noexcept { return writeIndex_[index]; }
    int32_t readIndex(int index) const noexcept { return readIndex_[index]; }
    bool isResizing() const noexcept { return resizing_.load(std::memory_order_acquire); }

private:
    // Sets a set of four lines to 2n floats each.
    void rebuild(int firstLine, int64_t n);

    // Settings.
    float maxTimeA_ = 0.0f; // ms
    float maxTimeB_ = 0.0f; // ms
    // State flag: true while a set is being rebuilt.
    std::atomic<bool> resizing_{false};
    // The lines (owned) with their lengths in floats and their positions.
    float* lines_[kLineCount] = {};
    int32_t lengths_[kLineCount] = {};
    int32_t writeIndex_[kLineCount] = {};
    int32_t readIndex_[kLineCount] = {};
};

} // namespace DSP
