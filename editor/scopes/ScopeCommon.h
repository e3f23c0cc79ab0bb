// What the two histories of the band scope share: the shaping curve of both displays, the arithmetic of samples
// per screen column, an aligned sample buffer that frees itself, and the time marks both draw.
#pragma once

#include "toolkit/base/VestoGeometry.h"

class CPaintContext;

namespace ScopeCommon {

// The widest window a scope shows, in milliseconds (the display-time parameter's top). The accumulators are sized
// for it, so no window the parameter can reach needs more room.
inline constexpr float kMaxWindowMs = 50000.0f;
// The scale's depth in dB: a gain 48 dB down is drawn at the full height.
inline constexpr float kGainRangeDb = 48.0f;

// The display's shaping curve: 1 - (1 - v)^3 for v >= 0, -(1 - (1 + v)^3) below; a result that is zero or
// subnormal becomes 0.
float shape(float v) noexcept;
// The depth (0..1) at which a gain factor is drawn: shape(20 log10(gain) / -48), 0 for a gain of 0 or below (and
// for NaN), never beyond 1 (gains more than 48 dB down are drawn at the full depth).
float gainDepth(float gain) noexcept;
// Samples per point: max(1, floor(window * rate * 0.001 / points)); 1 when there are no points.
int samplesPerPoint(float windowMs, float sampleRate, int points) noexcept;
// Accumulator room for the widest window at this rate and width: samplesPerPoint(kMaxWindowMs, rate, points).
int accumulatorCapacity(float sampleRate, int points) noexcept;

// A zeroed, aligned float buffer (the DSP toolbox's), freed with its owner. [UI thread] resize reallocates (contents
// lost, zeroed); nothing here is called on the audio thread but the element access.
class SampleBuffer {
public:
    SampleBuffer() = default;
    ~SampleBuffer();
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    // count floats, all zero; false (and empty) when the memory cannot be had or count < 1.
    bool resize(int count);
    void clear() noexcept; // zeroes every entry
    float* data() const noexcept { return data_; }
    int size() const noexcept { return size_; }
    float& operator[](int i) const noexcept { return data_[i]; }

private:
    float* data_ = nullptr;
    int size_ = 0;
};

// [UI thread] The time marks over rect: for k = 1, 2, 3 a line at x = floor(k * width / 4) + 0.5 + left from the top
// to bottom - lineBottomInset, labelled "%.3fs" with (4 - k) / 4 of the window in seconds, centred in
// (x - 40, bottom - 7, x + 40, bottom - 1) in the label colour. The caller sets line width and colour.
void drawTimeMarks(CPaintContext* context, const CViewRect& rect, float windowMs, double lineBottomInset);
// Sets the scale labels' font (the standard font, 9 px, regular) and colour.
void selectLabelFont(CPaintContext* context);

} // namespace ScopeCommon
