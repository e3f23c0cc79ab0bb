// The sample steps of the dynamics kernels (DynamicsKernels.h), written once for one lane (float, double) and for
// four (Float4, Double4), for the files that compile them with one instruction set each. Each step is the
// processors' own, in the same order and precision; both sides of a choice are computed and one is selected.
// Everything here has internal linkage (see DynamicsMath.h).
#pragma once
#include "engine/dynamics/DynamicsKernels.h"
#include "engine/dynamics/DynamicsMath.h"
#include "engine/dynamics/GainLaw.h"

#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE__
#include <immintrin.h>
#endif

namespace DSP::DynamicsKernels {

using DynamicsMath::Double4;
using DynamicsMath::everyLane;
using DynamicsMath::Float4;
using DynamicsMath::kWidth;
using DynamicsMath::Lanes;
using DynamicsMath::splatF;
using Int4x32 = Lanes<int32_t, 4>;

#define KERNEL_INLINE static inline __attribute__((always_inline))

// Conversions for one lane (float) and for vectors of 4 or 8 floats. Four lanes convert in one instruction where
// AVX has it (the compiler's generic conversion takes two halves and an insert, which lengthens the envelope's
// recurrence).
template <class F>
KERNEL_INLINE auto widen(F x) noexcept
{
    if constexpr (kWidth<F> == 1)
        return static_cast<double>(x);
#ifdef __AVX__
    else if constexpr (kWidth<F> == 4)
        return (Double4)_mm256_cvtps_pd((__m128)x);
#endif
    else
        return __builtin_convertvector(x, Lanes<double, kWidth<F>>);
}
template <class D>
KERNEL_INLINE auto narrow(D x) noexcept
{
    if constexpr (sizeof(D) == sizeof(double))
        return static_cast<float>(x);
#ifdef __AVX__
    else if constexpr (sizeof(D) == sizeof(Double4))
        return (Float4)_mm256_cvtpd_ps((__m256d)x);
#endif
    else
        return __builtin_convertvector(x, Lanes<float, sizeof(D) / sizeof(double)>);
}
template <class F>
KERNEL_INLINE F magnitude(F x) noexcept
{
    if constexpr (kWidth<F> == 1)
        return std::fabs(x);
    else
        return (F)((Lanes<int32_t, kWidth<F>>)x & 0x7fffffff);
}

// x^y for x > 0, rounded to single precision (for y near -1 in the limiters' form); any number of lanes, lane
// for lane the same as one.
template <bool nearInverse, class F>
KERNEL_INLINE F power(F x, F y) noexcept
{
    if constexpr (nearInverse)
        return narrow(DynamicsMath::powNearInverse(widen(x), widen(y)));
    else
        return narrow(DynamicsMath::powPositive(widen(x), widen(y)));
}

// The peak envelope's step toward the detector level x (CDynamicsProcessor::envelopeStep).
template <class F, class D>
KERNEL_INLINE F envelopeStep(F envelope, F x, D attack, D release) noexcept
{
    const F up = x - envelope;
    const F down = envelope - x;
    const F rising = narrow(widen(envelope) + widen(up) * attack + 1e-19);
    const F falling = narrow(widen(x) + widen(down) * release + 1e-19);
    return x > envelope ? rising : falling;
}

// The hard-knee gain of one lane (GainLaw.h) with the kernels' power.
template <bool nearInverse = false, class F>
KERNEL_INLINE F hardKneeGain(F envelope, F threshold, F exponent, F knee) noexcept
{
    return GainLaw::hardKnee(envelope, threshold, knee, [&]() __attribute__((always_inline)) {
        return power<nearInverse>(envelope, exponent);
    });
}

// The limiter's safety stage on one channel: the follower jumps up to a larger magnitude and falls slowly; a
// follower above 1.0 divides the sample.
template <class F>
KERNEL_INLINE F safety(F sample, F& follower) noexcept
{
    const F a = magnitude(sample);
    const F fallen = narrow(widen(follower) + 1e-24 + (widen(a) - widen(follower)) * 0.0001);
    follower = a > follower ? a : fallen;
    const F divided = sample / follower;
    return follower > 1.0f ? divided : sample;
}

KERNEL_INLINE Float4 gather(const float* const* p, int i) noexcept
{
    return Float4{p[0][i], p[1][i], p[2][i], p[3][i]};
}
KERNEL_INLINE void scatter(float* const* p, int i, Float4 v) noexcept
{
    p[0][i] = v[0];
    p[1][i] = v[1];
    p[2][i] = v[2];
    p[3][i] = v[3];
}
KERNEL_INLINE Float4 load4(const float* v) noexcept
{
    return Float4{v[0], v[1], v[2], v[3]};
}
KERNEL_INLINE Double4 load4(const double* v) noexcept
{
    return Double4{v[0], v[1], v[2], v[3]};
}
KERNEL_INLINE void store4(float* to, Float4 v) noexcept
{
    for (int k = 0; k < kLanes; ++k)
        to[k] = v[k];
}

// Runs the three stages of a kernel over count samples in chunks of kChunk, in one loop: the first stage (the
// envelope recurrence) on a chunk, the second on the chunk before it and the third on the one before that. Each
// sample still passes the stages in their order, but the work of one iteration is independent across the
// stages, so the processor overlaps the recurrence's latency with the others' arithmetic instead of waiting on it
// pass after pass.
//
// Per chunk: enter(firstFrom, nFirst, thirdFrom, nThird) with the samples the first and the third stage take
// (an empty range has n 0), then first(j, slot), second(j, slot, half) and third(j, slot, half) for the chunks'
// j-th samples, then leave(thirdFrom, nThird). slot (0-2) names a chunk's third of a scratch the first stage hands
// on, half (0 or 1) its half of one the second stage hands to the third.
// Chunks of four samples: the out-of-order core still overlaps the stages of neighbouring chunks, and a short
// block spends only a few samples filling and draining the pipeline.
constexpr int kChunk = 4;

// Chunks the third stage runs behind the first (1 or 2; 2 keeps the power's two halves a chunk apart).
constexpr int kThirdLag = 2;

template <class Enter, class First, class Second, class Third, class Leave>
KERNEL_INLINE void pipelined(int count, Enter enter, First first, Second second, Third third, Leave leave) noexcept
{
    const auto within = [count](int from) {
        const int n = count - from;
        return from < 0 ? 0 : n < 0 ? 0 : n < kChunk ? n : kChunk;
    };
    for (int start = 0, chunk = 0; start < count + kThirdLag * kChunk; start += kChunk, ++chunk) {
        const int nFirst = within(start);
        const int nSecond = within(start - kChunk);
        const int thirdFrom = start - kThirdLag * kChunk;
        const int nThird = within(thirdFrom);
        const int firstSlot = chunk % 3;
        const int secondSlot = (chunk + 2) % 3;
        const int thirdSlot = (chunk + 3 - kThirdLag) % 3;
        const int secondHalf = (chunk + 1) & 1;
        const int thirdHalf = (chunk + kThirdLag) & 1;
        enter(start, nFirst, thirdFrom, nThird);
        if (nFirst == kChunk && nThird == kChunk) {
            for (int j = 0; j < kChunk; ++j) {
                first(j, firstSlot);
                second(j, secondSlot, secondHalf);
                third(j, thirdSlot, thirdHalf);
            }
        } else if (nFirst == kChunk && nSecond == kChunk) {
            for (int j = 0; j < kChunk; ++j) {
                first(j, firstSlot);
                second(j, secondSlot, secondHalf);
            }
            for (int j = 0; j < nThird; ++j)
                third(j, thirdSlot, thirdHalf);
        } else {
            for (int j = 0; j < nFirst; ++j)
                first(j, firstSlot);
            for (int j = 0; j < nSecond; ++j)
                second(j, secondSlot, secondHalf);
            for (int j = 0; j < nThird; ++j)
                third(j, thirdSlot, thirdHalf);
        }
        leave(thirdFrom, nThird);
    }
}

// Samples from .. from + n of four lanes into n vectors of the four lanes (n up to kChunk), and back: whole
// chunks by loads of four samples of a lane and 4x4 transposes.
KERNEL_INLINE void transpose(Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    const Float4 ab0 = __builtin_shuffle(a, b, Int4x32{0, 4, 1, 5});
    const Float4 ab1 = __builtin_shuffle(a, b, Int4x32{2, 6, 3, 7});
    const Float4 cd0 = __builtin_shuffle(c, d, Int4x32{0, 4, 1, 5});
    const Float4 cd1 = __builtin_shuffle(c, d, Int4x32{2, 6, 3, 7});
    a = __builtin_shuffle(ab0, cd0, Int4x32{0, 1, 4, 5});
    b = __builtin_shuffle(ab0, cd0, Int4x32{2, 3, 6, 7});
    c = __builtin_shuffle(ab1, cd1, Int4x32{0, 1, 4, 5});
    d = __builtin_shuffle(ab1, cd1, Int4x32{2, 3, 6, 7});
}
KERNEL_INLINE Float4 loadUnaligned(const float* v) noexcept
{
    Float4 x;
    std::memcpy(&x, v, sizeof x);
    return x;
}
KERNEL_INLINE void storeUnaligned(float* v, Float4 x) noexcept
{
    std::memcpy(v, &x, sizeof x);
}
KERNEL_INLINE void loadChunk(const float* const* p, int from, int n, Float4* to) noexcept
{
    if (n != kChunk) {
        for (int j = 0; j < n; ++j)
            to[j] = gather(p, from + j);
        return;
    }
    for (int j = 0; j < kChunk; j += 4) {
        Float4 a = loadUnaligned(p[0] + from + j);
        Float4 b = loadUnaligned(p[1] + from + j);
        Float4 c = loadUnaligned(p[2] + from + j);
        Float4 d = loadUnaligned(p[3] + from + j);
        transpose(a, b, c, d);
        to[j] = a;
        to[j + 1] = b;
        to[j + 2] = c;
        to[j + 3] = d;
    }
}
KERNEL_INLINE void storeChunk(float* const* p, int from, int n, const Float4* values) noexcept
{
    if (n != kChunk) {
        for (int j = 0; j < n; ++j)
            scatter(p, from + j, values[j]);
        return;
    }
    for (int j = 0; j < kChunk; j += 4) {
        Float4 a = values[j];
        Float4 b = values[j + 1];
        Float4 c = values[j + 2];
        Float4 d = values[j + 3];
        transpose(a, b, c, d);
        storeUnaligned(p[0] + from + j, a);
        storeUnaligned(p[1] + from + j, b);
        storeUnaligned(p[2] + from + j, c);
        storeUnaligned(p[3] + from + j, d);
    }
}

// What every kernel runs: the envelope recurrence in the first stage, the exponent of the hard-knee power in the
// second (skipped where every lane is at or below its threshold), the rest of the gain in the third, with the
// wet pair loaded for it and stored after it. nearInverse selects the limiters' form of the power.
template <bool nearInverse>
struct HardKneeStages {
    Double4 attack;
    Double4 release;
    Float4 threshold;
    Double4 exponent;
    Float4 knee;
    // Every lane's exponent within +-2. An envelope is at least 1e-19 (the step's offset keeps it there), so where
    // it is finite its logarithm lies within +-89 and the power's exponent within +-178: holding it within +-200
    // changes nothing, and the power's first half may leave that out.
    bool smallExponents = false;
    Float4 envelope;
    Float4 level[kChunk];            // the first stage's input
    Float4 envelopes[3][kChunk];
    alignas(32) Double4 z[2][kChunk];
    Float4 left[kChunk];             // the third stage's pair
    Float4 right[kChunk];

    inline __attribute__((always_inline)) void follow(int j, int slot) noexcept
    {
        envelope = envelopeStep(envelope, level[j], attack, release);
        envelopes[slot][j] = envelope;
    }
    inline __attribute__((always_inline)) void exponentOf(int j, int slot, int half) noexcept
    {
        const Float4 e = envelopes[slot][j];
        if (everyLane(GainLaw::isUnity(e, threshold)))
            return;
        if constexpr (nearInverse)
            z[half][j] = DynamicsMath::nearInverseExponent(widen(e), exponent);
        else if (smallExponents && everyLane(e <= std::numeric_limits<float>::max()))
            z[half][j] = DynamicsMath::powExponentWithinBounds(widen(e), exponent);
        else
            z[half][j] = DynamicsMath::powExponent(widen(e), exponent);
    }
    inline __attribute__((always_inline)) Float4 gainOf(int j, int slot, int half) const noexcept
    {
        const Float4 e = envelopes[slot][j];
        return GainLaw::hardKnee(e, threshold, knee, [&]() __attribute__((always_inline)) {
            if constexpr (nearInverse)
                return narrow(DynamicsMath::nearInverseFromExponent(z[half][j], widen(e)));
            else
                return narrow(DynamicsMath::expBounded(z[half][j]));
        });
    }
    inline __attribute__((always_inline)) void enter(const float* const* levels, float* const* wetL, float* const* wetR,
                                                     int firstFrom, int nFirst, int thirdFrom, int nThird) noexcept
    {
        loadChunk(levels, firstFrom, nFirst, level);
        loadChunk(wetL, thirdFrom, nThird, left);
        loadChunk(wetR, thirdFrom, nThird, right);
    }
    inline __attribute__((always_inline)) void leave(float* const* wetL, float* const* wetR, int thirdFrom,
                                                     int nThird) const noexcept
    {
        storeChunk(wetL, thirdFrom, nThird, left);
        storeChunk(wetR, thirdFrom, nThird, right);
    }
};

// Four compressors side by side.
KERNEL_INLINE void compressFour(CompressorLanes& c, int count) noexcept
{
    const Float4 factor = load4(c.factor);
    Float4 g = load4(c.gain);
    Float4 gains[kChunk];
    HardKneeStages<false> s;
    s.attack = load4(c.attack);
    s.release = load4(c.release);
    s.threshold = load4(c.threshold);
    s.exponent = widen(load4(c.power));
    s.smallExponents = everyLane(magnitude(load4(c.power)) <= 2.0f);
    s.knee = load4(c.knee);
    s.envelope = load4(c.envelope);
    pipelined(
        count,
        [&](int firstFrom, int nFirst, int thirdFrom, int nThird) {
            s.enter(c.level, c.left, c.right, firstFrom, nFirst, thirdFrom, nThird);
            // The levels shown: a whole chunk in a copy of fixed size (a few vector moves, not a string copy).
            for (int k = 0; k < kLanes && nFirst > 0; ++k) {
                float* to = c.levelShown[k] + firstFrom;
                const float* from = c.level[k] + firstFrom;
                if (nFirst == kChunk)
                    std::memcpy(to, from, sizeof(float) * kChunk);
                else
                    std::memcpy(to, from, sizeof(float) * static_cast<size_t>(nFirst));
            }
        },
        [&](int j, int slot) { s.follow(j, slot); }, [&](int j, int slot, int half) { s.exponentOf(j, slot, half); },
        [&](int j, int slot, int half) {
            g = s.gainOf(j, slot, half);
            gains[j] = g;
            const Float4 total = factor * g;
            s.left[j] *= total;
            s.right[j] *= total;
        },
        [&](int thirdFrom, int nThird) {
            s.leave(c.left, c.right, thirdFrom, nThird);
            storeChunk(c.gainShown, thirdFrom, nThird, gains);
        });
    store4(c.envelope, s.envelope);
    store4(c.gain, g);
}

// The same, one lane after the other.
KERNEL_INLINE void compressOneByOne(CompressorLanes& c, int count) noexcept
{
    for (int k = 0; k < kLanes; ++k) {
        float envelope = c.envelope[k];
        float g = c.gain[k];
        for (int i = 0; i < count; ++i) {
            const float x = c.level[k][i];
            envelope = envelopeStep(envelope, x, c.attack[k], c.release[k]);
            g = hardKneeGain(envelope, c.threshold[k], c.power[k], c.knee[k]);
            c.gainShown[k][i] = g;
            c.levelShown[k][i] = x;
            const float total = c.factor[k] * g;
            c.left[k][i] *= total;
            c.right[k][i] *= total;
        }
        c.envelope[k] = envelope;
        c.gain[k] = g;
    }
}

// Four limiters side by side (the safety followers, a second recurrence, run in the third stage).
KERNEL_INLINE void limitFour(LimiterLanes& l, int count) noexcept
{
    const Float4 outputGain = load4(l.outputGain);
    Float4 followerLeft = load4(l.followerLeft);
    Float4 followerRight = load4(l.followerRight);
    Float4 g = load4(l.gain);
    HardKneeStages<true> s;
    s.attack = load4(l.attack);
    s.release = load4(l.release);
    s.threshold = splatF<Float4>(l.threshold);
    s.exponent = widen(splatF<Float4>(l.power));
    s.knee = splatF<Float4>(l.knee);
    s.envelope = load4(l.envelope);
    pipelined(
        count,
        [&](int firstFrom, int nFirst, int thirdFrom, int nThird) {
            s.enter(l.level, l.left, l.right, firstFrom, nFirst, thirdFrom, nThird);
        },
        [&](int j, int slot) { s.follow(j, slot); }, [&](int j, int slot, int half) { s.exponentOf(j, slot, half); },
        [&](int j, int slot, int half) {
            g = s.gainOf(j, slot, half);
            s.left[j] = safety(s.left[j] * g, followerLeft) * outputGain;
            s.right[j] = safety(s.right[j] * g, followerRight) * outputGain;
        },
        [&](int thirdFrom, int nThird) { s.leave(l.left, l.right, thirdFrom, nThird); });
    store4(l.envelope, s.envelope);
    store4(l.followerLeft, followerLeft);
    store4(l.followerRight, followerRight);
    store4(l.gain, g);
}

KERNEL_INLINE void limitOneByOne(LimiterLanes& l, int count) noexcept
{
    for (int k = 0; k < kLanes; ++k) {
        float envelope = l.envelope[k];
        float followerLeft = l.followerLeft[k];
        float followerRight = l.followerRight[k];
        float g = l.gain[k];
        for (int i = 0; i < count; ++i) {
            envelope = envelopeStep(envelope, l.level[k][i], l.attack[k], l.release[k]);
            g = hardKneeGain<true>(envelope, l.threshold, l.power, l.knee);
            l.left[k][i] = safety(l.left[k][i] * g, followerLeft) * l.outputGain[k];
            l.right[k][i] = safety(l.right[k][i] * g, followerRight) * l.outputGain[k];
        }
        l.envelope[k] = envelope;
        l.followerLeft[k] = followerLeft;
        l.followerRight[k] = followerRight;
        l.gain[k] = g;
    }
}

#undef KERNEL_INLINE

} // namespace DSP::DynamicsKernels
