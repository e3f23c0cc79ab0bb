// The complex number of the IIR designer, with the few operations the analog prototypes, the pole-zero transforms
// and the response routines need. Products, quotients and sums are written out where they are used.
//
// A zero at infinity is stored as +infinity + 0j and recognised with complexIsInfinite.
#pragma once

struct CComplex {
    double re;
    double im;

    CComplex() : re(0.0), im(0.0) {}
    CComplex(double real) : re(real), im(0.0) {}
    CComplex(double real, double imag) : re(real), im(imag) {}
};

// hypot(re, im).
double complexAbs(const CComplex& z);
// atan2(im, re); exactly 0 for 0 + 0j.
double complexArg(const CComplex& z);
// re, -im (only the sign bit of im flips).
CComplex complexConj(const CComplex& z);
// True when a part is +infinity or -infinity; a NaN part is not infinite.
bool complexIsInfinite(const CComplex& z);
// exp(re) * (cos im + j sin im).
CComplex complexExp(const CComplex& z);
// (exp(jz) + exp(-jz)) / 2.
CComplex complexCos(const CComplex& z);
// The principal square root.
CComplex complexSqrt(const CComplex& z);

// Component-wise helpers used throughout the designer.
CComplex complexMul(const CComplex& a, const CComplex& b);
// a / b formed as a * conj(b) / |b|^2.
CComplex complexDiv(const CComplex& a, const CComplex& b);
CComplex complexAdd(const CComplex& a, const CComplex& b);
CComplex complexSub(const CComplex& a, const CComplex& b);
CComplex complexScale(const CComplex& a, double k);
