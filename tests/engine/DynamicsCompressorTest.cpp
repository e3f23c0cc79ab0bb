// The band compressor judged by what it does to signals: steady-state gain against the hard- and soft-knee laws,
// makeup gain, lookahead delays, the automatic release, the glide of its settings and its robustness.
#include "engine/dynamics/CBandCompressor.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using DSP::CBandCompressor;

float dbToGain(float db)
{
    return std::pow(10.0f, db * 0.05f);
}

// The laws the compressor is expected to follow at a steady level x (threshold t, ratio reciprocal rho).
double hardKneeGain(double x, double t, double rho)
{
    return x <= t ? 1.0 : std::pow(t / x, 1.0 - rho);
}

double softKneeGain(double x, double t, double rho)
{
    const double u = std::log10(x / t);
    const double a = std::fabs(u);
    const double s = 3.0 + a;
    const double k = u * s / (a * s + 6.0);
    const double w = 0.65 * (1.0 + k) * (1.0 - rho);
    return std::pow(t, w) * std::pow(x, -w);
}

double expectedMakeup(double t, double rho, bool autoGain)
{
    const double d = (std::pow(t, rho - 1.0) + 0.7) / 1.7 * 0.75 * (autoGain ? 1.0 : 0.125);
    return std::max(1.0, d);
}

// Feeds a constant level to both channels of both pairs for `samples` samples in blocks; returns the last wet
// sample.
float feedConstant(CBandCompressor& c, float level, int samples, int block = 256)
{
    std::vector<float> wl(block), wr(block), dl(block), dr(block);
    float last = 0.0f;
    for (int done = 0; done < samples; done += block) {
        const int n = std::min(block, samples - done);
        std::fill(wl.begin(), wl.end(), level);
        std::fill(wr.begin(), wr.end(), level);
        std::fill(dl.begin(), dl.end(), level);
        std::fill(dr.begin(), dr.end(), level);
        c.process(wl.data(), wr.data(), dl.data(), dr.data(), n);
        last = wl[n - 1];
    }
    return last;
}

// Samples until the current gain is back above 0.99 while a quiet level is fed (checked every 8 samples).
int samplesToRecover(CBandCompressor& c, float quietLevel, int limit)
{
    for (int done = 0; done < limit; done += 8) {
        feedConstant(c, quietLevel, 8, 8);
        if (c.getCurrentGain() >= 0.99f)
            return done + 8;
    }
    return limit;
}

void configure(CBandCompressor& c, float fs, float thresholdDb, float ratio, float attackMs, float releaseMs)
{
    c.setSampleRate(fs);
    c.setLookaheadMs(1.0f);
    ASSERT_TRUE(c.setParameter(CBandCompressor::kThreshold, dbToGain(thresholdDb)));
    ASSERT_TRUE(c.setParameter(CBandCompressor::kRatio, ratio));
    ASSERT_TRUE(c.setParameter(CBandCompressor::kAttack, attackMs));
    ASSERT_TRUE(c.setParameter(CBandCompressor::kRelease, releaseMs));
}

// ---- Steady-state gain ----

struct LawCase {
    float thresholdDb;
    float ratio;
    float rho; // the ratio reciprocal the compressor should use
};

TEST(DynamicsCompressorTest, SteadyStateGainFollowsTheKneeLaws)
{
    const LawCase cases[] = {
        {-30.0f, 1.5f, 1.0f / 1.5f}, {-30.0f, 4.0f, 0.25f},       {-12.0f, 2.0f, 0.5f},
        {-12.0f, 10.0f, 0.0001f},    {-12.0f, 9.99f, 1.0f / 9.99f}, {-3.0f, 4.0f, 0.25f},
    };
    const float relativeLevelsDb[] = {-6.0f, 0.0f, 3.0f, 12.0f};
    for (bool soft : {false, true}) {
        for (const LawCase& law : cases) {
            for (float relative : relativeLevelsDb) {
                CBandCompressor c;
                configure(c, 44100.0f, law.thresholdDb, law.ratio, 1.0f, 20.0f);
                c.setSoftKnee(soft);
                c.setAutoGain(true);
                const float t = dbToGain(law.thresholdDb);
                const float x = relative == 0.0f ? t : dbToGain(law.thresholdDb + relative);
                const float out = feedConstant(c, x, 44100);

                const double g = soft ? softKneeGain(x, t, law.rho) : hardKneeGain(x, t, law.rho);
                const double makeup = expectedMakeup(t, law.rho, true);
                SCOPED_TRACE(testing::Message() << (soft ? "soft" : "hard") << " threshold " << law.thresholdDb
                                                << " dB, ratio " << law.ratio << ", level " << relative
                                                << " dB over the threshold");
                EXPECT_NEAR(c.getCurrentGain(), g, 2e-4 * g);
                EXPECT_NEAR(out, x * g * makeup, 2e-4 * x * g * makeup);
            }
        }
    }
}

TEST(DynamicsCompressorTest, RatioOfExactlyTenLimits)
{
    auto gainAt = [](float ratio) {
        CBandCompressor c;
        configure(c, 44100.0f, -20.0f, ratio, 1.0f, 20.0f);
        feedConstant(c, dbToGain(-8.0f), 22050);
        return 20.0f * std::log10(c.getCurrentGain());
    };
    EXPECT_NEAR(gainAt(10.0f), -12.0f * (1.0f - 0.0001f), 2e-3f);
    EXPECT_FLOAT_EQ(gainAt(10.0f), gainAt(10000.0f));
    EXPECT_NEAR(gainAt(9.99f), -12.0f * (1.0f - 1.0f / 9.99f), 2e-3f);
    EXPECT_NEAR(gainAt(10.01f), -12.0f * (1.0f - 1.0f / 10.01f), 2e-3f);
}

// ---- Makeup gain ----

TEST(DynamicsCompressorTest, MakeupGainWithAndWithoutAutoGain)
{
    struct Case {
        float thresholdDb;
        float ratio;
        bool autoGain;
        float expected; // makeup gain, also the gain of a level below the threshold
    };
    const Case cases[] = {
        {0.0f, 4.0f, true, 1.0f},        // no threshold, no makeup
        {-20.0f, 4.0f, true, 2.7895f},   // (10^0.75 + 0.7) / 1.7 * 0.75
        {-20.0f, 4.0f, false, 1.0f},     // an eighth of it is below 1
        {-30.0f, 10.0f, true, 14.2552f}, // limiting: (10^(1.5 * 0.9999) + 0.7) / 1.7 * 0.75
        {-30.0f, 10.0f, false, 1.7819f}, // 1 / c above about 17.4 lifts the smaller formula over 1
        {-24.0f, 10.0f, false, 1.0f},    // 1 / c = 15.8: still 1
    };
    for (const Case& m : cases) {
        SCOPED_TRACE(testing::Message() << m.thresholdDb << " dB, ratio " << m.ratio << ", auto " << m.autoGain);
        const double rho = m.ratio == 10.0f ? 0.0001 : 1.0 / m.ratio;
        ASSERT_NEAR(expectedMakeup(dbToGain(m.thresholdDb), rho, m.autoGain), m.expected, 1e-3);
        CBandCompressor c;
        configure(c, 44100.0f, m.thresholdDb, m.ratio, 1.0f, 20.0f);
        c.setAutoGain(m.autoGain);
        const float quiet = dbToGain(m.thresholdDb - 10.0f);
        EXPECT_NEAR(feedConstant(c, quiet, 4410) / quiet, m.expected, 1e-3 * m.expected);
    }
}

TEST(DynamicsCompressorTest, SwitchingAutoGainChangesTheMakeupAtTheNextBlock)
{
    CBandCompressor c;
    configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 20.0f);
    const float quiet = dbToGain(-40.0f);
    EXPECT_NEAR(feedConstant(c, quiet, 4410) / quiet, 1.0f, 1e-5f);
    c.setAutoGain(true);
    EXPECT_NEAR(feedConstant(c, quiet, 256) / quiet, 2.7895f, 1e-3f);
    c.setAutoGain(false);
    EXPECT_NEAR(feedConstant(c, quiet, 256) / quiet, 1.0f, 1e-5f);
}

// ---- Lookahead ----

// Sends an impulse through both pairs (wet 0.5, dry 0.25) and returns the sample at which each comes out.
std::pair<int, int> impulseDelays(CBandCompressor& c, int length)
{
    std::vector<float> wl(length), wr(length), dl(length), dr(length);
    wl[0] = wr[0] = 0.5f;
    dl[0] = dr[0] = 0.25f;
    c.process(wl.data(), wr.data(), dl.data(), dr.data(), length);
    auto firstNonZero = [](const std::vector<float>& v) {
        const auto it = std::find_if(v.begin(), v.end(), [](float s) { return s != 0.0f; });
        return it == v.end() ? -1 : static_cast<int>(it - v.begin());
    };
    EXPECT_EQ(firstNonZero(wl), firstNonZero(wr));
    EXPECT_EQ(firstNonZero(dl), firstNonZero(dr));
    return {firstNonZero(wl), firstNonZero(dl)};
}

TEST(DynamicsCompressorTest, LookaheadDelaysBothPairsAtEveryRate)
{
    struct Case {
        float fs;
        float ms;
        int samples;
    };
    const Case cases[] = {
        {44100.0f, 0.5f, 22},  {44100.0f, 2.5f, 110}, {44100.0f, 7.5f, 330}, {48000.0f, 0.5f, 24},
        {48000.0f, 2.5f, 120}, {48000.0f, 7.5f, 360}, {96000.0f, 0.5f, 48},  {96000.0f, 7.5f, 720},
        {96000.0f, 0.0f, 0},
    };
    for (const Case& d : cases) {
        SCOPED_TRACE(testing::Message() << d.fs << " Hz, " << d.ms << " ms");
        CBandCompressor c;
        c.setSampleRate(d.fs);
        ASSERT_TRUE(c.setLookaheadMs(d.ms));
        EXPECT_EQ(c.getLookaheadSamples(), d.samples);
        const auto [wet, dry] = impulseDelays(c, 2048);
        EXPECT_EQ(wet, d.samples);
        EXPECT_EQ(dry, d.samples);
        EXPECT_NEAR(c.getLookaheadMs(), d.ms, 1e-6);
    }
}

TEST(DynamicsCompressorTest, LookaheadInSamplesIsKeptAcrossRateChanges)
{
    CBandCompressor c;
    ASSERT_TRUE(c.setLookaheadSamples(330));
    c.setSampleRate(96000.0f);
    EXPECT_EQ(c.getLookaheadSamples(), 330);
    EXPECT_NEAR(c.getLookaheadMs(), 330.0f / 96.0f, 1e-4f);
    EXPECT_EQ(impulseDelays(c, 1024), std::make_pair(330, 330));
    // The construction lookahead is 100 ms at 44.1 kHz.
    CBandCompressor fresh;
    EXPECT_EQ(fresh.getLookaheadSamples(), 4410);
    EXPECT_EQ(impulseDelays(fresh, 8192), std::make_pair(4410, 4410));
}

TEST(DynamicsCompressorTest, DetectorSeesAnImpulseDuringTheLookahead)
{
    // An impulse entering at sample j is in the detector on samples j + 1 to j + n - 1, leaves the window at
    // j + n and the wet delay at j + n.
    CBandCompressor c;
    ASSERT_TRUE(c.setLookaheadSamples(32));
    const int j = 10;
    std::vector<float> wl(128), wr(128), dl(128), dr(128);
    wl[j] = 0.8f;
    c.process(wl.data(), wr.data(), dl.data(), dr.data(), 128);
    const float* level = c.getLevelDisplay();
    for (int i = 0; i < 128; ++i) {
        const bool inWindow = i >= j + 1 && i <= j + 31;
        EXPECT_EQ(level[i], inWindow ? 0.8f : 0.0f) << "sample " << i;
    }
    EXPECT_NE(wl[j + 32], 0.0f);
    EXPECT_EQ(wl[j + 31], 0.0f);
}

TEST(DynamicsCompressorTest, LookaheadsBeyondTheMemoryAreClampedAndBadOnesRefused)
{
    CBandCompressor c;
    ASSERT_TRUE(c.setLookaheadMs(250.0f));
    EXPECT_EQ(c.getLookaheadSamples(), 4410);
    EXPECT_NEAR(c.getLookaheadMs(), 100.0f, 1e-4f);
    EXPECT_FALSE(c.setLookaheadMs(-1.0f));
    EXPECT_FALSE(c.setLookaheadMs(std::nanf("")));
    EXPECT_FALSE(c.setLookaheadSamples(-3));
    EXPECT_EQ(c.getLookaheadSamples(), 4410);
}

// ---- Release ----

TEST(DynamicsCompressorTest, ReleaseOfOneMillisecondOrLessIsAutomatic)
{
    auto recovery = [](float releaseMs) {
        CBandCompressor c;
        configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, releaseMs);
        feedConstant(c, dbToGain(-8.0f), 22050);
        return samplesToRecover(c, dbToGain(-40.0f), 44100);
    };
    const int fixed = recovery(1.01f);
    const int automatic = recovery(1.0f);
    EXPECT_LT(fixed, 200);             // a 1 ms half-life plus the window
    EXPECT_GT(automatic, 3 * fixed);   // the automatic release holds longer after 9 dB of reduction
    EXPECT_EQ(recovery(0.0f), automatic);
    EXPECT_EQ(recovery(0.5f), automatic);
}

TEST(DynamicsCompressorTest, AutomaticReleaseTakesTheSameTimeAtEveryRate)
{
    // 30 dB of limiting, then quiet: the release time follows the program and falls back within the same
    // milliseconds at every rate.
    std::vector<double> ms;
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        CBandCompressor c;
        configure(c, fs, -40.0f, 10.0f, 1.0f, 1.0f);
        feedConstant(c, dbToGain(-10.0f), static_cast<int>(fs / 2));
        ms.push_back(samplesToRecover(c, dbToGain(-60.0f), static_cast<int>(fs * 5)) * 1000.0 / fs);
    }
    EXPECT_GT(ms[0], 20.0);
    EXPECT_NEAR(ms[1], ms[0], 0.02 * ms[0]);
    EXPECT_NEAR(ms[2], ms[0], 0.02 * ms[0]);
}

// ---- Smoothed settings ----

TEST(DynamicsCompressorTest, FirstSettingsApplyFromTheFirstSample)
{
    // No glide from zero: with an instant attack the first samples the detector sees are already compressed by
    // the law of the settings given before processing.
    CBandCompressor c;
    c.setLookaheadSamples(4);
    c.setParameter(CBandCompressor::kThreshold, 0.1f);
    c.setParameter(CBandCompressor::kRatio, 4.0f);
    c.setParameter(CBandCompressor::kAttack, 0.0f);
    feedConstant(c, 0.5f, 16, 16);
    const float* gain = c.getGainDisplay();
    EXPECT_NEAR(gain[8], hardKneeGain(0.5, 0.1, 0.25), 1e-5);
}

TEST(DynamicsCompressorTest, ThresholdChangesGlideAndLandExactly)
{
    CBandCompressor c;
    configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 20.0f);
    const float x = dbToGain(-6.0f);
    feedConstant(c, x, 22050);
    const double before = hardKneeGain(x, 0.1, 0.25);
    const double after = hardKneeGain(x, 0.01, 0.25);
    ASSERT_NEAR(c.getCurrentGain(), before, 1e-5);

    c.setParameter(CBandCompressor::kThreshold, 0.01f);
    feedConstant(c, x, 32, 32);
    const float early = c.getCurrentGain();
    EXPECT_LT(early, before);                  // it moves at once ...
    EXPECT_GT(early, 0.5 * (before + after));  // ... but glides

    feedConstant(c, x, 44100);
    EXPECT_NEAR(c.getCurrentGain(), after, 1e-6); // and lands on the target, not near it
    // A change far below any fixed tolerance still arrives.
    c.setParameter(CBandCompressor::kThreshold, 0.010002f);
    feedConstant(c, x, 512);
    const double nudged = hardKneeGain(x, 0.010002, 0.25);
    ASSERT_GT(nudged - after, 1e-4 * after);
    EXPECT_NEAR(c.getCurrentGain(), nudged, 1e-5 * nudged);
}

// ---- Bypass, silence, errors ----

TEST(DynamicsCompressorTest, BypassKeepsTheDelayAndShowsNoReduction)
{
    CBandCompressor c;
    configure(c, 44100.0f, -30.0f, 10.0f, 0.0f, 20.0f);
    c.setLookaheadSamples(50);
    feedConstant(c, 0.9f, 4410);
    ASSERT_LT(c.getCurrentGain(), 0.1f);
    ASSERT_TRUE(c.setParameter(CBandCompressor::kBypass, 1.0f));
    EXPECT_EQ(c.getCurrentGain(), 1.0f);
    c.reset();
    const auto [wet, dry] = impulseDelays(c, 256);
    EXPECT_EQ(wet, 50);
    EXPECT_EQ(dry, 50);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(c.getGainDisplay()[i], 0.0f);
        EXPECT_EQ(c.getLevelDisplay()[i], 0.0f);
    }
    EXPECT_EQ(c.getCurrentGain(), 1.0f);
    // Bypassed, the wet impulse leaves unchanged.
    std::vector<float> wl(64), wr(64);
    wl[0] = wr[0] = 0.7f;
    ASSERT_TRUE(c.setLookaheadSamples(0));
    c.process(wl.data(), wr.data(), nullptr, nullptr, 64);
    EXPECT_EQ(wl[0], 0.7f);
}

// The wet output of `samples` samples of a constant level, in blocks.
std::vector<float> wetCurve(CBandCompressor& c, float level, int samples, int block = 100)
{
    std::vector<float> out;
    std::vector<float> wl(block), wr(block);
    for (int done = 0; done < samples; done += block) {
        const int n = std::min(block, samples - done);
        std::fill(wl.begin(), wl.end(), level);
        std::fill(wr.begin(), wr.end(), level);
        c.process(wl.data(), wr.data(), nullptr, nullptr, n);
        out.insert(out.end(), wl.begin(), wl.begin() + n);
    }
    return out;
}

// Switching the compressor off and on again while it works crossfades over 10 ms between the compressed and the
// plain signal, both ways, without a step; the detector and the envelope ran on meanwhile, so coming back lands
// on the same gain as before.
TEST(DynamicsCompressorTest, BypassCrossfadesBothWays)
{
    CBandCompressor c;
    configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 20.0f);
    const float x = 0.5f;
    const float compressed = feedConstant(c, x, 22050);
    ASSERT_LT(compressed, 0.3f);
    const float largestStep = 1.875f / 441.0f * (x - compressed) + 1e-6f;
    for (bool off : {true, false}) {
        ASSERT_TRUE(c.setParameter(CBandCompressor::kBypass, off ? 1.0f : 0.0f));
        const std::vector<float> out = wetCurve(c, x, 4410);
        const float from = off ? compressed : x;
        const float to = off ? x : compressed;
        EXPECT_NEAR(out[0], from, 1e-4f);
        EXPECT_NEAR(out[440], to, 1e-4f); // 441 samples at 44.1 kHz
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_LE(std::fabs(out[i] - out[i - 1]), largestStep) << i;
        EXPECT_NEAR(out.back(), to, 1e-5f);
    }
}

// A lookahead set again with the same length changes nothing at all; a new length keeps the delays' history (the
// output continues with the input that many samples earlier, no silence in between).
TEST(DynamicsCompressorTest, LookaheadChangesKeepTheHistory)
{
    auto ramp = [](int n) { return 0.001f * static_cast<float>(n % 500); };
    auto run = [&](bool again, int newLength) {
        CBandCompressor c; // threshold 1.0: the gain stays 1 below full scale
        c.setLookaheadSamples(100);
        std::vector<float> out;
        for (int block = 0; block < 20; ++block) {
            if (block == 10 && again)
                c.setLookaheadSamples(100);
            if (block == 10 && newLength >= 0)
                c.setLookaheadSamples(newLength);
            std::vector<float> l(64), r(64);
            for (int i = 0; i < 64; ++i)
                l[i] = r[i] = ramp(64 * block + i);
            c.process(l.data(), r.data(), nullptr, nullptr, 64);
            out.insert(out.end(), l.begin(), l.end());
        }
        return out;
    };
    const std::vector<float> plain = run(false, -1);
    EXPECT_EQ(run(true, -1), plain);
    const std::vector<float> shorter = run(false, 60);
    for (int n = 640; n < 1280; ++n)
        ASSERT_EQ(shorter[n], ramp(n - 60)) << n;
    const std::vector<float> longer = run(false, 150);
    for (int n = 640; n < 1280; ++n)
        ASSERT_EQ(longer[n], ramp(n - 150)) << n;
}

// With dry from input, the dry pair comes out as the input delayed by the lookahead without a delay of its own:
// wet and dry are bit for bit what copying the input into the dry pair first gives, through lookahead changes
// both ways, a reset, a bypass crossfade and blocks of odd lengths; whatever the dry pair held is ignored.
TEST(DynamicsCompressorTest, DryFromInputEqualsACopyOfTheInputDelayed)
{
    auto signal = [](int n, int channel) {
        return 0.6f * std::sin(0.013f * static_cast<float>(n) + static_cast<float>(channel)) *
               (0.5f + 0.5f * std::sin(0.0007f * static_cast<float>(n)));
    };
    auto run = [&](bool fromInput) {
        CBandCompressor c;
        configure(c, 44100.0f, -20.0f, 4.0f, 2.0f, 40.0f);
        c.setLookaheadSamples(120);
        c.setDryFromInput(fromInput);
        std::vector<float> wet, dry;
        const int blocks[] = {1, 37, 512, 3, 200, 64, 333, 7, 128, 90};
        int position = 0;
        for (int k = 0; k < 40; ++k) {
            const int n = blocks[k % 10];
            if (k == 8)
                c.setLookaheadSamples(300);
            if (k == 15)
                c.setLookaheadSamples(40);
            if (k == 20)
                c.reset();
            if (k == 25)
                c.setParameter(CBandCompressor::kBypass, 1.0f);
            if (k == 31)
                c.setParameter(CBandCompressor::kBypass, 0.0f);
            std::vector<float> wl(n), wr(n), dl(n, 0.25f), dr(n, -0.25f);
            for (int i = 0; i < n; ++i) {
                wl[i] = signal(position + i, 0);
                wr[i] = signal(position + i, 1);
            }
            if (!fromInput) {
                dl = wl;
                dr = wr;
            }
            c.process(wl.data(), wr.data(), dl.data(), dr.data(), n);
            position += n;
            for (const auto* v : {&wl, &wr})
                wet.insert(wet.end(), v->begin(), v->end());
            for (const auto* v : {&dl, &dr})
                dry.insert(dry.end(), v->begin(), v->end());
        }
        return std::make_pair(wet, dry);
    };
    const auto copied = run(false);
    const auto filled = run(true);
    EXPECT_EQ(filled.first, copied.first);
    EXPECT_EQ(filled.second, copied.second);
    EXPECT_LT(*std::min_element(copied.first.begin(), copied.first.end()), -0.05f); // sound, not silence
}

TEST(DynamicsCompressorTest, SilenceReturnsToUnityGain)
{
    CBandCompressor c;
    configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 5.0f);
    feedConstant(c, 0.5f, 4410);
    ASSERT_LT(c.getCurrentGain(), 0.5f);
    feedConstant(c, 0.0f, 44100);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(c.getGainDisplay()[i], 1.0f);
        EXPECT_EQ(c.getLevelDisplay()[i], 0.0f);
    }
}

// ---- Restart ----

// The settings of a restart case: those a compressor renders with after it, and other ones it ran on before.
struct RestartSettings {
    float thresholdDb, ratio, attackMs, releaseMs, boost;
    bool softKnee, autoGain, bypassed;
};

void apply(CBandCompressor& c, const RestartSettings& s)
{
    configure(c, 44100.0f, s.thresholdDb, s.ratio, s.attackMs, s.releaseMs);
    ASSERT_TRUE(c.setParameter(CBandCompressor::kBoost, s.boost));
    ASSERT_TRUE(c.setParameter(CBandCompressor::kBypass, s.bypassed ? 1.0f : 0.0f));
    c.setSoftKnee(s.softKnee);
    c.setAutoGain(s.autoGain);
}

// samples of a swelling stereo tone from sample `from` on, in blocks of 300: the wet pair and the gain display.
std::vector<float> renderSwell(CBandCompressor& c, int from, int samples, float loudness)
{
    std::vector<float> out;
    std::vector<float> wl(300), wr(300);
    for (int done = 0; done < samples; done += 300) {
        const int n = std::min(300, samples - done);
        for (int i = 0; i < n; ++i) {
            const double t = from + done + i;
            const double swell = loudness * (0.05 + 0.5 + 0.5 * std::sin(t / 900.0));
            wl[i] = static_cast<float>(swell * std::sin(0.063 * t));
            wr[i] = static_cast<float>(-0.7 * swell * std::sin(0.021 * t));
        }
        c.process(wl.data(), wr.data(), nullptr, nullptr, n);
        out.insert(out.end(), wl.begin(), wl.begin() + n);
        out.insert(out.end(), wr.begin(), wr.begin() + n);
        out.insert(out.end(), c.getGainDisplay(), c.getGainDisplay() + n);
    }
    return out;
}

// After a restart the compressor renders what a new one given the same settings (and reset, as the effect starts
// its compressors) renders, bit for bit, whatever it ran before: loud audio, other settings (the smoothed ones far
// away), the automatic release, the other side of its switch. The narrow reset keeps the envelope, the window and
// the smoothed settings, as before.
TEST(DynamicsCompressorTest, ARestartedCompressorRendersAsANewOne)
{
    struct Case {
        const char* what;
        RestartSettings before;
        RestartSettings after;
    };
    const Case cases[] = {
        {"hard knee", {-40, 8, 0.5f, 1, 2, true, true, false}, {-24, 4, 2, 30, 1.2f, false, false, false}},
        {"soft knee with auto gain", {-10, 2, 20, 150, 1, false, false, false}, {-18, 3, 5, 80, 1, true, true, false}},
        {"automatic release", {-30, 10, 1, 1, 1, false, false, false}, {-30, 6, 0.5f, 1, 1, false, false, false}},
        {"bypassed before", {-36, 5, 1, 10, 1, false, false, true}, {-20, 4, 3, 40, 1, false, false, false}},
        {"bypassed", {-36, 5, 1, 10, 1, false, false, false}, {-20, 4, 3, 40, 1, false, false, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CBandCompressor fresh;
        apply(fresh, k.after);
        fresh.reset(); // as a new effect's compressors start
        const std::vector<float> reference = renderSwell(fresh, 0, 8820, 1.0f);
        for (bool restart : {true, false}) {
            CBandCompressor used;
            apply(used, k.before);
            renderSwell(used, 5000, 22050, 3.0f);
            apply(used, k.after);
            if (restart)
                used.restart();
            else
                used.reset();
            EXPECT_EQ(used.getCurrentGain(), 1.0f);
            const std::vector<float> out = renderSwell(used, 0, 8820, 1.0f);
            ASSERT_EQ(out.size(), reference.size());
            if (restart) {
                EXPECT_EQ(TestSupport::largestDifference(out, reference), 0.0);
            } else if (!k.after.bypassed) { // bypassed, the signal is only delayed either way
                EXPECT_NE(out, reference) << "the narrow reset keeps the envelope and the smoothed settings";
            }
        }
    }
}

TEST(DynamicsCompressorTest, BadSettingsAreRefusedAndChangeNothing)
{
    CBandCompressor c;
    configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 20.0f);
    const float x = dbToGain(-6.0f);
    const float reference = feedConstant(c, x, 22050);
    EXPECT_FALSE(c.setParameter(CBandCompressor::kThreshold, 0.0f));
    EXPECT_FALSE(c.setParameter(CBandCompressor::kThreshold, -0.5f));
    EXPECT_FALSE(c.setParameter(CBandCompressor::kThreshold, std::nanf("")));
    EXPECT_FALSE(c.setParameter(CBandCompressor::kRatio, 0.0f));
    EXPECT_FALSE(c.setParameter(CBandCompressor::kRatio, INFINITY));
    EXPECT_FALSE(c.setParameter(CBandCompressor::kAttack, -1.0f));
    EXPECT_FALSE(c.setParameter(CBandCompressor::kRelease, -1.0f));
    EXPECT_FALSE(c.setParameter(CBandCompressor::kBoost, -2.0f));
    EXPECT_FALSE(c.setParameter(8, 1.0f));
    EXPECT_FALSE(c.setParameter(-1, 1.0f));
    EXPECT_TRUE(c.setParameter(5, 123.0f)); // accepted, no effect
    EXPECT_EQ(feedConstant(c, x, 4410), reference);
    c.setSampleRate(0.0f);
    c.setSampleRate(-48000.0f);
    EXPECT_EQ(c.getSampleRate(), 44100.0f);
    EXPECT_FALSE(c.resizeBuffers(0));
}

TEST(DynamicsCompressorTest, BoostScalesTheOutput)
{
    CBandCompressor c;
    configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 20.0f);
    const float x = dbToGain(-6.0f);
    const float plain = feedConstant(c, x, 22050);
    c.setParameter(CBandCompressor::kBoost, 2.0f);
    EXPECT_NEAR(feedConstant(c, x, 22050), 2.0f * plain, 1e-6f);
}

// ---- Blocks and memory ----

TEST(DynamicsCompressorTest, BlocksLongerThanTheBuffersGiveTheSameOutput)
{
    const int length = 3000;
    std::vector<float> source(length);
    for (int i = 0; i < length; ++i)
        source[i] = 0.9f * std::sin(0.05f * i) * (i % 700 < 350 ? 1.0f : 0.1f);
    auto run = [&](int bufferSize) {
        CBandCompressor c;
        configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 20.0f);
        EXPECT_TRUE(c.resizeBuffers(bufferSize));
        std::vector<float> wl = source, wr = source, dl = source, dr = source;
        const float* display = c.getGainDisplay();
        AllocationCounter allocations;
        c.process(wl.data(), wr.data(), dl.data(), dr.data(), length);
        EXPECT_EQ(allocations.count(), 0u);
        EXPECT_EQ(c.getGainDisplay(), display); // no buffer was replaced
        wl.insert(wl.end(), dl.begin(), dl.end());
        return wl;
    };
    EXPECT_EQ(run(64), run(4096));
}

TEST(DynamicsCompressorTest, ProcessingAllocatesNothingWhileSettingsChange)
{
    CBandCompressor c;
    configure(c, 48000.0f, -20.0f, 4.0f, 1.0f, 1.0f);
    c.resizeBuffers(512);
    std::vector<float> wl(512), wr(512), dl(512), dr(512);
    AllocationCounter allocations;
    for (int block = 0; block < 200; ++block) {
        for (int i = 0; i < 512; ++i)
            wl[i] = wr[i] = dl[i] = dr[i] = 0.8f * std::sin(0.01f * (block * 512 + i));
        if (block % 10 == 0) {
            c.setLookaheadMs(0.5f + (block % 70) * 0.1f);
            c.setParameter(CBandCompressor::kThreshold, dbToGain(-10.0f - block % 30));
            c.setSoftKnee(block % 20 == 0);
            c.setAutoGain(block % 40 == 0);
            c.clearGainDisplay();
            c.reset();
        }
        if (block % 11 == 0)
            c.restart();
        c.process(wl.data(), wr.data(), dl.data(), dr.data(), 512);
        ASSERT_TRUE(std::isfinite(wl[511]));
    }
    EXPECT_EQ(allocations.count(), 0u);
}

// Settings changed while running glide sample by sample and land at the same sample however the stream is cut
// into blocks.
TEST(DynamicsCompressorTest, GlidesLandAtTheSameSampleAtAnyBlockSize)
{
    std::vector<float> reference;
    for (int block : {1, 3, 64, 700}) {
        CBandCompressor c;
        configure(c, 44100.0f, -20.0f, 4.0f, 1.0f, 20.0f);
        const float x = dbToGain(-6.0f);
        std::vector<float> out = wetCurve(c, x, 2048, block);
        c.setParameter(CBandCompressor::kThreshold, dbToGain(-30.0f));
        c.setParameter(CBandCompressor::kRatio, 6.0f);
        c.setParameter(CBandCompressor::kBoost, 1.5f);
        const std::vector<float> rest = wetCurve(c, x, 6000, block);
        out.insert(out.end(), rest.begin(), rest.end());
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(out, reference) << "blocks of " << block;
    }
}

} // namespace
