// A stereo pair of linearly interpolated delays with their own delay per channel (see CFractionalDelay.h).
#pragma once

namespace DSP::DELAY {

class CFractionalStereoDelay {
public:
    CFractionalStereoDelay() = default;
    ~CFractionalStereoDelay();
    CFractionalStereoDelay(const CFractionalStereoDelay&) = delete;
    CFractionalStereoDelay& operator=(const CFractionalStereoDelay&) = delete;

    // [main thread, processing stopped] Fresh zeroed rings for delays up to length samples.
    void setLength(int length);
    int getLength() const noexcept { return length_; }

    // [audio thread] The left channel over the whole block, then the right; a channel without a ring is skipped.
    void process(const float* inL, const float* inR, float* outL, float* outR, float delayLeft, float delayRight,
                 int count) noexcept;

private:
    // Memory.
    float* bufferLeft_ = nullptr;
    float* bufferRight_ = nullptr;
    int length_ = 0;

    // Running state.
    int writeIndexLeft_ = 1;
    int writeIndexRight_ = 1;
};

} // namespace DSP::DELAY
