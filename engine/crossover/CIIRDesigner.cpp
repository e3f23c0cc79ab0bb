/*
 * Turns a filter request into second-order section coefficients. The setters only store accepted
 * values; the work starts in designSections, which has computePolesZeros configure the layout,
 * complete its half-stored roots with their conjugates and map them to the z-plane, then builds
 * the sections and rescales them. designTransferFunction takes the same path and multiplies the
 * sections out. The clamped edges are worked out anew for each design, so the setters may come in
 * any order, but bandwidthOctaves is read only by setFrequency.
 */
#include "engine/crossover/CIIRDesigner.h"

#include "engine/crossover/IIRResponse.h"
#include "engine/crossover/PoleZeroTransforms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pre-warped analog edges and their digital angles.
struct Edges {
    double wc = 0.0, bigWc = 0.0;
    double wl = 0.0, wu = 0.0, bigWl = 0.0, bigWu = 0.0;
};

// The bilinear map compresses the frequency axis, so an edge is moved up beforehand to land on its
// digital angle: 1000 Hz at 44100 Hz becomes about 6294 rad/s instead of 6283.
double prewarp(double w, double fs)
{
    return 2.0 * fs * std::tan(w / 2.0);
}

} // namespace

CIIRDesigner::CIIRDesigner()
    : sampleRate(44100.0), frequency(1000.0), bandwidthOctaves(1.0), lowerEdge(0.0), upperEdge(0.0),
      gainDb(20.0 * std::log10(0.25)), filterType(1), order(2)
{
    // Replaces the zero band edges of the initialisers by about 707.1 and 1414.2 Hz.
    setFrequency(1000.0);
}

CIIRDesigner::~CIIRDesigner() = default;

void CIIRDesigner::setSampleRate(double fs)
{
    if (fs > 0.0 && std::isfinite(fs))
        sampleRate = fs;
}

void CIIRDesigner::setFrequency(double f)
{
    if (!(f > 0.0))
        return; // zero, negative and NaN would give unusable sections
    frequency = f;
    lowerEdge = f / std::pow(2.0, bandwidthOctaves / 2.0);
    upperEdge = lowerEdge * std::pow(2.0, bandwidthOctaves);
}

void CIIRDesigner::setOrder(int n)
{
    if (n > 0 && n <= kMaxOrder)
        order = n;
}

void CIIRDesigner::setPrototype(int p)
{
    layout.setPrototype(p);
}

void CIIRDesigner::setFilterType(unsigned t)
{
    if (t <= 7)
        filterType = t;
}

bool CIIRDesigner::isBandType() const
{
    return filterType == 3 || filterType == 4 || filterType == 7;
}

int CIIRDesigner::layoutFamily() const
{
    return (filterType >= 1 && filterType <= 4) ? 1 : 2;
}

int CIIRDesigner::rootCount() const
{
    return isBandType() ? 2 * order : order;
}

int CIIRDesigner::sectionCount() const
{
    return (rootCount() + 1) / 2;
}

namespace {

Edges computeEdges(const CIIRDesigner& d)
{
    Edges e;
    const double fs = d.sampleRate;
    // Stays below half the rate, where the tangent in prewarp runs to infinity: at 44100 Hz the
    // limit is 22027.95 Hz. The stored frequency is untouched, so a higher rate set later can use
    // it in full.
    const double fc = std::min(d.frequency, 0.4995 * fs);
    e.wc = 2.0 * kPi * fc / fs;
    e.bigWc = prewarp(e.wc, fs);
    const double fu = std::min(d.upperEdge, 0.4995 * fs);
    // Keeps the band from closing when the clamp pulls fu down onto or below lowerEdge.
    const double fl = std::min(d.lowerEdge, 0.999 * fu);
    e.wl = 2.0 * kPi * fl / fs;
    e.wu = 2.0 * kPi * fu / fs;
    e.bigWl = prewarp(e.wl, fs);
    e.bigWu = prewarp(e.wu, fs);
    return e;
}

} // namespace

void CIIRDesigner::computePolesZeros(CComplex* poles, CComplex* zeros)
{
    const int n = order;
    layout.setFamily(layoutFamily());
    const Edges e = computeEdges(*this);
    layout.setOrder(n);
    layout.setGainDb(gainDb);
    layout.setReferenceGainDb(layoutFamily() == 1 ? -std::numeric_limits<double>::infinity() : 0.0);

    CComplex analogPoles[kMaxOrder];
    CComplex analogZeros[kMaxOrder];

    // The exchange lasts for this one fetch: designSections reads layout.prototype afterwards to
    // choose the gain and must find the caller's kind.
    const int savedPrototype = layout.prototype;
    if (filterType == 6 && (savedPrototype == 2 || savedPrototype == 3))
        layout.setPrototype(savedPrototype == 2 ? 3 : 2);
    layout.getPolesZeros(poles, zeros);
    layout.setPrototype(savedPrototype);

    // The layout stores the real root after the pairs, at n / 2. Here it moves to the end and each
    // pair becomes two neighbours: for order 5, entries 0 and 1 fill 0 to 3 and entry 2 goes to 4.
    if (n % 2 == 1) {
        analogPoles[n - 1] = poles[n / 2];
        analogZeros[n - 1] = zeros[n / 2];
    }
    for (int i = 0; i < n / 2; ++i) {
        const CComplex p = poles[i];
        const CComplex z = zeros[i];
        analogPoles[2 * i] = p;
        analogPoles[2 * i + 1] = complexConj(p);
        analogZeros[2 * i] = z;
        analogZeros[2 * i + 1] = complexConj(z);
    }

    switch (filterType) {
    case 2:
        transformHighpass(analogPoles, analogZeros, poles, zeros, n, e.bigWc);
        break;
    case 3:
    case 7:
        transformBandpass(analogPoles, analogZeros, poles, zeros, n, e.bigWl, e.bigWu);
        break;
    case 4:
        transformBandstop(analogPoles, analogZeros, poles, zeros, n, e.bigWl, e.bigWu);
        break;
    case 6:
        transformSwapped(analogPoles, analogZeros, poles, zeros, n, e.bigWc);
        break;
    default: // 0, 1, 5
        transformLowpass(analogPoles, analogZeros, poles, zeros, n, e.bigWc);
        break;
    }
    const int m = rootCount();
    bilinearTransform(poles, m, zeros, m, sampleRate);
}

void CIIRDesigner::designSections(double* b0, double* b1, double* b2, double* a1, double* a2)
{
    const int m = rootCount();
    const int d = (m + 1) / 2;
    // The shelf formulas divide by g * g0 - g0 * g0, which is 0 at 0 dB, so a flat request gets
    // unit sections instead, still d of them as sectionCount() promises.
    if (layoutFamily() == 2 && (filterType == 0 || std::fabs(gainDb) <= 0.001)) {
        for (int i = 0; i < d; ++i) {
            b0[i] = 1.0;
            b1[i] = b2[i] = a1[i] = a2[i] = 0.0;
        }
        return;
    }

    CComplex poles[2 * kMaxOrder];
    CComplex zeros[2 * kMaxOrder];
    computePolesZeros(poles, zeros);
    polesZerosToSections(poles, zeros, m, b0, b1, b2, a1, a2);

    const Edges e = computeEdges(*this);
    // The scaling frequency is one where the wanted level is known: DC unless changed here, half
    // the rate for highpass and low shelf, and the geometric mean of the pre-warped edges for
    // bandpass.
    double w = 0.0;
    if (filterType == 2 || filterType == 5)
        w = kPi;
    else if (filterType == 3)
        w = 2.0 * std::atan(std::sqrt(std::tan(e.wl / 2.0) * std::tan(e.wu / 2.0)));

    const int n = layout.order;
    double gain = 1.0;
    if (layoutFamily() == 1) {
        if (layout.prototype == 2 && n % 2 == 0) {
            // At even order the response sits at the bottom of its ripple there. The loss is
            // shared by n / 2 sections, or n for a band type: 3.01 dB in an order-4 lowpass gives
            // 0.7071^(2/4), about 0.841, for each of two.
            const double total = std::pow(10.0, -layout.passbandRippleDb / 20.0);
            gain = std::pow(total, (filterType == 1 || filterType == 2) ? 2.0 / n : 1.0 / n);
        }
    } else if (layout.prototype == 3 && n % 2 == 0) {
        // With the fraction at 0.95, 0.05 of gainDb remains at the scaling frequency: 12 dB over
        // two sections gives 10^0.015, about 1.035 each, or 0.6 dB together.
        gain = std::pow(10.0, -(layout.chebyshev1EdgeFraction - 1.0) * gainDb / (20.0 * d));
    }
    normalizeSections(b0, b1, b2, a1, a2, w, d, gain);
}

void CIIRDesigner::designTransferFunction(double* numerator, double* denominator)
{
    double b0[kMaxSections], b1[kMaxSections], b2[kMaxSections], a1[kMaxSections], a2[kMaxSections];
    designSections(b0, b1, b2, a1, a2);
    expandSections(sectionCount(), b0, b1, b2, a1, a2, numerator, denominator);
}

void polesZerosToSections(const CComplex* poles, const CComplex* zeros, int m, double* b0, double* b1, double* b2,
                          double* a1, double* a2)
{
    for (int i = 0; i < m / 2; ++i) {
        const CComplex& z1 = zeros[2 * i];
        const CComplex& z2 = zeros[2 * i + 1];
        const CComplex& p1 = poles[2 * i];
        const CComplex& p2 = poles[2 * i + 1];
        b0[i] = 1.0;
        // Expands (1 - z1 z^-1)(1 - z2 z^-1). Keeping real parts is exact for conjugates or two
        // real roots: 0.5 + 0.5j and its conjugate give -1 and 0.5.
        b1[i] = -(z1.re + z2.re);
        b2[i] = complexMul(z1, z2).re;
        a1[i] = -(p1.re + p2.re);
        a2[i] = complexMul(p1, p2).re;
    }
    if (m % 2 == 1) {
        const int k = m / 2;
        b0[k] = 1.0;
        b1[k] = -zeros[m - 1].re;
        b2[k] = 0.0;
        a1[k] = -poles[m - 1].re;
        a2[k] = 0.0;
    }
}

void normalizeSections(double* b0, double* b1, double* b2, const double* a1, const double* a2, double w,
                       int sections, double gain)
{
    if (sections <= 0)
        return;
    const double c1 = std::cos(w);
    const double c2 = std::cos(2.0 * w);
    for (int i = 0; i < sections; ++i) {
        // Squared numerator magnitude at w; for w = 0 it reduces to (b0 + b1 + b2)^2. Scaling only
        // the b values later leaves the poles in place.
        const double pn = b0[i] * b0[i] + b1[i] * b1[i] + b2[i] * b2[i] +
                          2.0 * c1 * (b0[i] * b1[i] + b1[i] * b2[i]) + 2.0 * c2 * b0[i] * b2[i];
        const double pd = 1.0 + a1[i] * a1[i] + a2[i] * a2[i] + 2.0 * c1 * (a1[i] + a1[i] * a2[i]) +
                          2.0 * c2 * a2[i];
        const double s = gain / std::sqrt(pn / pd);
        b0[i] *= s;
        b1[i] *= s;
        b2[i] *= s;
    }
}
