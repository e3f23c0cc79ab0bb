// Delays both channels of a stereo buffer in place by a whole number of samples, moving whole blocks with vector
// copies rather than stepping a ring per sample. The dynamics processors hold their audio back by the lookahead
// with it while their detectors look ahead.
//
// Each line keeps the most recent `capacity` input samples, oldest first; the output of a block is the input
// `delay` samples earlier, however the block length compares with the delay. Memory is sized only while
// processing is stopped (setMaxLength, setMaxBlockSize); setLength, from any thread, stores the new delay and the
// audio thread takes it up at its next block, reading a different stretch of the same history. Blocks longer than
// the scratch are processed in pieces, so process never allocates.
#pragma once

#include <atomic>

namespace Norix {
class CStereoBuffer;
}

namespace DSP {

class CBlockDelay {
public:
    CBlockDelay() = default;
    ~CBlockDelay();
    CBlockDelay(const CBlockDelay&) = delete;
    CBlockDelay& operator=(const CBlockDelay&) = delete;

    // [main thread, processing stopped] Lines for delays up to n samples; from then on setLength never
    // reallocates and clamps longer lengths to n. Growing starts the history afresh (zeroed).
    void setMaxLength(int n);
    // [main thread, processing stopped] Scratch for blocks of up to frames samples (512 until set).
    void setMaxBlockSize(int frames);
    // [any thread] Delay of n samples (negative counts as 0). Within the capacity only the delay changes and the
    // history stays. Without a reserved maximum a longer length grows fresh zeroed lines, which is only allowed
    // while processing is stopped.
    void setLength(int n);
    int getLength() const noexcept { return delay_.load(std::memory_order_relaxed); } // [any thread]
    int getCapacity() const noexcept { return capacity_.load(std::memory_order_relaxed); }

    // [audio thread] Delays both channels of io in place by the current length.
    void process(Norix::CStereoBuffer& io, unsigned count) noexcept;
    // [audio thread, or processing stopped] Zeroes the history: the next block's first delay outputs are 0.
    void clear() noexcept;

private:
    bool growLines(int n);
    void processChannel(float* x, float* line, int frames, int delay, int capacity) noexcept;
    void processPiece(float* x, float* line, int frames, int delay, int capacity) noexcept;

    // Settings (written by parameter threads, read by the audio thread).
    std::atomic<int> delay_{0};         // delay in samples

    // Memory (changed only while processing is stopped).
    float* lineLeft_ = nullptr;         // capacity + 2 floats, the history, oldest first
    float* lineRight_ = nullptr;
    float* scratch_ = nullptr;          // copy of the current piece of input, scratchCapacity_ + 2 floats
    int scratchCapacity_ = 0;
    std::atomic<int> capacity_{0};      // samples of history each line holds
    std::atomic<bool> reserved_{false}; // a maximum was reserved: lengths are clamped, never reallocate
};

} // namespace DSP
