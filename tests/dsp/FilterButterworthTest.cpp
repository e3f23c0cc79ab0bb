/*
 * Measures the filters from the outside: an impulse or a tone is sent through and the response,
 * the decay or the level per band is compared with expected values. Frequencies reach the single
 * filter as a fraction of the sample rate, while the crossover takes Hz. In the crossover, setting
 * frequencies and recomputing coefficients are two steps, and the tests do both before they look
 * at the filters. Processing advances a filter's state, so the response tests start from a fresh
 * one for each measurement.
 */
#include "dsp/CButterworthCrossover.h"
#include "dsp/CButterworthFilter.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 44100.0f;

// Magnitude response of a filter at hz, from its impulse response (the filter is used up).
double magnitudeAt(DSP::CButterworthFilter& filter, double hz, int length = 1 << 15)
{
    // The response is cut off at this length, so the result is right only if the filter has died
    // away within it; the default is 32768 samples.
    std::vector<float> h(length, 0.0f);
    h[0] = 1.0f;
    filter.processInPlace(h.data(), static_cast<unsigned>(length));
    // Evaluates the Fourier sum at one frequency, which need not fall on an FFT bin.
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
        sum += double(h[n]) * std::polar(1.0, -2.0 * kPi * hz / kRate * n);
    return std::abs(sum);
}

// Converts Hz to cycles per sample: 1000 Hz becomes about 0.0227. EXPECT is used since ASSERT
// cannot appear in a function that returns a value.
DSP::CButterworthFilter designed(float hz, DSP::CButterworthFilter::Type type)
{
    DSP::CButterworthFilter f;
    EXPECT_TRUE(f.design(hz / kRate, type));
    return f;
}

TEST(FilterButterworthTest, LowpassAndHighpassMagnitudes)
{
    // The half-power point lies near half the design frequency: designed at 1000 Hz, both types
    // give 0.7071 at 500.6 Hz. One octave higher the lowpass is down to 0.0624, which equals 1 /
    // sqrt(1 + 2^8), a fourth-order Butterworth slope.
    struct Case {
        DSP::CButterworthFilter::Type type;
        double hz;
        double want;
        double tol;
    } cases[] = {
        {DSP::CButterworthFilter::kLowpass, 0.0, 1.0, 1e-3},
        {DSP::CButterworthFilter::kLowpass, 500.6, 0.7071, 2e-3},
        {DSP::CButterworthFilter::kLowpass, 1000.0, 0.0624, 1e-3},
        {DSP::CButterworthFilter::kLowpass, 8000.0, 0.0, 1e-3},
        {DSP::CButterworthFilter::kHighpass, 22050.0, 1.0, 1e-3},
        {DSP::CButterworthFilter::kHighpass, 500.6, 0.7071, 2e-3},
        {DSP::CButterworthFilter::kHighpass, 30.0, 0.0, 1e-3},
    };
    for (const Case& c : cases) {
        auto f = designed(1000.0f, c.type);
        EXPECT_NEAR(magnitudeAt(f, c.hz), c.want, c.tol) << int(c.type) << " at " << c.hz;
    }
}

TEST(FilterButterworthTest, FixedOuterCoefficients)
{
    DSP::CButterworthFilter hp;
    // 22 Hz at 44100 Hz; the lowpass below uses 22000 Hz. The highpass has b1 = -2 * b0, a double
    // zero at 0 Hz, which blocks a constant input.
    hp.design(0.0004988662f, DSP::CButterworthFilter::kHighpass);
    EXPECT_FLOAT_EQ(hp.b0(), 6514053.5f);
    EXPECT_FLOAT_EQ(hp.b1(), -13028107.0f);
    EXPECT_FLOAT_EQ(hp.a1(), -13028099.0f);
    DSP::CButterworthFilter lp;
    lp.design(0.4988662f, DSP::CButterworthFilter::kLowpass);
    EXPECT_NEAR(lp.b0(), 78818.02f, 0.5f);
}

TEST(FilterButterworthTest, StableAcrossTheBandWithoutDenormals)
{
    // 0.5 and 0.7 are at and above half the sample rate. Such designs are accepted and must still
    // give a filter that decays.
    for (double f : {1e-4, 0.001, 0.01, 0.1, 0.25, 0.45, 0.4988662, 0.5, 0.7}) {
        for (auto type : {DSP::CButterworthFilter::kLowpass, DSP::CButterworthFilter::kHighpass}) {
            DSP::CButterworthFilter filter;
            ASSERT_TRUE(filter.design(float(f), type));
            std::vector<float> x(1 << 18, 0.0f);
            x[0] = 1.0f;
            filter.processInPlace(x.data(), unsigned(x.size()));
            // Looks at the last 1024 of 262144 samples, as the lowest frequencies ring the
            // longest. The tail must be tiny yet not subnormal, because subnormal arithmetic can
            // be very slow.
            for (size_t i = x.size() - 1024; i < x.size(); ++i) {
                ASSERT_TRUE(std::isfinite(x[i])) << f;
                ASSERT_LT(std::fabs(x[i]), 1e-6f) << "f=" << f << " type " << int(type);
                ASSERT_NE(std::fpclassify(x[i]), FP_SUBNORMAL) << f;
            }
        }
    }
}

TEST(FilterButterworthTest, RefusedDesignsAndEmptyCallsKeepEverything)
{
    auto f = designed(1000.0f, DSP::CButterworthFilter::kLowpass);
    const float b0 = f.b0();
    // The refused calls ask for a highpass while a lowpass is in place, so a partly applied design
    // would show in the type as well as in b0.
    EXPECT_FALSE(f.design(std::nanf(""), DSP::CButterworthFilter::kHighpass));
    EXPECT_FALSE(f.design(0.0f, DSP::CButterworthFilter::kHighpass));
    EXPECT_FALSE(f.design(-0.1f, DSP::CButterworthFilter::kHighpass));
    EXPECT_EQ(f.b0(), b0);
    EXPECT_EQ(f.type(), DSP::CButterworthFilter::kLowpass);

    float in[1] = {1.0f}, out[1] = {5.0f};
    f.process(in, out, 0);
    EXPECT_EQ(out[0], 5.0f);
    // A zero signal gives the anti-denormal offset, not exact zeros.
    std::vector<float> zeros(64, 0.0f);
    f.processInPlace(zeros.data(), 64);
    EXPECT_GT(zeros[63], 0.0f);
    EXPECT_LT(zeros[63], 1e-18f);
}

// --- the four-band crossover ---

float rms(const std::vector<float>& v, size_t from)
{
    // Needs from to be below the size, otherwise the division is by zero. Callers start at the
    // middle to leave out the filters' start-up.
    double s = 0;
    for (size_t i = from; i < v.size(); ++i)
        s += double(v[i]) * v[i];
    return float(std::sqrt(s / double(v.size() - from)));
}

TEST(FilterButterworthCrossoverTest, EachToneLandsInItsBandAndRecombines)
{
    DSP::CButterworthCrossover xo;
    ASSERT_TRUE(xo.setFrequencies(400.0f, 4000.0f, 16000.0f)); // -6 dB points near 200, 2000 and 8500 Hz
    xo.updateCoefficients();
    struct Case {
        // The tones lie well inside the bands, away from the crossover points, so one band should
        // carry nearly the whole level.
        double hz;
        int band;
    } cases[] = {{40.0, 0}, {630.0, 1}, {4500.0, 2}, {19000.0, 3}};
    const int n = 16384;
    for (const Case& c : cases) {
        std::vector<float> x(n), b0(n), b1(n), b2(n), b3(n), out(n);
        for (int i = 0; i < n; ++i)
            x[i] = float(0.5 * std::sin(2 * kPi * c.hz / kRate * i));
        float* bands[4] = {b0.data(), b1.data(), b2.data(), b3.data()};
        float* in[1] = {x.data()};
        {
            AllocationCounter counter;
            // The same crossover serves all tones and keeps its state between them. Measuring the
            // second half of the block lets the remains of the previous tone fade.
            xo.split(bands, in, n);
            xo.recombine(out.data(), bands, n);
            EXPECT_EQ(counter.count(), 0u);
        }
        const std::vector<float>* bandData[4] = {&b0, &b1, &b2, &b3};
        const float inRms = rms(x, n / 2);
        for (int b = 0; b < 4; ++b) {
            const float r = rms(*bandData[b], n / 2) / inRms;
            if (b == c.band)
                EXPECT_GT(r, 0.9f) << c.hz << " Hz in band " << b;
            else
                EXPECT_LT(r, 0.2f) << c.hz << " Hz in band " << b;
        }
        EXPECT_NEAR(rms(out, n / 2) / inRms, 1.0f, 0.12f) << c.hz;
    }
}

TEST(FilterButterworthCrossoverTest, FrequencyLimitsAndChangeThreshold)
{
    DSP::CButterworthCrossover xo;
    ASSERT_TRUE(xo.setFrequencies(200.0f, 2000.0f, 30000.0f));
    xo.updateCoefficients();
    // 30000 Hz is accepted but limited to half the sample rate.
    EXPECT_EQ(xo.frequency(2), 22050.0f);
    // Designed at the highest stable frequency: the filters stay finite and decay.
    float bandBuf[4][256];
    float* bands[4] = {bandBuf[0], bandBuf[1], bandBuf[2], bandBuf[3]};
    std::vector<float> x(256, 0.0f);
    x[0] = 1.0f;
    float* in[1] = {x.data()};
    // The impulse is in the first block and the other 63 are silent. The buffers are overwritten
    // each time, so the check below sees the last 256 of 16384 samples.
    for (int block = 0; block < 64; ++block) {
        xo.split(bands, in, 256);
        x[0] = 0.0f;
    }
    for (auto& band : bandBuf)
        for (float v : band)
            ASSERT_LT(std::fabs(v), 1e-6f);

    const float before = xo.filter(DSP::CButterworthCrossover::kLP1a).b0();
    // A move of 0.5e-4 of the sample rate, about 2.2 Hz, is accepted but too small for a redesign.
    // The next one, 2e-4 or about 8.8 Hz, does change the coefficients.
    ASSERT_TRUE(xo.setFrequencies(200.0f + 0.5e-4f * 44100.0f, 2000.0f, 8000.0f));
    xo.updateCoefficients();
    EXPECT_EQ(xo.filter(DSP::CButterworthCrossover::kLP1a).b0(), before);
    ASSERT_TRUE(xo.setFrequencies(200.0f + 2e-4f * 44100.0f, 2000.0f, 8000.0f));
    xo.updateCoefficients();
    EXPECT_NE(xo.filter(DSP::CButterworthCrossover::kLP1a).b0(), before);

    EXPECT_FALSE(xo.setFrequencies(std::nanf(""), 1000.0f, 2000.0f));
    EXPECT_FALSE(xo.setFrequencies(100.0f, -1.0f, 2000.0f));
    EXPECT_FALSE(xo.setSampleRate(0.0f));
    EXPECT_FALSE(xo.setSampleRate(std::nanf("")));
    // The refused calls leave the last accepted frequency, including the first argument of the
    // call whose second one was bad.
    EXPECT_EQ(xo.frequency(0), 200.0f + 2e-4f * 44100.0f);
    EXPECT_EQ(xo.sampleRate(), 44100.0f);
}

} // namespace
