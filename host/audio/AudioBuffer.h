// Audio held in memory: one or two channels of float samples at a sample rate.
#pragma once

#include <cstddef>
#include <vector>

namespace Host {

struct AudioBuffer {
    double sampleRate = 44100.0;
    int channelCount = 0;            // 1 or 2
    std::vector<float> channels[2];  // channel 1 is empty for mono

    size_t frames() const { return channels[0].size(); }
    // [main thread] Sets the shape; every sample is zero.
    void resize(int channels, size_t frames, double rate);
};

} // namespace Host
