/*
 * Implements the complex arithmetic as free functions that return new values and leave their
 * arguments alone. complexCos builds on complexExp, and complexSqrt on complexAbs and complexArg.
 */
#include "engine/crossover/CComplex.h"

#include <cmath>

double complexAbs(const CComplex& z)
{
    // hypot avoids the overflow that squaring large parts would cause.
    return std::hypot(z.re, z.im);
}

double complexArg(const CComplex& z)
{
    // atan2 tells signed zeros apart and would return pi for a real part of -0.
    if (z.re == 0.0 && z.im == 0.0)
        return 0.0;
    return std::atan2(z.im, z.re);
}

CComplex complexConj(const CComplex& z)
{
    return CComplex(z.re, -z.im);
}

bool complexIsInfinite(const CComplex& z)
{
    return std::isinf(z.re) || std::isinf(z.im);
}

CComplex complexExp(const CComplex& z)
{
    const double m = std::exp(z.re);
    return CComplex(m * std::cos(z.im), m * std::sin(z.im));
}

CComplex complexCos(const CComplex& z)
{
    const CComplex a = complexExp(CComplex(-z.im, z.re));  // exp(jz)
    const CComplex b = complexExp(CComplex(z.im, -z.re));  // exp(-jz)
    return CComplex(0.5 * (a.re + b.re), 0.5 * (a.im + b.im));
}

CComplex complexSqrt(const CComplex& z)
{
    const double m = std::sqrt(complexAbs(z));
    // Halving an angle within -pi..pi keeps the root's real part from being negative: -4 has
    // modulus 4 and angle pi, which gives 2j up to rounding.
    const double a = 0.5 * complexArg(z);
    return CComplex(m * std::cos(a), m * std::sin(a));
}

CComplex complexMul(const CComplex& a, const CComplex& b)
{
    return CComplex(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re);
}

CComplex complexDiv(const CComplex& a, const CComplex& b)
{
    // A zero divisor is not caught: d is then 0 and the parts come out infinite or NaN.
    const double d = b.re * b.re + b.im * b.im;
    return CComplex((a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d);
}

CComplex complexAdd(const CComplex& a, const CComplex& b)
{
    return CComplex(a.re + b.re, a.im + b.im);
}

CComplex complexSub(const CComplex& a, const CComplex& b)
{
    return CComplex(a.re - b.re, a.im - b.im);
}

CComplex complexScale(const CComplex& a, double k)
{
    return CComplex(a.re * k, a.im * k);
}
