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

template <int N>
struct StereoNetwork {
    using C = Chain<TwoLanes, N>;
    C rootA, rootB, rootAp, lowPart, highPart, lowA, lowB, lowAp, highA, highB, highAp;
    Lane lanes[11][2];

    explicit StereoNetwork(CCrossoverBank& bank) noexcept
    {
        CCrossover* crossovers[3] = {&bank.root, &bank.lowBranch, &bank.highBranch};
        for (int c = 0; c < 3; ++c) {
            stereoLanes(*crossovers[c], lanes[3 * c], [](CFilterSection& s) -> CBiquadCascade& { return s.lowpassA; });
            stereoLanes(*crossovers[c], lanes[3 * c + 1],
                        [](CFilterSection& s) -> CBiquadCascade& { return s.lowpassB; });
            stereoLanes(*crossovers[c], lanes[3 * c + 2],
                        [](CFilterSection& s) -> CBiquadCascade& { return s.allpass; });
        }
        lanes[9][0] = firstChannel(bank.lowPartAllpass);
        lanes[9][1] = secondChannel(bank.lowPartAllpass);
        lanes[10][0] = firstChannel(bank.highPartAllpass);
        lanes[10][1] = secondChannel(bank.highPartAllpass);
        C* chains[11] = {&rootA, &rootB, &rootAp, &lowA, &lowB, &lowAp, &highA, &highB, &highAp, &lowPart, &highPart};
        for (int k = 0; k < 11; ++k)
            chains[k]->load(lanes[k]);
    }

    void storeState() const noexcept
    {
        const C* chains[11] = {&rootA, &rootB, &rootAp, &lowA, &lowB, &lowAp, &highA, &highB, &highAp, &lowPart,
                               &highPart};
        for (int k = 0; k < 11; ++k)
            chains[k]->store(lanes[k]);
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
// outputs.
template <int N>
struct StereoPipeline {
    StereoNetwork<N> net;
    float* const* bands;
    const __m128d tiny = _mm_set1_pd(1e-19);
    __m128d rootLow = tiny, rootAll = tiny, low = tiny, high = tiny, pl = tiny, qh = tiny;
    __m128d lowLow = tiny, lowAll = tiny, highLow = tiny, highAll = tiny;

    StereoPipeline(CCrossoverBank& bank, float* const* bandPairs) noexcept : net(bank), bands(bandPairs) {}

    void stage1(int32_t j) noexcept
    {
        const __m128d v =
            _mm_add_pd(_mm_set_pd(static_cast<double>(bands[1][j]), static_cast<double>(bands[0][j])), tiny);
        rootLow = _mm_add_pd(net.rootA.run(v), tiny);
        rootAll = net.rootAp.run(v);
    }
    void stage2() noexcept
    {
        low = net.rootB.run(rootLow);
        high = _mm_sub_pd(rootAll, low);
    }
    void stage3() noexcept
    {
        pl = _mm_add_pd(net.lowPart.run(_mm_add_pd(low, tiny)), tiny);
        qh = _mm_add_pd(net.highPart.run(_mm_add_pd(high, tiny)), tiny);
    }
    void stage4() noexcept
    {
        lowLow = _mm_add_pd(net.lowA.run(pl), tiny);
        lowAll = net.lowAp.run(pl);
        highLow = _mm_add_pd(net.highA.run(qh), tiny);
        highAll = net.highAp.run(qh);
    }
    void stage5(int32_t j) noexcept
    {
        const __m128d b1 = net.lowB.run(lowLow);
        const __m128d b3 = net.highB.run(highLow);
        storeStereo(bands[0] + j, bands[1] + j, b1);
        storeStereo(bands[2] + j, bands[3] + j, _mm_sub_pd(lowAll, b1));
        storeStereo(bands[4] + j, bands[5] + j, b3);
        storeStereo(bands[6] + j, bands[7] + j, _mm_sub_pd(highAll, b3));
    }
};

template <int N>
void splitSse2(CCrossoverBank& bank, float* const* bands, int32_t count) noexcept
{
    StereoPipeline<N> pipeline(bank, bands);
    runPipeline(pipeline, count);
    pipeline.net.storeState();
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

bool splitFourBandsSse2(CCrossoverBank& bank, float* const* bandPairs, int32_t count) noexcept
{
    return withSectionCount(uniformSectionCount(bank),
                            [&](auto n) { splitSse2<decltype(n)::value>(bank, bandPairs, count); });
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

bool splitFourBandsSse2(CCrossoverBank&, float* const*, int32_t) noexcept
{
    return false;
}

bool splitFourBandsAvx2(CCrossoverBank&, float* const*, int32_t) noexcept
{
    return false;
}

#endif

} // namespace CrossoverKernels
