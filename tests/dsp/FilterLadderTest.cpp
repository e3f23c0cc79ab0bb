/*
 * Drives the ladder filter sample by sample with tones, noise and silence, and checks gain, limits
 * and the four stage values it keeps between calls. The coefficient g is passed with each sample
 * rather than stored in the filter, so a bad one has to be refused per call. The crossover tests
 * then split a signal into four bands, add them up again and compare the sum with the input.
 */
#include "dsp/CLadderCrossover.h"
#include "dsp/CLadderFilter.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Output RMS over the second half of a sine of the given cycles per sample through one ladder form.
float toneGain(double cyclesPerSample, float g, bool highpass)
{
    DSP::CLadderFilter f;
    const int n = 20000;
    double in2 = 0, out2 = 0, outMean = 0;
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const float x = float(0.2 * std::sin(2 * kPi * cyclesPerSample * i));
        out[i] = highpass ? f.processHighpass(x, g) : f.processLowpass(x, g);
        // The first half is left for the filter to settle. The second half holds 10000 samples, a
        // whole number of cycles for both tones in use: 5 at 0.0005 and 2000 at 0.2.
        if (i >= n / 2) {
            in2 += double(x) * x;
            outMean += out[i];
        }
    }
    outMean /= n / 2;
    for (int i = n / 2; i < n; ++i)
        out2 += (out[i] - outMean) * (out[i] - outMean); // the highpass carries a constant offset
    return float(std::sqrt(out2 / in2));
}

TEST(FilterLadderTest, FirstSampleAndClamp)
{
    DSP::CLadderFilter f;
    // With g = 1 and zero stages even the first output is well below the input of 0.5, so the
    // ladder is not a plain pass-through at full coefficient.
    EXPECT_NEAR(f.processLowpass(0.5f, 1.0f), 0.39524f, 1e-5f);
    DSP::CLadderFilter loud;
    // The input is ten times the limit and is held for 1000 samples, so the output has time to
    // climb as far as the filter lets it.
    for (int i = 0; i < 1000; ++i)
        ASSERT_LE(loud.processLowpass(10.0f, 1.0f), 1.0f);
}

TEST(FilterLadderTest, LowpassPassesLowTonesAndCutsHighOnes)
{
    // The same g is used for both forms, so the four gains describe one corner seen from its two
    // sides. The limits are loose except for the highpass at the high tone, which must pass almost
    // unchanged.
    const float g = 0.05f;
    const float low = toneGain(0.0005, g, false);
    const float high = toneGain(0.2, g, false);
    EXPECT_GT(low, 0.5f);
    EXPECT_LT(high, 0.01f);
    const float hpLow = toneGain(0.0005, g, true);
    const float hpHigh = toneGain(0.2, g, true);
    EXPECT_LT(hpLow, 0.6f);
    EXPECT_NEAR(hpHigh, 1.0f, 0.05f);
}

TEST(FilterLadderTest, StaysBoundedAndNeverDenormal)
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
    for (float g : {0.001f, 0.01f, 0.3f, 1.0f}) {
        DSP::CLadderFilter lp, hp;
        // Noise up to 4 times full scale first fills the stages with large values.
        for (int i = 0; i < 20000; ++i) {
            const float x = dist(gen);
            ASSERT_TRUE(std::isfinite(lp.processLowpass(x, g)));
            ASSERT_TRUE(std::isfinite(hp.processHighpass(x, g)));
        }
        // The long silence then lets the stages decay, which is when subnormal numbers would
        // appear; small g values decay slowest.
        for (int i = 0; i < 400000; ++i) {
            lp.processLowpass(0.0f, g);
            hp.processHighpass(0.0f, g);
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_NE(std::fpclassify(lp.stage(k)), FP_SUBNORMAL) << g;
            EXPECT_NE(std::fpclassify(hp.stage(k)), FP_SUBNORMAL) << g;
            EXPECT_LE(std::fabs(lp.stage(k)), 1.0f);
        }
    }
}

TEST(FilterLadderTest, RefusedCoefficientOrInputKeepsStates)
{
    DSP::CLadderFilter f;
    f.processLowpass(0.5f, 0.3f);
    // The output of the lowpass is its last stage, so this is the value a refused call should
    // return again.
    const float held = f.stage(3);
    for (float g : {0.0f, -0.2f, 1.5f, std::nanf("")})
        EXPECT_EQ(f.processLowpass(0.5f, g), held) << g;
    EXPECT_EQ(f.processLowpass(std::nanf(""), 0.3f), held);
    // The highpass returns the negative of the held value, which fits input minus last stage with
    // the NaN input counted as zero.
    EXPECT_EQ(f.processHighpass(std::nanf(""), 0.3f), -held);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(std::isfinite(f.stage(k)));
    // Six refused calls later the last stage is still the same, so none of them advanced the
    // filter.
    EXPECT_EQ(f.stage(3), held);
}

TEST(FilterLadderCrossoverTest, BandsAddUpToTheInput)
{
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
    const int n = 4096;
    std::vector<float> x(n), b0(n), b1(n), b2(n), b3(n);
    for (float& v : x)
        v = dist(gen);
    float* bands[4] = {b0.data(), b1.data(), b2.data(), b3.data()};
    float* in[1] = {x.data()};
    DSP::CLadderCrossover xo;
    {
        AllocationCounter counter;
        xo.process(bands, in, n);
        EXPECT_EQ(counter.count(), 0u);
    }
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(((b0[i] + b1[i]) + b2[i]) + b3[i], x[i], 1e-6f) << i;

    DSP::CLadderCrossover equal;
    // With equal coefficients the two middle bands are exactly 0, not just small, so the
    // comparison needs no tolerance.
    ASSERT_TRUE(equal.setCoefficients(0.2f, 0.2f, 0.2f));
    equal.process(bands, in, n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(b1[i], 0.0f);
        ASSERT_EQ(b2[i], 0.0f);
    }
    // The first argument is valid here. Coefficient 1 is still 0.2 after both refused calls.
    EXPECT_FALSE(equal.setCoefficients(0.1f, std::nanf(""), 0.3f));
    EXPECT_FALSE(equal.setCoefficients(0.0f, 0.2f, 0.3f));
    EXPECT_EQ(equal.coefficient(1), 0.2f);
}

TEST(FilterLadderCrossoverTest, SumBandsMonoAndStereo)
{
    const int n = 8;
    std::vector<std::vector<float>> bandData(8, std::vector<float>(n));
    float* bands[8];
    for (int k = 0; k < 8; ++k) {
        // Band k holds 2^k, so a sum shows which bands went into it.
        for (int i = 0; i < n; ++i)
            bandData[k][i] = float(1 << k);
        bands[k] = bandData[k].data();
    }
    std::vector<float> left(n, 0.5f), right(n, 0.5f);
    float* stereo[2] = {left.data(), right.data()};
    // A count of 0 leaves the output as it was, and the next call adds to the 0.5 already there
    // instead of replacing it: 0.5 + 85 = 85.5 on the left.
    DSP::CLadderCrossover::sumBands(stereo, bands, 0);
    EXPECT_EQ(left[0], 0.5f);
    DSP::CLadderCrossover::sumBands(stereo, bands, n);
    EXPECT_EQ(left[n - 1], 0.5f + 1 + 4 + 16 + 64);   // bands 0, 2, 4, 6
    EXPECT_EQ(right[n - 1], 0.5f + 2 + 8 + 32 + 128); // bands 1, 3, 5, 7
    std::vector<float> mono(n, 0.0f);
    // A null second channel selects mono, where bands 0 to 3 are summed into the first output: 1 +
    // 2 + 4 + 8 = 15.
    float* monoOut[2] = {mono.data(), nullptr};
    DSP::CLadderCrossover::sumBands(monoOut, bands, n);
    EXPECT_EQ(mono[0], 1 + 2 + 4 + 8);
}

} // namespace
