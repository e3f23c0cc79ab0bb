/*
 * Moves the poles and zeros of an analog prototype to the wanted band edges, then maps them to the
 * z-plane. A caller runs one of the frequency transforms first and bilinearTransform on its
 * result, since the latter expects s-plane roots. The band transforms turn each root into two by
 * solving a quadratic, then reorder the results so that conjugates sit side by side. Infinite
 * zeros take separate branches wherever the arithmetic would otherwise give NaN.
 */
#include "engine/crossover/PoleZeroTransforms.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// v / x formed as v * conj(x) / |x|^2.
CComplex divideReal(double v, const CComplex& x)
{
    // x must be finite and nonzero: zero divides by zero, and infinity gives infinity over
    // infinity.
    const double d = x.re * x.re + x.im * x.im;
    return CComplex(v * x.re / d, -v * x.im / d);
}

// The two roots a +- sqrt(b^2/4 - w0s) with a = x * bw / 2 (bandpass) or (bw / 2) / x (bandstop).
void splitRoot(const CComplex& a, const CComplex& bRaw, double w0s, CComplex& plus, CComplex& minus)
{
    // The roots solve s^2 - 2as + w0s = 0, with b equal to a^2; the sign of bRaw cancels in the
    // square. For x = -1, w1 = 1, w2 = 4 in the bandpass, a = -1.5 and the radicand is 2.25 - 4 =
    // -1.75, giving -1.5 +- 1.323j.
    const CComplex b = complexMul(complexScale(bRaw, 0.25), bRaw);
    // + 0.0 turns a negative zero into +0, so that a real negative radicand gives the upper root first.
    const CComplex r = complexSqrt(CComplex(b.re - w0s, b.im + 0.0));
    plus = complexAdd(a, r);
    minus = complexSub(a, r);
}

} // namespace

void transformLowpass(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                      int count, double w)
{
    for (int i = 0; i < count; ++i) {
        outPoles[i] = complexScale(inPoles[i], w);
        outZeros[i] = complexScale(inZeros[i], w);
    }
}

void transformHighpass(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                       int count, double w)
{
    for (int i = 0; i < count; ++i) {
        outPoles[i] = divideReal(w, inPoles[i]);
        outZeros[i] = complexIsInfinite(inZeros[i]) ? CComplex(0.0, 0.0) : divideReal(w, inZeros[i]);
    }
}

void transformSwapped(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                      int count, double w)
{
    for (int i = 0; i < count; ++i) {
        const CComplex p = complexScale(inZeros[i], w);
        const CComplex z = complexScale(inPoles[i], w);
        outPoles[i] = p;
        outZeros[i] = z;
    }
}

void transformBandpass(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                       int count, double w1, double w2)
{
    const double bw = w2 - w1;
    const double w0s = w1 * w2;
    for (int i = 0; i < count; ++i) {
        const CComplex& x = inPoles[i];
        splitRoot(complexScale(x, bw / 2.0), complexScale(x, -bw), w0s, outPoles[2 * i], outPoles[2 * i + 1]);
        const CComplex& z = inZeros[i];
        if (complexIsInfinite(z)) {
            // A zero at infinity splits into one that stays there and one at the origin, so the
            // response vanishes at both ends of the spectrum.
            outZeros[2 * i] = CComplex(std::numeric_limits<double>::infinity(), 0.0);
            outZeros[2 * i + 1] = CComplex(0.0, 0.0);
        } else {
            splitRoot(complexScale(z, bw / 2.0), complexScale(z, -bw), w0s, outZeros[2 * i], outZeros[2 * i + 1]);
        }
    }
    // A conjugate pair x, x* has just produced (x+, x-, x*+, x*-). Swapping the middle two puts
    // each root beside its conjugate. For an odd count the loop stops before the real root, whose
    // two results already belong together.
    for (int m = 0; 4 * m + 2 < 2 * count; ++m) {
        std::swap(outPoles[4 * m + 1], outPoles[4 * m + 2]);
        std::swap(outZeros[4 * m + 1], outZeros[4 * m + 2]);
    }
}

void transformBandstop(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                       int count, double w1, double w2)
{
    const double bw = w2 - w1;
    const double w0s = w1 * w2;
    // Infinite zeros land on the geometric centre of the band, the notch frequency: edges of 100
    // and 400 give 200.
    const double w0 = std::sqrt(w0s);
    for (int i = 0; i < count; ++i) {
        const CComplex& x = inPoles[i];
        splitRoot(divideReal(bw / 2.0, x), divideReal(-bw, x), w0s, outPoles[2 * i], outPoles[2 * i + 1]);
        const CComplex& z = inZeros[i];
        if (complexIsInfinite(z)) {
            outZeros[2 * i] = CComplex(0.0, w0);
            outZeros[2 * i + 1] = CComplex(0.0, -w0);
        } else {
            splitRoot(divideReal(bw / 2.0, z), divideReal(-bw, z), w0s, outZeros[2 * i], outZeros[2 * i + 1]);
        }
    }
    for (int m = 0; 4 * m + 2 < 2 * count; ++m) {
        std::swap(outPoles[4 * m + 1], outPoles[4 * m + 2]);
        // Zeros written as +jw0, -jw0 are already conjugate neighbours; swapping them would put
        // two equal roots in one section.
        const bool notchPairs = complexIsInfinite(inZeros[2 * m]) &&
                                (2 * m + 1 >= count || complexIsInfinite(inZeros[2 * m + 1]));
        if (!notchPairs)
            std::swap(outZeros[4 * m + 1], outZeros[4 * m + 2]);
    }
}

void bilinearTransform(CComplex* poles, int nPoles, CComplex* zeros, int nZeros, double fs)
{
    const double k = 0.5 / fs;
    auto map = [k](const CComplex& s) {
        const CComplex num(1.0 + k * s.re, k * s.im);
        const CComplex den(1.0 - k * s.re, -k * s.im);
        return complexDiv(num, den);
    };
    for (int i = 0; i < nPoles; ++i)
        poles[i] = map(poles[i]);
    for (int i = 0; i < nZeros; ++i)
        zeros[i] = complexIsInfinite(zeros[i]) ? CComplex(-1.0, 0.0) : map(zeros[i]);
}
