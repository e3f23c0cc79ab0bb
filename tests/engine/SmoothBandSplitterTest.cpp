#include "engine/crossover/CSmoothBandSplitter.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(SmoothBandSplitterTest, AFreshSplitterStartsAtItsTargets)
{
    CSmoothBandSplitter s;
    s.setFrequency(0, 124.0f);
    s.setFrequency(1, 744.0f);
    s.setFrequency(2, 4027.0f);
    StereoBlock b(32);
    s.processStereo(b.in, b.pairs, 32);
    EXPECT_EQ(s.getGlidedFrequency(0), 124.0f);
    EXPECT_EQ(s.getBank().lowBranch.sections[0].frequency, 124.0); // four bands: the low split is the low branch
    EXPECT_EQ(s.getBank().root.sections[1].frequency, 744.0);
    EXPECT_EQ(s.getBank().highBranch.sections[0].frequency, 4027.0);
}

// Samples of the stream until the low split has covered half of a glide from 350 to 4027 Hz, and until it lands.
std::pair<long, long> glideTimes(float rate, const std::vector<int>& blocks)
{
    CSmoothBandSplitter s;
    s.setSampleRate(rate);
    StereoBlock b(4096);
    s.processStereo(b.in, b.pairs, 16); // starts at 350 Hz
    s.setFrequency(0, 4027.0f);
    long done = 0, half = -1;
    for (size_t k = 0; s.getGlidedFrequency(0) != 4027.0f && done < 10 * static_cast<long>(rate); ++k) {
        const int n = blocks[k % blocks.size()];
        s.processStereo(b.in, b.pairs, n);
        done += n;
        if (half < 0 && s.getGlidedFrequency(0) >= 0.5f * (350.0f + 4027.0f))
            half = done;
    }
    return {half, done};
}

// A glide takes the same time at every block length and rate: half the distance in 11.6 ms (512 samples at
// 44.1 kHz), within one step of its grid, and it lands exactly on the target after some 20 half lives (about
// the 25 blocks of 512 samples a glide used to take at 44.1 kHz).
TEST(SmoothBandSplitterTest, GlideRunsInTimeNotInBlocks)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        const double halfLife = CSmoothBandSplitter::kGlideHalfLifeSeconds * rate;
        const auto [half, land] = glideTimes(rate, {64});
        EXPECT_NEAR(static_cast<double>(half), halfLife, CSmoothBandSplitter::kGlideStepSamples) << rate;
        EXPECT_GT(land, 18 * halfLife) << rate;
        EXPECT_LT(land, 30 * halfLife) << rate;
        // Blocks of any other length see the same steps (measured at their block ends).
        const auto [oddHalf, oddLand] = glideTimes(rate, {1, 7, 3, 333, 64});
        EXPECT_NEAR(static_cast<double>(oddHalf), static_cast<double>(half), 333.0) << rate;
        EXPECT_NEAR(static_cast<double>(oddLand), static_cast<double>(land), 333.0) << rate;
    }
}

// While crossovers glide, the bands come out the same however the stream is cut into blocks.
TEST(SmoothBandSplitterTest, GlidingOutputDoesNotDependOnTheBlocks)
{
    auto render = [](const std::vector<int>& blocks) {
        CSmoothBandSplitter s;
        s.setSlope(48);
        s.setFrequency(0, 124.0f);
        s.setFrequency(1, 744.0f);
        s.setFrequency(2, 4027.0f);
        const int total = 20000;
        std::vector<float> in(total);
        for (int j = 0; j < total; ++j)
            in[j] = static_cast<float>(0.3 * std::sin(0.013 * j) + 0.2 * std::sin(0.41 * j));
        std::vector<std::vector<float>> out(8, std::vector<float>(total));
        StereoBlock b(4096);
        int done = 0;
        for (size_t k = 0; done < total; ++k) {
            if (done == 1000) { // a move of every split, as automation would make
                s.setFrequency(0, 300.0f);
                s.setFrequency(1, 2000.0f);
                s.setFrequency(2, 9000.0f);
            }
            const int n = std::min(blocks[k % blocks.size()], total - done);
            std::copy_n(in.begin() + done, n, b.left.begin());
            std::copy_n(in.begin() + done, n, b.right.begin());
            s.processStereo(b.in, b.pairs, n);
            for (int c = 0; c < 8; ++c)
                std::copy_n(b.band[c].begin(), n, out[c].begin() + done);
            done += n;
        }
        return out;
    };
    // Changes arrive at a block start: 1000 is one in every cut below.
    const auto reference = render({1000, 64});
    for (const std::vector<int>& blocks : {std::vector<int>{1000, 4096}, std::vector<int>{1000, 1, 5, 250, 17}})
        EXPECT_EQ(render(blocks), reference);
}

// After a restart the splitter runs as a new one given the same settings, bit for bit: its crossovers start at
// their targets from cleared filters, and a glide later on steps on the grid a new splitter's stream would. A reset
// alone (a new network inside a running stream) keeps the grid of the stream, as it always did.
TEST(SmoothBandSplitterTest, ARestartedSplitterRunsAsANewOne)
{
    auto setUp = [](CSmoothBandSplitter& s, float scale) {
        s.setSlope(48);
        s.setFrequency(0, 124.0f * scale);
        s.setFrequency(1, 744.0f * scale);
        s.setFrequency(2, 4027.0f * scale);
    };
    // 6000 samples of a two-tone signal from sample `from` on, in blocks of 100, the splits moving at 1000.
    auto render = [](CSmoothBandSplitter& s, int from, float level) {
        std::vector<std::vector<float>> out(8);
        StereoBlock b(100);
        for (int done = 0; done < 6000; done += 100) {
            if (done == 1000) {
                s.setFrequency(0, 300.0f);
                s.setFrequency(2, 9000.0f);
            }
            for (int j = 0; j < 100; ++j) {
                const double t = from + done + j;
                b.left[j] = static_cast<float>(level * (0.3 * std::sin(0.013 * t) + 0.2 * std::sin(0.41 * t)));
                b.right[j] = static_cast<float>(level * 0.4 * std::sin(0.07 * t));
            }
            s.processStereo(b.in, b.pairs, 100);
            for (int c = 0; c < 8; ++c)
                out[c].insert(out[c].end(), b.band[c].begin(), b.band[c].end());
        }
        return out;
    };
    CSmoothBandSplitter fresh;
    setUp(fresh, 1.0f);
    const auto reference = render(fresh, 0, 1.0f);
    for (bool restart : {true, false}) {
        CSmoothBandSplitter used;
        setUp(used, 1.5f);
        StereoBlock loud(37);
        std::fill(loud.left.begin(), loud.left.end(), 2.0f);
        runBlocks(used, loud, 90, 37); // 3330 samples: the grid stands 62 samples from a step
        setUp(used, 1.0f);
        if (restart)
            used.restart();
        else
            used.reset();
        const auto out = render(used, 0, 1.0f);
        if (restart) {
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(TestSupport::largestDifference(out[c], reference[c]), 0.0) << "band channel " << c;
        } else {
            EXPECT_NE(out, reference) << "a reset keeps the stream's glide grid";
        }
    }
}

// Two bands, splits at 500, 3000 and 9000 Hz.
void setTwoBandsAndSplits(CSmoothBandSplitter& s)
{
    s.setBandCount(2);
    s.setFrequency(0, 500.0f);
    s.setFrequency(1, 3000.0f);
    s.setFrequency(2, 9000.0f);
}

TEST(SmoothBandSplitterTest, TwoBandsFeedOnlyTheRoot)
{
    CSmoothBandSplitter s;
    setTwoBandsAndSplits(s);
    StereoBlock b(16);
    runBlocks(s, b, 60, 16);
    const CCrossoverBank& bank = s.getBank();
    EXPECT_EQ(bank.root.sections[0].frequency, 500.0);
    EXPECT_EQ(bank.root.sections[1].frequency, 500.0);
    EXPECT_EQ(s.getGlidedFrequency(1), 3000.0f); // at its target, reaching nothing
    EXPECT_FALSE(bank.lowBranch.enabled || bank.highBranch.enabled);
    EXPECT_EQ(bank.lowBranch.sections[0].frequency, 1000.0);
    EXPECT_EQ(bank.highBranch.sections[0].frequency, 1000.0);

    // A split parked above 20000 Hz: the crossover follows the glide up to the last step at or below 20000 Hz
    // and stays there.
    s.setFrequency(0, 22050.0f);
    runBlocks(s, b, 1500, 16);
    EXPECT_EQ(s.getGlidedFrequency(0), 22050.0f);
    const double parked = bank.root.sections[0].frequency;
    EXPECT_LE(parked, 20000.0);
    EXPECT_GT(parked, 19000.0);
    s.setFrequency(0, 30000.0f);
    runBlocks(s, b, 1500, 16);
    EXPECT_EQ(bank.root.sections[0].frequency, parked);
}

// A new network (band count, cleared state) starts with every crossover at its split's target, the splits now
// driving other crossovers included; only such changes count as a change of the structure, a glide does not.
TEST(SmoothBandSplitterTest, ANewNetworkStartsAtTheTargets)
{
    CSmoothBandSplitter s;
    setTwoBandsAndSplits(s);
    StereoBlock b(16);
    runBlocks(s, b, 4, 16);
    const uint32_t version = s.getStructureVersion();
    s.setFrequency(0, 400.0f); // glides: the same network
    runBlocks(s, b, 4, 16);
    EXPECT_EQ(s.getStructureVersion(), version);
    EXPECT_NE(s.getGlidedFrequency(0), 400.0f);

    s.setBandCount(4);
    runBlocks(s, b, 1, 16);
    EXPECT_NE(s.getStructureVersion(), version);
    const CCrossoverBank& bank = s.getBank();
    EXPECT_EQ(bank.lowBranch.sections[0].frequency, 400.0);
    EXPECT_EQ(bank.root.sections[0].frequency, 3000.0);
    EXPECT_EQ(bank.highBranch.sections[1].frequency, 9000.0);
    const uint32_t four = s.getStructureVersion();
    s.reset();
    runBlocks(s, b, 1, 16);
    EXPECT_NE(s.getStructureVersion(), four);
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
