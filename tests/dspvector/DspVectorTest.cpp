/*
 * Checks aligned float buffers, sample copying, reductions and arithmetic over float arrays, and a
 * correlation meter. The array helpers are plain calls without shared state; on empty input they
 * return a fixed value or leave the output alone, and the tests pin down which. The meter does
 * keep state: it gathers input over several calls and computes a new result only when its window
 * is full, so its tests depend on the order of calls.
 */
#include "dspvector/CCorrelationMeter.h"
#include "dspvector/DspVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(AlignedBuffer, RefusesCountsBelowOne)
{
    EXPECT_EQ(DSP::allocBuffer(0), nullptr);
    EXPECT_EQ(DSP::allocBuffer(-5), nullptr);
    // Freeing null has to be harmless, because a refused allocation hands null to its caller.
    DSP::freeBuffer(nullptr);
}

TEST(AlignedBuffer, IsZeroedAndAligned)
{
    float* b = DSP::allocBuffer(1000);
    ASSERT_NE(b, nullptr);
    // 64 bytes hold 16 floats; as 1000 is no multiple of 16, the zero check also covers an
    // incomplete last group.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(b[i], 0.0f) << i;
    DSP::freeBuffer(b);
}

TEST(AlignedBuffer, ReallocReplacesWithZeroedBufferOrNull)
{
    float* b = DSP::allocBuffer(16);
    // Marks the old content: unlike the C library's realloc, this one carries nothing over, so the
    // 7 must be gone.
    b[3] = 7.0f;
    DSP::reallocBuffer(&b, 32);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(b[i], 0.0f);
    // A refused count leaves the caller's pointer null instead of pointing at the former buffer.
    DSP::reallocBuffer(&b, 0);
    EXPECT_EQ(b, nullptr);
    DSP::reallocBuffer(&b, -1);
    EXPECT_EQ(b, nullptr);
    DSP::reallocBuffer(nullptr, 8); // harmless
}

// Short copies run inline, long ones through the library: both copy exactly count samples, from any offset, and
// touch nothing past them; counts below one copy nothing.
TEST(CopySamples, CopiesExactlyCountSamplesOnEitherWay)
{
    for (const int count : {-3, 0, 1, 7, 8, 9, DSP::kLibraryCopyFrom - 1, DSP::kLibraryCopyFrom,
                            DSP::kLibraryCopyFrom + 1, 1000}) {
        for (const int offset : {0, 1, 3}) {
            std::vector<float> from(1100), to(1100, -1.0f);
            // Every source value is distinct and at least 0.5, so a shifted copy shows and none
            // can pass for the -1 filler.
            for (size_t i = 0; i < from.size(); ++i)
                from[i] = 0.5f + static_cast<float>(i);
            // The source starts two samples further in than the destination, so to[i] must equal
            // from[i + 2]: with offset 3 and count 1, only to[3] changes, to from[5] = 5.5.
            DSP::copySamples(to.data() + offset, from.data() + offset + 2, count);
            for (int i = 0; i < static_cast<int>(to.size()); ++i) {
                const bool copied = i >= offset && i < offset + count;
                ASSERT_EQ(to[i], copied ? from[i + 2] : -1.0f) << "count " << count << " offset " << offset << " at "
                                                                << i;
            }
        }
    }
}

TEST(VectorReductions, MaxAndPeakWithTheirSentinels)
{
    // With negative values only, a maximum that started from 0 would give a wrong 0 instead of -2.
    const float negatives[] = {-3.0f, -2.0f};
    EXPECT_EQ(DSP::vectorMax(negatives, 2), -2.0f);
    // Empty and null input share one sentinel, which a caller cannot tell from a real maximum of
    // -99.
    EXPECT_EQ(DSP::vectorMax(negatives, 0), -99.0f);
    EXPECT_EQ(DSP::vectorMax(nullptr, 2), -99.0f);

    const float mixed[] = {0.25f, -0.5f};
    EXPECT_EQ(DSP::vectorPeak(mixed, 2), 0.5f);
    EXPECT_EQ(DSP::vectorPeak(mixed, 0), 9999.0f);
    EXPECT_EQ(DSP::vectorPeak(nullptr, 2), 9999.0f);
    const float positives[] = {0.1f, 0.3f};
    EXPECT_EQ(DSP::vectorPeak(positives, 2), 0.3f);
}

TEST(VectorReductions, HelpersWithoutCaller)
{
    const float v[] = {0.5f, -0.5f, 0.2f};
    unsigned index = 99;
    EXPECT_EQ(DSP::vectorPeakIndex(v, 3, &index), 0.5f);
    EXPECT_EQ(index, 0u); // ties keep the earlier position
    // The preset 99 shows that an empty call does not write the index at all, so callers must
    // initialise it.
    index = 99;
    DSP::vectorPeakIndex(v, 0, &index);
    EXPECT_EQ(index, 99u);

    EXPECT_EQ(DSP::vectorMin(v, 3), -0.5f);
    EXPECT_EQ(DSP::vectorMin(v, 0), 9999.0f);
    EXPECT_FLOAT_EQ(DSP::vectorPeakMagnitude(v, 3), 0.5f);

    // The signed minimum of v is -0.5; a low of 0.2 proves that magnitudes are compared.
    float lo = 0.0f, hi = 0.0f;
    DSP::vectorMinMaxMagnitude(v, 3, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0.2f);
    EXPECT_FLOAT_EQ(hi, 0.5f);

    const float five[] = {0.1f, 0.2f, 0.3f, 0.9f, 0.9f};
    EXPECT_FLOAT_EQ(DSP::bufferPeak(five, 5), 0.3f); // only the first three samples
    EXPECT_EQ(DSP::bufferPeak(five, 0), 0.0f);
}

TEST(VectorArithmetic, AverageMultiplyAddAndSum)
{
    std::vector<float> dst = {1, 2, 3};
    const std::vector<float> src = {3, 2, 1};
    DSP::bufferAverage(dst.data(), src.data(), 3);
    EXPECT_EQ(dst, (std::vector<float>{2, 2, 2}));

    // Adds src times the gain onto the averages from above: 2 + 3, 2 + 2, 2 + 1. The next call
    // adds half of src to that, giving 5 + 1.5 = 6.5 in the first slot. All values are exact in
    // binary, so plain equality holds.
    DSP::bufferMultiplyAdd(dst.data(), src.data(), 3, 1.0f);
    EXPECT_EQ(dst, (std::vector<float>{5, 4, 3}));
    DSP::bufferMultiplyAdd(dst.data(), src.data(), 3, 0.5f);
    EXPECT_EQ(dst, (std::vector<float>{6.5f, 5, 3.5f}));
    DSP::bufferMultiplyAdd(dst.data(), src.data(), 0, 2.0f);
    EXPECT_EQ(dst, (std::vector<float>{6.5f, 5, 3.5f}));

    std::vector<float> sum(3, -1.0f);
    DSP::bufferSum(sum.data(), dst.data(), src.data(), 0);
    EXPECT_EQ(sum, (std::vector<float>{-1, -1, -1}));
    DSP::bufferSum(sum.data(), dst.data(), src.data(), 3);
    EXPECT_EQ(sum, (std::vector<float>{9.5f, 7, 4.5f}));
}

// The meter works on windows that the fixture owns and lends it by pointer. Each test gets a new
// fixture, so fill and last result never pass from one test to another.
class CorrelationMeterTest : public ::testing::Test {
protected:
    float windowA[4] = {};
    float windowB[4] = {};
    DSP::CCorrelationMeter meter;

    void SetUp() override
    {
        meter.windowA = windowA;
        meter.windowB = windowB;
        meter.windowLength = 4;
    }
    // Passes both inputs by pointer and takes the frame count from a, so b must be at least as
    // long. The pointers remain in the meter after temporary vectors are gone; set them anew
    // before each process call.
    double run(const std::vector<float>& a, const std::vector<float>& b)
    {
        meter.inA = a.data();
        meter.inB = b.data();
        meter.frames = static_cast<int>(a.size());
        return meter.process();
    }
};

TEST_F(CorrelationMeterTest, IdenticalRampsGiveOneClamped)
{
    EXPECT_DOUBLE_EQ(run({1, 2, 3, 4}, {1, 2, 3, 4}), 1.0);
}

TEST_F(CorrelationMeterTest, ConstantInputGivesZero)
{
    // A constant signal has no variance, which would make the coefficient 0 / 0; the meter must
    // report 0, not NaN.
    EXPECT_DOUBLE_EQ(run({1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 0.5f}), 0.0);
}

TEST_F(CorrelationMeterTest, CallCompletingNoWindowKeepsPreviousResult)
{
    run({1, 2, 3, 4}, {4, 3, 2, 1});
    const double previous = meter.lastResult;
    EXPECT_LT(previous, -0.99);
    // Two samples fill only half the window, so the old result comes back. A fill of 2 also shows
    // that the completed window before it was emptied.
    EXPECT_DOUBLE_EQ(run({1, 2}, {1, 2}), previous);
    EXPECT_EQ(meter.fill, 2);
}

} // namespace
