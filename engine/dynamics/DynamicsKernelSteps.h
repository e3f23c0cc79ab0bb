// The sample steps of the dynamics kernels (DynamicsKernels.h), written once for one lane (float, double) and for
// four (Float4, Double4), for the files that compile them with one instruction set each. Each step is the
// processors' own, in the same order and precision; both sides of a choice are computed and one is selected.
// Everything here has internal linkage (see DynamicsMath.h).
#pragma once

#include "engine/dynamics/DynamicsKernels.h"
#include "engine/dynamics/DynamicsMath.h"

#include <cmath>
#include <cstring>

namespace DSP::DynamicsKernels {

using DynamicsMath::Double4;
using DynamicsMath::Float4;
using DynamicsMath::Lanes;
using Int4x32 = Lanes<int32_t, 4>;

#define KERNEL_INLINE static inline __attribute__((always_inline))

// Lane counts and conversions for one lane (float) and for vectors of 4 or 8 floats.
template <class F>
constexpr int kWidth = static_cast<int>(sizeof(F) / sizeof(float));

template <class F>
KERNEL_INLINE auto widen(F x) noexcept
{
    if constexpr (kWidth<F> == 1)
        return static_cast<double>(x);
    else
        return __builtin_convertvector(x, Lanes<double, kWidth<F>>);
}
template <class D>
KERNEL_INLINE auto narrow(D x) noexcept
{
    if constexpr (sizeof(D) == sizeof(double))
        return static_cast<float>(x);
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
// Whether a comparison holds in every lane.
KERNEL_INLINE bool everyLane(bool m) noexcept { return m; }
template <class M>
KERNEL_INLINE bool everyLane(M m) noexcept
{
    int32_t all = -1;
    for (int k = 0; k < kWidth<M>; ++k)
        all &= m[k];
    return all != 0;
}
template <class F>
KERNEL_INLINE F splatF(float x) noexcept
{
    return x - F{}; // broadcast (or the scalar itself)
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

// Hard-knee gain: unity up to the threshold, knee * envelope^exponent above it (the power only computed when a
// lane needs it).
template <bool nearInverse = false, class F>
KERNEL_INLINE F hardKneeGain(F envelope, F threshold, F exponent, F knee) noexcept
{
    const auto unity = envelope <= threshold;
    if (everyLane(unity))
        return splatF<F>(1.0f);
    const F reduced = knee * power<nearInverse>(envelope, exponent);
    return unity ? splatF<F>(1.0f) : reduced;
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

// The hard-knee gains of count samples of four lanes from their envelopes (in level), each handed to
// apply(i, gain); returns the last. The power runs in two loops over chunks of kChunk samples (the exponent of
// every sample, then every exponential), each with a chain short enough that successive samples overlap.
// nearInverse selects the limiters' form of the power.
template <bool nearInverse, class Apply>
KERNEL_INLINE Float4 hardKneeGains(float* const* level, Float4 threshold, Float4 power, Float4 knee, Float4 g,
                                   int count, Apply apply) noexcept
{
    constexpr int kChunk = 64;
    alignas(32) Double4 z[kChunk];
    const Double4 exponent = widen(power);
    for (int start = 0; start < count; start += kChunk) {
        const int n = count - start < kChunk ? count - start : kChunk;
        for (int j = 0; j < n; ++j) {
            const Float4 envelope = gather(level, start + j);
            if (everyLane(envelope <= threshold))
                continue;
            if constexpr (nearInverse)
                z[j] = DynamicsMath::nearInverseExponent(widen(envelope), exponent);
            else
                z[j] = DynamicsMath::powExponent(widen(envelope), exponent);
        }
        for (int j = 0; j < n; ++j) {
            const Float4 envelope = gather(level, start + j);
            const auto unity = envelope <= threshold;
            g = splatF<Float4>(1.0f);
            if (!everyLane(unity)) {
                Double4 p;
                if constexpr (nearInverse)
                    p = DynamicsMath::nearInverseFromExponent(z[j], widen(envelope));
                else
                    p = DynamicsMath::expBounded(z[j]);
                g = unity ? g : knee * narrow(p);
            }
            apply(start + j, g);
        }
    }
    return g;
}

// The envelopes of count samples, written over the levels they follow (the only recurrence of a compressor;
// the gains are then independent from sample to sample and overlap freely).
KERNEL_INLINE void followFour(float* const* level, float* envelopes, const double* attacks, const double* releases,
                              int count) noexcept
{
    const Double4 attack = load4(attacks);
    const Double4 release = load4(releases);
    Float4 envelope = load4(envelopes);
    for (int i = 0; i < count; ++i) {
        envelope = envelopeStep(envelope, gather(level, i), attack, release);
        scatter(level, i, envelope);
    }
    store4(envelopes, envelope);
}

// Four compressors side by side.
KERNEL_INLINE void compressFour(CompressorLanes& c, int count) noexcept
{
    for (int k = 0; k < kLanes; ++k)
        std::memcpy(c.levelShown[k], c.level[k], sizeof(float) * static_cast<size_t>(count));
    followFour(c.level, c.envelope, c.attack, c.release, count);
    const Float4 threshold = load4(c.threshold);
    const Float4 power = load4(c.power);
    const Float4 knee = load4(c.knee);
    const Float4 factor = load4(c.factor);
    const auto apply = [&](int i, Float4 gain) {
        scatter(c.gainShown, i, gain);
        const Float4 total = factor * gain;
        scatter(c.left, i, gather(c.left, i) * total);
        scatter(c.right, i, gather(c.right, i) * total);
    };
    store4(c.gain, hardKneeGains<false>(c.level, threshold, power, knee, load4(c.gain), count, apply));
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

// Four limiters side by side.
KERNEL_INLINE void limitFour(LimiterLanes& l, int count) noexcept
{
    const Float4 threshold = splatF<Float4>(l.threshold);
    const Float4 power = splatF<Float4>(l.power);
    const Float4 knee = splatF<Float4>(l.knee);
    const Float4 outputGain = load4(l.outputGain);
    followFour(l.level, l.envelope, l.attack, l.release, count);
    Float4 followerLeft = load4(l.followerLeft);
    Float4 followerRight = load4(l.followerRight);
    const auto apply = [&](int i, Float4 gain) {
        scatter(l.left, i, safety(gather(l.left, i) * gain, followerLeft) * outputGain);
        scatter(l.right, i, safety(gather(l.right, i) * gain, followerRight) * outputGain);
    };
    const Float4 g = hardKneeGains<true>(l.level, threshold, power, knee, load4(l.gain), count, apply);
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
