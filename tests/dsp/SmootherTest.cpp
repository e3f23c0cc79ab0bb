#include "dsp/CGainBalanceSmoother.h"
#include "dsp/CGainSmoother.h"
#include "dsp/CMixSmoother.h"
#include "dsp/CSwitchFade.h"
#include "framework/CStereoBuffer.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Two owned channels of constant values and a view over them.
struct StereoBlock {
    std::vector<float> left, right;
    Norix::CStereoBuffer io;
    StereoBlock(int frames, float l, float r) : left(frames, l), right(frames, r)
    {
        io.borrow(left.data(), right.data(), frames);
    }
};

// The ramp law of the gain and mix smoothers, written out: the distance in single precision, scaled by 0.005
// and added in double precision, rounded to float.
float referenceStep(float g, float t)
{
    return static_cast<float>(static_cast<double>(g) + static_cast<double>(static_cast<float>(t - g)) * 0.005);
}

// The balance smoother's law: the product in single precision, 1e-19 and the sum in double precision.
float referenceBalanceStep(float v, float t)
{
    return static_cast<float>(static_cast<double>(v) + 1e-19 + static_cast<double>((t - v) * 0.005f));
}

bool isDenormal(float x)
{
    return std::fpclassify(x) == FP_SUBNORMAL;
}

} // namespace

TEST(GainSmootherTest, FreshSmootherLeavesAudioUntouchedAndZeroDbIsUnity)
{
    DSP::CGainSmoother gain;
    StereoBlock block(16, 0.3f, -0.7f);
    gain.processStereo(block.io, 16);
    EXPECT_EQ(block.left, std::vector<float>(16, 0.3f));
    EXPECT_EQ(block.right, std::vector<float>(16, -0.7f));
    gain.setTargetDb(0.0f);
    EXPECT_EQ(gain.getTarget(), 1.0f);
    gain.setTargetDb(-6.0f);
    EXPECT_FLOAT_EQ(gain.getTarget(), std::pow(10.0f, -0.3f));
    gain.setTarget(std::nanf("")); // refused
    gain.setTargetDb(std::nanf(""));
    EXPECT_FLOAT_EQ(gain.getTarget(), std::pow(10.0f, -0.3f));
}

TEST(GainSmootherTest, RampFollowsTheLawSampleBySample)
{
    DSP::CGainSmoother gain;
    gain.setTargetDb(-6.0f);
    const float target = gain.getTarget();
    StereoBlock block(256, 1.0f, 0.5f);
    gain.processStereo(block.io, 256);
    float g = 1.0f;
    for (int i = 0; i < 256; ++i) {
        g = referenceStep(g, target);
        ASSERT_EQ(block.left[i], g) << i;
        ASSERT_EQ(block.right[i], 0.5f * g) << i;
    }
    EXPECT_EQ(gain.getCurrent(), g);
    EXPECT_GT(gain.getCurrent(), target);
    EXPECT_LT(gain.getCurrent(), 1.0f);

    // Redirecting the ramp mid-way continues from where it stands.
    gain.setTarget(2.0f);
    StereoBlock more(8, 1.0f, 1.0f);
    gain.processMono(more.left.data(), 8);
    for (int i = 0; i < 8; ++i) {
        g = referenceStep(g, 2.0f);
        ASSERT_EQ(more.left[i], g);
    }
}

// The settle test: the number of one-sample blocks until each smoother settles after a full step.
TEST(SmootherTest, SettleTimesAfterAFullStep)
{
    auto countBlocks = [](auto& smoother, auto process) {
        int blocks = 0;
        while (smoother.isMoving() && blocks < 100000) {
            process();
            ++blocks;
        }
        return blocks;
    };
    DSP::CGainSmoother gain;
    gain.setTarget(0.0f);
    StereoBlock one(1, 1.0f, 1.0f);
    EXPECT_NEAR(countBlocks(gain, [&] { gain.processStereo(one.io, 1); }), 1838, 1);

    DSP::CGainBalanceSmoother balance;
    balance.setTarget(0.0f);
    EXPECT_NEAR(countBlocks(balance, [&] { balance.process(one.io, 1); }), 1378, 1);

    DSP::CMixSmoother mix;
    mix.setTarget(0.0f);
    StereoBlock dry(1, 0.0f, 0.0f);
    EXPECT_NEAR(countBlocks(mix, [&] { mix.mix(one.io, dry.io, 1); }), 2756, 1);
}

// The gain and mix smoothers land on their targets at the same sample however the stream is cut into blocks.
TEST(SmootherTest, GainAndMixLandAtTheSameSampleAtAnyBlockSize)
{
    constexpr int kFrames = 4000;
    auto render = [](int block) {
        DSP::CGainSmoother gain;
        DSP::CMixSmoother mix;
        gain.setTarget(0.25f);
        mix.setTarget(0.75f);
        std::vector<float> out;
        for (int done = 0; done < kFrames; done += block) {
            const int n = std::min(block, kFrames - done);
            StereoBlock wet(n, 1.0f, -0.5f), dry(n, 0.125f, 0.25f);
            gain.processStereoMetered(wet.io, static_cast<unsigned>(n));
            mix.mix(wet.io, dry.io, static_cast<unsigned>(n));
            out.insert(out.end(), wet.left.begin(), wet.left.end());
            out.insert(out.end(), wet.right.begin(), wet.right.end());
        }
        return out;
    };
    // Interleaved per block, so compare channel by channel.
    auto split = [](const std::vector<float>& v, int block) {
        std::vector<float> left, right;
        for (int done = 0; done < kFrames; done += block) {
            const int n = std::min(block, kFrames - done);
            const size_t at = 2 * static_cast<size_t>(done);
            left.insert(left.end(), v.begin() + at, v.begin() + at + n);
            right.insert(right.end(), v.begin() + at + n, v.begin() + at + 2 * n);
        }
        return std::make_pair(left, right);
    };
    const auto reference = split(render(kFrames), kFrames);
    for (int block : {1, 3, 64, 700}) {
        const auto channels = split(render(block), block);
        EXPECT_EQ(channels.first, reference.first) << "blocks of " << block;
        EXPECT_EQ(channels.second, reference.second) << "blocks of " << block;
    }
}

// settle, for a stream that starts afresh: the first block after it is at the target from its first sample,
// exactly as a smoother that has landed there, and a later target glides again.
TEST(SmootherTest, SettleStartsTheNextBlockAtTheTarget)
{
    DSP::CGainSmoother gain;
    gain.setTarget(0.25f);
    gain.settle();
    EXPECT_FALSE(gain.isMoving());
    StereoBlock a(64, 1.0f, -0.5f);
    gain.processStereo(a.io, 64);
    EXPECT_EQ(a.left, std::vector<float>(64, 0.25f));
    EXPECT_EQ(a.right, std::vector<float>(64, -0.125f));
    gain.setTarget(1.0f);
    StereoBlock b(64, 1.0f, 1.0f);
    gain.processStereo(b.io, 64);
    EXPECT_EQ(b.left[0], referenceStep(0.25f, 1.0f));

    DSP::CGainBalanceSmoother balance;
    balance.setTarget(2.0f);
    balance.setBalance(0.5f);
    balance.settle();
    EXPECT_FALSE(balance.isMoving());
    StereoBlock c(64, 1.0f, 1.0f);
    balance.process(c.io, 64);
    EXPECT_EQ(c.left, std::vector<float>(64, 1.0f));
    EXPECT_EQ(c.right, std::vector<float>(64, 2.0f));
    EXPECT_EQ(balance.getGain(), 2.0f);
    EXPECT_EQ(balance.getLeftFactor(), 0.5f);
    EXPECT_EQ(balance.getRightFactor(), 1.0f);

    DSP::CMixSmoother mix;
    mix.setTarget(0.25f);
    mix.settle();
    EXPECT_FALSE(mix.isMoving());
    EXPECT_EQ(mix.getCurrent(), 0.25f);
    StereoBlock wet(64, 1.0f, 1.0f), dry(64, 0.0f, 0.0f);
    mix.mix(wet.io, dry.io, 64);
    EXPECT_EQ(wet.left, std::vector<float>(64, 0.25f));
}

TEST(GainSmootherTest, SmallTargetChangeAppliesAtOnceWithoutMovingCurrent)
{
    DSP::CGainSmoother gain;
    gain.setTarget(1.00005f);
    EXPECT_FALSE(gain.isMoving());
    StereoBlock block(4, 1.0f, 2.0f);
    gain.processStereo(block.io, 4);
    EXPECT_EQ(block.left, std::vector<float>(4, 1.00005f));
    EXPECT_EQ(block.right, std::vector<float>(4, 2.0f * 1.00005f));
    EXPECT_EQ(gain.getCurrent(), 1.0f);

    DSP::CGainSmoother pair; // the pair form does nothing at all once settled at unity
    StereoBlock a(4, 0.25f, 0.5f), b(4, 1.5f, 2.5f);
    pair.processStereoPair(a.io, b.io, 4);
    EXPECT_EQ(b.right, std::vector<float>(4, 2.5f));
    pair.setTarget(0.5f);
    pair.processStereoPair(a.io, b.io, 4);
    EXPECT_EQ(a.left[0], 0.25f * referenceStep(1.0f, 0.5f));
    EXPECT_EQ(b.right[0], 2.5f * referenceStep(1.0f, 0.5f));
}

TEST(GainSmootherTest, MeterKeepsSignedExtremesOnBothPaths)
{
    for (bool moving : {false, true}) {
        DSP::CGainSmoother gain;
        if (moving)
            gain.setTarget(0.5f);
        std::vector<float> l{-0.8f, 0.3f, 0.0f}, r{-0.1f, 0.2f, 0.05f};
        Norix::CStereoBuffer io;
        io.borrow(l.data(), r.data(), 3);
        gain.processStereoMetered(io, 3);
        float peak = -1.0f;
        gain.getPeak(&peak);
        EXPECT_NEAR(peak, 0.8f, moving ? 0.01f : 0.0f);
        EXPECT_EQ(gain.getMinLeft(), l[0]);
        EXPECT_EQ(gain.getMaxLeft(), l[1]);
        EXPECT_EQ(gain.getMinRight(), r[0]);
        EXPECT_EQ(gain.getMaxRight(), r[1]);
        gain.resetPeak();
        gain.getPeak(&peak);
        EXPECT_EQ(peak, 0.0f);
    }
}

TEST(GainBalanceSmootherTest, BalanceTargetsAndMovingTest)
{
    DSP::CGainBalanceSmoother s;
    s.setBalance(0.25f);
    EXPECT_EQ(s.getTargetLeft(), 0.75f);
    EXPECT_EQ(s.getTargetRight(), 1.0f);
    s.setBalance(-0.25f);
    EXPECT_EQ(s.getTargetLeft(), 1.0f);
    EXPECT_EQ(s.getTargetRight(), 0.75f);
    s.setBalance(-3.0f); // clamped
    EXPECT_EQ(s.getTargetRight(), 0.0f);
    s.setBalance(0.0f);

    s.setTarget(1.002f); // only the gain is off, by 0.002
    EXPECT_TRUE(s.isMoving());
    s.setTarget(1.0f);
    s.setBalance(0.002f); // only the left factor is off
    EXPECT_TRUE(s.isMoving());
    s.setBalance(0.0005f); // within 0.001: settled, applied at once
    EXPECT_FALSE(s.isMoving());
    StereoBlock block(2, 1.0f, 1.0f);
    s.process(block.io, 2);
    EXPECT_EQ(block.left[0], 1.0f - 0.0005f);
    EXPECT_EQ(s.getLeftFactor(), 1.0f);
}

TEST(GainBalanceSmootherTest, RampFollowsTheLaw)
{
    DSP::CGainBalanceSmoother s;
    s.setTarget(0.5f);
    s.setBalance(0.5f);
    StereoBlock block(300, 1.0f, 1.0f);
    s.process(block.io, 300);
    float g = 1.0f, lf = 1.0f, rf = 1.0f;
    for (int i = 0; i < 300; ++i) {
        g = referenceBalanceStep(g, 0.5f);
        lf = referenceBalanceStep(lf, 0.5f);
        rf = referenceBalanceStep(rf, 1.0f);
        ASSERT_EQ(block.left[i], g * lf) << i;
        ASSERT_EQ(block.right[i], g * rf) << i;
    }
    EXPECT_EQ(s.getGain(), g);
    EXPECT_EQ(s.getLeftFactor(), lf);

    // The single-precision variants head for the same targets; the metered one follows its output.
    DSP::CGainBalanceSmoother v;
    v.setTarget(0.5f);
    StereoBlock other(300, -1.0f, 1.0f);
    v.processMetered(other.io, 300);
    EXPECT_NEAR(v.getGain(), g, 1e-5f);
    float peak = 0.0f;
    v.getPeak(&peak);
    EXPECT_NEAR(peak, 1.0f, 0.01f);
    v.processGrouped(other.io, 300);
    EXPECT_LT(v.getGain(), g);
}

TEST(MixSmootherTest, SettledEndsAreExactAndTheRampFollowsTheLaw)
{
    DSP::CMixSmoother mix;
    StereoBlock wet(8, 0.9f, -0.9f), dry(8, 0.1f, 0.2f);
    mix.mix(wet.io, dry.io, 8); // fresh: fully wet
    EXPECT_EQ(wet.left, std::vector<float>(8, 0.9f));

    DSP::CMixSmoother dryOnly;
    dryOnly.setTarget(0.0f);
    for (int i = 0; i < 3000; ++i) // let it settle
        dryOnly.mix(wet.io, dry.io, 1);
    ASSERT_FALSE(dryOnly.isMoving());
    StereoBlock wet2(8, 0.9f, -0.9f);
    dryOnly.mix(wet2.io, dry.io, 8);
    EXPECT_EQ(wet2.left, dry.left);
    EXPECT_EQ(wet2.right, dry.right);

    DSP::CMixSmoother ramp;
    ramp.setTarget(0.25f);
    StereoBlock w(100, 1.0f, 1.0f), d(100, 0.0f, -1.0f);
    ramp.mix(w.io, d.io, 100);
    float a = 1.0f;
    for (int i = 0; i < 100; ++i) {
        a = referenceStep(a, 0.25f);
        ASSERT_EQ(w.left[i], 1.0f * a + 0.0f * (1.0f - a)) << i;
        ASSERT_EQ(w.right[i], 1.0f * a + -1.0f * (1.0f - a)) << i;
    }
    EXPECT_EQ(ramp.getCurrent(), a);

    // The overlap law keeps both signals at full level around the middle; invert-left subtracts the dry left.
    for (bool invert : {false, true}) {
        DSP::CMixSmoother other;
        other.setTarget(0.5f);
        StereoBlock ow(1, 1.0f, 1.0f), od(1, 1.0f, 1.0f);
        if (invert)
            other.mixInvertLeft(ow.io, od.io, 1);
        else
            other.mixOverlap(ow.io, od.io, 1);
        const float a1 = referenceStep(1.0f, 0.5f);
        if (invert) {
            EXPECT_EQ(ow.left[0], a1 - (1.0f - a1));
            EXPECT_EQ(ow.right[0], a1 + (1.0f - a1));
        } else {
            EXPECT_EQ(ow.left[0], 1.0f + 2.0f * (1.0f - a1));
        }
    }
}

// Every amount lands on its target within a few thousand samples, also where a step of the ramp rounds back to
// where it started short of the settle distance (0.3, 0.75); settled, it mixes every sample of a block with the
// same gains, by each law (odd lengths, varied samples).
TEST(MixSmootherTest, SettledAmountFollowsEachLaw)
{
    constexpr int kFrames = 37;
    enum Law { kLinear, kOverlap, kInvertLeft };
    for (float amount : {0.0f, 0.3f, 0.75f, 1.0f}) {
        for (Law law : {kLinear, kOverlap, kInvertLeft}) {
            DSP::CMixSmoother mix;
            mix.setTarget(amount);
            for (int i = 0; i < 4000 && mix.isMoving(); ++i) {
                StereoBlock w(1, 0.0f, 0.0f), d(1, 0.0f, 0.0f);
                mix.mix(w.io, d.io, 1);
            }
            ASSERT_FALSE(mix.isMoving());
            StereoBlock w(kFrames, 0.0f, 0.0f), d(kFrames, 0.0f, 0.0f);
            for (int i = 0; i < kFrames; ++i) {
                w.left[i] = 0.01f * static_cast<float>(i) - 0.2f;
                w.right[i] = -0.03f * static_cast<float>(i);
                d.left[i] = 0.5f - 0.02f * static_cast<float>(i);
                d.right[i] = 0.007f * static_cast<float>(i * i % 11);
            }
            const std::vector<float> wl = w.left, wr = w.right;
            if (law == kLinear)
                mix.mix(w.io, d.io, kFrames);
            else if (law == kOverlap)
                mix.mixOverlap(w.io, d.io, kFrames);
            else
                mix.mixInvertLeft(w.io, d.io, kFrames);
            const float a = amount;
            const float wet = law == kOverlap ? std::clamp(2.0f * a, 0.0f, 1.0f) : a;
            const float dry = law == kOverlap ? std::clamp(2.0f * (1.0f - a), 0.0f, 1.0f) : 1.0f - a;
            for (int i = 0; i < kFrames; ++i) {
                const float dryLeft = law == kInvertLeft ? -d.left[i] : d.left[i];
                ASSERT_EQ(w.left[i], wl[i] * wet + dryLeft * dry) << amount << " " << law << " " << i;
                ASSERT_EQ(w.right[i], wr[i] * wet + d.right[i] * dry) << amount << " " << law << " " << i;
            }
        }
    }
}

// A ramp toward 0 within one very long block never leaves a denormal in the state or the output.
TEST(SmootherTest, RampsTowardZeroStayClearOfDenormals)
{
    constexpr int kFrames = 40000; // 0.995^40000 would be far below the smallest normal float
    DSP::CGainSmoother gain;
    gain.setTarget(0.0f);
    StereoBlock g(kFrames, 1.0f, 1.0f);
    gain.processStereoMetered(g.io, kFrames);
    DSP::CGainBalanceSmoother balance;
    balance.setTarget(0.0f);
    StereoBlock b(kFrames, 1.0f, 1.0f);
    balance.process(b.io, kFrames);
    DSP::CGainBalanceSmoother variant;
    variant.setTarget(0.0f);
    StereoBlock v(kFrames, 1.0f, 1.0f);
    variant.processGrouped(v.io, kFrames);
    DSP::CMixSmoother mix;
    mix.setTarget(0.0f);
    StereoBlock m(kFrames, 1.0f, 1.0f), dry(kFrames, 0.0f, 0.0f);
    mix.mix(m.io, dry.io, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_FALSE(isDenormal(g.left[i])) << i;
        ASSERT_FALSE(isDenormal(b.left[i])) << i;
        ASSERT_FALSE(isDenormal(v.left[i])) << i;
        ASSERT_FALSE(isDenormal(m.left[i])) << i;
    }
    EXPECT_FALSE(isDenormal(gain.getCurrent()));
    EXPECT_FALSE(isDenormal(balance.getGain()));
    EXPECT_FALSE(isDenormal(variant.getGain()));
    EXPECT_FALSE(isDenormal(mix.getCurrent()));
    EXPECT_LT(balance.getGain(), 1e-15f); // levels off near 2e-17
}

TEST(SmootherTest, ProcessingAllocatesNothing)
{
    DSP::CGainSmoother gain;
    DSP::CGainBalanceSmoother balance;
    DSP::CMixSmoother mix;
    StereoBlock a(512, 0.5f, 0.5f), b(512, 0.25f, 0.25f);
    AllocationCounter counter;
    for (int block = 0; block < 4; ++block) {
        gain.setTargetDb(-3.0f * block);
        balance.setBalance(0.1f * block);
        mix.setTarget(0.2f * block);
        gain.processStereo(a.io, 512);
        gain.processStereoMetered(a.io, 512);
        gain.processStereoPair(a.io, b.io, 512);
        balance.process(a.io, 512);
        mix.mix(a.io, b.io, 512);
    }
    EXPECT_EQ(counter.count(), 0u);
}

// The switch fade: an S-curve from 0 to 1 with flat ends, walked in exactly its length of equal steps.
TEST(SwitchFadeTest, CurveIsFlatAtBothEndsAndTheMoveTakesItsLength)
{
    using DSP::CSwitchFade;
    EXPECT_EQ(CSwitchFade::curve(-1.0f), 0.0f);
    EXPECT_EQ(CSwitchFade::curve(0.0f), 0.0f);
    EXPECT_EQ(CSwitchFade::curve(0.5f), 0.5f);
    EXPECT_EQ(CSwitchFade::curve(1.0f), 1.0f);
    EXPECT_EQ(CSwitchFade::curve(std::nanf("")), 0.0f);
    // Slope and curvature vanish at the ends: a tenth of the way in, the curve has covered under 1 %.
    EXPECT_LT(CSwitchFade::curve(0.1f), 0.01f);
    EXPECT_GT(CSwitchFade::curve(0.9f), 0.99f);

    CSwitchFade fade;
    fade.setLength(441);
    EXPECT_FALSE(fade.isMoving());
    fade.setTarget(true);
    float last = fade.weight();
    int steps = 0;
    while (fade.isMoving()) {
        const float w = fade.next();
        ASSERT_GE(w, last);
        ASSERT_LE(w - last, 1.875f / 441.0f + 1e-6f); // the steepest step, in the middle
        last = w;
        ++steps;
    }
    EXPECT_EQ(steps, 441);
    EXPECT_EQ(fade.weight(), 1.0f);
    fade.setTarget(false);
    fade.settle();
    EXPECT_EQ(fade.weight(), 0.0f);
    EXPECT_FALSE(fade.isMoving());
}
