/*
 * Feeds stereo blocks to a limiter that works in place and checks its delay, its ceiling, its
 * recovery after a reset and its automatic release. Each test builds its own limiter and, unless
 * it sets a rate, relies on the default with its 66 samples of delay, so output i belongs to input
 * i - 66. Within one limiter the gain and the delay line carry over from call to call.
 */
#include "dsp/CTwoStageLimiter.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The lookahead is 1.5 ms at 44100 Hz and keeps those 66 samples at every other rate.
TEST(TwoStageLimiterTest, LookaheadKeepsItsSamplesAtEveryRate)
{
    // At 44100 Hz, 1.5 ms is 66.15 samples, cut to 66; at 96000 Hz the same 66 samples last only
    // about 0.69 ms.
    struct Case {
        float rate;
        int samples;
    } cases[] = {{44100.0f, 66}, {48000.0f, 66}, {96000.0f, 66}, {22050.0f, 66}};
    for (const Case& c : cases) {
        DSP::CTwoStageLimiter lim;
        lim.setSampleRate(c.rate);
        EXPECT_EQ(lim.getLookaheadSamples(), c.samples) << c.rate;
        // The impulse comes out exactly that many samples later.
        std::vector<float> l(400, 0.0f), r(400, 0.0f);
        // Both impulses stay below the ceiling of 1, so they must come out bit for bit; their
        // different values and signs would expose swapped channels.
        l[10] = 0.5f;
        r[10] = -0.25f;
        lim.process(l.data(), r.data(), 400);
        for (int i = 0; i < 400; ++i) {
            ASSERT_EQ(l[i], i == 10 + c.samples ? 0.5f : 0.0f) << c.rate << " at " << i;
            ASSERT_EQ(r[i], i == 10 + c.samples ? -0.25f : 0.0f) << c.rate << " at " << i;
        }
    }
    // Neither zero nor NaN changes the rate of a fresh limiter. As no valid rate was set before,
    // this does not tell keeping the old rate from returning to the default.
    DSP::CTwoStageLimiter lim;
    lim.setSampleRate(0.0f);
    lim.setSampleRate(std::nanf(""));
    EXPECT_EQ(lim.getSampleRate(), 44100.0f);
    EXPECT_EQ(lim.getLookaheadSamples(), 66);
}

TEST(TwoStageLimiterTest, ConstantOverloadSettlesAtTheCeiling)
{
    DSP::CTwoStageLimiter lim;
    const int n = 44100;
    std::vector<float> l(n, 2.0f), r(n, 2.0f);
    {
        // The counter starts after the vectors are built, so only allocations made during
        // processing can raise it.
        AllocationCounter counter;
        lim.process(l.data(), r.data(), n);
        EXPECT_EQ(counter.count(), 0u);
    }
    // The delay line starts out silent, so the first 66 outputs are zero whatever comes in.
    for (int i = 0; i < 66; ++i)
        ASSERT_EQ(l[i], 0.0f) << i;
    // No tolerance here: the jump to 2.0 must be held from the first delayed sample on, not just
    // once the gain has settled.
    for (int i = 66; i < n; ++i)
        ASSERT_LE(std::fabs(l[i]), 1.0f) << i;
    // An input of 2.0 settles at a gain of about 0.5, hence 1.0 at the output.
    EXPECT_NEAR(l[n - 1], 1.0f, 1e-5f);
    EXPECT_NEAR(r[n - 1], 1.0f, 1e-5f);
    EXPECT_NEAR(lim.getMeter(), 2.0f, 1e-4f);
}

TEST(TwoStageLimiterTest, EveryOutputWithinTheCeilingWhateverTheInput)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (float release : {100.0f, 5.0f, 0.5f}) {
        // One limiter lives through all 40 blocks, so a block also meets the gain and delayed
        // samples left by the one before.
        DSP::CTwoStageLimiter lim;
        ASSERT_TRUE(lim.setReleaseMs(release));
        for (int block = 0; block < 40; ++block) {
            std::vector<float> l(512), r(512);
            for (int i = 0; i < 512; ++i) {
                // Six samples per block (0, 97, ... 485) are scaled by 1000; the rest step through
                // gains 0, 8, 16, 24 and 32, so spikes also fall into silence.
                const float gain = (i % 97 == 0) ? 1000.0f : 8.0f * float(block % 5);
                l[i] = dist(gen) * gain;
                r[i] = dist(gen) * gain;
            }
            // The blocks after this one show whether a NaN or infinity lingers in the state: a NaN
            // output fails the check below, since comparisons with NaN are false.
            if (block == 7) {
                l[3] = std::nanf("");
                r[9] = INFINITY;
            }
            lim.process(l.data(), r.data(), 512);
            for (int i = 0; i < 512; ++i) {
                ASSERT_LE(std::fabs(l[i]), 1.0f) << release << " block " << block << " at " << i;
                ASSERT_LE(std::fabs(r[i]), 1.0f) << release << " block " << block << " at " << i;
            }
        }
    }
}

TEST(TwoStageLimiterTest, QuietInputPassesUnchangedAfterReset)
{
    DSP::CTwoStageLimiter lim;
    std::vector<float> loud(1000, 3.0f), loud2(1000, 3.0f);
    // Drives the gain well below 1 first; without a full reset, the exact comparison below would
    // fail on a leftover reduction.
    lim.process(loud.data(), loud2.data(), 1000);
    lim.reset();
    const int n = 2000;
    std::vector<float> l(n), r(n), inL(n), inR(n);
    for (int i = 0; i < n; ++i) {
        inL[i] = l[i] = 0.9f * float(std::sin(0.01 * i));
        inR[i] = r[i] = -0.5f * float(std::cos(0.03 * i));
    }
    lim.process(l.data(), r.data(), n);
    for (int i = 66; i < n; ++i) {
        ASSERT_EQ(l[i], inL[i - 66]) << i;
        ASSERT_EQ(r[i], inR[i - 66]) << i;
    }
}

TEST(TwoStageLimiterTest, AutomaticReleaseFallsTowardItsFloor)
{
    DSP::CTwoStageLimiter lim;
    EXPECT_FALSE(lim.setReleaseMs(-1.0f));
    EXPECT_FALSE(lim.setReleaseMs(std::nanf("")));
    ASSERT_TRUE(lim.setReleaseMs(0.5f));
    lim.reset(); // envelope 1.0: the first target is about 29.6 ms
    float l = 0.0f, r = 0.0f;
    lim.process(&l, &r, 1);
    EXPECT_NEAR(lim.getAutoReleaseMs(), 29.6f, 0.1f);
    std::vector<float> silence(44100, 0.0f), silence2(44100, 0.0f);
    // One second of silence lets the envelope decay from 1.0, and the release time falls with it
    // from about 29.6 ms to 21 ms.
    lim.process(silence.data(), silence2.data(), 44100);
    EXPECT_NEAR(lim.getAutoReleaseMs(), 21.0f, 0.05f);
    // The two checks together demand a small but normal positive value: a subnormal fails the
    // first, an exact zero the second.
    EXPECT_NE(std::fpclassify(lim.getEnvelope()), FP_SUBNORMAL);
    EXPECT_GT(lim.getEnvelope(), 0.0f);
}

} // namespace
