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

// The network as a pipeline (runPipeline): root lowpass A and allpass; root lowpass B and the split into the low
// and the high part; the compensating allpasses; the branches' lowpass A and allpasses; their lowpass B and the
// outputs. It runs on the packed copy itself: the state carries on there.
template <int N>
struct StereoPipeline {
    StereoChains<N>& net;
    float* const* bands;
    const __m128d tiny = _mm_set1_pd(1e-19);
    __m128d rootLow = tiny, rootAll = tiny, low = tiny, high = tiny, pl = tiny, qh = tiny;
    __m128d lowLow = tiny, lowAll = tiny, highLow = tiny, highAll = tiny;

    StereoPipeline(StereoChains<N>& chains, float* const* bandPairs) noexcept : net(chains), bands(bandPairs)
    {
    }

    void stage1(int32_t j) noexcept
    {
        const __m128d v =
            _mm_add_pd(_mm_set_pd(static_cast<double>(bands[1][j]), static_cast<double>(bands[0][j])), tiny);
        rootLow = _mm_add_pd(net.c[RootA].run(v), tiny);
        rootAll = net.c[RootAp].run(v);
    }
    void stage2() noexcept
    {
        low = net.c[RootB].run(rootLow);
        high = _mm_sub_pd(rootAll, low);
    }
    void stage3() noexcept
    {
        pl = _mm_add_pd(net.c[LowPart].run(_mm_add_pd(low, tiny)), tiny);
        qh = _mm_add_pd(net.c[HighPart].run(_mm_add_pd(high, tiny)), tiny);
    }
    void stage4() noexcept
    {
        lowLow = _mm_add_pd(net.c[LowA].run(pl), tiny);
        lowAll = net.c[LowAp].run(pl);
        highLow = _mm_add_pd(net.c[HighA].run(qh), tiny);
        highAll = net.c[HighAp].run(qh);
    }
    void stage5(int32_t j) noexcept
    {
        const __m128d b1 = net.c[LowB].run(lowLow);
        const __m128d b3 = net.c[HighB].run(highLow);
        storeStereo(bands[0] + j, bands[1] + j, b1);
        storeStereo(bands[2] + j, bands[3] + j, _mm_sub_pd(lowAll, b1));
        storeStereo(bands[4] + j, bands[5] + j, b3);
        storeStereo(bands[6] + j, bands[7] + j, _mm_sub_pd(highAll, b3));
    }
};

template <int N>
void splitSse2(PackedNetwork& packed, float* const* bands, int32_t count) noexcept
{
    StereoChains<N>& chains = packedAs<StereoChains<N>>(packed);
    StereoPipeline<N> pipeline(chains, bands);
    runPipeline(pipeline, count);
}

bool detectAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace

Kind bestKind() noexcept
{
    return isSupported(Kind::Avx2) ? Kind::Avx2 : Kind::Sse2;
}

bool isSupported(Kind kind) noexcept
{
    static const bool avx2 = detectAvx2();
    return kind != Kind::Avx2 || avx2;
}

int packFourBands(Kind kind, CCrossoverBank& bank, PackedNetwork& packed) noexcept
{
    if (kind == Kind::Avx2)
        return isSupported(kind) ? packAvx2(bank, packed) : 0;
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
    else if (kind == Kind::Sse2)
        withSectionCount(sections, [&](auto c) {
            unpackChains<StereoChains<decltype(c)::value>, StereoLanes>(bank, packed);
        });
}

void splitFourBands(Kind kind, PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept
{
    if (kind == Kind::Avx2)
        splitAvx2(packed, sections, bandPairs, count);
    else if (kind == Kind::Sse2)
        withSectionCount(sections, [&](auto c) { splitSse2<decltype(c)::value>(packed, bandPairs, count); });
}

#else

Kind bestKind() noexcept
{
    return Kind::Scalar;
}

bool isSupported(Kind kind) noexcept
{
    return kind == Kind::Scalar;
}

int packFourBands(Kind, CCrossoverBank&, PackedNetwork&) noexcept
{
    return 0;
}

void unpackFourBands(Kind, CCrossoverBank&, const PackedNetwork&, int) noexcept {}

void splitFourBands(Kind, PackedNetwork&, int, float* const*, int32_t) noexcept {}

#endif

} // namespace CrossoverKernels
