// The peak limiter judged by its output: the ceiling for tones, spikes and noise at the common rates, the delay
// and detector window that stay equal at every rate, bypass, the automatic release and its robustness.
#include "engine/dynamics/CPeakLimiter.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using DSP::CPeakLimiter;

enum class Signal { Tone, SpikeAfterSilence, FullScaleNoise, HotNoise };

const char* name(Signal s)
{
    switch (s) {
    case Signal::Tone:
        return "tone";
    case Signal::SpikeAfterSilence:
        return "spike after silence";
    case Signal::FullScaleNoise:
        return "full-scale noise";
    case Signal::HotNoise:
        return "noise 12 dB over full scale";
    }
    return "";
}

void fill(Signal s, std::vector<float>& left, std::vector<float>& right, float fs, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const int n = static_cast<int>(left.size());
    for (int i = 0; i < n; ++i) {
        switch (s) {
        case Signal::Tone:
            left[i] = 3.0f * std::sin(2.0f * 3.14159265f * 997.0f * i / fs);
            right[i] = 1.5f * std::sin(2.0f * 3.14159265f * 61.0f * i / fs);
            break;
        case Signal::SpikeAfterSilence:
            left[i] = i == n / 2 ? 8.0f : 0.0f;
            right[i] = i == n / 2 + 3 ? -5.0f : 0.0f;
            break;
        case Signal::FullScaleNoise:
            left[i] = uniform(random);
            right[i] = uniform(random);
            break;
        case Signal::HotNoise:
            left[i] = 4.0f * uniform(random);
            right[i] = 4.0f * uniform(random);
            break;
        }
    }
}

TEST(DynamicsLimiterTest, OutputNeverExceedsTheCeilingTimesTheOutputGain)
{
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        for (Signal signal : {Signal::Tone, Signal::SpikeAfterSilence, Signal::FullScaleNoise, Signal::HotNoise}) {
            for (float outputGain : {1.0f, 0.5f}) {
                for (float releaseMs : {1.0f, 50.0f}) {
                    SCOPED_TRACE(testing::Message() << fs << " Hz, " << name(signal) << ", output gain "
                                                    << outputGain << ", release " << releaseMs << " ms");
                    CPeakLimiter limiter;
                    limiter.setSampleRate(fs);
                    limiter.setLookahead(2.5f);
                    limiter.resizeBuffers(512);
                    ASSERT_TRUE(limiter.setParameter(CPeakLimiter::kOutputGain, outputGain));
                    ASSERT_TRUE(limiter.setParameter(CPeakLimiter::kRelease, releaseMs));
                    const int length = static_cast<int>(fs / 2);
                    std::vector<float> left(length), right(length);
                    fill(signal, left, right, fs, 7);
                    float peak = 0.0f;
                    for (int done = 0; done < length; done += 512) {
                        const int n = std::min(512, length - done);
                        limiter.process(left.data() + done, right.data() + done, nullptr, nullptr, n);
                        for (int i = done; i < done + n; ++i)
                            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
                    }
                    EXPECT_LE(peak, CPeakLimiter::kCeiling * outputGain);
                    if (signal != Signal::FullScaleNoise) {
                        EXPECT_GT(peak, 0.8f * outputGain); // limited, not silenced
                    }
                }
            }
        }
    }
}

TEST(DynamicsLimiterTest, SteadyOverloadSettlesAtFullScale)
{
    CPeakLimiter limiter;
    std::vector<float> left(4096, 2.0f), right(4096, -2.0f);
    for (int block = 0; block < 20; ++block) {
        std::fill(left.begin(), left.end(), 2.0f);
        std::fill(right.begin(), right.end(), -2.0f);
        limiter.process(left.data(), right.data(), nullptr, nullptr, 4096);
    }
    EXPECT_NEAR(limiter.getCurrentGain(), std::pow(2.0f, -0.9999f), 1e-6f);
    // The safety stage's slowly falling follower, still above 1.0 from the onset, keeps it just under 1.0.
    EXPECT_NEAR(left.back(), 1.0f, 1e-3f);
    EXPECT_NEAR(right.back(), -1.0f, 1e-3f);
    EXPECT_LE(left.back(), 1.0f);
}

// Impulse responses of the limiter fed one sample at a time: where the impulse leaves the wet and the dry delay,
// and the sample at which the gain reduction is deepest (the last sample the window holds the impulse).
struct Timing {
    int wet = -1;
    int dry = -1;
    int deepest = -1;
};

Timing measure(CPeakLimiter& limiter, int length)
{
    Timing timing;
    float lowest = 1.0f;
    for (int i = 0; i < length; ++i) {
        float l = i == 0 ? 4.0f : 0.0f, r = l, dl = i == 0 ? 0.5f : 0.0f, dr = dl;
        limiter.process(&l, &r, &dl, &dr, 1);
        if (l != 0.0f && timing.wet < 0)
            timing.wet = i;
        if (dl != 0.0f && timing.dry < 0)
            timing.dry = i;
        if (limiter.getCurrentGain() < lowest) {
            lowest = limiter.getCurrentGain();
            timing.deepest = i;
        }
    }
    return timing;
}

TEST(DynamicsLimiterTest, WindowAndDelaysStayEqualAtEveryRate)
{
    struct Case {
        float fs;
        int samples; // int(2.5 ms * fs + 1)
    };
    for (const Case& c : {Case{44100.0f, 111}, Case{48000.0f, 121}, Case{96000.0f, 241}, Case{22050.0f, 56}}) {
        SCOPED_TRACE(testing::Message() << c.fs << " Hz");
        // Lookahead set before and after the rate: the same lengths either way.
        for (bool lookaheadFirst : {true, false}) {
            CPeakLimiter limiter;
            if (lookaheadFirst)
                limiter.setLookahead(2.5f);
            limiter.setSampleRate(c.fs);
            if (!lookaheadFirst)
                limiter.setLookahead(2.5f);
            EXPECT_EQ(limiter.getLatencySamples(), c.samples);
            const Timing timing = measure(limiter, 2 * c.samples);
            EXPECT_EQ(timing.wet, c.samples);
            EXPECT_EQ(timing.dry, c.samples);
            EXPECT_EQ(timing.deepest + 1, c.samples); // the window holds the impulse until it leaves the delay
        }
    }
    CPeakLimiter fresh; // 5 ms at 44.1 kHz
    EXPECT_EQ(fresh.getLatencySamples(), 221);
    EXPECT_EQ(measure(fresh, 300).wet, 221);
}

TEST(DynamicsLimiterTest, LookaheadLimitsAndBadValues)
{
    CPeakLimiter limiter;
    limiter.setSampleRate(48000.0f);
    EXPECT_FALSE(limiter.setLookahead(-1.0f));
    EXPECT_FALSE(limiter.setLookahead(std::nanf("")));
    EXPECT_EQ(limiter.getLatencySamples(), 241); // 5 ms
    ASSERT_TRUE(limiter.setLookahead(1000.0f));
    EXPECT_EQ(limiter.getLatencySamples(), static_cast<int>(CPeakLimiter::kMaxLookaheadMs * 48 + 1));
    EXPECT_EQ(measure(limiter, 1200).wet, limiter.getLatencySamples());
    ASSERT_TRUE(limiter.setLookahead(0.0f));
    EXPECT_EQ(limiter.getLatencySamples(), 1);
    EXPECT_FALSE(limiter.setParameter(CPeakLimiter::kOutputGain, -1.0f));
    EXPECT_FALSE(limiter.setParameter(CPeakLimiter::kRelease, INFINITY));
    EXPECT_FALSE(limiter.setParameter(0, 1.0f));
    EXPECT_FALSE(limiter.setParameter(7, 1.0f));
    EXPECT_EQ(limiter.getOutputGain(), 1.0f);
    limiter.setSampleRate(std::nanf(""));
    EXPECT_EQ(limiter.getSampleRate(), 48000.0f);
    EXPECT_FALSE(limiter.resizeBuffers(-5));
}

TEST(DynamicsLimiterTest, BypassDelaysWithoutLimiting)
{
    CPeakLimiter limiter;
    limiter.setLookahead(2.5f);
    std::vector<float> loud(512, 3.0f), copy(512, 3.0f);
    limiter.process(loud.data(), copy.data(), nullptr, nullptr, 512);
    ASSERT_LT(limiter.getCurrentGain(), 0.5f);
    ASSERT_TRUE(limiter.setParameter(CPeakLimiter::kBypass, 1.0f));
    EXPECT_EQ(limiter.getCurrentGain(), 1.0f);
    limiter.reset();
    const Timing timing = measure(limiter, 300);
    EXPECT_EQ(timing.wet, 111);
    EXPECT_EQ(timing.dry, 111);
    EXPECT_EQ(timing.deepest, -1); // the gain stays at 1.0
    // The impulse of 4.0 passes unchanged.
    std::vector<float> l(200), r(200);
    l[0] = 4.0f;
    limiter.process(l.data(), r.data(), nullptr, nullptr, 200);
    EXPECT_EQ(l[111], 4.0f);
    // The master limiter's switch is the same flag.
    limiter.setBypass(false);
    EXPECT_FALSE(limiter.getBypass());
}

// Switching a limiter off and on while it limits crossfades over 10 ms between the limited and the plain signal;
// detector and envelope run on while it is off, so it is back at its ceiling as the fade ends.
TEST(DynamicsLimiterTest, BypassCrossfadesWhileLimiting)
{
    CPeakLimiter limiter;
    limiter.setLookahead(2.5f);
    auto curve = [&limiter](int samples) {
        std::vector<float> out;
        for (int done = 0; done < samples; done += 100) {
            std::vector<float> l(100, 2.0f), r(100, 2.0f);
            limiter.process(l.data(), r.data(), nullptr, nullptr, 100);
            out.insert(out.end(), l.begin(), l.end());
        }
        return out;
    };
    const float limited = curve(22100).back();
    ASSERT_GT(limited, 0.9f);
    ASSERT_LE(limited, 1.0f);
    for (bool off : {true, false}) {
        ASSERT_TRUE(limiter.setParameter(CPeakLimiter::kBypass, off ? 1.0f : 0.0f));
        const std::vector<float> out = curve(1000);
        EXPECT_NEAR(out[0], off ? limited : 2.0f, 1e-3f);
        EXPECT_NEAR(out[440], off ? 2.0f : limited, 5e-3f); // 441 samples at 44.1 kHz
        if (!off) {
            EXPECT_LE(out[440], 1.0f);
        }
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_LE(std::fabs(out[i] - out[i - 1]), 1.875f / 441.0f * (2.0f - limited) + 1e-4f) << i;
    }
}

TEST(DynamicsLimiterTest, DryPairIsDelayedOnlyWhenGiven)
{
    CPeakLimiter limiter;
    limiter.setLookahead(1.0f); // 45 samples
    std::vector<float> l(100), r(100), dl(100);
    dl[0] = 0.5f;
    limiter.process(l.data(), r.data(), dl.data(), nullptr, 100);
    EXPECT_EQ(dl[0], 0.5f);
    std::vector<float> dr(100);
    limiter.process(l.data(), r.data(), dl.data(), dr.data(), 100);
    EXPECT_EQ(dl[45], 0.5f);
    EXPECT_EQ(dl[0], 0.0f);
}

// Samples until the gain is back above 0.99 after a loud passage (checked every 8 samples).
int recoveryMs(float fs, float releaseMs)
{
    CPeakLimiter limiter;
    limiter.setSampleRate(fs);
    limiter.setLookahead(2.5f);
    limiter.setParameter(CPeakLimiter::kRelease, releaseMs);
    std::vector<float> l(8), r(8);
    for (int i = 0; i < static_cast<int>(fs / 2); i += 8) {
        std::fill(l.begin(), l.end(), 8.0f); // 18 dB over full scale
        std::fill(r.begin(), r.end(), 8.0f);
        limiter.process(l.data(), r.data(), nullptr, nullptr, 8);
    }
    for (int i = 0; i < static_cast<int>(fs * 5); i += 8) {
        std::fill(l.begin(), l.end(), 0.1f);
        std::fill(r.begin(), r.end(), 0.1f);
        limiter.process(l.data(), r.data(), nullptr, nullptr, 8);
        if (limiter.getCurrentGain() >= 0.99f)
            return static_cast<int>((i + 8) * 1000.0 / fs);
    }
    return 5000;
}

TEST(DynamicsLimiterTest, AutomaticReleaseFollowsTheProgramAtEveryRate)
{
    const int fixed = recoveryMs(44100.0f, 1.01f);
    const int automatic = recoveryMs(44100.0f, 1.0f);
    EXPECT_LT(fixed, 15);
    EXPECT_GT(automatic, 10 * fixed); // up to 651 ms after heavy limiting
    for (float fs : {48000.0f, 96000.0f})
        EXPECT_NEAR(recoveryMs(fs, 1.0f), automatic, 0.02 * automatic) << fs << " Hz";
}

// The automatic release time sample by sample (blocks of one sample) against its definition in single
// precision, stepped from the limiter's own previous time with the gain the limiter applied: the target
// 650 (1 - 7p / (6p + 1)) + 1.1 from the gain's logarithm, reached in one step when longer, approached by the
// fall factor when shorter. A rise takes the target exactly; a fall, formed in double precision, within a few
// units in the last place.
TEST(DynamicsLimiterTest, AutomaticReleaseTimeStepsAsItsDefinition)
{
    const float fs = 44100.0f;
    const float fall = CPeakLimiter::autoReleaseFallFactor(fs);
    CPeakLimiter limiter;
    limiter.setSampleRate(fs);
    limiter.setLookahead(1.0f);
    limiter.setParameter(CPeakLimiter::kRelease, 1.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const auto targetOf = [](float logGain) {
        const float q = std::clamp(8.685889638065037f * logGain / -24.0f, 0.0f, 1.0f);
        const float p = 1.0f - q;
        return 650.0f * (1.0f - 7.0f * p / (6.0f * p + 1.0f)) + 0.1f + 1.0f;
    };
    const auto stepped = [fall](float time, float target) {
        const float step = target > time ? 1.0f : fall;
        return static_cast<float>(time + static_cast<double>(target - time) * step);
    };
    int rises = 0;
    int falls = 0;
    double worstFall = 0.0;
    float time = limiter.getAutoReleaseTime();
    for (int i = 0; i < static_cast<int>(fs * 3); ++i) {
        // Bursts of noise from 0 to 18 dB over full scale, changing every 20 ms.
        const float level = 1.0f + 7.0f * static_cast<float>((i / 882 * 37) % 11) / 10.0f;
        float l = level * uniform(random);
        float r = level * uniform(random);
        limiter.process(&l, &r, nullptr, nullptr, 1);
        const float gain = limiter.getCurrentGain();
        const float now = limiter.getAutoReleaseTime();
        // The logarithm is the library's or, where that one rounds the wrong way, the correctly rounded one.
        const float target = gain == 1.0f ? targetOf(0.0f) : targetOf(std::log(gain));
        const float targetRounded =
            gain == 1.0f ? target : targetOf(static_cast<float>(std::log(static_cast<long double>(gain))));
        if (target > time) {
            ++rises;
            ASSERT_TRUE(now == stepped(time, target) || now == stepped(time, targetRounded))
                << "sample " << i << ": " << now << " against " << stepped(time, target);
        } else {
            ++falls;
            const float expected = stepped(time, target);
            worstFall = std::max(worstFall, std::fabs(static_cast<double>(now) - expected) / expected);
        }
        time = now;
    }
    EXPECT_GT(rises, 1000);
    EXPECT_GT(falls, 1000);
    EXPECT_LT(worstFall, 3e-7) << "rises " << rises << ", falls " << falls; // a few units in the last place
}

// samples of a signal through the limiter in blocks of 300 (left, then right, block by block).
std::vector<float> renderLimited(CPeakLimiter& limiter, Signal signal, int samples, unsigned seed)
{
    std::vector<float> left(static_cast<size_t>(samples)), right(static_cast<size_t>(samples));
    fill(signal, left, right, 44100.0f, seed);
    std::vector<float> out;
    for (int done = 0; done < samples; done += 300) {
        const int n = std::min(300, samples - done);
        limiter.process(left.data() + done, right.data() + done, nullptr, nullptr, n);
        out.insert(out.end(), left.begin() + done, left.begin() + done + n);
        out.insert(out.end(), right.begin() + done, right.begin() + done + n);
    }
    return out;
}

// After a restart the limiter renders what a new one given the same settings (and reset, as the effect starts its
// limiters) renders, bit for bit, whatever it limited before: its envelope, safety followers (which fall for
// seconds after an overload), window and automatic release start where a new one's do. The narrow reset keeps the
// followers, the window's maximum and the release time, as before.
TEST(DynamicsLimiterTest, ARestartedLimiterRendersAsANewOne)
{
    struct Case {
        const char* what;
        float releaseBefore, releaseMs, outputGain;
        bool bypassed;
    };
    const Case cases[] = {
        {"release 50 ms", 1.0f, 50.0f, 1.0f, false},
        {"automatic release", 1.0f, 1.0f, 1.0f, false},
        {"output gain 0.5", 200.0f, 5.0f, 0.5f, false},
        {"bypassed", 1.0f, 50.0f, 1.0f, true},
    };
    auto setUp = [](CPeakLimiter& limiter, float releaseMs, float outputGain, bool bypassed) {
        ASSERT_TRUE(limiter.setParameter(CPeakLimiter::kRelease, releaseMs));
        ASSERT_TRUE(limiter.setParameter(CPeakLimiter::kOutputGain, outputGain));
        ASSERT_TRUE(limiter.setParameter(CPeakLimiter::kBypass, bypassed ? 1.0f : 0.0f));
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CPeakLimiter fresh;
        fresh.setLookahead(2.5f);
        setUp(fresh, k.releaseMs, k.outputGain, k.bypassed);
        fresh.reset(); // as a new effect's limiters start
        const std::vector<float> reference = renderLimited(fresh, Signal::Tone, 8820, 1);
        for (bool restart : {true, false}) {
            CPeakLimiter used;
            used.setLookahead(2.5f);
            setUp(used, k.releaseBefore, 1.0f, false);
            renderLimited(used, Signal::HotNoise, 22050, 9);
            setUp(used, k.releaseMs, k.outputGain, k.bypassed);
            if (restart)
                used.restart();
            else
                used.reset();
            EXPECT_EQ(used.getCurrentGain(), 1.0f);
            const std::vector<float> out = renderLimited(used, Signal::Tone, 8820, 1);
            ASSERT_EQ(out.size(), reference.size());
            if (restart) {
                EXPECT_EQ(TestSupport::largestDifference(out, reference), 0.0);
            } else if (!k.bypassed) { // bypassed, the signal is only delayed either way
                EXPECT_NE(out, reference) << "the narrow reset keeps the followers";
            }
        }
    }
}

TEST(DynamicsLimiterTest, ProcessWorksBeforeBuffersAreSizedAndForLongBlocks)
{
    CPeakLimiter limiter; // no resizeBuffers
    std::vector<float> l(10000), r(10000);
    fill(Signal::HotNoise, l, r, 44100.0f, 3);
    AllocationCounter allocations;
    limiter.process(l.data(), r.data(), nullptr, nullptr, 10000);
    EXPECT_EQ(allocations.count(), 0u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_LE(std::fabs(l[i]), 1.0f);

    // A block longer than the buffers gives what shorter blocks give.
    std::vector<float> a(3000), b(3000), c(3000), d(3000);
    fill(Signal::Tone, a, b, 44100.0f, 1);
    c = a;
    d = b;
    CPeakLimiter small, large;
    small.resizeBuffers(100);
    large.resizeBuffers(3000);
    small.process(a.data(), b.data(), nullptr, nullptr, 3000);
    large.process(c.data(), d.data(), nullptr, nullptr, 3000);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}

TEST(DynamicsLimiterTest, ProcessingAllocatesNothingWhileSettingsChange)
{
    CPeakLimiter limiter;
    limiter.setSampleRate(96000.0f);
    limiter.resizeBuffers(256);
    std::vector<float> l(256), r(256), dl(256), dr(256);
    AllocationCounter allocations;
    for (int block = 0; block < 300; ++block) {
        fill(block % 2 ? Signal::HotNoise : Signal::Tone, l, r, 96000.0f, block);
        dl = l;
        dr = r;
        if (block % 7 == 0) {
            limiter.setLookahead(0.5f + block % 5);
            limiter.setParameter(CPeakLimiter::kRelease, block % 3 ? 1.0f : 30.0f);
            limiter.setParameter(CPeakLimiter::kBypass, block % 21 == 0 ? 1.0f : 0.0f);
            limiter.reset();
        }
        if (block % 11 == 0)
            limiter.restart();
        limiter.process(l.data(), r.data(), dl.data(), dr.data(), 256);
    }
    EXPECT_EQ(allocations.count(), 0u);
}

} // namespace
