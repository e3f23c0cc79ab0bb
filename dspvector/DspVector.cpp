/*
 * Provides the sample buffers and the level and mixing loops that run over them. Allocation,
 * release and part of the arithmetic go to the platform vector library, and the rest are plain
 * loops. Several results start from a preset that survives when no sample is examined, so the
 * presets are part of the behaviour callers see.
 */
#include "dspvector/DspVector.h"

#include "platform/plat_vector.h"

#include <cmath>

namespace DSP {

float* allocBuffer(int count)
{
    float* buffer = platVecAllocFloat(count);
    platVecZero(buffer, count); // refused (and harmless) for a null buffer
    return buffer;
}

void reallocBuffer(float** buffer, int count)
{
    if (buffer == nullptr)
        return;
    // The old pointer is kept aside until the new one is stored. If allocation fails, *buffer
    // becomes null and the old memory is still released, so the caller must check for null
    // afterwards.
    float* old = *buffer;
    *buffer = count >= 1 ? allocBuffer(count) : nullptr;
    freeBuffer(old);
}

void freeBuffer(float* buffer)
{
    platVecFree(buffer);
}

float vectorMax(const float* data, int count) noexcept
{
    float result = -99.0f;
    platVecMax(data, count, &result); // a refused call leaves the preset
    return result;
}

float vectorPeak(const float* data, int count) noexcept
{
    // When both library calls are refused, the presets yield max(0, 9999) = 9999. For samples from
    // -0.8 to 0.3 the result is 0.8.
    float max = -9999.0f;
    float min = 0.0f;
    platVecMax(data, count, &max);
    platVecMin(data, count, &min);
    return std::fmax(std::fabs(min), std::fabs(max));
}

float vectorMin(const float* data, int count) noexcept
{
    float m = 9999.0f;
    for (int i = 0; i < count; ++i)
        m = data[i] < m ? data[i] : m;
    return m;
}

float vectorPeakIndex(const float* data, unsigned count, unsigned* index) noexcept
{
    // The negative preset lets a first sample of 0 win, so an all-zero vector reports index 0. The
    // strict comparison keeps the earliest of equal peaks.
    float best = -9999.0f;
    for (unsigned i = 0; i < count; ++i) {
        const float s = data[i] * data[i];
        if (s > best) {
            best = s;
            if (index != nullptr)
                *index = i;
        }
    }
    return std::sqrt(best < 0.0f ? 0.0f : best);
}

float vectorPeakMagnitude(const float* data, int count) noexcept
{
    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float s = data[i] * data[i];
        best = s > best ? s : best;
    }
    return std::sqrt(best);
}

void vectorMinMaxMagnitude(const float* data, unsigned count, float* minMag, float* maxMag) noexcept
{
    float lo = 3.0e38f;
    float hi = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        // Comparing squares ignores the sign and leaves one square root per result, taken after
        // the loop.
        const float s = data[i] * data[i];
        lo = s < lo ? s : lo;
        hi = s > hi ? s : hi;
    }
    if (count == 0)
        lo = 0.0f;
    if (minMag != nullptr)
        *minMag = std::sqrt(lo);
    if (maxMag != nullptr)
        *maxMag = std::sqrt(hi);
}

float bufferPeak(const float* data, int count) noexcept
{
    const int m = (count + 1) / 2;
    float best = 0.0f;
    for (int i = 0; i < m; ++i) {
        const float s = data[i] * data[i];
        best = s > best ? s : best;
    }
    return std::sqrt(best);
}

void bufferAverage(float* dst, const float* src, int count) noexcept
{
    // Averaging in a further buffer halves the weight of what dst already holds: after two calls
    // the shares are 1/4, 1/4 and 1/2.
    for (int i = 0; i < count; ++i)
        dst[i] = (dst[i] + src[i]) * 0.5f;
}

void bufferMultiplyAdd(float* dst, const float* src, int count, float gain) noexcept
{
    if (count <= 0)
        return;
    // Unity gain needs no multiplication, so the library's in-place addition does the work.
    if (gain == 1.0f) {
        platVecAddInPlace(src, dst, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        dst[i] += src[i] * gain;
}

void bufferSum(float* dst, const float* a, const float* b, int count) noexcept
{
    if (count < 1)
        return;
    platVecAdd(a, b, dst, count);
}

} // namespace DSP
