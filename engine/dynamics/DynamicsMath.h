// The power function of the dynamics gain computers, x^y for x > 0, written once for a plain double and for
// vectors of double lanes (GCC vector types), so that the side-by-side kernels and the one-processor path compute
// the same value bit for bit: the natural logarithm and the exponential in double precision (about 1e-14
// relative), rounded once to single precision at the end. The result differs from the library's powf by one unit
// in the last place on about 0.06 % of the compressors' and limiters' values (where the exact value lies very
// near a rounding boundary of single precision), and agrees with it on all others.
//
// Beside it, the lane helpers the gain law (GainLaw.h) and the kernels share.
//
// Every function here has internal linkage: the kernel files are compiled for different instruction sets, and no
// copy of one may stand in for another's at link time.
#pragma once

#include <bit>
#include <cstdint>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace DSP::DynamicsMath {

// n lanes of a type.
template <class T, int n>
struct LanesOf;
#define DYNAMICS_LANES(T, n)                                                                                           \
    template <>                                                                                                        \
    struct LanesOf<T, n> {                                                                                             \
        typedef T type __attribute__((vector_size(sizeof(T) * n)));                                                    \
    };
DYNAMICS_LANES(float, 4)
DYNAMICS_LANES(int32_t, 4)
DYNAMICS_LANES(double, 4)
DYNAMICS_LANES(int64_t, 4)
DYNAMICS_LANES(uint64_t, 4)
#undef DYNAMICS_LANES
template <class T, int n>
using Lanes = typename LanesOf<T, n>::type;
using Float4 = Lanes<float, 4>;
using Double4 = Lanes<double, 4>;

#define DYNAMICS_INLINE static inline __attribute__((always_inline))

// The number of lanes of a double or of a vector of doubles.
template <class D>
constexpr int kLaneCount = static_cast<int>(sizeof(D) / sizeof(double));

// The bits of a double or of a vector, and back (templates, so that the vector forms exist only where used).
template <class D>
DYNAMICS_INLINE auto bitsOf(D x) noexcept
{
    if constexpr (kLaneCount<D> == 1)
        return std::bit_cast<int64_t>(x);
    else
        return (Lanes<int64_t, kLaneCount<D>>)x;
}
// The top 12 bits (sign and exponent) moved down, as a logical shift (which every vector instruction set has).
template <class L>
DYNAMICS_INLINE L topBits(L b) noexcept
{
    if constexpr (kLaneCount<L> == 1)
        return static_cast<int64_t>(static_cast<uint64_t>(b) >> 52);
    else
        return (L)((Lanes<uint64_t, kLaneCount<L>>)b >> 52);
}
template <class L>
DYNAMICS_INLINE auto fromBits(L b) noexcept
{
    if constexpr (kLaneCount<L> == 1)
        return std::bit_cast<double>(b);
    else
        return (Lanes<double, kLaneCount<L>>)b;
}

template <class D>
DYNAMICS_INLINE D splat(double v) noexcept
{
    return v - D{}; // broadcast (or the scalar itself)
}

// The number of lanes of a float, a vector of floats or a mask of them.
template <class F>
constexpr int kWidth = static_cast<int>(sizeof(F) / sizeof(float));

template <class F>
DYNAMICS_INLINE F splatF(float x) noexcept
{
    return x - F{}; // broadcast (or the scalar itself)
}

// Whether a comparison holds in every lane.
DYNAMICS_INLINE bool everyLane(bool m) noexcept { return m; }
template <class M>
DYNAMICS_INLINE bool everyLane(M m) noexcept
{
#ifdef __SSE__
    if constexpr (kWidth<M> == 4)
        return _mm_movemask_ps((__m128)m) == 0xf; // the four signs in one instruction
#endif
    int32_t all = -1;
    for (int k = 0; k < kWidth<M>; ++k)
        all &= m[k];
    return all != 0;
}

constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLn2High = 0x1.62e42fee00000p-1; // ln 2 to 32 bits: its products with small integers are exact
constexpr double kLn2Low = kLn2 - kLn2High;
constexpr double kRoundShift = 0x1.8p52;           // adding it rounds a double of magnitude < 2^51 to an integer

// ln x for a positive normal x. x = 2^e * m with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(f), f = (m-1)/(m+1),
// |f| < 0.172, by its odd series to f^15 (truncation below 1e-14).
template <class D>
DYNAMICS_INLINE D lnPositive(D x) noexcept
{
    const auto bits = bitsOf(x);
    D e = fromBits(topBits(bits) | bitsOf(0x1p52)) - (0x1p52 + 1023.0);
    D m = fromBits((bits & 0x000fffffffffffffLL) | bitsOf(1.0));
    const auto high = m > 1.4142135623730951;
    m = high ? m * 0.5 : m;
    e = high ? e + 1.0 : e;
    const D f = (m - 1.0) / (m + 1.0);
    const D s = f * f;
    // The sum of s^j / (2j + 1), j = 0..7, in pairs (a short chain of dependent operations, so that samples
    // overlap).
    const D s2 = s * s;
    const D s4 = s2 * s2;
    const D p01 = s * (1.0 / 3.0) + 1.0;
    const D p23 = s * (1.0 / 7.0) + 1.0 / 5.0;
    const D p45 = s * (1.0 / 11.0) + 1.0 / 9.0;
    const D p67 = s * (1.0 / 15.0) + 1.0 / 13.0;
    const D p = (p23 * s2 + p01) + (p67 * s2 + p45) * s4;
    return e * kLn2High + (e * kLn2Low + 2.0 * f * p);
}

// e^z for |z| <= 200. z = k ln 2 + r with |r| <= ln 2 / 2; e^r by its series to r^11 (truncation below 1e-14),
// then 2^k put into the exponent.
template <class D>
DYNAMICS_INLINE D expBounded(D z) noexcept
{
    const D t = z * 1.4426950408889634 + kRoundShift;
    const D k = t - kRoundShift;
    const D r = (z - k * kLn2High) - k * kLn2Low;
    // The sum of r^j / j!, j = 0..11, in pairs as above.
    const D r2 = r * r;
    const D r4 = r2 * r2;
    const D r8 = r4 * r4;
    const D p01 = r + 1.0;
    const D p23 = r * (1.0 / 6.0) + 0.5;
    const D p45 = r * (1.0 / 120.0) + 1.0 / 24.0;
    const D p67 = r * (1.0 / 5040.0) + 1.0 / 720.0;
    const D p89 = r * (1.0 / 362880.0) + 1.0 / 40320.0;
    const D p1011 = r * (1.0 / 39916800.0) + 1.0 / 3628800.0;
    const D p = ((p23 * r2 + p01) + (p67 * r2 + p45) * r4) + (p1011 * r2 + p89) * r8;
    return fromBits(bitsOf(p) + ((bitsOf(t) - bitsOf(kRoundShift)) << 52));
}

// x^y in double for x > 0 (a positive normal double), y finite. Exponents beyond +-200 are held there: their
// results are out of single precision's range either way (infinity or zero once rounded).
// In two halves, so that callers may run the halves of many values in separate loops: y ln x held within +-200,
// then its exponential.
template <class D>
DYNAMICS_INLINE D powExponent(D x, D y) noexcept
{
    D z = y * lnPositive(x);
    z = z > 200.0 ? splat<D>(200.0) : z;
    return z < -200.0 ? splat<D>(-200.0) : z;
}
// The same where y ln x is known to lie within +-200, so that holding it there changes nothing (a shorter chain).
template <class D>
DYNAMICS_INLINE D powExponentWithinBounds(D x, D y) noexcept
{
    return y * lnPositive(x);
}
template <class D>
DYNAMICS_INLINE D powPositive(D x, D y) noexcept
{
    return expBounded(powExponent(x, y));
}

// x^y in double for x > 0 (a positive normal double) and y within 1e-4 of -1, as the limiters' fixed ratio has
// it: e^((y + 1) ln x) / x, the exponential of an argument below 0.009 by its series to the fourth power
// (truncation below 1e-12).
// In two halves as above: (y + 1) ln x, then the rest.
template <class D>
DYNAMICS_INLINE D nearInverseExponent(D x, D y) noexcept
{
    return (y + 1.0) * lnPositive(x);
}
template <class D>
DYNAMICS_INLINE D nearInverseFromExponent(D z, D x) noexcept
{
    const D z2 = z * z;
    const D e = (z + 1.0) + z2 * ((z * (1.0 / 6.0) + 0.5) + z2 * (1.0 / 24.0));
    return e / x;
}
template <class D>
DYNAMICS_INLINE D powNearInverse(D x, D y) noexcept
{
    return nearInverseFromExponent(nearInverseExponent(x, y), x);
}

// x^y rounded to single precision, for a positive x.
DYNAMICS_INLINE float powf(float x, float y) noexcept
{
    return static_cast<float>(powPositive<double>(x, y));
}

// x^y rounded to single precision, for a positive x and y within 1e-4 of -1.
DYNAMICS_INLINE float powfNearInverse(float x, float y) noexcept
{
    return static_cast<float>(powNearInverse<double>(x, y));
}

} // namespace DSP::DynamicsMath

#undef DYNAMICS_INLINE
