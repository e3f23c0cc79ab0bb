/*
 * Checks the frequency-response and coefficient helpers for second-order sections against values
 * worked out by hand. Frequencies are in radians per sample, so pi is Nyquist, and each section
 * has an implied a0 of 1. Some tests pass one output array through several calls, so the order of
 * those calls matters: what one leaves behind is what the next multiplies, adds to or replaces.
 */
#include "engine/crossover/IIRResponse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(IIRResponseTest, MagnitudesInDecibelsAreFloored)
{
    // A notch at w = pi/2: zeros at +-j.
    const double w[3] = {0.0, kPi / 2.0, kPi};
    double out[3];
    // Here H = 1 + z^-2, which is 2 at w = 0 (6.02 dB) and cancels to rounding noise at pi/2,
    // where the logarithm would fall far below the -200 dB floor.
    sectionMagnitude(1.0, 0.0, 1.0, 0.0, 0.0, w, out, 3, true);
    EXPECT_NEAR(out[0], 20.0 * std::log10(2.0), 1e-12);
    EXPECT_EQ(out[1], -200.0);

    const double b0 = 1.0, b1 = 0.0, b2 = 1.0, a1 = 0.0, a2 = 0.0;
    cascadeMagnitude(&b0, &b1, &b2, &a1, &a2, 1, w, out, 3, true, false);
    EXPECT_EQ(out[1], -200.0);
    out[0] = -150.0;
    // The last flag adds the cascade's decibels to what out holds instead of replacing it: -150 +
    // 6.02 = -143.98.
    cascadeMagnitude(&b0, &b1, &b2, &a1, &a2, 1, w, out, 1, true, true);
    EXPECT_NEAR(out[0], -150.0 + 20.0 * std::log10(2.0), 1e-9);
}

TEST(IIRResponseTest, ResponseModesAndHelpers)
{
    const double b0 = 0.5, b1 = 0.5, b2 = 0.0, a1 = 0.0, a2 = 0.0; // two-point average
    const double w[2] = {0.0, kPi / 2.0};
    CComplex out[2] = {CComplex(2.0), CComplex(2.0)};
    cascadeResponse(&b0, &b1, &b2, &a1, &a2, 1, w, out, 2, 7); // unknown mode: nothing
    EXPECT_EQ(out[0].re, 2.0);
    multiplyCascadeResponse(&b0, &b1, &b2, &a1, &a2, 1, w, out, 2);
    EXPECT_NEAR(out[0].re, 2.0, 1e-15);
    EXPECT_NEAR(out[1].re, 1.0, 1e-15); // 0.5 (1 - j) * 2
    EXPECT_NEAR(out[1].im, -1.0, 1e-15);
    addCascadeResponse(&b0, &b1, &b2, &a1, &a2, 1, w, out, 2);
    EXPECT_NEAR(out[0].re, 3.0, 1e-15);
    // Mode 0 replaces: out[1] stood at 1.5 - 1.5j after the addition and becomes 0.5 - 0.5j.
    cascadeResponse(&b0, &b1, &b2, &a1, &a2, 1, w, out, 2, 0);
    double mag[2], phase[2];
    complexMagnitudes(out, mag, 2);
    complexPhases(out, phase, 2);
    EXPECT_NEAR(mag[1], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(phase[1], -kPi / 4.0, 1e-15);

    double v[2] = {1.0, 1e-9};
    // The floor applies to the linear magnitude: 1e-9 would be -180 dB, but is raised to 1e-5,
    // which is -100 dB.
    magnitudesToDb(v, 2, 1e-5);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_NEAR(v[1], -100.0, 1e-9);

    const double f[2] = {22050.0, 22050.1};
    double m[2] = {1.0, 1.0};
    maskAboveNyquist(f, m, 2, 44100.0, -100.0);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[1], -100.0);
}

TEST(IIRResponseTest, LatticeRoundTrip)
{
    const double k1[2] = {0.5, 0.3};
    double a[3];
    latticeToDirect(k1, 1, a);
    EXPECT_DOUBLE_EQ(a[0], 0.5);
    EXPECT_DOUBLE_EQ(a[1], 0.15);

    const double k2[3] = {2.0, 0.4, -0.6};
    // k[0] is the gain, the rest are reflection coefficients: the middle term is 0.4 + (-0.6)(0.4)
    // = 0.16, and the gain of 2 makes it 0.32.
    latticeToDirect(k2, 2, a);
    EXPECT_DOUBLE_EQ(a[0], 2.0);
    EXPECT_DOUBLE_EQ(a[1], 2.0 * 0.4 * (1.0 - 0.6));
    EXPECT_DOUBLE_EQ(a[2], 2.0 * -0.6);

    const double k5[6] = {1.5, 0.9, -0.2, 0.7, -0.95, 0.1};
    double direct[6], back[6];
    latticeToDirect(k5, 5, direct);
    ASSERT_TRUE(directToLattice(direct, 5, back));
    for (int i = 0; i <= 5; ++i)
        EXPECT_NEAR(back[i], k5[i], 1e-12) << i;
}

TEST(IIRResponseTest, LatticeOfAUnitCircleRootIsRefused)
{
    // 1 - z^-2 has roots on the unit circle: its last reflection coefficient is -1.
    const double a[3] = {1.0, 0.0, -1.0};
    // The sevens show that a refusal leaves the output as it was.
    double out[3] = {7.0, 7.0, 7.0};
    EXPECT_FALSE(directToLattice(a, 2, out));
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[2], 7.0);
    const double zeroLead[2] = {0.0, 1.0};
    EXPECT_FALSE(directToLattice(zeroLead, 1, out));
    EXPECT_EQ(out[0], 7.0);
}

TEST(IIRResponseTest, ExpandAndPairSections)
{
    const double b0[2] = {1.0, 2.0}, b1[2] = {0.5, 1.0}, b2[2] = {0.0, 3.0};
    const double a1[2] = {-0.3, 0.1}, a2[2] = {0.0, 0.2};
    double num[5], den[5];
    expandSections(1, b0, b1, b2, a1, a2, num, den);
    EXPECT_EQ(num[0], 1.0);
    EXPECT_EQ(num[1], 0.5);
    EXPECT_EQ(num[2], 0.0);
    EXPECT_EQ(den[1], -0.3);
    EXPECT_EQ(den[2], 0.0);
    expandSections(2, b0, b1, b2, a1, a2, num, den);
    // (1 + 0.5x)(2 + x + 3x^2) = 2 + 2x + 3.5x^2 + 1.5x^3
    EXPECT_DOUBLE_EQ(num[0], 2.0);
    EXPECT_DOUBLE_EQ(num[1], 2.0);
    EXPECT_DOUBLE_EQ(num[2], 3.5);
    EXPECT_DOUBLE_EQ(num[3], 1.5);
    EXPECT_DOUBLE_EQ(num[4], 0.0);
    // (1 - 0.3x)(1 + 0.1x + 0.2x^2) = 1 - 0.2x + 0.17x^2 - 0.06x^3
    EXPECT_NEAR(den[1], -0.2, 1e-15);
    EXPECT_NEAR(den[2], 0.17, 1e-15);
    EXPECT_NEAR(den[3], -0.06, 1e-15);
    expandSections(0, b0, b1, b2, a1, a2, num, den);
    EXPECT_EQ(num[0], 1.0);
    EXPECT_EQ(den[0], 1.0);

    const CComplex poles[2] = {CComplex(-0.5, 0.5), CComplex(-2.0)};
    const CComplex zeros[1] = {CComplex(0.0, 1.0)};
    double c0[2], c1[2], c2[2], d1[2], d2[2];
    // One pole stands for its conjugate pair: -0.5 + 0.5j gives -2 re = 1 and |p|^2 = 0.5. The
    // real pole -2 gives a first-order factor, hence 2 and 0.
    pairsToSections(poles, 2, zeros, 1, c0, c1, c2, d1, d2, true);
    EXPECT_EQ(c1[0], 0.0);
    EXPECT_EQ(c2[0], 1.0);
    EXPECT_EQ(d1[0], 1.0);
    EXPECT_EQ(d2[0], 0.5);
    EXPECT_EQ(c1[1], 0.0); // no zero for the second section
    EXPECT_EQ(d1[1], 2.0);
    EXPECT_EQ(d2[1], 0.0);
}

} // namespace
