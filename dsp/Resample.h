// Stateless helpers on plain sample arrays: scaled accumulation, 16-bit sample conversion, block resamplers
// (windowed sinc and linear interpolation), linear ramps and reversal. They allocate nothing and are safe on
// any thread on disjoint data; a call with a null array or a count below 1 does nothing. Input and output arrays
// are distinct except for reverseArray, which also works in place.
#pragma once

#include <cstdint>

namespace DSP {

// y[i] = a * x[i] + y[i]; nothing at all when a is 0.
void addScaled(const float* x, float a, float* y, int count) noexcept;
// Float samples to 16-bit: x * 32768 truncated toward zero, limited to +-32767; NaN gives 0.
void floatToInt16(const float* src, int16_t* dst, unsigned count) noexcept;
// 16-bit samples to float: times 1/32767.
void int16ToFloat(const int16_t* src, float* dst, int count) noexcept;
// dstCount samples from srcCount by Hann-windowed sinc interpolation over 2 * halfWidth + 1 taps, low-pass at the
// lower of the two Nyquist frequencies; equal counts copy. Refused (dst untouched) when halfWidth < 1 or
// srcCount < 1.
void resampleWindowedSinc(const float* src, int srcCount, float* dst, int dstCount, int halfWidth) noexcept;
// dstCount samples from srcCount by linear interpolation, holding the last source sample; equal counts copy.
// Refused (dst untouched) when srcCount < 1.
void resampleLinear(const float* src, int srcCount, float* dst, int dstCount) noexcept;
// values[i] = start + i * (end - start) / count (the end itself is never reached).
void fillRamp(float* values, float start, float end, int count) noexcept;
// values[i] *= start + i * (end - start) / count.
void multiplyRamp(float* values, float start, float end, int count) noexcept;
// dst[count - 1 - i] = src[i]; in place when src and dst are the same array.
void reverseArray(const float* src, float* dst, int count) noexcept;

} // namespace DSP
