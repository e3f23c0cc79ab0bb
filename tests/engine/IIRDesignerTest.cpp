/*
 * Checks filter coefficients from CIIRDesigner against fixed reference values and against the
 * responses they give. A designer is configured through its setters, then Sections::design() has
 * it fill coefficient arrays, which the tests compare directly or pass to the magnitude and
 * response functions of IIRResponse. The remaining tests cover the limits: arguments the setters
 * refuse, frequencies too close to half the sample rate, and gains so small that the sections
 * become pass-through.
 */
#include "engine/crossover/CIIRDesigner.h"
#include "engine/crossover/IIRResponse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Parallel arrays: index i across the five of them is one second-order section with denominator 1
// + a1 z^-1 + a2 z^-2. Entries from sectionCount() on mean nothing for the current design.
struct Sections {
    double b0[CIIRDesigner::kMaxSections] = {}, b1[CIIRDesigner::kMaxSections] = {},
           b2[CIIRDesigner::kMaxSections] = {}, a1[CIIRDesigner::kMaxSections] = {},
           a2[CIIRDesigner::kMaxSections] = {};
    void design(CIIRDesigner& d) { d.designSections(b0, b1, b2, a1, a2); }
    // w is in radians per sample, so kPi is half the sample rate. The result is a linear factor,
    // not dB.
    double magnitude(int i, double w) const
    {
        double m = 0.0;
        sectionMagnitude(b0[i], b1[i], b2[i], a1[i], a2[i], &w, &m, 1, false);
        return m;
    }
};

CIIRDesigner lowpass(int order, double f, double fs = 44100.0)
{
    CIIRDesigner d;
    d.setSampleRate(fs);
    d.setPrototype(1);
    d.setOrder(order);
    d.setFrequency(f);
    d.setFilterType(1);
    return d;
}

TEST(IIRDesignerTest, ConstructorDefaults)
{
    CIIRDesigner d;
    EXPECT_EQ(d.sampleRate, 44100.0);
    EXPECT_EQ(d.frequency, 1000.0);
    // The edges lie a factor sqrt(2) either side of 1000 Hz, one octave apart. The default gain is
    // 20 log10(1/4) dB.
    EXPECT_NEAR(d.lowerEdge, 707.1067811865474, 1e-10);
    EXPECT_NEAR(d.upperEdge, 1414.213562373095, 1e-10);
    EXPECT_NEAR(d.gainDb, -12.041199826559248, 1e-12);
    EXPECT_EQ(d.filterType, 1u);
    EXPECT_EQ(d.order, 2);
}

TEST(IIRDesignerTest, ButterworthLowpassCoefficients)
{
    Sections s;
    CIIRDesigner d2 = lowpass(2, 1000.0);
    s.design(d2);
    // Unity at DC ties these numbers together: b0 + b1 + b2 = 0.018415994 = 1 + a1 + a2.
    EXPECT_NEAR(s.b0[0], 0.0046039985, 5e-11);
    EXPECT_NEAR(s.b1[0], 0.0092079970, 5e-11);
    EXPECT_NEAR(s.b2[0], 0.0046039985, 5e-11);
    EXPECT_NEAR(s.a1[0], -1.7990964095, 5e-11);
    EXPECT_NEAR(s.a2[0], 0.8175124034, 5e-11);

    CIIRDesigner d1 = lowpass(1, 1000.0);
    s.design(d1);
    EXPECT_NEAR(s.b0[0], 0.0666057803, 5e-11);
    EXPECT_NEAR(s.b1[0], 0.0666057803, 5e-11);
    // The arrays still hold the second-order design, so the exact zeros here and in a2 prove that
    // a first-order section overwrites them.
    EXPECT_EQ(s.b2[0], 0.0);
    EXPECT_NEAR(s.a1[0], -0.8667884395, 5e-11);
    EXPECT_EQ(s.a2[0], 0.0);

    CIIRDesigner d3 = lowpass(3, 1000.0);
    EXPECT_EQ(d3.sectionCount(), 2);
    s.design(d3);
    EXPECT_NEAR(s.b0[0], 0.0047304174, 5e-11);
    EXPECT_NEAR(s.b1[0], 0.0094608348, 5e-11);
    EXPECT_NEAR(s.b2[0], 0.0047304174, 5e-11);
    EXPECT_NEAR(s.a1[0], -1.8484969161, 5e-11);
    EXPECT_NEAR(s.a2[0], 0.8674185858, 5e-11);
    // An odd order puts its single real pole in the last section. For Butterworth that pole sits
    // at the cutoff, so the values equal the first-order design above.
    EXPECT_NEAR(s.b0[1], 0.0666057803, 5e-11);
    EXPECT_NEAR(s.a1[1], -0.8667884395, 5e-11);
    EXPECT_EQ(s.b2[1], 0.0);
    EXPECT_EQ(s.a2[1], 0.0);
}

// Every section is normalised at its reference frequency; the cascade is -3.01 dB at a single-edge cutoff.
struct TypeCase {
    unsigned type;
    int prototype;
    int order;
};

class IIRDesignerTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(IIRDesignerTypeTest, SectionsAreNormalisedAndStable)
{
    const TypeCase c = GetParam();
    CIIRDesigner d;
    d.setSampleRate(48000.0);
    d.setPrototype(c.prototype);
    d.setOrder(c.order);
    d.setFrequency(2000.0);
    d.setFilterType(c.type);
    // Band types turn each prototype pole into two, so order 3 needs three sections. The others
    // pair poles up: order 5 gives (5 + 1) / 2 = 3, the last one first-order.
    const bool band = c.type == 3 || c.type == 4 || c.type == 7;
    EXPECT_EQ(d.sectionCount(), band ? c.order : (c.order + 1) / 2);
    Sections s;
    s.design(d);
    const double wl = 2.0 * kPi * d.lowerEdge / 48000.0, wu = 2.0 * kPi * d.upperEdge / 48000.0;
    // Reference frequency: DC for types 1 and 4, half the sample rate for type 2. For type 3 it is
    // the geometric centre of the edges after the bilinear transform's tan(w / 2) warping, not the
    // centre in Hz.
    double w = 0.0;
    if (c.type == 2)
        w = kPi;
    else if (c.type == 3)
        w = 2.0 * std::atan(std::sqrt(std::tan(wl / 2.0) * std::tan(wu / 2.0)));
    for (int i = 0; i < d.sectionCount(); ++i) {
        // Poles inside the unit circle.
        EXPECT_LT(std::fabs(s.a2[i]), 1.0) << i;
        // Together with |a2| < 1 this is the full stability condition for real and complex poles
        // alike. With a2 = 0 it reduces to |a1| < 1.
        EXPECT_LT(std::fabs(s.a1[i]), 1.0 + s.a2[i]) << i;
        if (c.prototype == 1 && c.type <= 4) {
            EXPECT_NEAR(s.magnitude(i, w), 1.0, 1e-12) << i;
        }
    }
    if (c.prototype == 1 && (c.type == 1 || c.type == 2)) {
        double m = 0.0;
        const double f = 2000.0;
        cascadeMagnitudeHz(s.b0, s.b1, s.b2, s.a1, s.a2, d.sectionCount(), &f, 48000.0, &m, 1, true, false);
        // Half power, 10 log10(1/2), which a Butterworth cascade has at its cutoff whatever the
        // order.
        EXPECT_NEAR(m, -3.0103, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, IIRDesignerTypeTest,
                         ::testing::Values(TypeCase{1, 1, 5}, TypeCase{2, 1, 4}, TypeCase{2, 1, 3},
                                           TypeCase{3, 1, 3}, TypeCase{4, 1, 2}, TypeCase{1, 2, 4},
                                           TypeCase{2, 3, 5}, TypeCase{5, 1, 3}, TypeCase{6, 2, 4},
                                           TypeCase{7, 3, 2}, TypeCase{1, 1, 26}, TypeCase{3, 1, 26}));

TEST(IIRDesignerTest, ShelfGainAtReferenceFrequencies)
{
    // Low shelf: 0 dB at half the sample rate, gainDb at DC (Butterworth, any order).
    CIIRDesigner d;
    d.setPrototype(1);
    d.setOrder(3);
    // Frequency and gain keep their constructor values, so DC should read about -12.04 dB.
    d.setFilterType(5);
    Sections s;
    s.design(d);
    double m[2];
    const double w[2] = {0.0, kPi};
    cascadeMagnitude(s.b0, s.b1, s.b2, s.a1, s.a2, d.sectionCount(), w, m, 2, true, false);
    EXPECT_NEAR(m[0], d.gainDb, 1e-9);
    EXPECT_NEAR(m[1], 0.0, 1e-9);
}

TEST(IIRDesignerTest, PassThroughSections)
{
    Sections s;
    for (double gain : {0.0, 0.001, -0.001}) {
        for (unsigned type : {0u, 5u, 6u, 7u}) {
            CIIRDesigner d;
            d.setFilterType(type);
            d.setOrder(5);
            // Type 0 must ignore even a 12 dB gain; the types with a gain pass through up to and
            // including 0.001 dB either way.
            d.gainDb = (type == 0) ? 12.0 : gain;
            s.design(d);
            for (int i = 0; i < d.sectionCount(); ++i) {
                EXPECT_EQ(s.b0[i], 1.0);
                EXPECT_EQ(s.b1[i], 0.0);
                EXPECT_EQ(s.b2[i], 0.0);
                EXPECT_EQ(s.a1[i], 0.0);
                EXPECT_EQ(s.a2[i], 0.0);
            }
        }
    }
    CIIRDesigner shelf;
    shelf.setFilterType(5);
    shelf.gainDb = 0.0011;
    s.design(shelf);
    // s still holds a1 = 0 from the loop, so a nonzero value shows that 0.0011 dB is really
    // designed.
    EXPECT_NE(s.a1[0], 0.0);
}

TEST(IIRDesignerTest, SettersRefuseWhatCannotBeDesigned)
{
    CIIRDesigner d;
    d.setOrder(0);
    d.setOrder(-2);
    d.setOrder(27); // beyond the prototype's 13 root slots
    d.setFilterType(8);
    d.setFilterType(static_cast<unsigned>(-1));
    d.setSampleRate(0.0);
    d.setSampleRate(-48000.0);
    // NaN compares false with everything, so a plain "<= 0" test would let it through.
    d.setSampleRate(std::nan(""));
    d.setFrequency(0.0);
    d.setFrequency(-5.0);
    d.setFrequency(std::nan(""));
    EXPECT_EQ(d.order, 2);
    EXPECT_EQ(d.filterType, 1u);
    EXPECT_EQ(d.sampleRate, 44100.0);
    EXPECT_EQ(d.frequency, 1000.0);
    EXPECT_NEAR(d.lowerEdge, 707.1067811865474, 1e-10);
    d.setOrder(26);
    EXPECT_EQ(d.order, 26);
}

TEST(IIRDesignerTest, FrequencyLimits)
{
    // A lowpass at 30000 Hz for 44100 Hz is designed at 0.4995 * 44100 = 22027.95 Hz.
    Sections high, limit;
    // Beyond half the sample rate tan(pi f / fs) turns negative, so the design needs a frequency
    // below it.
    CIIRDesigner a = lowpass(2, 30000.0);
    CIIRDesigner b = lowpass(2, 22027.95);
    high.design(a);
    limit.design(b);
    EXPECT_EQ(high.a1[0], limit.a1[0]);
    EXPECT_EQ(high.b0[0], limit.b0[0]);

    // Band edges: the upper one limited to 0.4995 fs, the lower one to 0.999 times that.
    CIIRDesigner band;
    band.setFilterType(3);
    band.setFrequency(40000.0);
    // The stored edge keeps the requested value; the limit applies only when designing. Both edges
    // exceed it here, so both are limited.
    EXPECT_GT(band.lowerEdge, 0.4995 * 44100.0);
    band.setOrder(1);
    CComplex p[2], z[2];
    band.computePolesZeros(p, z);
    const double fu = 0.4995 * 44100.0, fl = 0.999 * fu;
    // About 3.1372, only 0.0044 short of pi, so the 1e-3 tolerance below still tells it from a
    // pole at half the sample rate.
    const double w0 = 2.0 * std::atan(std::sqrt(std::tan(kPi * fl / 44100.0) * std::tan(kPi * fu / 44100.0)));
    // The centre of the pre-warped band is where the bandpass peaks: the pole angle.
    EXPECT_NEAR(std::fabs(std::atan2(p[0].im, p[0].re)), w0, 1e-3);
}

TEST(IIRDesignerTest, TransferFunctionIsTheExpandedSections)
{
    CIIRDesigner d = lowpass(3, 1000.0);
    // Two sections multiply out to degree 4, hence five coefficients although the order is 3.
    double num[5], den[5];
    d.designTransferFunction(num, den);
    Sections s;
    s.design(d);
    // Evaluate both at a few frequencies.
    for (double w : {0.0, 0.1, 1.0, 3.0}) {
        CComplex h;
        cascadeResponseAt(h, s.b0, s.b1, s.b2, s.a1, s.a2, 2, CComplex(std::cos(w), std::sin(w)));
        CComplex n(0.0), q(0.0);
        for (int k = 0; k < 5; ++k) {
            // Coefficient k belongs to z^-k, which is e^(-jkw) on the unit circle. Comparing real
            // and imaginary parts checks phase as well as magnitude.
            n = complexAdd(n, CComplex(num[k] * std::cos(-k * w), num[k] * std::sin(-k * w)));
            q = complexAdd(q, CComplex(den[k] * std::cos(-k * w), den[k] * std::sin(-k * w)));
        }
        const CComplex g = complexDiv(n, q);
        EXPECT_NEAR(g.re, h.re, 1e-9);
        EXPECT_NEAR(g.im, h.im, 1e-9);
    }
}

} // namespace
