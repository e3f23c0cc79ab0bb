/*
 * Works on arrays the caller owns and keeps nothing between calls, so the functions are
 * independent and need no call order. Both resamplers advance a double read position through the
 * source by srcCount / dstCount per output sample, split it into a whole index and a fraction, and
 * weigh the neighbouring samples by that fraction. They differ in how many neighbours contribute.
 * The other functions are single passes over their arrays.
 */
#include "dsp/Resample.h"

#include "platform/plat_vector.h"

#include <cmath>
#include <utility>

namespace DSP {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void addScaled(const float* x, float a, float* y, int count) noexcept
{
    if (a == 0.0f || x == nullptr || y == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        y[i] = a * x[i] + y[i];
}

void floatToInt16(const float* src, int16_t* dst, unsigned count) noexcept
{
    if (src == nullptr || dst == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const double v = static_cast<double>(src[i] * 32768.0f);
        // The limits are tested before the cast, since converting an out-of-range double to
        // int16_t is undefined. 1.0 scales to 32768 and is stored as 32767; 0.5 gives 16384. NaN
        // fails both comparisons and then v == v, so it reaches the last branch.
        if (v < -32767.0)
            dst[i] = -32767;
        else if (v > 32767.0)
            dst[i] = 32767;
        else if (v == v)
            dst[i] = static_cast<int16_t>(v);
        else
            dst[i] = 0;
    }
}

void int16ToFloat(const int16_t* src, float* dst, int count) noexcept
{
    if (src == nullptr || dst == nullptr)
        return;
    constexpr float kScale = 1.0f / 32767.0f;
    for (int i = 0; i < count; ++i)
        dst[i] = static_cast<float>(src[i]) * kScale;
}

void resampleWindowedSinc(const float* src, int srcCount, float* dst, int dstCount, int halfWidth) noexcept
{
    if (src == nullptr || dst == nullptr || srcCount < 1 || dstCount < 1 || halfWidth < 1)
        return;
    if (srcCount == dstCount) {
        platVecCopy(src, dst, srcCount);
        return;
    }
    const float g = static_cast<float>(srcCount) / static_cast<float>(dstCount);
    const float absG = std::fabs(g) == 0.0f ? 1e-25f : std::fabs(g);
    // Shrinking 48 samples to 24 gives g = 2 and c = 0.5, which halves the cutoff. The kernel
    // sin(t * d) / (pi * d) then peaks at 0.5, so the level needs no separate correction. When
    // stretching, c stays 1.
    const float c = std::fmin(1.0f, 1.0f / absG);
    const float t = c * static_cast<float>(kPi);
    const auto o = static_cast<float>(kPi / halfWidth);
    double pos = 0.0;
    for (int i = 0; i < dstCount; ++i) {
        int j = static_cast<int>(pos);
        auto frac = static_cast<float>(pos - j);
        // A fraction just below 1 can round up to 1.0f in the conversion to float; the whole step
        // then moves into j.
        if (frac >= 1.0f) {
            j += static_cast<int>(frac);
            frac -= std::floor(frac);
        }
        if (frac == 0.0f)
            frac = 1e-25f; // never evaluate the kernel at distance 0
        float sum = 0.0f;
        for (int w = -halfWidth; w <= halfWidth; ++w) {
            const int k = j + w;
            // Taps beyond either end count as silence, and the remaining weights are not rescaled.
            if (k < 0 || k >= srcCount)
                continue;
            const float d = static_cast<float>(w) - frac;
            const auto window = static_cast<float>(0.5f * std::cos(o * d) + 0.5f);
            const double sinc = static_cast<double>(std::sin(t * d)) / (static_cast<double>(d) * kPi);
            sum += static_cast<float>(window * sinc) * src[k];
        }
        dst[i] = sum;
        pos += static_cast<double>(g);
    }
}

void resampleLinear(const float* src, int srcCount, float* dst, int dstCount) noexcept
{
    if (src == nullptr || dst == nullptr || srcCount < 1 || dstCount < 1)
        return;
    if (srcCount == dstCount) {
        platVecCopy(src, dst, srcCount);
        return;
    }
    const auto step = static_cast<double>(static_cast<float>(srcCount) / static_cast<float>(dstCount));
    double pos = 0.0;
    for (int i = 0; i < dstCount; ++i) {
        int j = static_cast<int>(pos);
        if (j > srcCount - 1)
            j = srcCount - 1; // rounding of the step never reads past the block
        const float a = src[j];
        // From 4 samples to 8 the step is 0.5: output 1 is the midpoint of src[0] and src[1],
        // while output 7, at position 3.5, has no right neighbour, so b = a cancels the fraction.
        const float b = j + 1 < srcCount ? src[j + 1] : a;
        dst[i] = a + static_cast<float>(pos - j) * (b - a);
        pos += step;
    }
}

void fillRamp(float* values, float start, float end, int count) noexcept
{
    if (values == nullptr || count <= 0)
        return;
    // Dividing by count lets blocks join: 0 to 1 over 4 values gives 0, 0.25, 0.5, 0.75, and a
    // following ramp can start at 1 without repeating a value.
    const float step = (end - start) / static_cast<float>(count);
    float v = start;
    for (int i = 0; i < count; ++i, v += step)
        values[i] = v;
}

void multiplyRamp(float* values, float start, float end, int count) noexcept
{
    if (values == nullptr || count <= 0)
        return;
    const float step = (end - start) / static_cast<float>(count);
    float v = start;
    for (int i = 0; i < count; ++i, v += step)
        values[i] *= v;
}

void reverseArray(const float* src, float* dst, int count) noexcept
{
    if (src == nullptr || dst == nullptr)
        return;
    if (src == dst) {
        // Swapping only the first half avoids undoing the reversal; with an odd count the middle
        // sample stays put.
        for (int i = 0; i < count / 2; ++i)
            std::swap(dst[i], dst[count - 1 - i]);
        return;
    }
    for (int i = 0; i < count; ++i)
        dst[count - 1 - i] = src[i];
}

} // namespace DSP
