/*
 * Designs one crossover's lowpass and the allpass that goes with it, and evaluates the response of
 * both outputs. The lowpass is one design run twice, through lowpassA and lowpassB. The high
 * output has no filter of its own: it is the allpass minus the lowpass, in the response code as in
 * the audio path. Each accepted setting goes through redesign, which derives all three cascades
 * from lowpassA, so they must not be changed singly.
 */
#include "engine/crossover/CFilterSection.h"

#include "engine/crossover/CIIRDesigner.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Turns a natural logarithm into decibels, 20 / ln 10: a magnitude of 0.5 gives -0.693 * 8.686 =
// -6.02 dB.
constexpr double kDbPerNeper = 8.685889638065037;
// Chunk of frequencies evaluated at a time by the response evaluators (no allocation).
constexpr int32_t kChunk = 64;

int32_t limitOrder(int32_t maxOrder)
{
    return std::clamp<int32_t>(maxOrder, 1, CFilterSection::kMaxOrder);
}

} // namespace

// An odd order needs a section for its last pole, hence the rounding up: order 3 takes 2 sections,
// order 8 takes 4. Each initialiser calls limitOrder itself, so none relies on another member
// being set first.
CFilterSection::CFilterSection(int32_t requestedMaxOrder)
    : lowpassA((limitOrder(requestedMaxOrder) + 1) / 2), lowpassB((limitOrder(requestedMaxOrder) + 1) / 2),
      allpass((limitOrder(requestedMaxOrder) + 1) / 2), sampleRate(44100.0), frequency(1000.0),
      order(std::min<int32_t>(limitOrder(requestedMaxOrder), 2)), maxOrder(limitOrder(requestedMaxOrder))
{
    redesign();
}

CFilterSection::~CFilterSection() = default;

void CFilterSection::setSampleRate(double rate) noexcept
{
    // The negated test refuses NaN as well; an unchanged rate skips the redesign.
    if (!(rate > 0.0) || !std::isfinite(rate) || rate == sampleRate)
        return;
    sampleRate = rate;
    redesign();
}

void CFilterSection::setFrequency(double hz) noexcept
{
    if (!(hz > 0.0))
        return;
    // Above kMaxFrequency the previous frequency stays in force, and the redesign reproduces the
    // present coefficients.
    if (hz <= kMaxFrequency)
        frequency = hz;
    redesign();
}

void CFilterSection::setSlope(int32_t dBPerOct) noexcept
{
    // Each order adds 6 dB per octave in each of the two lowpasses, 12 together. 48 gives order 4,
    // 30 is cut down to order 2, and anything below 12 leaves the order alone.
    const int32_t n = dBPerOct / 12;
    if (n >= 1 && n <= maxOrder)
        order = n;
    redesign();
}

void CFilterSection::applyOrder(int32_t n) noexcept
{
    const int32_t sections = (n + 1) / 2;
    if (sections >= 0 && sections <= lowpassA.capacity)
        lowpassA.sectionCount = sections;
}

void CFilterSection::reset() noexcept
{
    lowpassA.reset();
    lowpassB.reset();
    allpass.reset();
}

void CFilterSection::redesign() noexcept
{
    if ((order + 1) / 2 > lowpassA.capacity)
        return; // cannot happen: setSlope keeps the order within maxOrder
    CIIRDesigner designer;
    designer.setSampleRate(sampleRate);
    designer.setPrototype(1);
    designer.setOrder(order);
    designer.setFrequency(frequency);
    designer.setFilterType(1);
    // Sets the section count first, since copyFrom passes it on to the other two cascades.
    applyOrder(order);
    designer.designSections(lowpassA.b0, lowpassA.b1, lowpassA.b2, lowpassA.a1, lowpassA.a2);
    lowpassA.copyFrom(lowpassA);
    lowpassB.copyFrom(lowpassA);
    // makeAllpass needs only the denominators from this copy and replaces the lowpass numerators.
    // The filter state is untouched throughout, so the sound carries on across a change.
    allpass.copyFrom(lowpassA);
    allpass.makeAllpass();
}

double CFilterSection::toAngle(double hz) const
{
    return hz * 2.0 * kPi / sampleRate;
}

void CFilterSection::lowpassResponse(const double* freqs, CComplex* out, int32_t count, bool accumulate) const
{
    for (int32_t k = 0; k < count; ++k) {
        const double w = toAngle(freqs[k]);
        CComplex h = accumulate ? out[k] : CComplex(1.0);
        lowpassA.complexResponse(&w, &h, 1, 1);
        lowpassB.complexResponse(&w, &h, 1, 1);
        out[k] = h;
    }
}

void CFilterSection::lowpassMagnitude(const double* freqs, double* out, int32_t count, bool decibels,
                                      bool accumulate) const
{
    // Both calls below accumulate, so a fresh result has to start from the neutral value: 0 in
    // decibels, 1 as a factor.
    if (!accumulate)
        for (int32_t k = 0; k < count; ++k)
            out[k] = decibels ? 0.0 : 1.0;
    lowpassA.magnitudeResponseHz(freqs, sampleRate, out, count, decibels, true);
    lowpassB.magnitudeResponseHz(freqs, sampleRate, out, count, decibels, true);
}

void CFilterSection::complementResponse(const double* freqs, CComplex* out, int32_t count, bool multiply) const
{
    for (int32_t start = 0; start < count; start += kChunk) {
        // The last chunk may be short: 150 frequencies run as 64, 64 and 22.
        const int32_t n = std::min(kChunk, count - start);
        CComplex lp[kChunk];
        CComplex ap[kChunk];
        lowpassResponse(freqs + start, lp, n, false);
        for (int32_t k = 0; k < n; ++k) {
            const double w = toAngle(freqs[start + k]);
            allpass.complexResponse(&w, &ap[k], 1, 0);
            // The subtraction has to be complex. Phase decides how much of the allpass is left, so
            // subtracting magnitudes would give a different curve.
            const CComplex d = complexSub(ap[k], lp[k]);
            out[start + k] = multiply ? complexMul(out[start + k], d) : d;
        }
    }
}

void CFilterSection::complementMagnitude(const double* freqs, double* out, int32_t count, bool decibels,
                                         bool accumulate) const
{
    for (int32_t start = 0; start < count; start += kChunk) {
        const int32_t n = std::min(kChunk, count - start);
        CComplex d[kChunk];
        complementResponse(freqs + start, d, n, false);
        for (int32_t k = 0; k < n; ++k) {
            const double m = complexAbs(d[k]);
            // A magnitude of 0 becomes minus infinity here; CCrossoverBank::computeBandResponse
            // limits it afterwards.
            const double v = decibels ? std::log(m) * kDbPerNeper : m;
            double& o = out[start + k];
            if (!accumulate)
                o = v;
            else
                o = decibels ? o + v : o * v;
        }
    }
}
