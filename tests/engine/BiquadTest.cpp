/*
 * Checks the biquad filter design through its public fields: settings go in through setFilter,
 * initLowpass or setSampleRate, and the tests read back the coefficients b0 to a2, the stored
 * settings and the delay state. Most cases compare two designs exactly or work out a gain from the
 * coefficients. Only the last one runs samples through process, after a change of rate.
 */
#include "engine/crossover/CBiquad.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DSP::CBiquad;

void expectSameCoefficients(const CBiquad& a, const CBiquad& b)
{
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.b1, b.b1);
    EXPECT_EQ(a.b2, b.b2);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
}

TEST(BiquadTest, FrequencyIsClampedToTheDesignRange)
{
    CBiquad high, limit, low, five;
    // The clamp acts on the design alone: 30000 Hz must give the coefficients of 22000 Hz, while
    // the frequency field still reads 30000.
    high.setFilter(0, 30000.0f, 0.7f, 0.0f, false);
    limit.setFilter(0, 22000.0f, 0.7f, 0.0f, false);
    expectSameCoefficients(high, limit);
    EXPECT_EQ(high.frequency, 30000.0f); // the setting is kept as given
    low.setFilter(1, 1.0f, 0.7f, 0.0f, false);
    five.setFilter(1, 5.0f, 0.7f, 0.0f, false);
    expectSameCoefficients(low, five);
}

TEST(BiquadTest, ZeroGainDesignsAreIdentities)
{
    for (int type : {6, 7, 8}) {
        for (bool bw : {false, true}) {
            CBiquad q;
            q.setFilter(type, 1234.0f, 1.5f, 0.0f, bw);
            EXPECT_FLOAT_EQ(q.b0, 1.0f) << type;
            // With b1 = a1, b2 = a2 and b0 = 1, numerator and denominator are the same polynomial,
            // so the response is 1 at every frequency.
            EXPECT_FLOAT_EQ(q.b1, q.a1) << type;
            EXPECT_FLOAT_EQ(q.b2, q.a2) << type;
        }
    }
}

TEST(BiquadTest, ShelvesIgnoreTheBandwidthMode)
{
    for (int type : {7, 8}) {
        CBiquad q, b;
        q.setFilter(type, 800.0f, 0.9f, 6.0f, false);
        b.setFilter(type, 800.0f, 0.9f, 6.0f, true);
        expectSameCoefficients(q, b);
    }
}

TEST(BiquadTest, DesignsHaveTheirReferenceGains)
{
    // |H| at DC and Nyquist from the coefficients.
    auto gainAt = [](const CBiquad& q, double sign) {
        // z is 1 at DC and -1 at Nyquist, so only the odd terms b1 and a1 change sign; the leading
        // 1.0 is the normalised a0.
        return (q.b0 + sign * q.b1 + q.b2) / (1.0 + sign * q.a1 + q.a2);
    };
    CBiquad lp, hp, ap, ls;
    lp.setFilter(0, 1000.0f, 0.707f, 0.0f, false);
    hp.setFilter(1, 1000.0f, 0.707f, 0.0f, false);
    ap.setFilter(5, 100.0f, 10.0f, 0.0f, true); // the band compressor's all-pass
    ls.setFilter(7, 1000.0f, 0.707f, 12.0f, false);
    EXPECT_NEAR(gainAt(lp, 1.0), 1.0, 1e-5);
    EXPECT_NEAR(gainAt(hp, -1.0), 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(gainAt(ap, 1.0)), 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(gainAt(ap, -1.0)), 1.0, 1e-5);
    EXPECT_NEAR(20.0 * std::log10(gainAt(ls, 1.0)), 12.0, 1e-3);
}

TEST(BiquadTest, RequestsWithoutADesignKeepThePreviousOne)
{
    CBiquad q;
    ASSERT_TRUE(q.setFilter(0, 1000.0f, 0.7f, 0.0f, false));
    const CBiquad before = q;
    EXPECT_FALSE(q.setFilter(9, 500.0f, 0.7f, 0.0f, false));
    EXPECT_FALSE(q.setFilter(-1, 500.0f, 0.7f, 0.0f, false));
    EXPECT_FALSE(q.setFilter(0, std::nanf(""), 0.7f, 0.0f, false));
    EXPECT_FALSE(q.setFilter(0, 500.0f, 0.0f, 0.0f, false));
    // The four refused calls must leave no partial change: the 500 Hz they carried reaches neither
    // the coefficients nor the frequency field.
    expectSameCoefficients(q, before);
    EXPECT_EQ(q.type, 0);
    EXPECT_EQ(q.frequency, 1000.0f);
    q.setSampleRate(0.0f);
    EXPECT_EQ(q.sampleRate, 44100.0f);
}

TEST(BiquadTest, InitLowpassAndRateChange)
{
    CBiquad q;
    // Non-zero state beforehand, so that the zeros read below prove that initLowpass clears it.
    q.x1 = q.y1 = 0.5f;
    q.initLowpass(48000.0f);
    EXPECT_EQ(q.type, 0);
    EXPECT_EQ(q.frequency, 500.0f);
    EXPECT_EQ(q.qOrBandwidth, 5.0f);
    EXPECT_TRUE(q.bandwidthMode);
    EXPECT_EQ(q.x1, 0.0f);
    EXPECT_EQ(q.y1, 0.0f);
    const float b0 = q.b0;
    q.setSampleRate(96000.0f);
    // At twice the rate 500 Hz is a smaller fraction of it, so a redesigned lowpass has a smaller
    // b0; an unchanged b0 would mean stale coefficients.
    EXPECT_LT(q.b0, b0);

    // A step settles at the DC gain of 1.
    float step[4000];
    for (float& s : step)
        s = 1.0f;
    q.process(step, 4000);
    EXPECT_NEAR(step[3999], 1.0f, 1e-4f);
}

} // namespace
