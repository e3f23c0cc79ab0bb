// Plain loops over restrict-qualified pointers, so that the compiler turns them into SIMD code; the reductions
// keep eight independent lanes so that they vectorise without reassociating floating-point operations.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

#include "platform/plat_vector.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Eight 4-byte floats are 32 bytes, one 256-bit register or two 128-bit ones.
constexpr int kLanes = 8;

// The pointer is tested before the length, so null with length 0 reports kPlatVecNullPointer.
// kPlatVecOk is 0, which lets callers write the check as an if condition that is taken only on
// refusal.
inline int checkOut(const void* p, int len)
{
    if (p == nullptr)
        return kPlatVecNullPointer;
    if (len < 1)
        return kPlatVecSizeError;
    return kPlatVecOk;
}

inline int checkInOut(const void* a, const void* b, int len)
{
    if (a == nullptr || b == nullptr)
        return kPlatVecNullPointer;
    if (len < 1)
        return kPlatVecSizeError;
    return kPlatVecOk;
}

} // namespace

float* platVecAllocFloat(int count)
{
    // The product is formed in 64 bits, because in int it could overflow before the comparison:
    // 536870911 floats (2147483644 bytes) pass, 536870912 do not.
    if (count < 1 || static_cast<int64_t>(count) * 4 > INT32_MAX)
        return nullptr;
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the byte count is
    // rounded up: 17 floats are 68 bytes, (68 + 63) / 64 * 64 = 128.
    const std::size_t bytes = (static_cast<std::size_t>(count) * sizeof(float) + kPlatVecAlignment - 1) /
                              kPlatVecAlignment * kPlatVecAlignment;
    return static_cast<float*>(std::aligned_alloc(kPlatVecAlignment, bytes));
}

void platVecFree(void* block)
{
    std::free(block);
}

int platVecZero(float* dst, int len)
{
    if (int s = checkOut(dst, len))
        return s;
    float* __restrict d = dst;
    for (int i = 0; i < len; ++i)
        d[i] = 0.0f;
    return kPlatVecOk;
}

int platVecSet(float value, float* dst, int len)
{
    if (int s = checkOut(dst, len))
        return s;
    float* __restrict d = dst;
    for (int i = 0; i < len; ++i)
        d[i] = value;
    return kPlatVecOk;
}

int platVecCopy(const float* src, float* dst, int len)
{
    if (int s = checkInOut(src, dst, len))
        return s;
    const float* __restrict s = src;
    float* __restrict d = dst;
    for (int i = 0; i < len; ++i)
        d[i] = s[i];
    return kPlatVecOk;
}

int platVecMove(const float* src, float* dst, int len)
{
    if (int s = checkInOut(src, dst, len))
        return s;
    // memmove copes with overlap in either direction; restrict-qualified pointers as in
    // platVecCopy would promise the compiler that there is none.
    std::memmove(dst, src, static_cast<std::size_t>(len) * sizeof(float));
    return kPlatVecOk;
}

int platVecAddInPlace(const float* src, float* srcDst, int len)
{
    if (int s = checkInOut(src, srcDst, len))
        return s;
    const float* __restrict s = src;
    float* __restrict d = srcDst;
    for (int i = 0; i < len; ++i)
        d[i] += s[i];
    return kPlatVecOk;
}

int platVecAdd(const float* a, const float* b, float* dst, int len)
{
    // Tested on its own because checkInOut takes two pointers; a null among the three is thus
    // reported before a bad length.
    if (a == nullptr)
        return kPlatVecNullPointer;
    if (int s = checkInOut(b, dst, len))
        return s;
    // a and b may be the same array, since both are only read; dst must overlap neither.
    const float* __restrict x = a;
    const float* __restrict y = b;
    float* __restrict d = dst;
    for (int i = 0; i < len; ++i)
        d[i] = x[i] + y[i];
    return kPlatVecOk;
}

int platVecMulConstInPlace(float value, float* srcDst, int len)
{
    if (int s = checkOut(srcDst, len))
        return s;
    float* __restrict d = srcDst;
    for (int i = 0; i < len; ++i)
        d[i] *= value;
    return kPlatVecOk;
}

int platVecMulConst(const float* src, float value, float* dst, int len)
{
    if (int s = checkInOut(src, dst, len))
        return s;
    const float* __restrict s = src;
    float* __restrict d = dst;
    for (int i = 0; i < len; ++i)
        d[i] = s[i] * value;
    return kPlatVecOk;
}

int platVecMin(const float* src, int len, float* result)
{
    if (int s = checkInOut(src, result, len))
        return s;
    // Each lane starts from the first element, so no artificial limit can become the result and a
    // source shorter than eight works too. With 19 elements the blocks cover 0..15 and the last
    // loop 16..18. Comparisons with NaN are false: a later NaN is passed over, but one in s[0]
    // fills the lanes and stays the result.
    const float* __restrict s = src;
    float lanes[kLanes];
    for (int k = 0; k < kLanes; ++k)
        lanes[k] = s[0];
    int i = 0;
    for (; i + kLanes <= len; i += kLanes)
        for (int k = 0; k < kLanes; ++k)
            lanes[k] = s[i + k] < lanes[k] ? s[i + k] : lanes[k];
    float m = lanes[0];
    for (int k = 1; k < kLanes; ++k)
        m = lanes[k] < m ? lanes[k] : m;
    for (; i < len; ++i)
        m = s[i] < m ? s[i] : m;
    *result = m;
    return kPlatVecOk;
}

int platVecMax(const float* src, int len, float* result)
{
    if (int s = checkInOut(src, result, len))
        return s;
    // Mirrors platVecMin with the comparison turned round, including its start from s[0] and its
    // treatment of NaN.
    const float* __restrict s = src;
    float lanes[kLanes];
    for (int k = 0; k < kLanes; ++k)
        lanes[k] = s[0];
    int i = 0;
    for (; i + kLanes <= len; i += kLanes)
        for (int k = 0; k < kLanes; ++k)
            lanes[k] = s[i + k] > lanes[k] ? s[i + k] : lanes[k];
    float m = lanes[0];
    for (int k = 1; k < kLanes; ++k)
        m = lanes[k] > m ? lanes[k] : m;
    for (; i < len; ++i)
        m = s[i] > m ? s[i] : m;
    *result = m;
    return kPlatVecOk;
}
