// Response evaluation and conversions around section cascades: five parallel arrays b0, b1, b2, a1, a2 (a0 = 1),
// section response (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), cascade response the product of its
// sections. Frequencies are digital angular frequencies (rad/sample) unless a routine takes Hz and a sample rate.
// Decibels are 20 log10 of a magnitude.
//
// None of these routines is on the processing path; they serve displays, analysis and tests.
#pragma once

#include "engine/crossover/CComplex.h"

// Magnitude of one section at each w[k]; with inDb in dB, values below 1e-10 giving -200 dB.
void sectionMagnitude(double b0, double b1, double b2, double a1, double a2, const double* w, double* out,
                      int count, bool inDb);
// The cascade's response at the point z of the plane.
void cascadeResponseAt(CComplex& out, const double* b0, const double* b1, const double* b2, const double* a1,
                       const double* a2, int sections, const CComplex& z);
// The cascade's response at e^{jw[k]}: mode 0 writes it, 1 multiplies it into out, 2 adds it to out; other modes
// do nothing.
void cascadeResponse(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                     int sections, const double* w, CComplex* out, int count, int mode);
void multiplyCascadeResponse(const double* b0, const double* b1, const double* b2, const double* a1,
                             const double* a2, int sections, const double* w, CComplex* out, int count);
void addCascadeResponse(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                        int sections, const double* w, CComplex* out, int count);
// |H| per frequency, written or multiplied in; in dB written or added, then floored at -200 dB.
void cascadeMagnitude(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                      int sections, const double* w, double* out, int count, bool inDb, bool accumulate);
// As cascadeMagnitude with frequencies in Hz at the sample rate fs.
void cascadeMagnitudeHz(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                        int sections, const double* freqs, double sampleRate, double* out, int count, bool inDb,
                        bool accumulate);
void complexMagnitudes(const CComplex* z, double* out, int count);
void complexPhases(const CComplex* z, double* out, int count);
// In place: dB(v) when v >= floor, else dB(floor).
void magnitudesToDb(double* values, int count, double floor);
// values[k] = replacement wherever freqs[k] lies strictly above half the sample rate.
void maskAboveNyquist(const double* freqs, double* values, int count, double sampleRate, double replacement);
// Lattice (k[0] a gain, k[1..n] reflection coefficients) to direct form out[0..n].
void latticeToDirect(const double* k, int n, double* out);
// Direct form a[0..n] to lattice out[0..n] (out[0] = a[0]). A polynomial that has no lattice form (a[0] = 0, or
// a reflection coefficient of magnitude 1: a root on the unit circle) is refused: false, out untouched.
bool directToLattice(const double* a, int n, double* out);
// One section per compact entry up to the larger count: b1 = -2 Re z, b2 = |z|^2, a1 = -2 Re p, a2 = |p|^2;
// with firstOrderLast the last section is of first order. A missing or infinite zero leaves the numerator 1.
void pairsToSections(const CComplex* poles, int poleCount, const CComplex* zeros, int zeroCount, double* b0,
                     double* b1, double* b2, double* a1, double* a2, bool firstOrderLast);
// Multiplies the sections out into 2 * sections + 1 coefficients of numerator and denominator.
void expandSections(int sections, const double* b0, const double* b1, const double* b2, const double* a1,
                    const double* a2, double* numerator, double* denominator);
