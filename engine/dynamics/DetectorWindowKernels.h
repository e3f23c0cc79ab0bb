// The detector window's rule (see CDetectorWindow.h) sample by sample and in stretches of samples at once, shared
// by the window and its AVX2 form, which builds the same code with wider stretches.
//
// A stretch runs where none of its peaks is NaN, the held maximum is a number and the window is at least as long
// as the stretch. Where the maximum cannot expire within it (countdown above the stretch), each output is the
// maximum before its sample: the held one or a running maximum over the stretch (peaks are magnitudes, so zeros
// shifted into a running maximum change nothing). The countdown restarts at the last sample above the maximum
// before it (a record), and the largest peak since then is kept for the next expiry: at an expiry the ring holds
// exactly the peaks since the maximum was last taken (by a record or an expiry), so their running maximum is the
// ring's, and a stretch in which the maximum expires runs too where the ring is known to hold just those peaks.
//
// Run has internal linkage: the AVX2 form's copy is built with other instructions and must not stand in for the
// baseline's.
#pragma once

#include "dspvector/DspVector.h"
#include "dspvector/InstructionSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define DETECTOR_HAVE_SSE2 1
#endif
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace DSP::DetectorWindowKernels {

using Kind = InstructionSet::Kind;

// Slack after the ring: a stretch is stored whole at the write position and its part past the end moved to the
// start.
constexpr int kRingSlack = 16;

// The window's state, handed in and out of a block.
struct State {
    float* ring; // slots + kRingSlack floats
    int slots;
    int length;
    int writePos;
    int countdown;
    float maximum;
    float sinceReset; // largest peak (NaN aside) since the maximum was last taken; 0 for none
    bool scanRing;    // the ring may hold other peaks than those: the next expiry scans it
};

// [audio thread] A block of count samples on SSE2 (vectors false: every sample by the rule), or on AVX2 (only
// where the processor has it).
void processSse2(State& state, const float* left, const float* right, float* out, int count, bool vectors) noexcept;
void processAvx2(State& state, const float* left, const float* right, float* out, int count) noexcept;

namespace {

// Lane masks "after the last reset": 16 lanes of zeros, then 16 of ones; the lanes after lane r of a stretch read
// from position 15 - r on (r = -1: all of them).
alignas(64) constexpr int32_t kAfterReset[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The last reset of a stretch whose resets are the bits of resets; -1 without one.
inline int lastReset(unsigned resets) noexcept
{
    return 30 - __builtin_clz((resets << 1) | 1u);
}

inline const float* afterReset(unsigned resets) noexcept
{
    return reinterpret_cast<const float*>(kAfterReset + 15 - lastReset(resets));
}

#ifdef DETECTOR_HAVE_SSE2
inline __m128 shiftUp1(__m128 v) noexcept { return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)); }
inline __m128 shiftUp2(__m128 v) noexcept { return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)); }
inline __m128 lastLane(__m128 v) noexcept { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)); }

inline float laneMax(__m128 v) noexcept
{
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_max_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
}

// The peaks of four samples: l unless r is larger, as std::max(|l|, |r|); NaN only where l is.
inline __m128 peaksOf(const float* left, const float* right) noexcept
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    return _mm_max_ps(_mm_and_ps(_mm_loadu_ps(right), magnitude), _mm_and_ps(_mm_loadu_ps(left), magnitude));
}
#endif

struct Run {
    float* ring;
    int slots;
    int length;
    int writePos;
    int countdown;
    float maximum;
    float sinceReset;
    bool scanRing;

    // One sample's peak v through the ring; returns the output. Without a scan the maximum of the ring at an
    // expiry is the largest peak since the reset, as the library's maximum has it: NaN skipped, unless the ring
    // starts with one, which it then is.
    float step(float v) noexcept
    {
        ring[writePos] = v;
        if (++writePos >= slots)
            writePos = 0;
        if (--countdown <= 0) {
            if (scanRing)
                maximum = DSP::vectorMax(ring, slots);
            else
                maximum = ring[0] != ring[0] ? ring[0] : (v > sinceReset ? v : sinceReset);
            countdown = length;
            sinceReset = 0.0f;
            scanRing = false;
        } else {
            sinceReset = v > sinceReset ? v : sinceReset;
        }
        const float shown = maximum;
        if (v > maximum) {
            maximum = v;
            countdown = length;
            sinceReset = 0.0f;
            scanRing = false;
        }
        return shown;
    }

    // A stretch of k peaks, already stored in the ring at the write position, moves it (the part past the ring's
    // end goes to its start).
    void advanceRing(int k) noexcept
    {
        writePos += k;
        if (writePos >= slots) {
            writePos -= slots;
            for (int j = 0; j < writePos; ++j)
                ring[j] = ring[slots + j];
        }
    }

    // After a stretch of k samples with the given resets (records, and an expiry): the countdown from the last
    // one, and the largest peak after it (tail: the largest of the lanes after it).
    void settle(unsigned resets, float tail, int k) noexcept
    {
        sinceReset = tail;
        countdown = length - (k - 1 - lastReset(resets));
    }

#ifdef DETECTOR_HAVE_SSE2
    // N vectors of four samples; false, nothing done, where a peak is NaN. Expiring: the held maximum runs out
    // within the stretch, at lane countdown - 1, unless a sample before that rises above it.
    template <int N, bool Expiring>
    bool stretch(const float* left, const float* right, float* out) noexcept
    {
        constexpr int K = 4 * N;
        __m128 v[N];
        for (int k = 0; k < N; ++k)
            v[k] = peaksOf(left + 4 * k, right + 4 * k);
        __m128 unordered = _mm_cmpunord_ps(v[0], v[N - 1]);
        for (int k = 1; k + 1 < N; k += 2)
            unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(v[k], v[k + 1]));
        if (_mm_movemask_ps(unordered) != 0)
            return false;
        float* const to = ring + writePos;
        for (int k = 0; k < N; ++k)
            _mm_storeu_ps(to + 4 * k, v[k]);
        advanceRing(K);

        // Running maxima within each vector, then the held maximum and the vectors before each.
        __m128 upTo[N], total[N];
        for (int k = 0; k < N; ++k) {
            const __m128 a = _mm_max_ps(v[k], shiftUp1(v[k]));
            upTo[k] = _mm_max_ps(a, shiftUp2(a));
            total[k] = lastLane(upTo[k]);
        }
        const __m128 held = _mm_set1_ps(maximum);
        __m128 before[N];
        __m128 all = total[0];
        before[0] = held;
        for (int k = 1; k < N; ++k) {
            before[k] = _mm_max_ps(held, all);
            all = _mm_max_ps(all, total[k]);
        }
        __m128 shown[N];
        unsigned records = 0;
        for (int k = 0; k < N; ++k) {
            shown[k] = _mm_max_ps(shiftUp1(upTo[k]), before[k]);
            records |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(v[k], shown[k]))) << (4 * k);
        }
        unsigned resets = records;
        __m128 base = held;
        if constexpr (Expiring) {
            const int expiry = countdown - 1;
            if ((records & ((1u << expiry) - 1u)) == 0) {
                // Nothing rose above the held maximum before it ran out: from the expiry on, the maximum is that
                // of the peaks since the last reset, the expiring sample's own included.
                base = _mm_set1_ps(sinceReset);
                const __m128i at = _mm_set1_epi32(expiry);
                records = 0;
                __m128 earlier = _mm_setzero_ps();
                for (int k = 0; k < N; ++k) {
                    const __m128i lane = _mm_setr_epi32(4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3);
                    const __m128 isExpiry = _mm_castsi128_ps(_mm_cmpeq_epi32(lane, at));
                    const __m128 fromExpiry =
                        _mm_castsi128_ps(_mm_cmpgt_epi32(lane, _mm_sub_epi32(at, _mm_set1_epi32(1))));
                    const __m128 runMax = _mm_max_ps(
                        _mm_or_ps(_mm_andnot_ps(isExpiry, shiftUp1(upTo[k])), _mm_and_ps(isExpiry, upTo[k])),
                        earlier);
                    const __m128 from = _mm_or_ps(_mm_andnot_ps(fromExpiry, held), _mm_and_ps(fromExpiry, base));
                    shown[k] = _mm_max_ps(runMax, from);
                    records |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(v[k], shown[k]))) << (4 * k);
                    earlier = _mm_max_ps(earlier, total[k]);
                }
                resets = records | (1u << expiry);
            }
        }
        for (int k = 0; k < N; ++k)
            _mm_storeu_ps(out + 4 * k, shown[k]);
        // Most stretches hold the maximum throughout: their largest peak joins the one since the reset, without
        // waiting on the records.
        if (resets == 0) {
            __m128 largest = v[0];
            for (int k = 1; k < N; ++k)
                largest = _mm_max_ps(largest, v[k]);
            sinceReset = _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(laneMax(largest)), _mm_set_ss(sinceReset)));
            countdown -= K;
        } else {
            const float* after = afterReset(resets);
            __m128 tail = _mm_and_ps(v[0], _mm_loadu_ps(after));
            for (int k = 1; k < N; ++k)
                tail = _mm_max_ps(tail, _mm_and_ps(v[k], _mm_loadu_ps(after + 4 * k)));
            settle(resets, laneMax(tail), K);
        }
        maximum = _mm_cvtss_f32(_mm_max_ss(all, base));
        return true;
    }
#endif

#ifdef __AVX2__
    // Running maximum within a vector of eight peaks.
    static __m256 runningMax8(__m256 v) noexcept
    {
        __m256 a = _mm256_max_ps(v, _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(v), 4)));
        a = _mm256_max_ps(a, _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(a), 8)));
        const __m256 low = _mm256_permute2f128_ps(a, a, 0x08); // zeros, then the low half
        return _mm256_max_ps(a, _mm256_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3)));
    }

    // Sixteen samples in two vectors of eight where the maximum cannot expire (as stretch).
    bool stretchAvx2(const float* left, const float* right, float* out) noexcept
    {
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 v0 = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(right), magnitude),
                                        _mm256_and_ps(_mm256_loadu_ps(left), magnitude));
        const __m256 v1 = _mm256_max_ps(_mm256_and_ps(_mm256_loadu_ps(right + 8), magnitude),
                                        _mm256_and_ps(_mm256_loadu_ps(left + 8), magnitude));
        if (_mm256_movemask_ps(_mm256_cmp_ps(v0, v1, _CMP_UNORD_Q)) != 0)
            return false;
        float* const to = ring + writePos;
        _mm256_storeu_ps(to, v0);
        _mm256_storeu_ps(to + 8, v1);
        advanceRing(16);

        const __m256i upOne = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
        const __m256 notFirst = _mm256_castsi256_ps(_mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1));
        const __m256 upTo0 = runningMax8(v0);
        const __m256 upTo1 = runningMax8(v1);
        const __m256 total0 = _mm256_permutevar8x32_ps(upTo0, _mm256_set1_epi32(7));
        const __m256 total1 = _mm256_permutevar8x32_ps(upTo1, _mm256_set1_epi32(7));
        const __m256 held = _mm256_set1_ps(maximum);
        const __m256 shown0 = _mm256_max_ps(_mm256_and_ps(_mm256_permutevar8x32_ps(upTo0, upOne), notFirst), held);
        const __m256 shown1 = _mm256_max_ps(_mm256_and_ps(_mm256_permutevar8x32_ps(upTo1, upOne), notFirst),
                                            _mm256_max_ps(held, total0));
        _mm256_storeu_ps(out, shown0);
        _mm256_storeu_ps(out + 8, shown1);
        const unsigned records =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v0, shown0, _CMP_GT_OQ))) |
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v1, shown1, _CMP_GT_OQ))) << 8;
        if (records == 0) {
            const __m256 largest = _mm256_max_ps(v0, v1);
            const float tail = laneMax(_mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1)));
            sinceReset = _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(tail), _mm_set_ss(sinceReset)));
            countdown -= 16;
        } else {
            const float* after = afterReset(records);
            const __m256 tail = _mm256_max_ps(_mm256_and_ps(v0, _mm256_loadu_ps(after)),
                                              _mm256_and_ps(v1, _mm256_loadu_ps(after + 8)));
            settle(records, laneMax(_mm_max_ps(_mm256_castps256_ps128(tail), _mm256_extractf128_ps(tail, 1))), 16);
        }
        const __m256 all = _mm256_max_ps(total0, total1);
        maximum = _mm_cvtss_f32(_mm_max_ss(_mm256_castps256_ps128(all), _mm256_castps256_ps128(held)));
        return true;
    }
#endif
};

#ifdef DETECTOR_HAVE_SSE2
// The stretch where the maximum expires, out of the loops' way (it comes once in some hundred samples at most), on
// a copy of the running values, so that the loops' own need not live in memory.
template <int N>
__attribute__((noinline)) bool expiringStretch(Run& run, const float* left, const float* right, float* out) noexcept
{
    return run.template stretch<N, true>(left, right, out);
}

// Stretches of K samples (Wide: the sixteen of the AVX2 form) while they can run; the samples done.
template <int N, bool Wide>
inline int stretches(Run& run, const float* left, const float* right, float* out, int count) noexcept
{
    constexpr int K = 4 * N;
    // An expiry within a stretch is taken there when the ring holds just the peaks since the last reset and the
    // library's maximum of it would not be NaN (checked once: a stretch stores no NaN).
    const bool expiries = !run.scanRing && run.ring[0] == run.ring[0];
    int done = 0;
    while (count - done >= K) {
        if (run.countdown > K) {
            bool ok;
#ifdef __AVX2__
            if constexpr (Wide)
                ok = run.stretchAvx2(left + done, right + done, out + done);
            else
#endif
                ok = run.template stretch<N, false>(left + done, right + done, out + done);
            if (!ok)
                break;
        } else if (run.countdown >= 1 && expiries) {
            Run copy = run;
            const bool ok = expiringStretch<N>(copy, left + done, right + done, out + done);
            run = copy;
            if (!ok)
                break;
        } else {
            break;
        }
        done += K;
    }
    return done;
}
#endif

// A whole block: stretches of sixteen samples, then of four, and the rule sample by sample where none runs.
template <bool Wide>
inline void processBlock(State& state, const float* left, const float* right, float* out, int count,
                         bool vectors) noexcept
{
    Run run{state.ring,    state.slots,   state.length,     state.writePos,
            state.countdown, state.maximum, state.sinceReset, state.scanRing};
    int i = 0;
    while (i < count) {
#ifdef DETECTOR_HAVE_SSE2
        if (vectors && run.length >= 4 && run.maximum == run.maximum) {
            if (run.length >= 16)
                i += stretches<4, Wide>(run, left + i, right + i, out + i, count - i);
            i += stretches<1, false>(run, left + i, right + i, out + i, count - i);
        }
#endif
        if (i < count) {
            out[i] = run.step(std::max(std::fabs(left[i]), std::fabs(right[i])));
            ++i;
        }
    }
    state.writePos = run.writePos;
    state.countdown = run.countdown;
    state.maximum = run.maximum;
    state.sinceReset = run.sinceReset;
    state.scanRing = run.scanRing;
}

} // namespace

} // namespace DSP::DetectorWindowKernels
