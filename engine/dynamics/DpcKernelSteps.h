// The gain of a DPC sample, written once for one lane (float, double) and for vectors of lanes (GCC vector types),
// for the files that compile the runs with one instruction set each: the curve of a step, its cross-fade and the
// gain law, each in the same order and precision lane for lane. Everything here has internal linkage: the files
// are compiled for different instruction sets, and no copy of one may stand in for another's at link time.
#pragma once

#include "engine/dynamics/DpcKernels.h"

#include <type_traits>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace DSP::DpcKernels {
namespace {

#define DPC_INLINE inline __attribute__((always_inline))

template <int n>
struct VectorOf {
    typedef float Float __attribute__((vector_size(sizeof(float) * n)));
    typedef double Double __attribute__((vector_size(sizeof(double) * n)));
};
template <>
struct VectorOf<1> {
    using Float = float;
    using Double = double;
};

// The lanes of this file's instruction set: the phases in two registers of doubles, their gains in one of floats.
#if defined(__AVX__)
constexpr int kLanes = 8;
using PhaseHalf = VectorOf<4>::Double;
constexpr PhaseHalf kLowLanes = {0.0, 1.0, 2.0, 3.0};
constexpr PhaseHalf kHighLanes = {4.0, 5.0, 6.0, 7.0};
DPC_INLINE VectorOf<8>::Float joinNarrow(PhaseHalf low, PhaseHalf high) noexcept
{
    const __m128 a = _mm256_cvtpd_ps((__m256d)low);
    const __m128 b = _mm256_cvtpd_ps((__m256d)high);
    return (VectorOf<8>::Float)_mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1);
}
#elif defined(__SSE2__)
constexpr int kLanes = 4;
using PhaseHalf = VectorOf<2>::Double;
constexpr PhaseHalf kLowLanes = {0.0, 1.0};
constexpr PhaseHalf kHighLanes = {2.0, 3.0};
DPC_INLINE VectorOf<4>::Float joinNarrow(PhaseHalf low, PhaseHalf high) noexcept
{
    return (VectorOf<4>::Float)_mm_movelh_ps(_mm_cvtpd_ps((__m128d)low), _mm_cvtpd_ps((__m128d)high));
}
#else
constexpr int kLanes = 1; // the runs go one by one; these only keep the lanes' code well-formed
using PhaseHalf = double;
constexpr PhaseHalf kLowLanes = 0.0;
constexpr PhaseHalf kHighLanes = 0.0;
DPC_INLINE float joinNarrow(PhaseHalf low, PhaseHalf) noexcept
{
    return static_cast<float>(low);
}
#endif

constexpr float kPi = 3.14159265358979f;
constexpr double kCrossfadeSamples = 150.0;

template <class F>
DPC_INLINE F splat(float x) noexcept
{
    return x - F{}; // broadcast (or the scalar itself; x - 0 is x, -0 included)
}
template <class F, class M>
DPC_INLINE F select(M mask, F yes, F no) noexcept
{
    return mask ? yes : no;
}
// min(x, 1) as std::min(x, 1.0f) has it: x unless 1 is less.
template <class F>
DPC_INLINE F atMostOne(F x) noexcept
{
    return select(splat<F>(1.0f) < x, splat<F>(1.0f), x);
}
// cos t for t in 0..pi, as a polynomial in t^2.
template <class F>
DPC_INLINE F cosine(F t) noexcept
{
    const F t2 = t * t;
    return ((((-2.605e-7f * t2 + 2.47609e-5f) * t2 - 0.0013888397f) * t2 + 0.04166664f) * t2 - 0.5f) * t2 + 1.0f;
}

// The curve's forms: bent below the straight line (c < 0), straight (c = 0), bent above it (c > 0).
enum Form { kBelow, kStraight, kAbove };

// Where the curve is at r (0..1): from 0 toward 1, bent by c (-1..1). The straight form is the form from zero on
// with c = 0, where c + 1 and rest * c + 1 are 1 and multiplying or dividing by them changes nothing.
template <Form form, class F>
DPC_INLINE F curveShape(F r, float c) noexcept
{
    if constexpr (form == kBelow) {
        return (1.0f - c) * r / (1.0f - c * r);
    } else if constexpr (form == kStraight) {
        return 1.0f - (1.0f - r);
    } else {
        const F rest = 1.0f - r;
        return 1.0f - rest * (c + 1.0f) / (rest * c + 1.0f);
    }
}

// A pattern value scaled by k into a gain: -2..2 maps to 0..3, a value that is not a number to 1. The scaled value
// is held to -2..2 (the comparisons' order keeps a value that is not a number, which then becomes 0), and the
// negative half's slope of 1/2 is a factor of 1 or 1/2 (u * 1 is u).
template <class F>
DPC_INLINE F gainOf(F value, float k) noexcept
{
    const F u = value * k;
    const F low = select(splat<F>(-2.0f) > u, splat<F>(-2.0f), u);
    const F held = select(splat<F>(2.0f) < low, splat<F>(2.0f), low);
    const F v = select(u == u, held, splat<F>(0.0f));
    return v * select(v >= 0.0f, splat<F>(1.0f), splat<F>(0.5f)) + 1.0f;
}

// The gain of a sample before the cross-fade, from its phase r in single precision.
template <Form form, class F>
DPC_INLINE F curveGain(F r, const Curve& c) noexcept
{
    return gainOf(c.level - c.span * curveShape<form>(r, c.curve), c.k);
}

// The gain of a sample in the cross-fade, from its phase r and x = (phase * length - fadeStart) / 150, both in
// single precision: the curve blended along a raised cosine into the level at which the next step starts; the
// argument stays within 0..pi whatever the step length.
template <Form form, class F>
DPC_INLINE F fadeGain(F r, F x, const Curve& c, float nextLevel) noexcept
{
    F value = c.level - c.span * curveShape<form>(r, c.curve);
    const F t = atMostOne(x) * kPi;
    const F fade = atMostOne(0.5f - 0.5f * cosine(t));
    value -= (value - nextLevel) * fade;
    return gainOf(value, c.k);
}

// How far into the cross-fade a sample of this phase lies, in cross-fade lengths (double precision lanes).
template <class D>
DPC_INLINE D fadePosition(D phase, const Fade& f) noexcept
{
    const D into = phase * f.length;
    return (into - f.fadeStart) / kCrossfadeSamples;
}

// Stores the first count (fewer than all) lanes of v.
template <class F>
DPC_INLINE void storeFirst(float* out, int count, F v) noexcept
{
    float lanes[sizeof(F) / sizeof(float)];
    std::memcpy(lanes, &v, sizeof v);
    for (int j = 0; j < count; ++j)
        out[j] = lanes[j];
}

// Calls body with the curve's form as a constant.
template <class Body>
DPC_INLINE void withForm(const Curve& c, Body body) noexcept
{
    if (c.curve < 0.0f)
        body(std::integral_constant<Form, kBelow>{});
    else if (c.curve == 0.0f)
        body(std::integral_constant<Form, kStraight>{});
    else
        body(std::integral_constant<Form, kAbove>{});
}

// Whether every sample before the cross-fade has one gain: a step whose level and end are the same. The curve's
// shape is finite for every phase (0 <= r <= 1, c finite), so span * shape is a zero, level - span * shape is the
// level (or a zero, whose gain is 1 whatever its sign).
DPC_INLINE bool flat(const Curve& c) noexcept
{
    return c.span == 0.0f;
}

// A flat step's one gain (see flat) for count samples, from the phase r of one of them.
DPC_INLINE void fillFlat(float* out, int count, float r, const Curve& c) noexcept
{
    float gain = 1.0f;
    withForm(c, [&](auto form) { gain = curveGain<decltype(form)::value>(r, c); });
    for (int i = 0; i < count; ++i)
        out[i] = gain;
}

// The gains of count samples whose phases are phase + j * step (exact, and so are their sums with kLanes * step):
// kLanes at a time where n is kLanes, from the lanes' phases in two halves of doubles (lanes), the last few in one
// more vector of which only some lanes are stored (the phases past the run are harmless); one by one from each
// phase (one) where n is 1.
template <int n, class Lanes, class One>
DPC_INLINE void progressionRun(float* out, int count, double phase, double step, Lanes lanes, One one) noexcept
{
    if constexpr (n > 1) {
        static_assert(n == kLanes);
        PhaseHalf low = phase + kLowLanes * step;
        PhaseHalf high = phase + kHighLanes * step;
        const double stride = n * step;
        int i = 0;
        for (; i + n <= count; i += n) {
            const auto gain = lanes(low, high);
            std::memcpy(out + i, &gain, sizeof gain);
            low += stride;
            high += stride;
        }
        if (i < count)
            storeFirst(out + i, count - i, lanes(low, high));
    } else {
        for (int i = 0; i < count; ++i)
            out[i] = one(phase + i * step);
    }
}

// The runs of DpcKernels.h for n lanes (kLanes, or 1).
template <int n>
DPC_INLINE void curveRunLanes(float* out, int count, double phase, double step, const Curve& curve) noexcept
{
    const Curve c = curve; // a copy the stores cannot reach
    if (flat(c)) {
        fillFlat(out, count, static_cast<float>(phase), c);
        return;
    }
    withForm(c, [&](auto form) {
        constexpr Form shape = decltype(form)::value;
        progressionRun<n>(
            out, count, phase, step, [&](auto low, auto high) { return curveGain<shape>(joinNarrow(low, high), c); },
            [&](double p) { return curveGain<shape>(static_cast<float>(p), c); });
    });
}

template <int n>
DPC_INLINE void fadeRunLanes(float* out, int count, double phase, double step, const Curve& curve,
                             const Fade& fade) noexcept
{
    const Curve c = curve;
    const Fade f = fade;
    withForm(c, [&](auto form) {
        constexpr Form shape = decltype(form)::value;
        progressionRun<n>(
            out, count, phase, step,
            [&](auto low, auto high) {
                const auto x = joinNarrow(fadePosition(low, f), fadePosition(high, f));
                return fadeGain<shape>(joinNarrow(low, high), x, c, f.nextLevel);
            },
            [&](double p) {
                return fadeGain<shape>(static_cast<float>(p), static_cast<float>(fadePosition(p, f)), c, f.nextLevel);
            });
    });
}

template <int n>
DPC_INLINE void curveInPlaceLanes(float* out, int count, const Curve& curve) noexcept
{
    const Curve c = curve;
    if (flat(c)) {
        if (count > 0)
            fillFlat(out, count, out[0], c);
        return;
    }
    withForm(c, [&](auto form) {
        constexpr Form shape = decltype(form)::value;
        int i = 0;
        if constexpr (n > 1) {
            using F = typename VectorOf<n>::Float;
            for (; i + n <= count; i += n) {
                F r;
                std::memcpy(&r, out + i, sizeof r);
                r = curveGain<shape>(r, c);
                std::memcpy(out + i, &r, sizeof r);
            }
        }
        for (; i < count; ++i)
            out[i] = curveGain<shape>(out[i], c);
    });
}

#undef DPC_INLINE

} // namespace
} // namespace DSP::DpcKernels
