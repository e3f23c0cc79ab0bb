/*
 * Evaluates cascades of second-order sections at points of the z-plane and converts between filter
 * forms. Cascade responses come down to cascadeResponseAt, which multiplies the sections together;
 * the angle-based routines reach it through a helper that puts z on the unit circle, while
 * sectionMagnitude uses a closed form in real arithmetic. The conversions stand apart: lattice to
 * direct form and back, roots to sections, and sections to expanded polynomials. No state is kept
 * between calls, and callers supply the output arrays at full size.
 */
#include "engine/crossover/IIRResponse.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// This is 20 / ln 10, so that a natural logarithm gives decibels directly: a magnitude of 0.5 has
// ln = -0.6931 and comes out as -6.02 dB.
constexpr double kDbPerNeper = 8.685889638065037;

double toDb(double magnitude)
{
    // A magnitude of zero gives minus infinity here, so callers that need a finite figure apply
    // their own floor.
    return kDbPerNeper * std::log(magnitude);
}

CComplex responseAtAngle(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                         int sections, double w)
{
    CComplex h(1.0);
    cascadeResponseAt(h, b0, b1, b2, a1, a2, sections, CComplex(std::cos(w), std::sin(w)));
    return h;
}

} // namespace

void sectionMagnitude(double b0, double b1, double b2, double a1, double a2, const double* w, double* out,
                      int count, bool inDb)
{
    for (int k = 0; k < count; ++k) {
        const double c1 = std::cos(w[k]);
        const double c2 = std::cos(2.0 * w[k]);
        // Squared magnitude of the numerator on the unit circle, multiplied out so that only
        // cosines are needed. With b = (1, 2, 1) at w = pi it is 6 - 8 + 2 = 0, the expected null.
        const double pn = b0 * b0 + b1 * b1 + b2 * b2 + 2.0 * c1 * (b0 * b1 + b1 * b2) + 2.0 * c2 * b0 * b2;
        const double pd = 1.0 + a1 * a1 + a2 * a2 + 2.0 * c1 * (a1 + a1 * a2) + 2.0 * c2 * a2;
        // Near a null, rounding can leave the difference slightly below zero; the clamp keeps the
        // square root from returning NaN.
        const double m = std::sqrt(std::max(0.0, pn / pd));
        out[k] = !inDb ? m : (m < 1e-10 ? -200.0 : toDb(m));
    }
}

void cascadeResponseAt(CComplex& out, const double* b0, const double* b1, const double* b2, const double* a1,
                       const double* a2, int sections, const CComplex& z)
{
    const CComplex zi = complexDiv(CComplex(1.0), z);
    const CComplex zi2 = complexMul(zi, zi);
    CComplex h(1.0);
    for (int i = 0; i < sections; ++i) {
        // The coefficients are real, so b0 and the denominator's leading 1 enter only the real
        // parts.
        const CComplex num(b0[i] + b1[i] * zi.re + b2[i] * zi2.re, b1[i] * zi.im + b2[i] * zi2.im);
        const CComplex den(1.0 + a1[i] * zi.re + a2[i] * zi2.re, a1[i] * zi.im + a2[i] * zi2.im);
        h = complexMul(h, complexDiv(num, den));
    }
    out = h;
}

void cascadeResponse(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                     int sections, const double* w, CComplex* out, int count, int mode)
{
    if (mode < 0 || mode > 2)
        return;
    for (int k = 0; k < count; ++k) {
        const CComplex h = responseAtAngle(b0, b1, b2, a1, a2, sections, w[k]);
        if (mode == 0)
            out[k] = h;
        else if (mode == 1)
            out[k] = complexMul(out[k], h);
        else
            out[k] = complexAdd(out[k], h);
    }
}

void multiplyCascadeResponse(const double* b0, const double* b1, const double* b2, const double* a1,
                             const double* a2, int sections, const double* w, CComplex* out, int count)
{
    // Since this multiplies into out, the array must already hold values; start it at 1 to build a
    // product of cascades.
    cascadeResponse(b0, b1, b2, a1, a2, sections, w, out, count, 1);
}

void addCascadeResponse(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                        int sections, const double* w, CComplex* out, int count)
{
    cascadeResponse(b0, b1, b2, a1, a2, sections, w, out, count, 2);
}

void cascadeMagnitude(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                      int sections, const double* w, double* out, int count, bool inDb, bool accumulate)
{
    for (int k = 0; k < count; ++k) {
        const double m = complexAbs(responseAtAngle(b0, b1, b2, a1, a2, sections, w[k]));
        if (!inDb) {
            out[k] = accumulate ? out[k] * m : m;
        } else {
            // Adding decibels matches multiplying magnitudes. The floor is applied after each
            // call, so it affects later sums: -250 dB is stored as -200, and a further +60 dB then
            // gives -140, not -190.
            out[k] = accumulate ? out[k] + toDb(m) : toDb(m);
            // The negated comparison also catches NaN, which a plain "less than" would let
            // through.
            if (!(out[k] >= -200.0))
                out[k] = -200.0;
        }
    }
}

void cascadeMagnitudeHz(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                        int sections, const double* freqs, double sampleRate, double* out, int count, bool inDb,
                        bool accumulate)
{
    for (int k = 0; k < count; ++k) {
        // Hz to radians per sample: 12000 Hz at a rate of 48000 gives pi / 2.
        const double w = 2.0 * kPi * freqs[k] / sampleRate;
        cascadeMagnitude(b0, b1, b2, a1, a2, sections, &w, &out[k], 1, inDb, accumulate);
    }
}

void complexMagnitudes(const CComplex* z, double* out, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = complexAbs(z[k]);
}

void complexPhases(const CComplex* z, double* out, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = complexArg(z[k]);
}

void magnitudesToDb(double* values, int count, double floor)
{
    // The floor is a magnitude, not decibels, and must be positive for a finite result: 1e-10
    // gives -200 dB. A NaN value fails the comparison and takes the floor too.
    for (int k = 0; k < count; ++k)
        values[k] = toDb(values[k] >= floor ? values[k] : floor);
}

void maskAboveNyquist(const double* freqs, double* values, int count, double sampleRate, double replacement)
{
    for (int k = 0; k < count; ++k)
        if (freqs[k] > sampleRate / 2.0)
            values[k] = replacement;
}

void latticeToDirect(const double* k, int n, double* out)
{
    // Step-up recursion: each pass raises the order by one. For k = (2, 0.5, 0.25), a1 is first
    // 0.5, then 0.5 + 0.25 * 0.5 = 0.625, and scaling by the gain gives (2, 1.25, 0.5).
    std::vector<double> a(static_cast<size_t>(n) + 1, 0.0);
    std::vector<double> prev(a.size(), 0.0);
    a[0] = 1.0;
    for (int m = 1; m <= n; ++m) {
        // Each new a[i] needs both prev[i] and prev[m - i] of the lower order, so updating without
        // a copy would mix orders.
        prev = a;
        a[m] = k[m];
        for (int i = 1; i < m; ++i)
            a[i] = prev[i] + k[m] * prev[m - i];
    }
    out[0] = k[0];
    for (int i = 1; i <= n; ++i)
        out[i] = k[0] * a[i];
}

bool directToLattice(const double* a, int n, double* out)
{
    if (a[0] == 0.0)
        return false;
    std::vector<double> cur(static_cast<size_t>(n) + 1);
    std::vector<double> next(cur.size());
    std::vector<double> k(cur.size());
    for (int i = 0; i <= n; ++i)
        cur[i] = a[i] / a[0];
    // Step-down recursion, undoing latticeToDirect from the highest order: (2, 1.25, 0.5)
    // normalises to (1, 0.625, 0.25), so k2 = 0.25 and k1 = (0.625 - 0.25 * 0.625) / 0.9375 = 0.5.
    for (int m = n; m >= 1; --m) {
        k[m] = cur[m];
        const double denom = 1.0 - k[m] * k[m];
        // Only an exact zero is refused. A coefficient beyond 1 in magnitude passes, so a true
        // result says nothing about stability.
        if (denom == 0.0)
            return false;
        for (int i = 1; i < m; ++i)
            next[i] = (cur[i] - k[m] * cur[m - i]) / denom;
        for (int i = 1; i < m; ++i)
            cur[i] = next[i];
    }
    // The output is written only once every order has succeeded, which is what leaves it untouched
    // on refusal.
    out[0] = a[0];
    for (int m = 1; m <= n; ++m)
        out[m] = k[m];
    return true;
}

void pairsToSections(const CComplex* poles, int poleCount, const CComplex* zeros, int zeroCount, double* b0,
                     double* b1, double* b2, double* a1, double* a2, bool firstOrderLast)
{
    const int count = std::max(poleCount, zeroCount);
    for (int i = 0; i < count; ++i) {
        // An entry normally stands for a root and its conjugate; the last one here is a single
        // real root, of which only the real part is used. A zero at -1 gives 1 + 2z^-1 + z^-2 as a
        // pair but 1 + z^-1 as last.
        const bool last = firstOrderLast && i == count - 1;
        const bool hasZero = i < zeroCount && !complexIsInfinite(zeros[i]);
        const bool hasPole = i < poleCount && !complexIsInfinite(poles[i]);
        // b0 stays 1, so any overall gain must be applied separately.
        b0[i] = 1.0;
        b1[i] = b2[i] = a1[i] = a2[i] = 0.0;
        if (hasZero) {
            b1[i] = last ? -zeros[i].re : -2.0 * zeros[i].re;
            b2[i] = last ? 0.0 : zeros[i].re * zeros[i].re + zeros[i].im * zeros[i].im;
        }
        if (hasPole) {
            a1[i] = last ? -poles[i].re : -2.0 * poles[i].re;
            a2[i] = last ? 0.0 : poles[i].re * poles[i].re + poles[i].im * poles[i].im;
        }
    }
}

void expandSections(int sections, const double* b0, const double* b1, const double* b2, const double* a1,
                    const double* a2, double* numerator, double* denominator)
{
    // A count of zero or less yields the constant polynomial 1 for both, so the outputs need room
    // for at least one coefficient.
    const int d = std::max(0, sections);
    const int length = 2 * d + 1;
    for (int i = 0; i < length; ++i)
        numerator[i] = denominator[i] = 0.0;
    numerator[0] = denominator[0] = 1.0;
    // Convolve one section after the other; after i sections the polynomials have 2i + 1 coefficients.
    for (int s = 0; s < d; ++s) {
        const int top = 2 * s; // highest power so far
        // Running from the highest power down allows the product to be formed in place: entry p
        // reads only p, p - 1 and p - 2, none of them overwritten yet.
        for (int p = top + 2; p >= 0; --p) {
            double n = 0.0, q = 0.0;
            const double nb[3] = {b0[s], b1[s], b2[s]};
            const double da[3] = {1.0, a1[s], a2[s]};
            for (int j = 0; j < 3; ++j) {
                const int from = p - j;
                if (from < 0 || from > top)
                    continue;
                n += nb[j] * numerator[from];
                q += da[j] * denominator[from];
            }
            numerator[p] = n;
            denominator[p] = q;
        }
    }
}
