/*
 * Computes the s-plane roots of an analog prototype and evaluates their response. Setters store a
 * value and raise dirty; getPolesZeros then runs redesign, which picks a routine by family and
 * prototype, and that routine fills the root arrays and counts and lowers the flag. The shelf
 * routines ask shelfCounts first and hand over to the matching lowpass when it returns false. The
 * response functions read the stored roots as they are, so after a setter a redesign has to come
 * before them.
 */
#include "engine/crossover/CPoleZeroLayout.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Puts the -3.0103 dB point of the Butterworth and Chebyshev II lowpasses at 1 rad/s.
constexpr double kEpsilonB = 0.9999999999999998;
// ln 10 / 20: decibels to the exponent of a linear gain.
constexpr double kDbToExp = 0.11512925464970228;
const double kInfinity = std::numeric_limits<double>::infinity();

// Marks a zero at infinity. The design routines leave such entries out of zeroCount, so
// analogResponse does not multiply by them.
CComplex infiniteZero()
{
    return CComplex(kInfinity, 0.0);
}

// j * z
CComplex timesJ(const CComplex& z)
{
    return CComplex(-z.im, z.re);
}

// v / (j * z)
CComplex overJ(double v, const CComplex& z)
{
    return complexDiv(CComplex(v), timesJ(z));
}

} // namespace

CPoleZeroLayout::CPoleZeroLayout()
    : order(2), prototype(1), family(1), passbandRippleDb(3.0102999566398125), stopbandAttenuationDb(60.0),
      gainDb(0.0), referenceGainDb(0.0), chebyshev1EdgeFraction(0.95), chebyshev2EdgeFraction(0.05), pairCount(1),
      hasRealPole(0), poleCount(2), zeroCount(0), dirty(true)
{
    redesign();
}

CPoleZeroLayout::~CPoleZeroLayout() = default;

void CPoleZeroLayout::setOrder(int n)
{
    if (n <= 0 || n > kMaxOrder || n == order)
        return;
    order = n;
    hasRealPole = n % 2;
    pairCount = n / 2;
    dirty = true;
}

void CPoleZeroLayout::setPrototype(int p)
{
    if (p != prototype) {
        prototype = p;
        dirty = true;
    }
}

void CPoleZeroLayout::setFamily(int f)
{
    if (f != 1 && f != 2)
        return;
    family = f;
    // Raised even for an unchanged family, so the next design also picks up the ripple, the
    // attenuation and the edge fractions, which are plain fields without a setter.
    dirty = true;
}

void CPoleZeroLayout::setGainDb(double g)
{
    if (!(g == gainDb)) {
        gainDb = g;
        dirty = true;
    }
}

void CPoleZeroLayout::setReferenceGainDb(double g0)
{
    if (!(g0 == referenceGainDb)) {
        referenceGainDb = g0;
        dirty = true;
    }
}

void CPoleZeroLayout::getPolesZeros(CComplex* outPoles, CComplex* outZeros)
{
    if (dirty)
        redesign();
    const int n = pairCount + hasRealPole;
    for (int i = 0; i < n; ++i) {
        outPoles[i] = poles[i];
        outZeros[i] = zeros[i];
    }
}

void CPoleZeroLayout::redesign()
{
    // A prototype other than 1 to 3 matches no branch: the arrays keep their earlier roots and
    // dirty keeps its value.
    if (family == 1) {
        if (prototype == 1)
            designButterworth();
        else if (prototype == 2)
            designChebyshev1();
        else if (prototype == 3)
            designChebyshev2();
    } else if (family == 2) {
        if (prototype == 1)
            designButterworthShelf();
        else if (prototype == 2)
            designChebyshev1Shelf();
        else if (prototype == 3)
            designChebyshev2Shelf();
    }
}

double CPoleZeroLayout::pairAngle(int i) const
{
    // Angle from the imaginary axis, strictly between 0 and pi / 2 for i < pairCount: order 4
    // gives pi / 8 and 3 pi / 8. An odd order's real pole would be at pi / 2 and is stored apart.
    return (2 * i + 1) * kPi / (2.0 * order);
}

void CPoleZeroLayout::designButterworth()
{
    const int n = order;
    poleCount = n;
    zeroCount = 0;
    const double r = std::pow(kEpsilonB, -1.0 / n);
    if (hasRealPole) {
        poles[pairCount] = CComplex(-r);
        zeros[pairCount] = infiniteZero();
    }
    for (int i = 0; i < pairCount; ++i) {
        const double t = pairAngle(i);
        // The negative sine puts the pole in the stable left half-plane; order 2 gives about
        // -0.707 + 0.707j.
        poles[i] = CComplex(-r * std::sin(t), r * std::cos(t));
        zeros[i] = infiniteZero();
    }
    dirty = false;
}

void CPoleZeroLayout::designChebyshev1()
{
    const int n = order;
    poleCount = n;
    zeroCount = 0;
    const double d = std::pow(10.0, -passbandRippleDb / 20.0);
    // e is the reciprocal of the ripple factor, so the ripple must be above 0 dB. phi * pi / 2 is
    // asinh(e) / n: 3.01 dB gives e = 1 and, at order 2, 0.4407, which leads to the pole -0.322 +
    // 0.777j.
    const double e = 1.0 / std::sqrt(1.0 / (d * d) - 1.0);
    const double phi = std::log(e + std::sqrt(e * e + 1.0)) / (n * kPi / 2.0);
    if (hasRealPole) {
        poles[pairCount] = CComplex(-std::sinh(phi * kPi / 2.0));
        zeros[pairCount] = infiniteZero();
    }
    for (int i = 0; i < pairCount; ++i) {
        const CComplex arg(((2 * i + 1) / static_cast<double>(n)) * kPi / 2.0, -phi * kPi / 2.0);
        poles[i] = timesJ(complexCos(arg));
        zeros[i] = infiniteZero();
    }
    dirty = false;
}

void CPoleZeroLayout::designChebyshev2()
{
    const int n = order;
    poleCount = n;
    zeroCount = (n % 2 == 0) ? n : n - 1;
    const double d = std::pow(10.0, -stopbandAttenuationDb / 20.0);
    const double s2 = 1.0 / (d * d) - 1.0;
    const double s = std::sqrt(s2);
    const double phi = std::log(std::sqrt(s2 + 1.0) + s) / (n * kPi / 2.0);
    const double q = s / kEpsilonB;
    // Finds the stopband edge w that leaves the -3.01 dB point at 1 rad/s. For 60 dB and order 2,
    // q is about 1000 and w about 22.4. Below q = 1 there is no real acosh, and w stays 1.
    const double a = q >= 1.0 ? std::log(q + std::sqrt(q * q - 1.0)) : 0.0;
    const double w = std::cosh(a / n);
    if (hasRealPole) {
        poles[pairCount] = CComplex(-w / std::sinh(phi * kPi / 2.0));
        zeros[pairCount] = infiniteZero();
    }
    for (int i = 0; i < pairCount; ++i) {
        const double t = pairAngle(i);
        // Gives -j * w / cos(t), a notch on the imaginary axis. These are the lower roots of their
        // pairs, unlike in designChebyshev1; either half will do, since users add the conjugate.
        zeros[i] = overJ(w, CComplex(std::cos(t)));
        poles[i] = overJ(w, complexCos(CComplex(t, -phi * kPi / 2.0)));
    }
    dirty = false;
}

bool CPoleZeroLayout::shelfCounts()
{
    // A shelf whose far end has zero gain is a lowpass, so the caller designs that and takes the
    // counts from it.
    if (std::isinf(referenceGainDb) && referenceGainDb < 0.0)
        return false;
    // With equal gains both counts are 0, and analogResponse becomes the ratio of two empty
    // products, 1.
    if (std::fabs(gainDb - referenceGainDb) < 0.001)
        poleCount = zeroCount = 0;
    else
        poleCount = zeroCount = order;
    return true;
}

void CPoleZeroLayout::designButterworthShelf()
{
    if (!shelfCounts()) {
        designButterworth();
        return;
    }
    const int n = order;
    const double g = std::exp(kDbToExp * gainDb);
    const double g0 = std::exp(kDbToExp * referenceGainDb);
    const double gn = std::pow(g, 1.0 / n);
    const double g0n = std::pow(g0, 1.0 / n);
    // Puts the gain halfway in decibels, sqrt(g * g0), at 1 rad/s. For g = 4 and g0 = 1, eps is
    // sqrt(12 / 3) = 2; at order 2 the poles lie at radius 0.707 and the zeros at 1.414, a ratio
    // of 2 per root and 4 in all. For a cut both differences turn negative, so the quotient stays
    // positive.
    const double eps = std::sqrt((g * g - g * g0) / (g * g0 - g0 * g0));
    const double beta = std::pow(eps, -1.0 / n);
    if (hasRealPole) {
        poles[pairCount] = CComplex(-beta);
        zeros[pairCount] = CComplex(-(gn * beta) / g0n);
    }
    for (int i = 0; i < pairCount; ++i) {
        const double t = pairAngle(i);
        const double si = std::sin(t);
        const double ci = std::cos(t);
        poles[i] = CComplex(-si * beta, ci * beta);
        zeros[i] = CComplex(-(gn * beta * si) / g0n, (gn * beta * ci) / g0n);
    }
    dirty = false;
}

void CPoleZeroLayout::designChebyshev1Shelf()
{
    if (!shelfCounts()) {
        designChebyshev1();
        return;
    }
    const int n = order;
    const double g = std::exp(kDbToExp * gainDb);
    const double g0 = std::exp(kDbToExp * referenceGainDb);
    // The gain at the ripple edge. It has to lie strictly between g0 and g, or e2 is not a
    // positive finite number; with a 0 dB reference this means a fraction between 0 and 1.
    const double gb = std::exp(kDbToExp * (referenceGainDb + chebyshev1EdgeFraction * gainDb));
    const double e2 = (g * g - gb * gb) / (gb * gb - g0 * g0);
    const double e = std::sqrt(e2);
    const double a = std::sqrt(1.0 / e2 + 1.0);
    const double bigE = std::log(std::pow(gb * a + g / e, 1.0 / n) / std::pow(g0, 1.0 / n));
    const double bigF = std::log(std::pow(1.0 / e + a, 1.0 / n));
    // The ripple edge would fall at 1 rad/s; h <= 1 pulls it down so that the halfway gain sqrt(g
    // * g0) falls there instead.
    const double t = std::sqrt((g * g - g * g0) / (g * g0 - g0 * g0)) / e;
    const double ac = t >= 1.0 ? std::log(t + std::sqrt(t * t - 1.0)) : 0.0;
    const double h = 1.0 / std::cosh(ac / n);
    if (hasRealPole) {
        poles[pairCount] = CComplex(-h * std::sinh(bigF));
        zeros[pairCount] = CComplex(-h * std::sinh(bigE));
    }
    for (int i = 0; i < pairCount; ++i) {
        const double th = pairAngle(i);
        zeros[i] = complexScale(timesJ(complexCos(CComplex(th, -bigE))), h);
        poles[i] = complexScale(timesJ(complexCos(CComplex(th, -bigF))), h);
    }
    dirty = false;
}

void CPoleZeroLayout::designChebyshev2Shelf()
{
    if (!shelfCounts()) {
        designChebyshev2();
        return;
    }
    const int n = order;
    const double g = std::exp(kDbToExp * gainDb);
    const double g0 = std::exp(kDbToExp * referenceGainDb);
    const double gb = std::exp(kDbToExp * (referenceGainDb + chebyshev2EdgeFraction * gainDb));
    const double e2 = (g * g - gb * gb) / (gb * gb - g0 * g0);
    const double e = std::sqrt(e2);
    const double u = std::sqrt(e2 + 1.0);
    const double bigA = std::log(std::pow(gb * u + g0 * e, 1.0 / n) / std::pow(g, 1.0 / n));
    const double bigB = std::log(std::pow(u + e, 1.0 / n));
    // The counterpart of t in designChebyshev1Shelf: here the ripple lies beyond the edge, so the
    // edge moves up to v >= 1 to leave the halfway gain at 1 rad/s. The roots are reciprocals,
    // hence v is divided by them.
    const double m = e / std::sqrt((g * g - g * g0) / (g * g0 - g0 * g0));
    const double ac = m >= 1.0 ? std::log(m + std::sqrt(m * m - 1.0)) : 0.0;
    const double v = std::cosh(ac / n);
    if (hasRealPole) {
        zeros[pairCount] = CComplex(-v / std::sinh(bigA));
        poles[pairCount] = CComplex(-v / std::sinh(bigB));
    }
    for (int i = 0; i < pairCount; ++i) {
        const double th = pairAngle(i);
        zeros[i] = overJ(v, complexCos(CComplex(th, -bigA)));
        poles[i] = overJ(v, complexCos(CComplex(th, -bigB)));
    }
    dirty = false;
}

namespace {

// Product of (s - r) for an odd count (the real entry) and (s - x)(s - conj x) for count / 2 stored roots.
CComplex rootPolynomial(const CComplex& s, const CComplex* roots, int count, int realIndex)
{
    // An empty product is 1, which is the whole numerator of a lowpass with no finite zeros.
    CComplex p(1.0);
    if (count % 2 == 1)
        p = CComplex(s.re - roots[realIndex].re, s.im);
    for (int i = 0; i < count / 2; ++i) {
        const CComplex a = complexSub(s, roots[i]);
        const CComplex b = complexSub(s, complexConj(roots[i]));
        p = complexMul(p, complexMul(a, b));
    }
    return p;
}

} // namespace

CComplex CPoleZeroLayout::analogResponse(const CComplex& s) const
{
    // Without a real pole this points at the last pair, or at nothing useful, but then both counts
    // are even and it is not read.
    const int realIndex = pairCount + hasRealPole - 1;
    const CComplex num = rootPolynomial(s, zeros, zeroCount, realIndex);
    const CComplex den = rootPolynomial(s, poles, poleCount, realIndex);
    return complexDiv(num, den);
}

double CPoleZeroLayout::analogMagnitude(double w) const
{
    return complexAbs(analogResponse(CComplex(0.0, w)));
}

double CPoleZeroLayout::findMagnitudeFrequency(double level, double lo, double hi) const
{
    // The level must be crossed between lo and hi, otherwise the search closes in on one end. The
    // width halves each time, so 0 to 1 takes 14 rounds, and the midpoint returned is within
    // 0.00005 rad/s of the crossing.
    while (hi - lo > 1e-4) {
        const double m = 0.5 * (lo + hi);
        if (level < analogMagnitude(m))
            lo = m;
        else
            hi = m;
    }
    return 0.5 * (lo + hi);
}
