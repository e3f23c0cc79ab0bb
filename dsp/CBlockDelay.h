// Delays both channels of a stereo buffer in place by a whole number of samples, moving whole blocks with vector
// copies rather than stepping a ring per sample. The dynamics processors hold their audio back by the lookahead
// with it while their detectors look ahead.
//
// Each channel's line is a ring of `capacity` plus the longest piece samples: a piece is copied in at the write
// position and its output copied out `delay` samples behind, so a block costs what it holds, whatever the
// capacity. The output of a block is the input `delay` samples earlier, however the block length compares with the
// delay. Memory is sized only while processing is stopped (setMaxLength, setMaxBlockSize); setLength, from any
// thread, stores the new delay and the audio thread takes it up at its next block, reading a different stretch of
// the same history. Blocks longer than the piece size are processed in pieces, so process never allocates.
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
    // [main thread, processing stopped] Pieces of up to frames samples (512 until set); the history stays.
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
    bool allocateRings(int capacity, int pieceCapacity, bool keepHistory);
    void processPiece(float* x, float* ring, int frames, int delay) const noexcept;

    // Settings (written by parameter threads, read by the audio thread).
    std::atomic<int> delay_{0};         // delay in samples

    // Memory (changed only while processing is stopped).
    float* ringLeft_ = nullptr;         // ringSize_ floats each: the history, newest just before writePos_
    float* ringRight_ = nullptr;
    int ringSize_ = 0;                  // capacity + pieceCapacity_
    int pieceCapacity_ = 0;             // longest piece a process call copies at once
    std::atomic<int> capacity_{0};      // samples of history each line holds

    // Running state (audio thread).
    int writePos_ = 0;                  // where the next input sample goes
    std::atomic<bool> reserved_{false}; // a maximum was reserved: lengths are clamped, never reallocate
};

} // namespace DSP
