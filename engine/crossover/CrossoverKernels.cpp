#include "engine/crossover/CrossoverKernels.h"

#include "engine/crossover/CCrossoverBank.h"
#include "engine/crossover/CrossoverKernelChain.h"

#if defined(__x86_64__) || defined(__SSE2__)
#define CROSSOVER_KERNELS_X86 1
#include <emmintrin.h>
#endif

namespace CrossoverKernels {

int uniformSectionCount(const CCrossoverBank& bank) noexcept
{
    const int n = bank.root.sections[0].lowpassA.sectionCount;
    if (n < 1 || n > 4)
        return 0;
    for (const CCrossover* c : {&bank.root, &bank.lowBranch, &bank.highBranch}) {
        for (const CFilterSection& s : c->sections) {
            if (s.lowpassA.sectionCount != n || s.lowpassB.sectionCount != n || s.allpass.sectionCount != n)
                return 0;
        }
    }
    if (bank.lowPartAllpass.sectionCount != n || bank.highPartAllpass.sectionCount != n)
        return 0;
    return n;
}

#ifdef CROSSOVER_KERNELS_X86

namespace {

// Lane 0 the left channel's cascade, lane 1 the right one's.
template <class Pick>
void stereoLanes(CCrossover& c, Lane* lanes, Pick pick) noexcept
{
    lanes[0] = firstChannel(pick(c.sections[0]));
    lanes[1] = firstChannel(pick(c.sections[1]));
}

// The chains of the two-lane network, in packing order: each crossover's (root, low branch, high branch) lowpass A,
// lowpass B and allpass, then the compensating allpasses of the low and the high part.
enum StereoChain { RootA, RootB, RootAp, LowA, LowB, LowAp, HighA, HighB, HighAp, LowPart, HighPart, kStereoChains };

// Where each chain's lanes live in the bank's cascades.
struct StereoLanes {
    Lane lanes[kStereoChains][2];

    explicit StereoLanes(CCrossoverBank& bank) noexcept
    {
        CCrossover* crossovers[3] = {&bank.root, &bank.lowBranch, &bank.highBranch};
        for (int c = 0; c < 3; ++c) {
            stereoLanes(*crossovers[c], lanes[3 * c], [](CFilterSection& s) -> CBiquadCascade& { return s.lowpassA; });
            stereoLanes(*crossovers[c], lanes[3 * c + 1],
                        [](CFilterSection& s) -> CBiquadCascade& { return s.lowpassB; });
            stereoLanes(*crossovers[c], lanes[3 * c + 2],
                        [](CFilterSection& s) -> CBiquadCascade& { return s.allpass; });
        }
        lanes[LowPart][0] = firstChannel(bank.lowPartAllpass);
        lanes[LowPart][1] = secondChannel(bank.lowPartAllpass);
        lanes[HighPart][0] = firstChannel(bank.highPartAllpass);
        lanes[HighPart][1] = secondChannel(bank.highPartAllpass);
    }
};

template <int N>
struct StereoChains {
    Chain<TwoLanes, N> c[kStereoChains];

    template <class Self, class F>
    static void forEach(Self& chains, const StereoLanes& where, F f) noexcept
    {
        for (int k = 0; k < kStereoChains; ++k)
            f(chains.c[k], where.lanes[k]);
    }
};

inline void storeStereo(float* left, float* right, __m128d v) noexcept
{
    const __m128 f = _mm_cvtpd_ps(v);
    _mm_store_ss(left, f);
    _mm_store_ss(right, _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The network in six passes over each stretch, two chains each, so that every pass's state fits the registers:
// root lowpass A and allpass; root lowpass B and the low part's compensating allpass; the high part's and the low
// branch's lowpass A; the low branch's allpass and lowpass B, and bands 1 and 2; the high branch's lowpass A and
// allpass; its lowpass B, and bands 3 and 4. It runs on the packed copy itself: the state carries on there.
template <int N>
void splitSse2(PackedNetwork& packed, float* const* bands, int32_t count) noexcept
{
    StereoChains<N>& net = packedAs<StereoChains<N>>(packed);
    const __m128d tiny = _mm_set1_pd(1e-19);
    alignas(16) __m128d rootLow[kStretch];
    alignas(16) __m128d rootAll[kStretch];
    alignas(16) __m128d pl[kStretch];
    alignas(16) __m128d high[kStretch];
    alignas(16) __m128d qh[kStretch];
    alignas(16) __m128d lowLow[kStretch];
    for (int32_t from = 0; from < count; from += kStretch) {
        const int32_t n = count - from < kStretch ? count - from : kStretch;
        twoChains(net.c[RootA], net.c[RootAp], n, [&](int32_t j, auto& a, auto& ap, auto form) {
            constexpr bool s = decltype(form)::value;
            const int32_t at = from + j;
            const __m128d v =
                _mm_add_pd(_mm_set_pd(static_cast<double>(bands[1][at]), static_cast<double>(bands[0][at])), tiny);
            rootLow[j] = _mm_add_pd(a.template run<s>(v), tiny);
            rootAll[j] = ap.template run<s>(v);
        });
        twoChains(net.c[RootB], net.c[LowPart], n, [&](int32_t j, auto& b, auto& part, auto form) {
            constexpr bool s = decltype(form)::value;
            const __m128d low = b.template run<s>(rootLow[j]);
            high[j] = _mm_sub_pd(rootAll[j], low);
            pl[j] = _mm_add_pd(part.template run<s>(_mm_add_pd(low, tiny)), tiny);
        });
        twoChains(net.c[HighPart], net.c[LowA], n, [&](int32_t j, auto& part, auto& a, auto form) {
            constexpr bool s = decltype(form)::value;
            qh[j] = _mm_add_pd(part.template run<s>(_mm_add_pd(high[j], tiny)), tiny);
            lowLow[j] = _mm_add_pd(a.template run<s>(pl[j]), tiny);
        });
        twoChains(net.c[LowAp], net.c[LowB], n, [&](int32_t j, auto& ap, auto& b, auto form) {
            constexpr bool s = decltype(form)::value;
            const __m128d all = ap.template run<s>(pl[j]);
            const __m128d b1 = b.template run<s>(lowLow[j]);
            const int32_t at = from + j;
            storeStereo(bands[0] + at, bands[1] + at, b1);
            storeStereo(bands[2] + at, bands[3] + at, _mm_sub_pd(all, b1));
        });
        // The high branch: its lowpass A's output and its allpass's reuse the root's buffers.
        twoChains(net.c[HighA], net.c[HighAp], n, [&](int32_t j, auto& a, auto& ap, auto form) {
            constexpr bool s = decltype(form)::value;
            rootLow[j] = _mm_add_pd(a.template run<s>(qh[j]), tiny);
            rootAll[j] = ap.template run<s>(qh[j]);
        });
        oneChain(net.c[HighB], n, [&](int32_t j, auto& b, auto form) {
            constexpr bool s = decltype(form)::value;
            const __m128d b3 = b.template run<s>(rootLow[j]);
            const int32_t at = from + j;
            storeStereo(bands[4] + at, bands[5] + at, b3);
            storeStereo(bands[6] + at, bands[7] + at, _mm_sub_pd(rootAll[j], b3));
        });
    }
}

} // namespace

int packFourBands(Kind kind, CCrossoverBank& bank, PackedNetwork& packed) noexcept
{
    if (kind == Kind::Avx2)
        return isSupported(kind) ? packAvx2(bank, packed) : 0;
    if (kind == Kind::Avx512)
        return isSupported(kind) ? packAvx512(bank, packed) : 0;
    if (kind != Kind::Sse2)
        return 0;
    const int n = uniformSectionCount(bank);
    const auto pack = [&](auto c) { packChains<StereoChains<decltype(c)::value>, StereoLanes>(bank, packed); };
    return withSectionCount(n, pack) ? n : 0;
}

void unpackFourBands(Kind kind, CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept
{
    if (kind == Kind::Avx2)
        unpackAvx2(bank, packed, sections);
    else if (kind == Kind::Avx512)
        unpackAvx512(bank, packed, sections);
    else if (kind == Kind::Sse2)
        withSectionCount(sections, [&](auto c) {
            unpackChains<StereoChains<decltype(c)::value>, StereoLanes>(bank, packed);
        });
}

void splitFourBands(Kind kind, PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept
{
    if (kind == Kind::Avx2)
        splitAvx2(packed, sections, bandPairs, count);
    else if (kind == Kind::Avx512)
        splitAvx512(packed, sections, bandPairs, count);
    else if (kind == Kind::Sse2)
        withSectionCount(sections, [&](auto c) { splitSse2<decltype(c)::value>(packed, bandPairs, count); });
}

#else

int packFourBands(Kind, CCrossoverBank&, PackedNetwork&) noexcept
{
    return 0;
}

void unpackFourBands(Kind, CCrossoverBank&, const PackedNetwork&, int) noexcept {}

void splitFourBands(Kind, PackedNetwork&, int, float* const*, int32_t) noexcept {}

#endif

} // namespace CrossoverKernels
