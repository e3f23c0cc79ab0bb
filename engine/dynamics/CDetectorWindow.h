// The lookahead peak detector shared by the band compressor and the peak limiter: a ring of the last n sample
// peaks (the larger magnitude of the two channels) and its maximum, kept incrementally. A new peak above the
// maximum takes over at once; the maximum is recomputed from the whole ring only when it has been held for n
// samples, so it may be held longer than the window but is never lower than any peak in it.
//
// At an expiry the ring holds exactly the peaks since the maximum was last taken (by a new peak or an expiry), so
// their running maximum stands for the scan; only after the ring was changed from outside (restart, resize,
// clearRing) is it scanned whole.
//
// A single peak entering at sample j is in the output on samples j + 1 to j + n - 1. With n = 0 the output is the
// current sample's peak.
#pragma once

#include "dspvector/InstructionSet.h"

namespace DSP {

class CDetectorWindow {
public:
    CDetectorWindow() = default;
    ~CDetectorWindow();
    CDetectorWindow(const CDetectorWindow&) = delete;
    CDetectorWindow& operator=(const CDetectorWindow&) = delete;

    // [main thread, processing stopped] Memory for windows of up to maxLength samples; it only grows. The window
    // length stays (clamped to the memory). False when memory ran out; the old ring then stays.
    bool reserve(int maxLength);
    int getCapacity() const noexcept { return capacity_; }

    // [audio thread] A window of n samples (clamped to 0..capacity) over a zeroed ring, written from its start.
    // The maximum and its countdown stay as they are.
    void restart(int n) noexcept;
    // [audio thread] A window of n samples (clamped to 0..capacity) that keeps the most recent peaks of the old
    // one (as many as both hold); older places start empty. The maximum stays and expires within n samples, so
    // it is never lower than a peak in the window.
    void resize(int n) noexcept;
    // [audio thread] Zeroes the ring; the length stays.
    void clearRing() noexcept;
    // [audio thread] The window as a new one at its present length: a zeroed ring written from its start, no
    // maximum held and none on its way to expire.
    void clear() noexcept;
    int getLength() const noexcept { return length_; }

    // [audio thread] Writes the detector output of count samples into out (which may be one of the inputs). Silent
    // blocks take the same way as any other, so the output does not depend on how the stream is cut into blocks.
    void process(const float* left, const float* right, float* out, int count) noexcept;

    // [main thread, processing stopped] The instruction set the window runs on: the processor's best unless set
    // (tests compare them). An unsupported kind falls back to the best; Scalar runs the rule sample by sample, and
    // Avx512 the AVX2 form.
    void setKind(InstructionSet::Kind kind) noexcept
    {
        kind_ = InstructionSet::isSupported(kind) ? kind : InstructionSet::bestKind();
    }
    InstructionSet::Kind getKind() const noexcept { return kind_; }

    float getMaximum() const noexcept { return maximum_; }
    void clearMaximum() noexcept { maximum_ = 0.0f; }

private:
    InstructionSet::Kind kind_ = InstructionSet::bestKind();

    // Memory.
    float* ring_ = nullptr;
    int capacity_ = 0;

    // Running state.
    int length_ = 0;      // n
    int slots_ = 1;       // ring positions in use: n, at least 1
    int writePos_ = 0;
    float maximum_ = 0.0f;
    int countdown_ = -1;  // samples until the maximum expires
    float sinceReset_ = 0.0f; // largest peak (NaN aside) since the maximum was last taken; 0 for none
    bool scanRing_ = true;    // the ring may hold other peaks than those: the next expiry scans it
};

} // namespace DSP
