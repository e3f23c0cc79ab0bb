/*
 * Delays a signal by a fractional number of samples through a ring. The free function does the
 * reading, writing and wrapping on state its caller owns; the class owns one such state and passes
 * it in block by block.
 */
#include "dsp/CFractionalDelay.h"

#include "dspvector/DspVector.h"

#include <cmath>

namespace DSP::DELAY {

void fractionalDelay(const float* in, float* out, float delay, float* buffer, int length, int* writeIndex,
                     int count) noexcept
{
    if (in == nullptr || out == nullptr || buffer == nullptr || writeIndex == nullptr || length < 1)
        return;
    int w = *writeIndex;
    if (w < 1 || w > length)
        return;
    if (!(delay >= 0.0f))
        delay = 0.0f; // negative or NaN would read past the ring
    if (delay > static_cast<float>(length))
        delay = static_cast<float>(length);
    for (int k = 0; k < count; ++k) {
        float pos = static_cast<float>(w) - delay;
        if (pos < 1.0f)
            pos += static_cast<float>(length);
        int i = static_cast<int>(pos);
        // With w 1, length 48000 and a delay of 6e-8, pos rounds up to 48001; i becomes 48000 and
        // the fraction 1, which yields slot 48000.
        if (i > length) // rounding at the very top of the ring
            i = length;
        // Both reads must precede the store: with length 4, w 2 and delay 3, pos is 3 and slot 2
        // still holds the oldest sample.
        const float a = buffer[i - 1];
        const float b = buffer[i];
        // The input is taken before out[k] is written, so in and out may be the same buffer.
        buffer[w] = in[k];
        if (++w > length) {
            buffer[0] = buffer[length];
            w = 1;
        }
        out[k] = a + (pos - static_cast<float>(i)) * (b - a);
    }
    *writeIndex = w;
}

CFractionalDelay::~CFractionalDelay()
{
    DSP::freeBuffer(buffer_);
}

void CFractionalDelay::setLength(int length)
{
    DSP::freeBuffer(buffer_);
    buffer_ = length >= 1 ? DSP::allocBuffer(length + 1) : nullptr;
    length_ = buffer_ != nullptr ? length : 0;
    writeIndex_ = 1;
}

void CFractionalDelay::process(const float* in, float* out, float delay, int count) noexcept
{
    if (buffer_ == nullptr)
        return;
    if (delay > static_cast<float>(length_))
        delay = static_cast<float>(length_ - 1);
    fractionalDelay(in, out, delay, buffer_, length_, &writeIndex_, count);
}

} // namespace DSP::DELAY
