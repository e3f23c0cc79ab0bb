// The building blocks of the crossover kernels (CrossoverKernels.h), for the files that instantiate them with one
// instruction set each: a cascade of N second-order sections whose coefficients and state sit in vectors, one lane
// per channel (and per part of the network), gathered from and scattered back to the bank's cascades, and kept
// between calls in the bank's packed copy.
#pragma once

#include "engine/crossover/CBiquadCascade.h"
#include "engine/crossover/CCrossoverBank.h"
#include "engine/crossover/CStereoBiquadCascade.h"

#include <cstdint>
#include <new>
#include <type_traits>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CrossoverKernels {

// Where one lane's section coefficients and state live.
struct Lane {
    const CBiquadCascade* coefficients = nullptr;
    double* x1 = nullptr;
    double* x2 = nullptr;
    double* y1 = nullptr;
    double* y2 = nullptr;
};

// The first channel's state of a cascade, and a stereo cascade's second channel. These (and every Chain, whose Ops
// each file keeps to itself) have internal linkage: the files are compiled for different instruction sets, so no
// copy of one may stand in for another's at link time.
static inline Lane firstChannel(CBiquadCascade& c) noexcept
{
    return Lane{&c, c.x1, c.x2, c.y1, c.y2};
}
static inline Lane secondChannel(CStereoBiquadCascade& c) noexcept
{
    return Lane{&c, c.rx1, c.rx2, c.ry1, c.ry2};
}

#if defined(__x86_64__) || defined(__SSE2__)
namespace {
// Two lanes of double precision (SSE2; VEX-encoded where the including file is built for AVX2). In an unnamed
// namespace on purpose: each file gets its own copy, built for its own instruction set.
struct TwoLanes {
    using V = __m128d;
    static constexpr int kLanes = 2;
    static V add(V a, V b) noexcept { return _mm_add_pd(a, b); }
    static V sub(V a, V b) noexcept { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) noexcept { return _mm_mul_pd(a, b); }
    // One value per lane, read from and written to where each lane keeps it (no round trip through memory).
    static V gather(const double* const* at) noexcept { return _mm_set_pd(*at[1], *at[0]); }
    static void scatter(V v, double* const* at) noexcept
    {
        _mm_storel_pd(at[0], v);
        _mm_storeh_pd(at[1], v);
    }
};
} // namespace
#endif

// N sections of W lanes; Ops supplies the vector type V, its arithmetic, and the gather and scatter of lanes.
template <class Ops, int N>
struct Chain {
    using V = typename Ops::V;
    static constexpr int W = Ops::kLanes;
    V b0[N], b1[N], b2[N], a1[N], a2[N];
    V x1[N], x2[N], y1[N], y2[N];

    void load(const Lane* lanes) noexcept
    {
        for (int i = 0; i < N; ++i) {
            const double* at[W];
            const auto gather = [&](auto field) {
                for (int l = 0; l < W; ++l)
                    at[l] = field(lanes[l]) + i;
                return Ops::gather(at);
            };
            b0[i] = gather([](const Lane& l) { return l.coefficients->b0; });
            b1[i] = gather([](const Lane& l) { return l.coefficients->b1; });
            b2[i] = gather([](const Lane& l) { return l.coefficients->b2; });
            a1[i] = gather([](const Lane& l) { return l.coefficients->a1; });
            a2[i] = gather([](const Lane& l) { return l.coefficients->a2; });
            x1[i] = gather([](const Lane& l) -> const double* { return l.x1; });
            x2[i] = gather([](const Lane& l) -> const double* { return l.x2; });
            y1[i] = gather([](const Lane& l) -> const double* { return l.y1; });
            y2[i] = gather([](const Lane& l) -> const double* { return l.y2; });
        }
    }

    void store(const Lane* lanes) const noexcept
    {
        for (int i = 0; i < N; ++i) {
            double* at[W];
            const auto scatter = [&](V v, auto field) {
                for (int l = 0; l < W; ++l)
                    at[l] = field(lanes[l]) + i;
                Ops::scatter(v, at);
            };
            scatter(x1[i], [](const Lane& l) { return l.x1; });
            scatter(x2[i], [](const Lane& l) { return l.x2; });
            scatter(y1[i], [](const Lane& l) { return l.y1; });
            scatter(y2[i], [](const Lane& l) { return l.y2; });
        }
    }
};

// A chain's state held in locals (registers) while it runs over a stretch of samples, its coefficients read from
// the chain. Inside a cascade a section's input is the output of the section before it, so after two samples a
// section's last two inputs are the previous section's last two outputs: the shared form keeps only the chain's
// own last two inputs and each section's last two outputs (2 N + 2 vectors). The first two samples of a stretch
// take the full form, which also holds each section's own inputs, whatever the state was handed over with; the
// values computed are the same either way: y = b0 v + b1 x1 + b2 x2 - a1 y1 - a2 y2, summed left to right as the
// scalar cascade does.
template <class Ops, int N>
struct RunningChain {
    using V = typename Ops::V;
    const Chain<Ops, N>& c;
    V x1[N], x2[N], y1[N], y2[N];

    explicit RunningChain(const Chain<Ops, N>& chain) noexcept : c(chain)
    {
        for (int i = 0; i < N; ++i) {
            x1[i] = chain.x1[i];
            x2[i] = chain.x2[i];
            y1[i] = chain.y1[i];
            y2[i] = chain.y2[i];
        }
    }

    // Writes the state back. shared: two samples or more ran, so each section's last inputs are its
    // predecessor's last outputs (the shared form does not keep them itself).
    void storeTo(Chain<Ops, N>& chain, bool shared) noexcept
    {
        for (int i = 0; i < N; ++i) {
            chain.x1[i] = shared && i > 0 ? y1[i - 1] : x1[i];
            chain.x2[i] = shared && i > 0 ? y2[i - 1] : x2[i];
            chain.y1[i] = y1[i];
            chain.y2[i] = y2[i];
        }
    }

    template <bool shared>
    V run(V v) noexcept
    {
        const V in = v;
        V y[N];
        for (int i = 0; i < N; ++i) {
            const V p1 = shared && i > 0 ? y1[i - 1] : x1[i];
            const V p2 = shared && i > 0 ? y2[i - 1] : x2[i];
            y[i] = Ops::sub(Ops::sub(Ops::add(Ops::add(Ops::mul(c.b0[i], v), Ops::mul(c.b1[i], p1)),
                                              Ops::mul(c.b2[i], p2)),
                                     Ops::mul(c.a1[i], y1[i])),
                            Ops::mul(c.a2[i], y2[i]));
            v = y[i];
        }
        for (int i = 0; i < N; ++i) {
            if (!shared || i == 0) {
                const V input = i == 0 ? in : y[i - 1];
                x2[i] = x1[i];
                x1[i] = input;
            }
            y2[i] = y1[i];
            y1[i] = y[i];
        }
        return v;
    }
};

// Calls body(j, std::false_type) for the first two of count samples and body(j, std::true_type) for the rest: the
// full and the shared form of RunningChain::run. True when two samples or more ran (as storeTo takes it).
template <class Body>
inline bool runStretch(int32_t count, Body body) noexcept
{
    int32_t j = 0;
    for (; j < count && j < 2; ++j)
        body(j, std::false_type{});
    for (; j < count; ++j)
        body(j, std::true_type{});
    return count >= 2;
}

// Samples per stretch: a kernel runs each pass of its network over a stretch with the pass's chains' state in
// registers, handing the later passes its results in buffers of this length.
constexpr int32_t kStretch = 128;

// Runs one or two chains of the packed network over n samples with their state in registers, then hands the
// state back to them; body(j, running..., form) runs sample j (running.template run<form>(v) for each chain).
template <class OpsA, class OpsB, int N, class Body>
inline void twoChains(Chain<OpsA, N>& first, Chain<OpsB, N>& second, int32_t n, Body body) noexcept
{
    RunningChain<OpsA, N> a(first);
    RunningChain<OpsB, N> b(second);
    const bool shared = runStretch(n, [&](int32_t j, auto form) { body(j, a, b, form); });
    a.storeTo(first, shared);
    b.storeTo(second, shared);
}
template <class Ops, int N, class Body>
inline void oneChain(Chain<Ops, N>& chain, int32_t n, Body body) noexcept
{
    RunningChain<Ops, N> a(chain);
    const bool shared = runStretch(n, [&](int32_t j, auto form) { body(j, a, form); });
    a.storeTo(chain, shared);
}

// Calls run(std::integral_constant<int, n>) for a section count n of 1..4; false, without a call, for others.
template <class Run>
inline bool withSectionCount(int n, Run&& run) noexcept
{
    switch (n) {
    case 1:
        run(std::integral_constant<int, 1>{});
        return true;
    case 2:
        run(std::integral_constant<int, 2>{});
        return true;
    case 3:
        run(std::integral_constant<int, 3>{});
        return true;
    case 4:
        run(std::integral_constant<int, 4>{});
        return true;
    default:
        return false;
    }
}

// A kernel's chains in a packed copy: created there by pack (trivial types, so creating them leaves the bytes as
// they are), then reached as the same type by split and unpack.
template <class Chains>
inline Chains& createPacked(PackedNetwork& packed) noexcept
{
    static_assert(sizeof(Chains) <= sizeof(packed.bytes) && alignof(Chains) <= alignof(PackedNetwork));
    static_assert(std::is_trivially_copyable_v<Chains> && std::is_trivially_default_constructible_v<Chains>);
    return *new (packed.bytes) Chains;
}
template <class Chains>
inline Chains& packedAs(PackedNetwork& packed) noexcept
{
    return *std::launder(reinterpret_cast<Chains*>(packed.bytes));
}
template <class Chains>
inline const Chains& packedAs(const PackedNetwork& packed) noexcept
{
    return *std::launder(reinterpret_cast<const Chains*>(packed.bytes));
}

// Packs a kernel's chains from the bank's cascades, and hands their state back. Lanes, built from the bank, tells
// where each chain's lanes live; Chains::forEach(chains, lanes, f) calls f(chain, its lanes) for every chain.
template <class Chains, class Lanes>
inline void packChains(CCrossoverBank& bank, PackedNetwork& packed) noexcept
{
    const Lanes where(bank);
    Chains::forEach(createPacked<Chains>(packed), where, [](auto& chain, const Lane* lanes) { chain.load(lanes); });
}
template <class Chains, class Lanes>
inline void unpackChains(CCrossoverBank& bank, const PackedNetwork& packed) noexcept
{
    const Lanes where(bank);
    Chains::forEach(packedAs<Chains>(packed), where, [](auto& chain, const Lane* lanes) { chain.store(lanes); });
}

// The four-lane kinds' entry points (CrossoverKernelsAvx2.cpp and CrossoverKernelsAvx512.cpp, each built for its
// instruction set), as packFourBands, unpackFourBands and splitFourBands.
int packAvx2(CCrossoverBank& bank, PackedNetwork& packed) noexcept;
void unpackAvx2(CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept;
void splitAvx2(PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept;
int packAvx512(CCrossoverBank& bank, PackedNetwork& packed) noexcept;
void unpackAvx512(CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept;
void splitAvx512(PackedNetwork& packed, int sections, float* const* bandPairs, int32_t count) noexcept;

// The section count every cascade of the four-band network has, or 0 when they differ or lie outside 1..4.
int uniformSectionCount(const CCrossoverBank& bank) noexcept;

} // namespace CrossoverKernels
