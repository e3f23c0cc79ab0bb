#include "engine/CSmoothBandSplitter.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using DSP::CSmoothBandSplitter;

constexpr double kPi = 3.14159265358979323846;

// A stereo input and eight band buffers.
struct StereoBlock {
    explicit StereoBlock(int n) : left(n, 0.0f), right(n, 0.0f), band(8, std::vector<float>(n, 0.0f))
    {
        in[0] = left.data();
        in[1] = right.data();
        for (int b = 0; b < 8; ++b)
            pairs[b] = band[b].data();
    }
    std::vector<float> left, right;
    std::vector<std::vector<float>> band;
    const float* in[2];
    float* pairs[8];
};

void runBlocks(CSmoothBandSplitter& s, StereoBlock& b, int blocks, int count)
{
    for (int i = 0; i < blocks; ++i)
        s.processStereo(b.in, b.pairs, count);
}

TEST(SmoothBandSplitterTest, ConstructionRunsAt60dBPerOctave)
{
    CSmoothBandSplitter s;
    const CCrossoverBank& bank = s.getBank();
    EXPECT_EQ(bank.root.sections[0].order, 5);
    EXPECT_EQ(bank.highBranch.sections[1].order, 5);
    EXPECT_EQ(bank.lowBranch.sections[0].allpass.sectionCount, 3);
    EXPECT_TRUE(bank.lowBranch.enabled && bank.highBranch.enabled);
    EXPECT_EQ(s.getGlidedFrequency(0), 1.0f);
    EXPECT_EQ(s.getGlidedFrequency(2), 3.0f);
}

TEST(SmoothBandSplitterTest, GlideHalvesTheDistancePerBlock)
{
    CSmoothBandSplitter s;
    s.setFrequency(0, 124.0f);
    StereoBlock b(32);
    const float expected[4] = {62.5f, 93.25f, 108.625f, 116.3125f};
    for (float e : expected) {
        s.processStereo(b.in, b.pairs, 32);
        EXPECT_EQ(s.getGlidedFrequency(0), e);
        EXPECT_EQ(s.getBank().lowBranch.sections[0].frequency, e); // four bands: the low split is the low branch
    }

    // 350 -> 4027 Hz lands exactly on the 25th call, whatever the block length.
    CSmoothBandSplitter t;
    for (int i = 0; i < 100 && t.getGlidedFrequency(0) != 350.0f; ++i)
        t.processStereo(b.in, b.pairs, 1 + i % 7);
    ASSERT_EQ(t.getGlidedFrequency(0), 350.0f);
    t.setFrequency(0, 4027.0f);
    runBlocks(t, b, 24, 5);
    EXPECT_NE(t.getGlidedFrequency(0), 4027.0f);
    runBlocks(t, b, 1, 5);
    EXPECT_EQ(t.getGlidedFrequency(0), 4027.0f);
}

TEST(SmoothBandSplitterTest, TwoBandsFeedOnlyTheRoot)
{
    CSmoothBandSplitter s;
    s.setBandCount(2);
    s.setFrequency(0, 500.0f);
    s.setFrequency(1, 3000.0f);
    s.setFrequency(2, 9000.0f);
    StereoBlock b(16);
    runBlocks(s, b, 60, 16);
    const CCrossoverBank& bank = s.getBank();
    EXPECT_EQ(bank.root.sections[0].frequency, 500.0);
    EXPECT_EQ(bank.root.sections[1].frequency, 500.0);
    EXPECT_EQ(s.getGlidedFrequency(1), 3000.0f); // glides, reaching nothing
    EXPECT_EQ(s.getGlidedFrequency(2), 3.0f);    // does not glide
    EXPECT_FALSE(bank.lowBranch.enabled || bank.highBranch.enabled);
    EXPECT_EQ(bank.lowBranch.sections[0].frequency, 1000.0);

    // A split parked above 20000 Hz: the crossover follows the glide up to the last step at or below 20000 Hz
    // and stays there.
    s.setFrequency(0, 22050.0f);
    runBlocks(s, b, 60, 16);
    EXPECT_EQ(s.getGlidedFrequency(0), 22050.0f);
    const double parked = bank.root.sections[0].frequency;
    EXPECT_LE(parked, 20000.0);
    EXPECT_GT(parked, 19000.0);
    s.setFrequency(0, 30000.0f);
    runBlocks(s, b, 60, 16);
    EXPECT_EQ(bank.root.sections[0].frequency, parked);
}

TEST(SmoothBandSplitterTest, OneBandCopiesTheInputAndLeavesTheRest)
{
    CSmoothBandSplitter s;
    s.setBandCount(1);
    StereoBlock b(16);
    for (int j = 0; j < 16; ++j) {
        b.left[j] = 0.1f * j;
        b.right[j] = -0.2f * j;
    }
    for (int k = 2; k < 8; ++k)
        b.band[k].assign(16, 5.0f);
    s.processStereo(b.in, b.pairs, 16);
    EXPECT_EQ(b.band[0], b.left);
    EXPECT_EQ(b.band[1], b.right);
    for (int k = 2; k < 8; ++k)
        EXPECT_EQ(b.band[k][3], 5.0f);
    EXPECT_EQ(s.getGlidedFrequency(0), 1.0f);
}

TEST(SmoothBandSplitterTest, SlopeReachesTheBankAtTheNextBlock)
{
    CSmoothBandSplitter s;
    s.setSlope(24);
    EXPECT_EQ(s.getBank().root.sections[0].order, 5); // not written from the parameter thread
    StereoBlock b(8);
    s.processStereo(b.in, b.pairs, 8);
    EXPECT_EQ(s.getBank().root.sections[0].order, 2);
    EXPECT_EQ(s.getBank().highBranch.sections[1].order, 2);
    s.setSlope(96);
    s.setSampleRate(96000.0f);
    s.processStereo(b.in, b.pairs, 8);
    EXPECT_EQ(s.getBank().lowBranch.sections[0].order, 8);
    EXPECT_EQ(s.getBank().lowBranch.sections[0].sampleRate, 96000.0);
}

class SmoothSplitterSumTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

// After the glide has settled, an impulse through the running splitter comes out as an allpass: flat sum.
TEST_P(SmoothSplitterSumTest, SettledSplitSumsFlat)
{
    const auto [slope, bands] = GetParam();
    CSmoothBandSplitter s;
    s.setSampleRate(48000.0f);
    s.setSlope(slope);
    s.setBandCount(bands);
    s.setFrequency(0, 150.0f);
    s.setFrequency(1, 1200.0f);
    s.setFrequency(2, 7000.0f);
    StereoBlock silent(64);
    runBlocks(s, silent, 80, 64);
    s.reset();
    const int n = 1 << 14;
    StereoBlock b(n);
    b.left[0] = 1.0f;
    b.right[0] = 1.0f;
    s.processStereo(b.in, b.pairs, n);
    for (double f : {40.0, 150.0, 1200.0, 7000.0, 18000.0}) {
        const double w = 2.0 * kPi * f / 48000.0;
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j) {
            const double v = double(b.band[0][j]) + b.band[2][j] + b.band[4][j] + b.band[6][j];
            re += v * std::cos(w * j);
            im -= v * std::sin(w * j);
        }
        EXPECT_NEAR(std::hypot(re, im), 1.0, 1e-4) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(SlopesAndBands, SmoothSplitterSumTest,
                         ::testing::Combine(::testing::Values(12, 24, 36, 48, 96), ::testing::Values(2, 3, 4)));

TEST(SmoothBandSplitterTest, GlidingFourBandSplitAllocatesNothing)
{
    CSmoothBandSplitter s;
    s.setSampleRate(48000.0f);
    s.setSlope(48);
    s.setBandCount(4);
    StereoBlock b(256);
    for (int j = 0; j < 256; ++j)
        b.left[j] = b.right[j] = std::sin(0.05f * j);
    s.processStereo(b.in, b.pairs, 256); // settings taken
    AllocationCounter counter;
    for (int block = 0; block < 200; ++block) {
        if (block % 20 == 0) {
            s.setFrequency(0, 80.0f + block);
            s.setFrequency(1, 900.0f + 10.0f * block);
            s.setFrequency(2, 9000.0f - 10.0f * block);
        }
        s.processStereo(b.in, b.pairs, 256);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_NE(s.getBank().lowBranch.sections[0].frequency, 1000.0);
}

// A parameter thread moves every setting while the audio thread splits: nothing tears, the output stays finite.
TEST(ConcurrentSmoothBandSplitterTest, SettingsWhileProcessing)
{
    CSmoothBandSplitter s;
    std::atomic<bool> stop{false};
    std::thread parameters([&] {
        int i = 0;
        while (!stop.load()) {
            s.setFrequency(i % 3, 50.0f + 97.0f * static_cast<float>(i % 150));
            if (i % 50 == 0)
                s.setSlope(CSmoothBandSplitter::kSlopeTable[(i / 50) % 5]);
            if (i % 70 == 0)
                s.setBandCount(1 + (i / 70) % 4);
            if (i % 90 == 0)
                s.setSampleRate(i % 180 == 0 ? 48000.0f : 44100.0f);
            ++i;
        }
    });
    StereoBlock b(128);
    for (int j = 0; j < 128; ++j)
        b.left[j] = b.right[j] = std::sin(0.1f * j);
    bool finite = true;
    for (int block = 0; block < 2000; ++block) {
        s.processStereo(b.in, b.pairs, 128);
        for (int k = 0; k < 8; ++k)
            finite = finite && std::isfinite(b.band[k][127]);
    }
    stop = true;
    parameters.join();
    EXPECT_TRUE(finite);
}

} // namespace
