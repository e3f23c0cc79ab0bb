// Float vector primitives: 64-byte aligned allocation and the handful of element-wise operations and reductions
// the audio path needs. Every routine checks its arguments first; a refused call (null pointer, length below 1)
// returns a negative status and leaves its output untouched, which callers rely on to keep preset results.
#pragma once

#include <cstddef>

enum PlatVecStatus : int {
    kPlatVecOk = 0,
    kPlatVecSizeError = -6,   // length below 1, or a byte size that does not fit in 31 bits
    kPlatVecNullPointer = -8, // a pointer argument is null
};

// Alignment of every buffer from platVecAllocFloat.
constexpr std::size_t kPlatVecAlignment = 64;

// A 64-byte aligned block of count floats (contents undefined); null when count < 1, when count * 4 exceeds
// 2^31 - 1 or when memory runs out. Release it with platVecFree.
float* platVecAllocFloat(int count);
// Releases a block from platVecAllocFloat; null is ignored.
void platVecFree(void* block);

// dst[i] = 0
int platVecZero(float* dst, int len);
// dst[i] = value
int platVecSet(float value, float* dst, int len);
// dst[i] = src[i]; the two ranges must not overlap.
int platVecCopy(const float* src, float* dst, int len);
// dst[i] = src[i]; the ranges may overlap.
int platVecMove(const float* src, float* dst, int len);
// srcDst[i] += src[i]
int platVecAddInPlace(const float* src, float* srcDst, int len);
// dst[i] = a[i] + b[i]
int platVecAdd(const float* a, const float* b, float* dst, int len);
// srcDst[i] *= value
int platVecMulConstInPlace(float value, float* srcDst, int len);
// dst[i] = src[i] * value
int platVecMulConst(const float* src, float value, float* dst, int len);
// *result = smallest (largest) element of src
int platVecMin(const float* src, int len, float* result);
int platVecMax(const float* src, int len, float* result);
