#include "dsp/CBlockDelay.h"
#include "dsp/CPeakWindow.h"
#include "framework/CStereoBuffer.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs a ramp (left 1, 2, 3, ..., right the negated ramp) through the delay in blocks of the given sizes and
// returns the left output; checks that the right channel mirrors it.
std::vector<float> runRamp(DSP::CBlockDelay& delay, const std::vector<int>& blocks, float first = 1.0f)
{
    std::vector<float> out;
    float next = first;
    for (int n : blocks) {
        std::vector<float> l(n), r(n);
        for (int i = 0; i < n; ++i) {
            l[i] = next;
            r[i] = -next;
            next += 1.0f;
        }
        Norix::CStereoBuffer io;
        io.borrow(l.data(), r.data(), n);
        delay.process(io, static_cast<unsigned>(n));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(r[i], -l[i]);
        out.insert(out.end(), l.begin(), l.end());
    }
    return out;
}

std::vector<float> delayedRamp(int total, int delay, float first = 1.0f)
{
    std::vector<float> expected(total);
    for (int t = 0; t < total; ++t)
        expected[t] = t < delay ? 0.0f : first + static_cast<float>(t - delay);
    return expected;
}

} // namespace

TEST(BlockDelayTest, OutputIsTheInputDelaySamplesEarlierForAnyBlockLength)
{
    EXPECT_EQ(
        [] { DSP::CBlockDelay d; d.setLength(3); return runRamp(d, {2, 2, 2}); }(),
        (std::vector<float>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(
        [] { DSP::CBlockDelay d; d.setLength(3); return runRamp(d, {5, 3}); }(),
        (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 5})); // the line held 3, 4, 5 after the first block

    struct Case {
        int delay;
        std::vector<int> blocks;
    };
    const Case cases[] = {
        {64, {64, 64, 64}},          // delay equal to the block length: each block is the previous one
        {100, {1, 7, 250, 3, 99, 100, 101}},
        {1, {1, 1, 5, 2}},
        {0, {4, 4}},
        {700, {2000, 13, 1500}},     // blocks longer than the scratch go in pieces
    };
    for (const Case& c : cases) {
        DSP::CBlockDelay delay;
        delay.setLength(c.delay);
        int total = 0;
        for (int n : c.blocks)
            total += n;
        EXPECT_EQ(runRamp(delay, c.blocks), delayedRamp(total, c.delay)) << "delay " << c.delay;
    }
}

TEST(BlockDelayTest, ClearAndUnsetLengthPassThrough)
{
    DSP::CBlockDelay fresh; // no length yet: the block passes unchanged
    EXPECT_EQ(runRamp(fresh, {4}), (std::vector<float>{1, 2, 3, 4}));

    DSP::CBlockDelay delay;
    delay.setLength(4);
    runRamp(delay, {10});
    delay.clear();
    EXPECT_EQ(runRamp(delay, {6}, 11.0f), (std::vector<float>{0, 0, 0, 0, 11, 12}));
}

// With a reserved maximum, a length change moves only the read position in the kept history: no allocation, and
// right after it the output is the input that many samples earlier.
TEST(BlockDelayTest, LengthChangeWithinReserveKeepsHistoryAndAllocatesNothing)
{
    DSP::CBlockDelay delay;
    delay.setMaxLength(331);
    delay.setMaxBlockSize(256);
    delay.setLength(300);
    runRamp(delay, {256, 256}); // inputs 1..512
    struct Step {
        int length;
        int expected;
    };
    float next = 513.0f;
    std::vector<float> l(364), r(364);
    for (Step s : {Step{20, 20}, Step{331, 331}, Step{5000, 331}, Step{0, 0}, Step{150, 150}}) {
        for (int i = 0; i < 364; ++i)
            l[i] = r[i] = next + static_cast<float>(i);
        Norix::CStereoBuffer first, second;
        first.borrow(l.data(), r.data(), 64);
        second.borrow(l.data() + 64, r.data() + 64, 300);
        AllocationCounter counter;
        delay.setLength(s.length);
        delay.process(first, 64);
        delay.process(second, 300);
        EXPECT_EQ(counter.count(), 0u);
        EXPECT_EQ(delay.getCapacity(), 331);
        EXPECT_EQ(delay.getLength(), s.expected);
        for (int i = 0; i < 364; ++i)
            ASSERT_EQ(l[i], next + static_cast<float>(i - s.expected)) << s.length << " " << i;
        next += 364.0f;
    }
}

TEST(PeakWindowTest, BoundsOverTheWholeWindow)
{
    DSP::CPeakWindow window;
    window.setLength(4);
    const float values[] = {0.5f, -0.25f};
    window.push(values, 2);
    EXPECT_EQ(window.getMaximum(), 0.5f);
    EXPECT_EQ(window.getMinimum(), 0.0f); // two slots still hold 0

    const float more[] = {-0.75f, 0.3f, 0.4f, 0.6f};
    window.push(more, 4); // the window now holds 0.75, 0.3, 0.4, 0.6
    EXPECT_EQ(window.getMaximum(), 0.75f);
    EXPECT_EQ(window.getMinimum(), 0.3f);

    window.setLength(4); // restarts empty
    window.push(values, 1);
    EXPECT_EQ(window.getMaximum(), 0.5f);
    EXPECT_EQ(window.getMinimum(), 0.0f);

    DSP::CPeakWindow empty;
    empty.push(values, 2);
    EXPECT_EQ(empty.getMinimum(), 1.0f);
    EXPECT_EQ(empty.getMaximum(), 1.0f);
    window.setLength(0);
    window.push(values, 2);
    EXPECT_EQ(window.getMinimum(), 1.0f);
    EXPECT_EQ(window.getMaximum(), 1.0f);
}

TEST(PeakWindowTest, ReservedWindowClampsLength)
{
    DSP::CPeakWindow window;
    window.setMaxLength(8);
    window.setLength(100);
    EXPECT_EQ(window.getLength(), 8);
    std::vector<float> values(20, 0.1f);
    values[3] = 2.0f; // pushed out again by the later samples
    AllocationCounter counter;
    window.push(values.data(), 20);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_FLOAT_EQ(window.getMaximum(), 0.1f);
}
