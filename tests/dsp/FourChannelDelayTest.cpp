/*
 * Checks how eight delay lines, resized in two sets of four, get their length from a time in
 * milliseconds and the sample rate. Resizing keeps the old content by stretching it, a negative
 * time removes a set, and a rate change rebuilds both sets. Refused times and rates must leave
 * lengths and rate as they were.
 */
#include "dsp/CFourChannelDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Copies the whole line into a vector, so it can be compared with a list of expected values in one
// step.
std::vector<float> lineContent(const DSP::CFourChannelDelay& d, int index)
{
    return std::vector<float>(d.line(index), d.line(index) + d.length(index));
}

TEST(FourChannelDelayTest, FreshObjectHasEightTwoSampleLines)
{
    DSP::CFourChannelDelay d;
    EXPECT_EQ(d.getSampleRate(), 44100.0f);
    EXPECT_FALSE(d.getBypass());
    for (int i = 0; i < DSP::CFourChannelDelay::kLineCount; ++i) {
        ASSERT_NE(d.line(i), nullptr);
        // Two values correspond to a delay of one sample, and the read position starts one sample
        // ahead of the write position.
        EXPECT_EQ(d.length(i), 2);
        EXPECT_EQ(d.writeIndex(i), 0);
        EXPECT_EQ(d.readIndex(i), 1);
    }
    EXPECT_FALSE(d.isResizing());
}

TEST(FourChannelDelayTest, LengthsInSamplesFollowTimeAndRate)
{
    // n is the whole number of samples in the time plus one: 10 ms at 44100 Hz is 441 + 1 = 442,
    // and 0 ms still gives 1. A line is twice that long and reading starts at n.
    struct Case {
        float rate, ms;
        int n;
    } cases[] = {{44100.0f, 10.0f, 442}, {48000.0f, 10.0f, 481}, {96000.0f, 1.5f, 145}, {44100.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        DSP::CFourChannelDelay d;
        d.setSampleRate(c.rate);
        ASSERT_TRUE(d.resizeSetA(c.ms));
        ASSERT_TRUE(d.resizeSetB(c.ms));
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(d.length(i), 2 * c.n) << c.rate << " " << c.ms << " line " << i;
            EXPECT_EQ(d.readIndex(i), c.n) << i;
        }
        // A rate change rebuilds both sets for their stored maxima (0 ms: one sample).
        d.setSampleRate(c.rate * 2.0f);
        EXPECT_EQ(d.length(0), 2);
        EXPECT_EQ(d.length(7), 2);
    }
}

TEST(FourChannelDelayTest, ResizeStretchesContentByLinearInterpolation)
{
    DSP::CFourChannelDelay d;
    // 0.03 ms is 1.3 samples, cut to 1 and raised to 2; 0.07 ms is 3.09 samples, which gives 4.
    ASSERT_TRUE(d.resizeSetA(0.03f)); // 2 samples: 4 floats
    ASSERT_EQ(d.length(0), 4);
    for (int k = 0; k < 4; ++k)
        d.line(0)[k] = float(k);
    ASSERT_TRUE(d.resizeSetA(0.07f)); // 4 samples: 8 floats
    // Eight values from four means a step of 0.5 through the old line. The last one falls at 3.5,
    // past the final sample, so it repeats the 3.
    EXPECT_EQ(lineContent(d, 0), (std::vector<float>{0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3}));
    EXPECT_EQ(d.readIndex(0), 4);
    EXPECT_EQ(d.length(4), 2); // set B untouched
}

TEST(FourChannelDelayTest, NegativeTimeRemovesSetAndBadTimesAreRefused)
{
    DSP::CFourChannelDelay d;
    // A negative time is a valid request and returns true; the set then has null lines of length
    // 0.
    ASSERT_TRUE(d.resizeSetB(-5.0f));
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(d.line(i), nullptr);
        EXPECT_EQ(d.length(i), 0);
    }
    d.line(0)[0] = 1.0f;
    d.reset(); // skips the removed set
    EXPECT_EQ(d.line(0)[0], 0.0f);

    ASSERT_TRUE(d.resizeSetA(1.0f));
    const int before = d.length(0);
    // Unlike a negative time, NaN, infinity and a time far too long are errors, and the existing
    // lines stay in place.
    EXPECT_FALSE(d.resizeSetA(std::nanf("")));
    EXPECT_FALSE(d.resizeSetA(1e12f));
    EXPECT_FALSE(d.resizeSetB(INFINITY));
    EXPECT_EQ(d.length(0), before);
    // A refused rate must not trigger the rebuild either, which would have cut the lines back to
    // 2.
    d.setSampleRate(-1.0f);
    d.setSampleRate(std::nanf(""));
    EXPECT_EQ(d.getSampleRate(), 44100.0f);
    EXPECT_EQ(d.length(0), before);
    d.setBypass(true);
    EXPECT_TRUE(d.getBypass());
}

} // namespace
