/*
 * Exercises the mono, stereo and fractional delay lines, mostly with ramps, whose values tell
 * directly which input sample came out. A simple line is given a length, optionally after
 * reserving a maximum, then fed by tick, by blocks or by write; each call carries on from the
 * history the previous one left. With a reserve, later length changes stay within one ring and
 * allocate nothing; without one, a longer delay can replace the ring and zero it. The block
 * routines are held against tick as the reference.
 */
#include "dsp/CFractionalDelay.h"
#include "dsp/CFractionalStereoDelay.h"
#include "dsp/CSimpleMonoDelay.h"
#include "dsp/CSimpleStereoDelay.h"
#include "framework/CStereoBuffer.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using DSP::DELAY::CSimpleMonoDelay;
using DSP::DELAY::CSimpleStereoDelay;

namespace {

// Ticks 1, 2, 3, ... through the line and returns what comes out.
std::vector<float> tickRamp(CSimpleMonoDelay& line, int count, float first = 1.0f)
{
    // The history stays in the line between calls, so a second call with a matching first value
    // continues the same ramp.
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(line.tick(first + static_cast<float>(i)));
    return out;
}

} // namespace

TEST(MonoDelayTest, TicksComeOutDelaySamplesLater)
{
    CSimpleMonoDelay line;
    line.setDelaySamples(3);
    EXPECT_EQ(tickRamp(line, 6), (std::vector<float>{0, 0, 0, 1, 2, 3}));
}

TEST(MonoDelayTest, LengthsInMillisecondsAndRateChanges)
{
    CSimpleMonoDelay mono;
    mono.setDelayMs(12.5f);
    // 12.5 ms at 44100 Hz is 551.25 samples, which the mono line takes up to 552 and the stereo
    // line down to 551.
    EXPECT_EQ(mono.getDelaySamples(), 552); // one sample more than the stereo line
    EXPECT_FLOAT_EQ(mono.getDelayMsSetting(), 12.5f);

    CSimpleStereoDelay stereo;
    stereo.setDelayMs(12.5f);
    EXPECT_EQ(stereo.getDelaySamples(), 551);
    EXPECT_EQ(stereo.rightLine().getDelaySamples(), 551);

    CSimpleMonoDelay line;
    line.setDelaySamples(441);
    line.setSampleRate(48000.0f);
    EXPECT_EQ(line.getDelaySamples(), 480);
    EXPECT_EQ(line.getDelayMs(), 10);

    line.setSampleRate(0.0f); // only stored
    EXPECT_EQ(line.getDelaySamples(), 480);
    EXPECT_EQ(line.getDelayMs(), 0);
    line.setSampleRate(44100.0f); // nothing to rescale from after 0
    EXPECT_EQ(line.getDelaySamples(), 480);

    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // A negative, NaN or infinite rate is ignored altogether, unlike 0, which is stored: the
        // previous rate and length both stay.
        line.setSampleRate(bad);
        EXPECT_EQ(line.getSampleRate(), 44100.0f);
        EXPECT_EQ(line.getDelaySamples(), 480);
    }
    line.setDelaySamples(-5);
    EXPECT_EQ(line.getDelaySamples(), 0);
}

TEST(MonoDelayTest, RingGrowsOnlyAndZeroDelayPassesThrough)
{
    CSimpleMonoDelay line;
    EXPECT_EQ(line.getBuffer(), nullptr);
    line.reset(); // nothing to clear
    EXPECT_EQ(line.tick(7.0f), 7.0f); // without a ring the line passes through

    line.setDelaySamples(100);
    // The ring holds twice the delay plus one: 100 gives 201, and 150 further down gives 301. A
    // shorter delay keeps the ring and its address.
    EXPECT_EQ(line.getBufferSize(), 201);
    const float* ring = line.getBuffer();
    line.setDelaySamples(10);
    EXPECT_EQ(line.getBufferSize(), 201);
    EXPECT_EQ(line.getBuffer(), ring);

    // Leaves non-zero samples in the ring, so that the zeros found after it grows show that none
    // were carried over.
    tickRamp(line, 50);
    line.setDelaySamples(150);
    ASSERT_EQ(line.getBufferSize(), 301);
    for (int i = 0; i < 301; ++i)
        ASSERT_EQ(line.getBuffer()[i], 0.0f) << i;

    line.setDelaySamples(0);
    EXPECT_EQ(tickRamp(line, 3, 5.0f), (std::vector<float>{5, 6, 7}));
}

TEST(MonoDelayTest, PerSampleSlotsOfTheBaseDoNothing)
{
    CSimpleMonoDelay line;
    line.setDelaySamples(2);
    float x = 0.75f;
    line.processSampleInPlace(&x);
    EXPECT_EQ(x, 0.75f);
    float l = 1.0f, r = 2.0f;
    line.processStereoSampleInPlace(&l, &r);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(r, 2.0f);
    EXPECT_EQ(line.getLatencySamples(), 0);

    // The block slots run through tick.
    float block[4] = {1, 2, 3, 4};
    // The two leading zeros also show that the per-sample calls above fed nothing into the line.
    line.processBlockInPlace(block, 4);
    EXPECT_EQ(std::vector<float>(block, block + 4), (std::vector<float>{0, 0, 1, 2}));
}

// A length change keeps the line's history: right after it, the output is the input that many samples earlier
// (not stale ring contents), whether the line shrinks or grows.
TEST(MonoDelayTest, LengthChangeKeepsHistory)
{
    struct Case {
        int from, to;
    };
    for (Case c : {Case{10, 4}, Case{4, 9}, Case{30, 1}, Case{1, 30}, Case{7, 0}}) {
        CSimpleMonoDelay line;
        // Without the reserve, a change to a longer delay could replace the ring and zero the
        // history being checked.
        line.setMaxDelaySamples(30);
        line.setDelaySamples(c.from);
        tickRamp(line, 100); // inputs 1..100
        line.setDelaySamples(c.to);
        const std::vector<float> out = tickRamp(line, 5, 101.0f);
        // For 10 to 4, the first sample after the change is 101 - 4 = 97; for 7 to 0 it is 101
        // itself.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out[i], 101.0f + i - c.to) << c.from << " -> " << c.to << " at " << i;
    }
}

TEST(MonoDelayTest, ReservedLineClampsAndNeverReallocatesOnLengthChange)
{
    CSimpleMonoDelay line;
    line.setMaxDelayMs(7.5f); // 331 samples at 44100 Hz, one more for the mono rounding
    EXPECT_EQ(line.getCapacity(), 332);
    const float* ring = line.getBuffer();
    const int size = line.getBufferSize();

    line.setDelayMs(7.5f);
    // 7.5 ms is 330.75 samples, so the mono rounding gives 331, one below the capacity, while 5000
    // is cut to the full 332.
    EXPECT_EQ(line.getDelaySamples(), 331);
    line.setDelaySamples(5000);
    EXPECT_EQ(line.getDelaySamples(), 332);
    for (int n : {0, 1, 200, 332, 17}) {
        AllocationCounter counter;
        line.setDelaySamples(n);
        float block[64] = {};
        line.processInPlace(block, 64);
        EXPECT_EQ(counter.count(), 0u);
        EXPECT_EQ(line.getBuffer(), ring);
        EXPECT_EQ(line.getBufferSize(), size);
    }

    // A new rate (processing stopped) resizes the reserve for the same time.
    line.setDelaySamples(331);
    line.setSampleRate(96000.0f);
    // 7.5 ms at 96000 Hz is exactly 720 samples; the mono conversion still adds one, hence 721.
    // The current length is rescaled on its own: 331 * 96000 / 44100 is about 720.5, and the
    // fraction is dropped.
    EXPECT_EQ(line.getCapacity(), 721);
    EXPECT_EQ(line.getDelaySamples(), 720);
    line.setDelayMs(7.5f);
    EXPECT_EQ(line.getDelaySamples(), 721);
}

TEST(MonoDelayTest, BlockRoutinesMatchTicksAndWriteLengthensTheDelay)
{
    CSimpleMonoDelay reference, blocks;
    reference.setDelaySamples(5);
    blocks.setDelaySamples(5);
    std::vector<float> in(37);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i + 1);
    std::vector<float> out(in.size());
    blocks.processBlock(in.data(), out.data(), 20);
    blocks.processBlock(in.data() + 20, out.data() + 20, 17);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], reference.tick(in[i])) << i;

    CSimpleMonoDelay line;
    line.setDelaySamples(3);
    const float extra[2] = {100, 200};
    // write stores samples without reading any, so the two extra ones add to the delay: the ramp's
    // 1 comes out at the sixth tick, 3 + 2 = 5 samples late.
    line.write(extra, 2);
    EXPECT_EQ(tickRamp(line, 7), (std::vector<float>{0, 0, 0, 100, 200, 1, 2}));
}

TEST(StereoDelayTest, ProcessDelaysBothChannelsAndResetClears)
{
    CSimpleStereoDelay delay;
    delay.setDelaySamples(2);
    float l[5] = {1, 2, 3, 4, 5}, r[5] = {-1, -2, -3, -4, -5};
    float ol[5] = {}, orr[5] = {};
    Norix::CStereoBuffer in, out;
    in.borrow(l, r, 5);
    out.borrow(ol, orr, 5);
    delay.process(in, out, 5);
    EXPECT_EQ(std::vector<float>(ol, ol + 5), (std::vector<float>{0, 0, 1, 2, 3}));
    EXPECT_EQ(std::vector<float>(orr, orr + 5), (std::vector<float>{0, 0, -1, -2, -3}));

    delay.processInPlace(in, 5); // the lines still hold 4, 5 and -4, -5
    EXPECT_EQ(std::vector<float>(l, l + 5), (std::vector<float>{4, 5, 1, 2, 3}));

    delay.reset();
    float a = 9, b = 8;
    delay.processSample(&a, &b);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);

    delay.setSampleRate(88200.0f);
    EXPECT_EQ(delay.getSampleRate(), 88200.0f);
    EXPECT_EQ(delay.getDelaySamples(), 4);
    EXPECT_EQ(delay.rightLine().getDelaySamples(), 4);
}

TEST(FractionalDelayTest, WholeAndHalfSampleDelays)
{
    DSP::DELAY::CFractionalDelay line;
    line.setLength(16);
    std::vector<float> in(12), out(12);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i + 1);
    line.process(in.data(), out.data(), 2.0f, 12); // d + 1 = 3 samples
    EXPECT_EQ(out[5], in[2]);
    EXPECT_EQ(out[11], in[8]);

    DSP::DELAY::CFractionalStereoDelay stereo;
    stereo.setLength(16);
    std::vector<float> outL(12), outR(12);
    stereo.process(in.data(), in.data(), outL.data(), outR.data(), 0.0f, 1.5f, 12);
    EXPECT_EQ(outL[6], in[5]);                              // one sample
    // Position 6 - 2.5 = 3.5 lies midway between in[3] = 4 and in[4] = 5, so 4.5 is expected.
    EXPECT_FLOAT_EQ(outR[6], 0.5f * (in[3] + in[4]));       // two and a half samples
    // Delays out of range stay inside the ring.
    stereo.process(in.data(), in.data(), outL.data(), outR.data(), -4.0f, 1e9f, 12);
    // Together the two calls cover a negative delay, a huge one, NaN and exactly the set length of
    // 16. The outputs are not compared, so a stray read would show only as a crash or under a
    // memory checker.
    stereo.process(in.data(), in.data(), outL.data(), outR.data(), std::nanf(""), 16.0f, 12);
}

// Blocks in place give what ticking sample by sample gives: for delays below and above the length from which
// blocks move as copies, across the ring's wrap, after a length change within the block sequence and after a
// write that lengthened the effective delay.
TEST(MonoDelayTest, BlocksInPlaceMatchTicks)
{
    const int blocks[] = {1, 5, 64, 300, 17, 512, 3};
    for (int delay : {0, 1, 15, 16, 17, 100, 333}) {
        CSimpleMonoDelay byBlock, byTick;
        for (CSimpleMonoDelay* line : {&byBlock, &byTick}) {
            // The reserve has to cover the longest effective delay: 333 plus the 7 samples written
            // later is 340.
            line->setMaxDelaySamples(400);
            line->setDelaySamples(delay);
        }
        float next = 1.0f;
        for (int round = 0; round < 3; ++round) {
            for (int n : blocks) {
                std::vector<float> x(n), expected(n);
                for (int i = 0; i < n; ++i)
                    x[i] = next++;
                // The ticks come first because processInPlace overwrites x, which they read.
                for (int i = 0; i < n; ++i)
                    expected[i] = byTick.tick(x[i]);
                byBlock.processInPlace(x.data(), static_cast<unsigned>(n));
                ASSERT_EQ(x, expected) << "delay " << delay << ", block " << n << ", round " << round;
            }
            // Round 1 therefore runs after the extra write and round 2 after a length change, for
            // example from 333 to 333 / 2 + 20 = 186. Both lines get the same treatment, so tick
            // remains a valid reference.
            if (round == 0) {
                const float extra[7] = {-1, -2, -3, -4, -5, -6, -7};
                byBlock.write(extra, 7);
                byTick.write(extra, 7);
            } else {
                byBlock.setDelaySamples(delay / 2 + 20);
                byTick.setDelaySamples(delay / 2 + 20);
            }
        }
    }
}
