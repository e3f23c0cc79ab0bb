/*
 * Keeps the coefficients and state of a section chain in one block of doubles and rewrites them
 * for pass-through, copying and allpass use. A design step fills the coefficient arrays, copyFrom
 * hands them to other cascades, and makeAllpass then replaces the numerators. Only reset and
 * setPassThrough clear the state, so a copy or redesign lets a running filter carry on.
 */
#include "engine/crossover/CBiquadCascade.h"

#include "engine/crossover/IIRResponse.h"

#include <cmath>

CBiquadCascade::CBiquadCascade(int32_t requested)
    : sectionCount(0), capacity(requested > 0 ? requested : 12)
{
    // Nine arrays of capacity entries lie end to end; with capacity 4, b0 starts at entry 8 and y2
    // at entry 32.
    storage_ = std::make_unique<double[]>(static_cast<size_t>(capacity) * 9);
    double* p = storage_.get();
    a1 = p;
    a2 = p + capacity;
    b0 = p + 2 * capacity;
    b1 = p + 3 * capacity;
    b2 = p + 4 * capacity;
    x1 = p + 5 * capacity;
    x2 = p + 6 * capacity;
    y1 = p + 7 * capacity;
    y2 = p + 8 * capacity;
    sectionCount = capacity;
    // The reset inside runs this class's version, since virtual calls in a constructor do not
    // reach a derived class.
    setPassThrough();
}

CBiquadCascade::~CBiquadCascade() = default;

void CBiquadCascade::reset() noexcept
{
    for (int32_t i = 0; i < capacity; ++i)
        x1[i] = x2[i] = y1[i] = y2[i] = 0.0;
}

void CBiquadCascade::copyFrom(const CBiquadCascade& source) noexcept
{
    if (source.sectionCount >= 0 && source.sectionCount <= capacity)
        sectionCount = source.sectionCount;
    if (&source == this)
        return;
    // Bounded by both capacities, so neither side's arrays are overrun.
    const int32_t n = sectionCount < source.capacity ? sectionCount : source.capacity;
    for (int32_t i = 0; i < n; ++i) {
        b0[i] = source.b0[i];
        b1[i] = source.b1[i];
        b2[i] = source.b2[i];
        a1[i] = source.a1[i];
        a2[i] = source.a2[i];
    }
}

void CBiquadCascade::makeAllpass() noexcept
{
    for (int32_t i = 0; i < sectionCount; ++i) {
        const double p1 = a1[i];
        const double p2 = a2[i];
        // A zero a2 marks a first-order section, whose reversed denominator has two terms. With a1
        // = -0.5 the numerator becomes -0.5, 1, 0; n and d are both 0.5, so g is 1.
        if (p2 != 0.0) {
            b0[i] = p2;
            b1[i] = p1;
            b2[i] = 1.0;
        } else {
            b0[i] = p1;
            b1[i] = 1.0;
            b2[i] = 0.0;
        }
        // Unit gain at 0 Hz: g = |1 + a1 + a2| / |b0 + b1 + b2|. The sums are formed in the same order on both
        // sides (not as expanded squares, which cancel badly for crossovers near 0 Hz), so that an allpass keeps
        // g = 1 exactly and its magnitude stays 1 at every frequency.
        const double n = (1.0 + p1) + p2;
        const double d = (b2[i] + b1[i]) + b0[i];
        // A numerator that sums to zero cannot be scaled to unit gain and is left as it is.
        if (d != 0.0) {
            const double g = std::fabs(n / d);
            b0[i] *= g;
            b1[i] *= g;
            b2[i] *= g;
        }
    }
}

void CBiquadCascade::setPassThrough() noexcept
{
    for (int32_t i = 0; i < capacity; ++i) {
        b0[i] = 1.0;
        b1[i] = b2[i] = a1[i] = a2[i] = 0.0;
    }
    reset();
}

void CBiquadCascade::complexResponse(const double* w, CComplex* out, int32_t count, int32_t mode) const
{
    cascadeResponse(b0, b1, b2, a1, a2, sectionCount, w, out, count, mode);
}

void CBiquadCascade::magnitudeResponseHz(const double* freqs, double sampleRate, double* out, int32_t count,
                                         bool inDb, bool accumulate) const
{
    cascadeMagnitudeHz(b0, b1, b2, a1, a2, sectionCount, freqs, sampleRate, out, count, inDb, accumulate);
}
