// Peak and RMS levels of audio, and their decibel values.
#pragma once

#include "host/audio/AudioBuffer.h"

namespace Host {

struct Levels {
    double peak = 0.0; // largest magnitude over every channel
    double rms = 0.0;  // root mean square over every sample of every channel
};

Levels measureLevels(const AudioBuffer& audio);

// Levels of audio that passes by block after block, one or two channels, without keeping it: the same peak as
// measureLevels over the whole, and the RMS from a running sum per channel.
class CLevelMeter {
public:
    // [main thread] Starts over for audio of channels channels (1 or 2).
    void start(int channels) noexcept;
    // [main thread] Takes frames frames of each channel.
    void add(const float* const* channels, long frames) noexcept;
    // [main thread] One sample of a channel.
    void add(int channel, double sample) noexcept
    {
        const double magnitude = sample < 0.0 ? -sample : sample;
        if (magnitude > peak_)
            peak_ = magnitude;
        sum_[channel] += magnitude * magnitude;
    }
    // [main thread] Counts frames of every channel as added one sample at a time.
    void countFrames(long frames) noexcept { frames_ += frames; }

    Levels levels() const noexcept;

private:
    int channels_ = 1;
    double peak_ = 0.0;
    double sum_[2] = {};
    long long frames_ = 0;
};

// Levels below this are shown as silence ("-inf"): half a step of 24-bit audio, where it rounds to zero.
constexpr double kSilenceFloorDb = -144.49;

// 20 log10(x); -infinity for 0.
double toDb(double linear);

} // namespace Host
