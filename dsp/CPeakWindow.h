// A window of the most recent sample magnitudes with its smallest and largest value.
//
// Memory is sized while processing is stopped (setMaxLength); setLength from any thread only asks for a new
// length, and the next push restarts the window empty at that length.
#pragma once

#include "framework/CRequest.h"

#include <atomic>

namespace DSP {

class CPeakWindow {
public:
    CPeakWindow() = default;
    ~CPeakWindow();
    CPeakWindow(const CPeakWindow&) = delete;
    CPeakWindow& operator=(const CPeakWindow&) = delete;

    // [main thread, processing stopped] A ring for windows of up to n samples; from then on setLength never
    // reallocates and clamps longer lengths to n.
    void setMaxLength(int n);
    // [any thread] The window restarts empty (all zero) with n samples at the next push; n < 1 leaves no window
    // (the bounds then read 1.0). Without a reserved maximum a longer window grows the ring, which is only
    // allowed while processing is stopped.
    void setLength(int n);
    int getLength() const noexcept { return requestedLength_.load(std::memory_order_relaxed); }

    // [audio thread] Stores the magnitudes of values and recomputes the bounds over the whole window.
    void push(const float* values, unsigned count) noexcept;
    // [audio thread] Bounds after the last push.
    float getMinimum() const noexcept { return minimum_; }
    float getMaximum() const noexcept { return maximum_; }

private:
    void applyPendingLength() noexcept;

    // Settings (written by parameter threads).
    std::atomic<int> requestedLength_{0};
    Norix::CRequest lengthRequest_; // posted by every setLength, so the same length restarts too

    // Memory (changed only while processing is stopped).
    float* ring_ = nullptr;
    std::atomic<int> capacity_{0};
    std::atomic<bool> reserved_{false};

    // Running state (audio thread).
    float minimum_ = 0.0f;
    float maximum_ = 0.0f;
    int length_ = 0;
    int writeIndex_ = 0;
};

} // namespace DSP
