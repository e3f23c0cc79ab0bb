/*
 * Finds peak and RMS either in one pass over audio held in memory or by gathering squares block by
 * block, with the root taken when levels() is asked.
 */
#include "host/audio/Levels.h"

#include <cmath>
#include <limits>

namespace Host {

Levels measureLevels(const AudioBuffer& audio)
{
    Levels levels;
    double sum = 0.0;
    size_t count = 0;
    for (int c = 0; c < audio.channelCount; ++c) {
        for (float x : audio.channels[c]) {
            const double magnitude = std::fabs(static_cast<double>(x));
            if (magnitude > levels.peak)
                levels.peak = magnitude;
            sum += magnitude * magnitude;
        }
        count += audio.channels[c].size();
    }
    levels.rms = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    return levels;
}

void CLevelMeter::start(int channels) noexcept
{
    // Anything but 2 counts as mono, which keeps channel indices within the two sums.
    channels_ = channels == 2 ? 2 : 1;
    peak_ = 0.0;
    sum_[0] = sum_[1] = 0.0;
    frames_ = 0;
}

void CLevelMeter::add(const float* const* channels, long frames) noexcept
{
    for (int c = 0; c < channels_; ++c)
        for (long i = 0; i < frames; ++i)
            add(c, static_cast<double>(channels[c][i]));
    frames_ += frames;
}

Levels CLevelMeter::levels() const noexcept
{
    Levels levels;
    levels.peak = peak_;
    // Frames count once for all channels: 100 stereo frames are 200 samples. Samples added singly
    // need countFrames, or this divisor misses them.
    const double count = static_cast<double>(frames_) * channels_;
    levels.rms = count > 0.0 ? std::sqrt((sum_[0] + sum_[1]) / count) : 0.0;
    return levels;
}

double toDb(double linear)
{
    // 0.5 gives about -6.02; zero and negative values give -infinity.
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

} // namespace Host
