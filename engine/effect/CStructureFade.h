// Fades the effect's output out and back in around the moments where a change of the signal path (band count,
// splitter type, lookahead) reaches the output, so that a change that cannot be made seamless is heard as a short
// dip instead of a click or a gap.
//
// A change is scheduled as a window of output samples [from, to] (stream positions) that must be silent. The
// fade reaches 0 exactly at `from`, holds it through `to` and comes back after: the fade-out takes
// getFadeOutLength() samples (windows are scheduled at least that far ahead), the fade-in, which covers the new
// path's filters starting up, takes getFadeInLength(). The gain is the S-curve of the fade position (see
// DSP::CSwitchFade), so it starts and ends without a corner. Windows close to one another share their dip.
//
// Threads: the length is set while processing is stopped; everything else belongs to the audio thread.
#pragma once

#include <cstdint>

class CStructureFade {
public:
    static constexpr int kMaxWindows = 8;

    // [main thread, processing stopped] Samples of the fade-out and of the fade-in (each at least 1).
    void setLengths(int fadeOut, int fadeIn) noexcept;
    int getFadeOutLength() const noexcept { return fadeOut_; }
    int getFadeInLength() const noexcept { return fadeIn_; }

    // [audio thread] Output samples from..to (stream positions, from <= to) are to be silent. With every window
    // in use the new one joins the last.
    void schedule(int64_t from, int64_t to) noexcept;
    // [audio thread] Full gain at once, nothing scheduled.
    void clear() noexcept;
    // [audio thread] Something scheduled, or the gain not back at 1.
    bool isActive() const noexcept { return count_ > 0 || position_ < 1.0; }

    // [audio thread] Multiplies count samples of both channels, the first being stream position start.
    void process(float* left, float* right, int count, int64_t start) noexcept;

private:
    struct Window {
        int64_t from;
        int64_t to;
    };

    int fadeOut_ = 1;
    int fadeIn_ = 1;
    double position_ = 1.0; // fade position: 0 silent, 1 full gain
    Window windows_[kMaxWindows] = {};
    int count_ = 0;     // windows in use, ordered by from
};
