// Aligned sample buffers and the small vector helpers of the audio path.
//
// Every sample buffer is a plain array of floats, 64-byte aligned and zeroed on creation. The pointer is the only
// handle (the owner remembers the length); release it with freeBuffer or replace it with reallocBuffer.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DSP {

// Copies of at least this many samples go to the library (see copySamples).
constexpr int kLibraryCopyFrom = 64;

// [any thread, not per block] A new zeroed buffer of count floats; null when count < 1 or memory runs out.
float* allocBuffer(int count);
// [any thread, not per block] Replaces *buffer by a new zeroed buffer of count floats (null when count < 1) and
// releases the old one; the old contents are not kept.
void reallocBuffer(float** buffer, int count);
// [any thread, not per block] Releases a buffer from allocBuffer; null is ignored.
void freeBuffer(float* buffer);

// [audio thread] Largest value of data[0..count); -99.0 for a null or empty vector.
float vectorMax(const float* data, int count) noexcept;
// [audio thread] Largest magnitude of data[0..count); 9999.0 for a null or empty vector (so a silence test reads
// it as "not silent").
float vectorPeak(const float* data, int count) noexcept;

// [audio thread] to[0..count) = from[0..count) for arrays that do not overlap; count < 1 does nothing. Inline,
// for the short copies of a small block, where a library call costs more than the copy.
inline void copyFewSamples(float* to, const float* from, int count) noexcept
{
    int i = 0;
#if defined(__x86_64__) || defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_loadu_ps(from + i);
        const __m128 b = _mm_loadu_ps(from + i + 4);
        _mm_storeu_ps(to + i, a);
        _mm_storeu_ps(to + i + 4, b);
    }
#endif
    for (; i < count; ++i)
        to[i] = from[i];
}

// [audio thread] The same for any length: short copies inline, longer ones through the library's copy, which uses
// the widest vectors the processor has.
inline void copySamples(float* to, const float* from, int count) noexcept
{
    if (count >= kLibraryCopyFrom)
        std::memcpy(to, from, sizeof(float) * static_cast<size_t>(count));
    else
        copyFewSamples(to, from, count);
}

// Helpers without a caller in the effect; same conventions.
// min(9999.0, smallest value); 9999.0 for an empty vector.
float vectorMin(const float* data, int count) noexcept;
// Largest magnitude; index receives the position of the first sample that reaches it (untouched when no sample
// is examined).
float vectorPeakIndex(const float* data, unsigned count, unsigned* index) noexcept;
// Largest magnitude (square root of the largest square).
float vectorPeakMagnitude(const float* data, int count) noexcept;
// Smallest and largest magnitude.
void vectorMinMaxMagnitude(const float* data, unsigned count, float* minMag, float* maxMag) noexcept;
// Largest magnitude of the first (count + 1) / 2 samples; 0.0 for count 0.
float bufferPeak(const float* data, int count) noexcept;
// dst[i] = (dst[i] + src[i]) * 0.5
void bufferAverage(float* dst, const float* src, int count) noexcept;
// dst[i] += src[i] * gain; count <= 0 does nothing.
void bufferMultiplyAdd(float* dst, const float* src, int count, float gain) noexcept;
// dst[i] = a[i] + b[i]; count < 1 does nothing.
void bufferSum(float* dst, const float* a, const float* b, int count) noexcept;

} // namespace DSP
