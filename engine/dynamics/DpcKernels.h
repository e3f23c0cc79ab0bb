// The DPC pattern's block loop, in pieces: the phase sums taken many at a time as an exact progression, and the
// gains of a run of samples (the step's curve, and its cross-fade into the next step) several lanes at a time, with
// the same single and double precision operations in the same order as one sample at a time (no fused
// multiply-add), so every gain is the same bit for bit. The lanes come in the baseline instruction set (SSE2 on
// x86-64) and in AVX2, chosen at run time (processors with AVX-512 run the AVX2 lanes).
#pragma once

#include "dspvector/InstructionSet.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace DSP::DpcKernels {

using Kind = InstructionSet::Kind;
using InstructionSet::bestKind;
using InstructionSet::isSupported;

// One step's curve as a gain: from level toward level - span, bent by curve, scaled by k into 0..3.
struct Curve {
    float level = 0.0f;
    float span = 0.0f; // level - end
    float curve = 0.0f;
    float k = 1.0f;    // polarity x strength x multiplier
};

// A step's cross-fade: it begins fadeStart samples into a step of length samples and blends into nextLevel.
struct Fade {
    double length = 1.0;
    double fadeStart = 0.0;
    float nextLevel = 0.0f;
};

// [audio thread] The gains of count samples of one step whose phases are phase + j * step (j = 0 .. count - 1),
// before the cross-fade (curveRun) or inside it (fadeRun). kind must be supported.
void curveRun(Kind kind, float* out, int count, double phase, double step, const Curve& curve) noexcept;
void fadeRun(Kind kind, float* out, int count, double phase, double step, const Curve& curve,
             const Fade& fade) noexcept;
// [audio thread] The gains of count samples before the cross-fade whose phases, rounded to single precision, are
// in out already (in place).
void curveInPlace(Kind kind, float* out, int count, const Curve& curve) noexcept;
// [audio thread] The gain of one sample.
float curveSample(double phase, const Curve& curve) noexcept;
float fadeSample(double phase, const Curve& curve, const Fade& fade) noexcept;

// The sums phase += increment that a step's phase takes from sample to sample, many at a time. Inside one binade
// [2^e, 2^(e+1)) the doubles are the multiples of u = 2^(e-52). A phase p there is one of them, so p + increment
// rounds to p + d, d the multiple of u nearest to increment, whenever p + d stays inside the binade: the sums are
// the exact progression p + j * d. Where increment lies exactly half way between two multiples, the rounding goes
// to the even multiple: from an even p (p / u even) that is again p + d, d = increment rounded the same way from
// 2^e (even too), and lands on an even value, so the progression holds; from an odd p it does not.
struct Progression {
    double step = 0.0; // d
    int count = 0;     // sums from phase on that stay in its binade and in the progression, at most limit
};

// A little less than 1: estimates of sample counts made with it stay below the exact ones.
constexpr double kBelowOne = 1.0 - 0x1p-22;

// For a phase in (0, 1) (anything else gives no sums) and an increment in (0, 1]; inverse is 1 / increment (the
// step length), for an estimate of the count.
static inline Progression progression(double phase, double increment, double inverse, int limit) noexcept
{
    Progression run;
    uint64_t bits;
    std::memcpy(&bits, &phase, sizeof bits);
    const uint64_t exponent = bits >> 52;
    if (exponent < 64 || exponent > 1022) // not in (2^-959, 1): u would not be a normal number, or no phase
        return run;
    const uint64_t baseBits = exponent << 52;
    const uint64_t unitBits = (exponent - 52) << 52;
    double base, unit;
    std::memcpy(&base, &baseBits, sizeof base);
    std::memcpy(&unit, &unitBits, sizeof unit);
    if (!(increment < base) || !(increment > 0.0))
        return run; // the first sum leaves the binade already
    const double d = (base + increment) - base; // base + increment lies in [2^e, 2^(e+1)]: the difference is exact
    const double rest = increment - d;          // exact: a multiple of increment's own unit, at most u / 2
    if (d <= 0.0 || (std::fabs(rest) == 0.5 * unit && (bits & 1) != 0))
        return run;
    // The count: sums while p + n * d < 2^(e+1), where p + n * d is exact. 1 / d is within a part in 2^24 of
    // inverse (d differs from increment by u / 2 at most, and increment is 2^-30 or more in a step), so the
    // estimate stays below the count; the division decides where it does not.
    const double top = base + base;
    const double room = (top - phase) * inverse * kBelowOne; // top - phase is exact
    int n = room < limit ? static_cast<int>(room) : limit;
    if (n > 0 && phase + n * d >= top) {
        const double exact = (top - phase) / d;
        n = exact < limit ? static_cast<int>(exact) : limit;
        while (n > 0 && phase + n * d >= top) // a quotient rounded up counts one too many
            --n;
    }
    run.step = d;
    run.count = n;
    return run;
}

} // namespace DSP::DpcKernels
