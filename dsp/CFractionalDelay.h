// Linearly interpolated (fractional) delays. The ring stores length + 1 floats one-based: slots 1..length hold the
// samples and slot 0 mirrors slot length, so that interpolation never needs a wrap. Because the read comes before
// the current sample is stored, a delay d gives the input d + 1 samples earlier, interpolated between neighbours.
#pragma once

namespace DSP::DELAY {

// [audio thread] Runs the fractional delay over caller-owned state: buffer of length + 1 floats and the write
// index (1..length). The delay is kept within 0..length so that reads stay inside the ring; invalid state
// (null pointers, length < 1, write index outside 1..length) processes nothing.
void fractionalDelay(const float* in, float* out, float delay, float* buffer, int length, int* writeIndex,
                     int count) noexcept;

class CFractionalDelay {
public:
    CFractionalDelay() = default;
    ~CFractionalDelay();
    CFractionalDelay(const CFractionalDelay&) = delete;
    CFractionalDelay& operator=(const CFractionalDelay&) = delete;

    // [main thread, processing stopped] A fresh zeroed ring for delays up to length samples; length < 1
    // leaves none.
    void setLength(int length);
    int getLength() const noexcept { return length_; }

    // [audio thread] A delay above the length is replaced by length - 1 for the whole call; nothing happens
    // without a ring.
    void process(const float* in, float* out, float delay, int count) noexcept;

private:
    // Memory.
    float* buffer_ = nullptr;
    int length_ = 0;

    // Running state.
    int writeIndex_ = 1;
};

} // namespace DSP::DELAY
