/*
 * Checks sample format conversion, the small array helpers and the two resamplers on short inputs
 * whose results can be worked out by hand. The resamplers stretch or shrink a block to a requested
 * number of outputs, so the ratio of the two counts sets the step through the source. Spare
 * elements with odd values after or in the output show writes past the requested count or by
 * refused calls.
 */
#include "dsp/Resample.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(ResamplerFormatTest, Int16ConversionsClampSymmetrically)
{
    const float in[] = {1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 0.00002f, 0.99999f, std::nanf("")};
    int16_t out[9];
    DSP::floatToInt16(in, out, 9);
    // These values fit scaling by 32768, cutting off the fraction and limiting to 32767 either
    // way: 0.5 gives 16384, 0.00002 gives 0.66 and so 0, and -1 is limited to -32767. NaN becomes
    // 0.
    const int16_t want[] = {32767, -32767, 16384, -16384, 32767, -32767, 0, 32767, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], want[i]) << i;

    const int16_t ints[] = {32767, -32767, 0, -32768};
    float back[4];
    DSP::int16ToFloat(ints, back, 4);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_FLOAT_EQ(back[1], -1.0f);
    EXPECT_EQ(back[2], 0.0f);
    // The way back divides by 32767, so that 32767 is exactly 1; -32768 then lands slightly below
    // -1.
    EXPECT_NEAR(back[3], -1.0000305f, 1e-7f);
}

TEST(ResamplerFormatTest, AddScaledRampsAndReversal)
{
    float x[3] = {std::nanf(""), 1.0f, 2.0f};
    float y[3] = {1.0f, 1.0f, 1.0f};
    // NaN times 0 would be NaN, so y stays 1 only if a zero factor skips the addition.
    DSP::addScaled(x, 0.0f, y, 3);
    EXPECT_EQ(y[0], 1.0f);
    DSP::addScaled(x + 1, 2.0f, y + 1, 2);
    EXPECT_EQ(y[1], 3.0f);
    EXPECT_EQ(y[2], 5.0f);

    float ramp[4];
    // The end value is not reached: the step is (1 - 0) / 4, so the next block can begin at 1
    // without repeating it.
    DSP::fillRamp(ramp, 0.0f, 1.0f, 4);
    EXPECT_EQ(std::vector<float>(ramp, ramp + 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    float gains[4] = {2, 2, 2, 2};
    // The factors are 1, 0.75, 0.5 and 0.25.
    DSP::multiplyRamp(gains, 1.0f, 0.0f, 4);
    EXPECT_EQ(std::vector<float>(gains, gains + 4), (std::vector<float>{2.0f, 1.5f, 1.0f, 0.5f}));
    DSP::fillRamp(ramp, 5.0f, 6.0f, 0);
    EXPECT_EQ(ramp[0], 0.0f);

    float v[3] = {1, 2, 3};
    // Source and destination are the same array here, so the elements have to be swapped in pairs;
    // the middle one stays.
    DSP::reverseArray(v, v, 3);
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{3, 2, 1}));
    float one[1] = {7};
    DSP::reverseArray(one, one, 1);
    EXPECT_EQ(one[0], 7.0f);
    float copy[3];
    // v was reversed above and now holds 3, 2, 1, so the copy is back in rising order.
    DSP::reverseArray(v, copy, 3);
    EXPECT_EQ(std::vector<float>(copy, copy + 3), (std::vector<float>{1, 2, 3}));
}

TEST(ResamplerLinearTest, HoldsTheLastSampleAndCopiesEqualCounts)
{
    const float src[2] = {0.0f, 1.0f};
    std::vector<float> dst(5, -9.0f);
    // The outputs read the source at 0, 0.5, 1 and 1.5. The last is past the end and repeats the
    // final sample; the fifth element must keep its -9.
    DSP::resampleLinear(src, 2, dst.data(), 4);
    EXPECT_EQ(dst, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f, -9.0f}));

    const std::vector<float> ramp = {1, 2, 3, 4};
    std::vector<float> same(4);
    DSP::resampleLinear(ramp.data(), 4, same.data(), 4);
    EXPECT_EQ(same, ramp);
    // Equal counts give an exact copy here too, without the small gain error of the kernel.
    DSP::resampleWindowedSinc(ramp.data(), 4, same.data(), 4, 8);
    EXPECT_EQ(same, ramp);
}

TEST(ResamplerSincTest, ConstantBlockEdgesAndMiddle)
{
    const std::vector<float> ones(100, 1.0f);
    std::vector<float> up(201, -9.0f);
    DSP::resampleWindowedSinc(ones.data(), 100, up.data(), 200, 8);
    EXPECT_EQ(up[200], -9.0f); // exactly dstCount outputs
    // Even outputs fall exactly on source samples, where the sinc is 1 at the centre and 0 at the
    // other samples, so they are right even at the edges.
    for (int i = 0; i < 200; i += 2)
        ASSERT_NEAR(up[i], 1.0f, 1e-5f) << i;
    // Odd outputs lie halfway between samples. From 17 to 183 the kernel has its 8 samples on both
    // sides.
    for (int i = 2 * 8 + 1; i < 200 - 2 * 8; i += 2)
        ASSERT_NEAR(up[i], 1.0f, 0.001f) << i;
    float swing = 0.0f;
    // Near the start part of the kernel falls before the block and is missing from the sum, so a
    // visible but limited error is expected.
    for (int i = 1; i < 16; i += 2)
        swing = std::fmax(swing, std::fabs(up[i] - 1.0f));
    EXPECT_GT(swing, 0.05f);
    EXPECT_LT(swing, 0.16f);
    // Position 99.5 is past the last sample, which leaves about half of the kernel's weight.
    EXPECT_NEAR(up[199], 0.5f, 0.05f);

    std::vector<float> down(50);
    DSP::resampleWindowedSinc(ones.data(), 100, down.data(), 50, 8);
    // At half the rate the kernel's centre weighs about 0.5. At the first output one side is
    // missing, which leaves 0.5 + 0.25 = 0.75.
    EXPECT_NEAR(down[0], 0.75f, 0.02f);
    EXPECT_NEAR(down[25], 1.0015f, 0.002f);
}

// Frequency of a sine from its zero crossings, in cycles per sample.
double measuredFrequency(const std::vector<float>& v, int from, int to)
{
    // Counts upward crossings; n of them span n - 1 periods. Crossings at 49, 99 and 149 give 2 /
    // 100 = 0.02. With fewer than two the result is 0.
    int first = -1, last = -1, crossings = 0;
    for (int i = from; i < to - 1; ++i)
        if (v[i] <= 0.0f && v[i + 1] > 0.0f) {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) / double(last - first) : 0.0;
}

TEST(ResamplerSincTest, SineKeepsItsFrequencyInTimeAndAllocatesNothing)
{
    struct Case {
        int src, dst;
    } cases[] = {{1000, 2000}, {2000, 1000}, {441, 480}, {480, 441}};
    for (const Case& c : cases) {
        const double f = 0.02; // cycles per source sample
        std::vector<float> x(c.src);
        for (int i = 0; i < c.src; ++i)
            x[i] = float(std::sin(2 * kPi * f * i));
        std::vector<float> sinc(c.dst), lin(c.dst);
        {
            AllocationCounter counter;
            DSP::resampleWindowedSinc(x.data(), c.src, sinc.data(), c.dst, 8);
            DSP::resampleLinear(x.data(), c.src, lin.data(), c.dst);
            EXPECT_EQ(counter.count(), 0u);
        }
        // The block lasts equally long before and after, so going from 1000 to 2000 samples halves
        // the cycles per sample, 0.02 to 0.01.
        const double want = f * c.src / c.dst;
        // Skips 20 outputs at both ends, where the sinc kernel is cut off; the linear form is
        // measured over the whole block.
        EXPECT_NEAR(measuredFrequency(sinc, 20, c.dst - 20), want, want * 0.01) << c.src << "->" << c.dst;
        EXPECT_NEAR(measuredFrequency(lin, 0, c.dst), want, want * 0.01) << c.src << "->" << c.dst;
    }
}

TEST(ResamplerSincTest, RefusedArgumentsLeaveTheOutput)
{
    const std::vector<float> x(16, 1.0f);
    std::vector<float> out(32, -3.0f);
    // A kernel half-width of 0 or less is refused, and so is a source without samples, since there
    // would be no value to hold.
    DSP::resampleWindowedSinc(x.data(), 16, out.data(), 32, 0);
    DSP::resampleWindowedSinc(x.data(), 16, out.data(), 32, -2);
    DSP::resampleWindowedSinc(x.data(), 0, out.data(), 32, 4);
    DSP::resampleLinear(x.data(), 0, out.data(), 32);
    DSP::resampleLinear(x.data(), -5, out.data(), 32);
    EXPECT_EQ(out, std::vector<float>(32, -3.0f));
}

} // namespace
