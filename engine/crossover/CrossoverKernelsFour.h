// The four-lane crossover kernel (see CrossoverKernels.h): the root crossover's lowpass A and allpass run side by
// side in four lanes (both channels each) and its lowpass B in two; the low and the high part then run side by side
// in four lanes (low left, low right, high left, high right), through their compensating allpasses and their branch
// crossovers, whose section counts are the same. Included by the files that build it for one instruction set each
// (AVX2; AVX-512, whose thirty-two registers hold more of the chains' state): everything here has internal linkage,
// so that no copy built for one instruction set stands in for another's at link time.
#pragma once

#include "engine/crossover/CrossoverKernels.h"

#include "engine/crossover/CCrossoverBank.h"
#include "engine/crossover/CrossoverKernelChain.h"

#include <immintrin.h>

namespace CrossoverKernels {

namespace {

struct FourLanes {
    using V = __m256d;
    static constexpr int kLanes = 4;
    static V add(V a, V b) noexcept { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) noexcept { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) noexcept { return _mm256_mul_pd(a, b); }
    static V gather(const double* const* at) noexcept { return _mm256_set_pd(*at[3], *at[2], *at[1], *at[0]); }
    static void scatter(V v, double* const* at) noexcept
    {
        const __m128d low = _mm256_castpd256_pd128(v);
        const __m128d high = _mm256_extractf128_pd(v, 1);
        _mm_storel_pd(at[0], low);
        _mm_storeh_pd(at[1], low);
        _mm_storel_pd(at[2], high);
        _mm_storeh_pd(at[3], high);
    }
};

// The chains: the root's lowpass A and allpass side by side in four lanes (A left, A right, allpass left, allpass
// right: both take the input), its lowpass B in two (left, right); the parts' in four (low L, low R, high L, high R).
enum PartChain { Part, BranchA, BranchB, BranchAp, kPartChains };

// Where each chain's lanes live in the bank's cascades.
struct Lanes {
    Lane rootFront[4];
    Lane rootB[2];
    Lane part[kPartChains][4];

    explicit Lanes(CCrossoverBank& bank) noexcept
    {
        for (int k = 0; k < 2; ++k) {
            rootFront[k] = firstChannel(bank.root.sections[k].lowpassA);
            rootFront[2 + k] = firstChannel(bank.root.sections[k].allpass);
            rootB[k] = firstChannel(bank.root.sections[k].lowpassB);
            for (int half = 0; half < 2; ++half) {
                CFilterSection& s = (half == 0 ? bank.lowBranch : bank.highBranch).sections[k];
                part[BranchA][2 * half + k] = firstChannel(s.lowpassA);
                part[BranchB][2 * half + k] = firstChannel(s.lowpassB);
                part[BranchAp][2 * half + k] = firstChannel(s.allpass);
            }
        }
        part[Part][0] = firstChannel(bank.lowPartAllpass);
        part[Part][1] = secondChannel(bank.lowPartAllpass);
        part[Part][2] = firstChannel(bank.highPartAllpass);
        part[Part][3] = secondChannel(bank.highPartAllpass);
    }
};

template <int N>
struct Chains {
    Chain<FourLanes, N> rootFront;
    Chain<TwoLanes, N> rootB;
    Chain<FourLanes, N> part[kPartChains];

    template <class Self, class F>
    static void forEach(Self& chains, const Lanes& where, F f) noexcept
    {
        f(chains.rootFront, where.rootFront);
        f(chains.rootB, where.rootB);
        for (int k = 0; k < kPartChains; ++k)
            f(chains.part[k], where.part[k]);
    }
};

// Lanes 0..3 of f to four buffers.
inline void storeLanes(__m128 f, float* a, float* b, float* c, float* d) noexcept
{
    _mm_store_ss(a, f);
    _mm_store_ss(b, _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ss(c, _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2)));
    _mm_store_ss(d, _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The network in three passes over each stretch, two chains each, so that every pass's state fits the registers:
// the root (lowpass A and allpass, then lowpass B and the split into the low and the high part); the compensating
// allpasses and the branches' lowpass A; the branches' allpasses and lowpass B, and the outputs.
template <int N>
void split(PackedNetwork& packed, float* const* bands, int32_t count) noexcept
{
    Chains<N>& net = packedAs<Chains<N>>(packed);
    const __m128d tiny2 = _mm_set1_pd(1e-19);
    const __m256d tiny4 = _mm256_set1_pd(1e-19);
    alignas(32) __m256d parts[kStretch];
    alignas(32) __m256d p[kStretch];
    alignas(32) __m256d branchLow[kStretch];
    for (int32_t from = 0; from < count; from += kStretch) {
        const int32_t n = count - from < kStretch ? count - from : kStretch;
        float* const in[2] = {bands[0] + from, bands[1] + from};
        twoChains(net.rootFront, net.rootB, n, [&](int32_t j, auto& front, auto& rootB, auto form) {
            constexpr bool s = decltype(form)::value;
            const __m128d v =
                _mm_add_pd(_mm_set_pd(static_cast<double>(in[1][j]), static_cast<double>(in[0][j])), tiny2);
            const __m256d f = front.template run<s>(_mm256_insertf128_pd(_mm256_castpd128_pd256(v), v, 1));
            const __m128d rootLow = _mm_add_pd(_mm256_castpd256_pd128(f), tiny2);
            const __m128d rootAll = _mm256_extractf128_pd(f, 1);
            const __m128d low = rootB.template run<s>(rootLow);
            const __m128d high = _mm_sub_pd(rootAll, low);
            parts[j] = _mm256_add_pd(_mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1), tiny4);
        });
        twoChains(net.part[Part], net.part[BranchA], n, [&](int32_t j, auto& part, auto& branchA, auto form) {
            constexpr bool s = decltype(form)::value;
            p[j] = _mm256_add_pd(part.template run<s>(parts[j]), tiny4);
            branchLow[j] = _mm256_add_pd(branchA.template run<s>(p[j]), tiny4);
        });
        twoChains(net.part[BranchAp], net.part[BranchB], n, [&](int32_t j, auto& branchAp, auto& branchB, auto form) {
            constexpr bool s = decltype(form)::value;
            const __m256d all = branchAp.template run<s>(p[j]);
            const __m256d lower = branchB.template run<s>(branchLow[j]); // bands 1 and 3
            const __m256d upper = _mm256_sub_pd(all, lower);              // bands 2 and 4
            const int32_t at = from + j;
            storeLanes(_mm256_cvtpd_ps(lower), bands[0] + at, bands[1] + at, bands[4] + at, bands[5] + at);
            storeLanes(_mm256_cvtpd_ps(upper), bands[2] + at, bands[3] + at, bands[6] + at, bands[7] + at);
        });
    }
}

// The kind's entry points (see CrossoverKernels.h), for the file that builds them to export under its kind's names.
inline int packFour(CCrossoverBank& bank, PackedNetwork& packed) noexcept
{
    const int n = uniformSectionCount(bank);
    return withSectionCount(n, [&](auto c) { packChains<Chains<decltype(c)::value>, Lanes>(bank, packed); }) ? n : 0;
}

inline void unpackFour(CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept
{
    withSectionCount(sections, [&](auto c) { unpackChains<Chains<decltype(c)::value>, Lanes>(bank, packed); });
}

inline void splitFour(PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept
{
    withSectionCount(sections, [&](auto c) { split<decltype(c)::value>(packed, bandPairs, count); });
}

} // namespace

} // namespace CrossoverKernels
