// The four-lane crossover kernel, compiled for AVX2 (the bank calls it only where the processor has it). The root
// crossover runs with both channels in two lanes; the low and the high part then run side by side in four lanes
// (low left, low right, high left, high right), through their compensating allpasses and their branch crossovers,
// whose section counts are the same.
#include "engine/crossover/CrossoverKernels.h"

#include "engine/crossover/CCrossoverBank.h"
#include "engine/crossover/CrossoverKernelChain.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace CrossoverKernels {

namespace {

struct FourLanes {
    using V = __m256d;
    static constexpr int kLanes = 4;
    static V load(const double* p) noexcept { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) noexcept { _mm256_storeu_pd(p, v); }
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

// The chains: the root's in two lanes (left, right), the parts' in four (low L, low R, high L, high R).
enum RootChain { RootA, RootB, RootAp, kRootChains };
enum PartChain { Part, BranchA, BranchB, BranchAp, kPartChains };

// Where each chain's lanes live in the bank's cascades.
struct Lanes {
    Lane root[kRootChains][2];
    Lane part[kPartChains][4];

    explicit Lanes(CCrossoverBank& bank) noexcept
    {
        for (int k = 0; k < 2; ++k) {
            root[RootA][k] = firstChannel(bank.root.sections[k].lowpassA);
            root[RootB][k] = firstChannel(bank.root.sections[k].lowpassB);
            root[RootAp][k] = firstChannel(bank.root.sections[k].allpass);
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
    Chain<TwoLanes, N> root[kRootChains];
    Chain<FourLanes, N> part[kPartChains];

    template <class Self, class F>
    static void forEach(Self& chains, const Lanes& where, F f) noexcept
    {
        for (int k = 0; k < kRootChains; ++k)
            f(chains.root[k], where.root[k]);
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

// The network as a pipeline (runPipeline): root lowpass A and allpass; root lowpass B and the parts; the
// compensating allpasses; the branches' lowpass A and allpasses; their lowpass B and the outputs.
template <int N>
struct Pipeline {
    Chains<N>& net;
    float* const* bands;
    const __m128d tiny2 = _mm_set1_pd(1e-19);
    const __m256d tiny4 = _mm256_set1_pd(1e-19);
    __m128d rootLow = tiny2, rootAll = tiny2;
    __m256d parts = tiny4, p = tiny4, branchLow = tiny4, branchAll = tiny4;

    Pipeline(Chains<N>& chains, float* const* bandPairs) noexcept : net(chains), bands(bandPairs) {}

    void stage1(int32_t j) noexcept
    {
        const __m128d v =
            _mm_add_pd(_mm_set_pd(static_cast<double>(bands[1][j]), static_cast<double>(bands[0][j])), tiny2);
        rootLow = _mm_add_pd(net.root[RootA].run(v), tiny2);
        rootAll = net.root[RootAp].run(v);
    }
    void stage2() noexcept
    {
        const __m128d low = net.root[RootB].run(rootLow);
        const __m128d high = _mm_sub_pd(rootAll, low);
        parts = _mm256_add_pd(_mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1), tiny4);
    }
    void stage3() noexcept { p = _mm256_add_pd(net.part[Part].run(parts), tiny4); }
    void stage4() noexcept
    {
        branchLow = _mm256_add_pd(net.part[BranchA].run(p), tiny4);
        branchAll = net.part[BranchAp].run(p);
    }
    void stage5(int32_t j) noexcept
    {
        const __m256d lower = net.part[BranchB].run(branchLow);       // bands 1 and 3
        const __m256d upper = _mm256_sub_pd(branchAll, lower); // bands 2 and 4
        storeLanes(_mm256_cvtpd_ps(lower), bands[0] + j, bands[1] + j, bands[4] + j, bands[5] + j);
        storeLanes(_mm256_cvtpd_ps(upper), bands[2] + j, bands[3] + j, bands[6] + j, bands[7] + j);
    }
};

template <int N>
void split(PackedNetwork& packed, float* const* bands, int32_t count) noexcept
{
    Chains<N>& chains = packedAs<Chains<N>>(packed);
    Pipeline<N> pipeline(chains, bands);
    runPipeline(pipeline, count);
}

} // namespace

int packAvx2(CCrossoverBank& bank, PackedNetwork& packed) noexcept
{
    const int n = uniformSectionCount(bank);
    return withSectionCount(n, [&](auto c) { packChains<Chains<decltype(c)::value>, Lanes>(bank, packed); }) ? n : 0;
}

void unpackAvx2(CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept
{
    withSectionCount(sections, [&](auto c) { unpackChains<Chains<decltype(c)::value>, Lanes>(bank, packed); });
}

void splitAvx2(PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept
{
    withSectionCount(sections, [&](auto c) { split<decltype(c)::value>(packed, bandPairs, count); });
}

} // namespace CrossoverKernels

#endif
