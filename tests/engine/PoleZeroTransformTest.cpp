/*
 * Checks the steps that turn a normalised analog prototype into a digital filter: a frequency
 * transform moves its poles and zeros, then the bilinear transform maps them from the s plane to
 * the z plane. Zeros at infinity are carried as explicit entries, because each transform sends
 * them to a definite place. The last test runs both steps in a row for one crossover frequency.
 */
#include "engine/crossover/CComplex.h"
#include "engine/crossover/PoleZeroTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

void expectNear(const CComplex& z, double re, double im, double tol)
{
    EXPECT_NEAR(z.re, re, tol);
    EXPECT_NEAR(z.im, im, tol);
}

TEST(PoleZeroTransformTest, LowpassAndHighpass)
{
    const double r = std::sqrt(0.5);
    const CComplex poles[2] = {CComplex(-r, r), CComplex(-r, -r)};
    const CComplex zeros[2] = {CComplex(kInf), CComplex(kInf)};
    CComplex p[2], z[2];
    transformLowpass(poles, zeros, p, z, 2, 2.0);
    expectNear(p[0], -1.41421, 1.41421, 5e-6);
    expectNear(p[1], -1.41421, -1.41421, 5e-6);
    EXPECT_TRUE(complexIsInfinite(z[0]) && complexIsInfinite(z[1]));

    const CComplex realPole[1] = {CComplex(-1.0)};
    // A highpass inverts each root, w / p, so the pole goes to 3 / -1 = -3 and the zero at
    // infinity lands on the origin.
    transformHighpass(realPole, zeros, p, z, 1, 3.0);
    expectNear(p[0], -3.0, 0.0, 1e-15);
    expectNear(z[0], 0.0, 0.0, 0.0);

    // The two lists trade places: the output poles come from the zeros argument and the output
    // zeros from the poles argument, both scaled by 2 as for a lowpass.
    transformSwapped(poles, realPole, p, z, 1, 2.0);
    expectNear(p[0], -2.0, 0.0, 0.0);
    expectNear(z[0], -2.0 * r, 2.0 * r, 1e-15);
}

TEST(PoleZeroTransformTest, BandpassSplitsAndRegroups)
{
    const CComplex realPole[1] = {CComplex(-1.0)};
    const CComplex infZero[1] = {CComplex(kInf)};
    CComplex p[6], z[6];
    // With edges 1 and 4 the bandwidth is 3 and the squared centre 4, so the pole -1 becomes the
    // roots of s^2 + 3s + 4, which are -1.5 +- 1.32288j. The zero at infinity splits into one at
    // infinity and one at the origin.
    transformBandpass(realPole, infZero, p, z, 1, 1.0, 4.0);
    expectNear(p[0], -1.5, 1.32288, 5e-6);
    expectNear(p[1], -1.5, -1.32288, 5e-6);
    EXPECT_TRUE(complexIsInfinite(z[0]));
    expectNear(z[1], 0.0, 0.0, 0.0);

    // Count 3 (a pair and a real root): entries 1 and 2 exchanged, so 0/1 and 2/3 are conjugate pairs; the real
    // root's outputs 4 and 5 stay in place.
    const double r = std::sqrt(0.5);
    const CComplex poles[3] = {CComplex(-r, r), CComplex(-r, -r), CComplex(-1.0)};
    const CComplex zeros[3] = {CComplex(kInf), CComplex(kInf), CComplex(kInf)};
    transformBandpass(poles, zeros, p, z, 3, 1.0, 4.0);
    for (int pair = 0; pair < 3; ++pair) {
        EXPECT_NEAR(p[2 * pair].re, p[2 * pair + 1].re, 1e-12) << pair;
        EXPECT_NEAR(p[2 * pair].im, -p[2 * pair + 1].im, 1e-12) << pair;
    }
    expectNear(p[4], -1.5, 1.32288, 5e-6);
    EXPECT_TRUE(complexIsInfinite(z[0]) && complexIsInfinite(z[1]));
    EXPECT_EQ(z[2].re, 0.0);
    EXPECT_EQ(z[3].re, 0.0);
}

TEST(PoleZeroTransformTest, BandstopNotchZerosStayInPairs)
{
    const double r = std::sqrt(0.5);
    const CComplex poles[3] = {CComplex(-r, r), CComplex(-r, -r), CComplex(-1.0)};
    const CComplex zeros[3] = {CComplex(kInf), CComplex(kInf), CComplex(kInf)};
    CComplex p[6], z[6];
    // The notch sits at sqrt(1 * 4) = 2. Exchanging entries 1 and 2 of +2j, -2j, +2j, -2j would
    // put equal signs side by side, so the zeros must keep alternating while the poles are paired
    // up.
    transformBandstop(poles, zeros, p, z, 3, 1.0, 4.0);
    for (int i = 0; i < 6; ++i)
        expectNear(z[i], 0.0, (i % 2 == 0 ? 2.0 : -2.0), 1e-15);
    for (int pair = 0; pair < 3; ++pair)
        EXPECT_NEAR(p[2 * pair].im, -p[2 * pair + 1].im, 1e-12) << pair;
}

TEST(PoleZeroTransformTest, BilinearMapsTheAxes)
{
    const double fs = 44100.0;
    CComplex p[3] = {CComplex(0.0), CComplex(0.0, 2.0 * fs), CComplex(-1.0)};
    CComplex z[1] = {CComplex(kInf)};
    // Works in place as z = (2 fs + s) / (2 fs - s): 0 goes to 1, 2 fs j to j, and infinity to -1,
    // which is Nyquist.
    bilinearTransform(p, 2, z, 1, fs);
    expectNear(p[0], 1.0, 0.0, 0.0);
    expectNear(p[1], 0.0, 1.0, 1e-15);
    expectNear(p[2], -1.0, 0.0, 0.0); // beyond nPoles: untouched
    expectNear(z[0], -1.0, 0.0, 0.0);
}

TEST(PoleZeroTransformTest, CrossoverChainAt1kHz)
{
    // Prewarped: 6293.84 instead of 2 pi 1000 = 6283.19, so that the bilinear transform puts the
    // corner back at 1 kHz.
    const double w = 2.0 * 44100.0 * std::tan(kPi * 1000.0 / 44100.0);
    EXPECT_NEAR(w, 6293.8357, 5e-5);
    const double r = std::pow(0.9999999999999998, -0.5);
    const CComplex pole[1] = {CComplex(-r * std::sin(kPi / 4.0), r * std::cos(kPi / 4.0))};
    const CComplex zero[1] = {CComplex(kInf)};
    CComplex p[1], z[1];
    transformLowpass(pole, zero, p, z, 1, w);
    expectNear(p[0], -4450.4139, 4450.4139, 5e-5);
    bilinearTransform(p, 1, z, 1, 44100.0);
    expectNear(p[0], 0.8995482, 0.0912438, 5e-8);
    // The pole and its conjugate give the section's denominator, with a1 = -2 re and a2 = |p|^2.
    EXPECT_NEAR(-2.0 * p[0].re, -1.7990964, 5e-8);
    EXPECT_NEAR(p[0].re * p[0].re + p[0].im * p[0].im, 0.8175124, 5e-8);
}

} // namespace
