// The host driving the real effect: presets, latency verification, band readings and a render loop that does not
// allocate.
#include "host/HostApp.h"
#include "host/audio/AudioFile.h"
#include "host/audio/DemoSignal.h"
#include "host/audio/Levels.h"
#include "host/effects/CInProcessMBCEffect.h"
#include "host/effects/EffectLoader.h"
#include "host/parameters/ParameterSettings.h"
#include "host/render/CRenderer.h"
#include "host/render/LatencyProbe.h"
#include "support/TempFolder.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/host/HostTestSupport.h"

#include "engine/effect/CMBCPlugin.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Host::CInProcessMBCEffect;
using TestSupport::TempFolder;

// Finds a parameter by its exact key, asking the effect for one entry after another; an index the
// effect gives no information for is skipped. Returns -1 when no key matches.
int indexOf(Host::IHostedEffect& effect, const std::string& key)
{
    Host::ParameterInfo info;
    for (int i = 0; i < effect.parameterCount(); ++i)
        if (effect.parameterInfo(i, info) && info.key == key)
            return i;
    return -1;
}

// Asks the effect anew on every call, so the value read is the one in force after a preset load or
// a refused one.
float valueOf(Host::IHostedEffect& effect, const std::string& key)
{
    Host::ParameterInfo info;
    effect.parameterInfo(indexOf(effect, key), info);
    return info.value;
}

// Resolves the whole list before applying it, so an unknown key fails before anything is applied.
// A failed ASSERT returns from this helper alone: the test is marked failed, but its caller runs
// on.
void set(Host::IHostedEffect& effect, const std::vector<Host::ParameterAssignment>& assignments)
{
    std::vector<Host::ResolvedSetting> resolved;
    std::string error;
    ASSERT_TRUE(Host::resolveSettings(effect, assignments, resolved, error)) << error;
    ASSERT_TRUE(Host::applySettings(effect, resolved, error)) << error;
}

// Every band compresses hard and drives its limiter.
const std::vector<Host::ParameterAssignment> kHeavySettings = {
    {"B1 Treshold", "-30"}, {"B1 Ratio", "6"}, {"B1 Boost", "3.5"}, {"B2 Treshold", "-30"}, {"B2 Ratio", "6"},
    {"B2 Boost", "3.5"},    {"B3 Treshold", "-30"}, {"B3 Ratio", "6"}, {"B3 Boost", "3.5"}, {"B4 Treshold", "-30"},
    {"B4 Ratio", "6"},      {"B4 Boost", "3.5"},    {"Master Limter", "1"},
};

TEST(HostEffect, LoadsPresetsOfTheEffectAndRefusesCorruptOnes)
{
    TempFolder folder;
    // A preset saved from an effect with its own settings.
    {
        CMBCPlugin source(nullptr);
        source.getParameterByKey("B1 Ratio")->setValue(7.0f);
        source.getParameterByKey("B2 Treshold")->setValue(-12.0f);
        void* chunk = nullptr;
        // The test does not free the chunk; it writes the bytes to the file while source still
        // exists.
        const int size = source.getChunk(&chunk);
        ASSERT_GT(size, 0);
        ASSERT_EQ(Norix::CPresetFormatFXP(CInProcessMBCEffect::kUniqueId)
                      .writeFile(folder.file("good.fxp").c_str(), chunk, size),
                  1);
        // The same file with its settings damaged but its header intact.
        std::vector<unsigned char> damaged = TestSupport::readBytes(folder.file("good.fxp"));
        // XOR with a non-zero constant changes every byte it touches, so all bytes from offset 90
        // to the end differ while the file keeps its length.
        for (size_t i = 60 + 30; i < damaged.size(); ++i)
            damaged[i] ^= 0x5A;
        TestSupport::writeBytes(folder.file("damaged.fxp"), damaged);
    }

    CInProcessMBCEffect effect;
    std::string error;
    ASSERT_TRUE(effect.prepare(48000.0, 256, error)) << error;
    // The damaged file comes first, while the effect still has its defaults: a preset applied in
    // part before the refusal could show as a ratio other than 1. The good file then shows that
    // the same instance still loads presets after a refusal.
    EXPECT_FALSE(effect.loadPreset(folder.file("damaged.fxp"), error));
    EXPECT_NE(error.find("is corrupt"), std::string::npos) << error;
    EXPECT_EQ(valueOf(effect, "B1 Ratio"), 1.0f);

    ASSERT_TRUE(effect.loadPreset(folder.file("good.fxp"), error)) << error;
    EXPECT_EQ(valueOf(effect, "B1 Ratio"), 7.0f);
    EXPECT_EQ(valueOf(effect, "B2 Treshold"), -12.0f);
}

TEST(HostEffect, MeasuredLatencyEqualsTheReportedOneAtEveryRateAndLookahead)
{
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0}) {
        for (const char* lookahead : {"7.5", "0.5", "3.3"}) {
            // Each combination gets an effect of its own, so no lookahead or impulse from an
            // earlier round is left in it.
            CInProcessMBCEffect effect;
            std::string error;
            ASSERT_TRUE(effect.prepare(rate, 512, error)) << error;
            set(effect, {{"LHRESPONE", lookahead}});
            const int reported = effect.latencySamples();
            // The latency is 12.5 ms whatever the lookahead, cut down to whole samples: 551.25
            // becomes 551 at 44100 Hz, and 1102.5 becomes 1102 at 88200 Hz.
            EXPECT_EQ(reported, static_cast<int>(rate * 12.5 / 1000.0)) << rate;
            EXPECT_EQ(Host::measureLatency(effect, rate, 512, reported), reported)
                << rate << " Hz, lookahead " << lookahead;
        }
    }
}

TEST(HostEffect, RenderFollowsEachBandsGainReductionWithoutAllocating)
{
    const Host::AudioBuffer demo = Host::makeDemoSignal(44100.0);
    for (bool heavy : {false, true}) {
        CInProcessMBCEffect effect;
        std::string error;
        ASSERT_TRUE(effect.prepare(44100.0, 512, error)) << error;
        if (heavy)
            set(effect, kHeavySettings);
        Host::CRenderer renderer;
        ASSERT_TRUE(renderer.prepare(effect, demo, {512, 120.0}, effect.latencySamples(), error)) << error;
        // Eight blocks run before the counter exists, so allocations made when rendering starts
        // are not counted. The 200 counted blocks of 512 frames cover 102400 frames, about 2.3 s.
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(renderer.renderBlock());
        {
            AllocationCounter counter;
            for (int i = 0; i < 200; ++i)
                ASSERT_TRUE(renderer.renderBlock());
            EXPECT_EQ(counter.count(), 0u);
        }
        // Renders what is left, so the lowest gains below cover the whole signal.
        renderer.run();

        const Host::CBandGainTracker& gains = renderer.bandGains();
        ASSERT_EQ(gains.bandCount(), 4);
        for (int band = 0; band < 4; ++band) {
            if (heavy) {
                EXPECT_LT(gains.lowest(band).compressor, 0.5f) << band; // more than 6 dB
                EXPECT_LT(gains.lowest(band).limiter, 1.0f) << band;
            } else {
                // The lowest gain is exactly 1 only if the compressor never reduced the band
                // during the render.
                EXPECT_EQ(gains.lowest(band).compressor, 1.0f) << band;
            }
        }
    }
}

TEST(HostEffect, DpcPatternsPlayInStepWithTheHostsTransport)
{
    TempFolder folder;
    // A preset whose bands all duck by half on steps 1 and 3 of their sixteenth-note pattern.
    {
        CMBCPlugin source(nullptr);
        for (int band = 0; band < CMBCPlugin::kBandCount; ++band) {
            for (int step = 0; step < 4; ++step) {
                const float level = step % 2 == 0 ? -1.0f : 0.0f;
                source.setDpcStep(band, step, level, 0.0f, level);
            }
            // Keys count bands from 1 while the index counts from 0: band 0 sets "B1 Mod Gain".
            char strength[32];
            std::snprintf(strength, sizeof strength, "B%d Mod Gain", band + 1);
            source.getParameterByKey(strength)->setValue(1.0f);
        }
        void* chunk = nullptr;
        const int size = source.getChunk(&chunk);
        ASSERT_EQ(Norix::CPresetFormatFXP(CInProcessMBCEffect::kUniqueId)
                      .writeFile(folder.file("duck.fxp").c_str(), chunk, size),
                  1);
    }
    Host::AudioBuffer sine;
    sine.resize(2, 44100, 44100.0);
    // A steady tone, the same in both channels, so that changes in the output level come from the
    // pattern.
    for (size_t i = 0; i < sine.frames(); ++i)
        sine.channels[0][i] = sine.channels[1][i] = 0.25f * std::sin(6.2831853f * 440.0f * i / 44100.0f);
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(folder.file("sine.wav"), sine, error)) << error;

    // No tempo is given, so the render runs at the default of 120 BPM, on which the step length
    // below depends.
    const auto result = HostTests::runRender(
        {folder.file("sine.wav"), "-p", folder.file("duck.fxp"), "-o", folder.file("out.wav")}, Host::loadEffect);
    ASSERT_EQ(result.status, Host::kExitOk) << result.err;
    Host::AudioBuffer out;
    ASSERT_TRUE(Host::readAudioFile(folder.file("out.wav"), out, error)) << error;

    // A sixteenth note at 120 BPM lasts 5512.5 samples; away from the step edges the level alternates.
    const double step = 44100.0 * 60.0 / 120.0 / 4.0;
    double rms[7];
    for (int k = 0; k < 7; ++k) {
        Host::AudioBuffer window;
        window.resize(1, 4000, 44100.0);
        // Each window starts 750 samples into its step and ends at 4750, about 762 before the next
        // one. The seventh ends near sample 37825, within the 44100 of the input.
        const size_t start = static_cast<size_t>(k * step + 750);
        std::copy_n(out.channels[0].begin() + start, 4000, window.channels[0].begin());
        rms[k] = Host::measureLevels(window).rms;
    }
    // Odd windows are the full-level steps, and each is compared with the ducked step on both
    // sides; the last, 5, needs window 6.
    for (int k = 1; k < 7; k += 2) {
        EXPECT_NEAR(rms[k] / rms[k - 1], 2.0, 0.1) << k;
        EXPECT_NEAR(rms[k] / rms[k + 1], 2.0, 0.1) << k;
    }
}

// The in-process effect runs its blocks as the plug-in interfaces do: pieces no longer than the block it was
// prepared for, the transport moving on from piece to piece, non-finite input silenced before the effect reads
// it, and an output channel that is no longer finite silenced, with the effect reset before the next block.
TEST(HostEffect, InProcessBlocksRunAsThePlugInInterfacesRunThem)
{
    // The effect owns the plug-in; this pointer just looks into it and is valid while the effect
    // lives.
    TestHost::TestPlugin* plugin = nullptr;
    Host::CInProcessEffect effect(
        [&plugin](Norix::NorixCallback* callback) {
            auto made = std::make_unique<TestHost::TestPlugin>(callback);
            plugin = made.get();
            return made;
        },
        Host::InProcessTraits{});
    std::string error;
    ASSERT_TRUE(effect.prepare(48000.0, 256, error)) << error;
    std::vector<float> in[2] = {std::vector<float>(600, 0.5f), std::vector<float>(600, 0.25f)};
    // Outputs start at 9, a value the effect would not produce here, so a sample left unwritten
    // shows.
    std::vector<float> out[2] = {std::vector<float>(600, 9.0f), std::vector<float>(600, 9.0f)};
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    in[0][3] = std::numeric_limits<float>::quiet_NaN();
    // Sample 400 falls in the second piece, so the input check is seen to reach past the first.
    in[1][400] = -std::numeric_limits<float>::infinity();

    // The position moves on from piece to piece even though the transport is stopped: 1000, 1256,
    // 1512.
    Host::HostTransport stopped;
    stopped.samplePos = 1000.0;
    stopped.playing = false;
    plugin->clearLogs();
    effect.process(inputs, outputs, 600, stopped);
    ASSERT_EQ(plugin->subBlocks().size(), 3u);
    const int frames[3] = {256, 256, 88};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(plugin->subBlocks()[k].frames, frames[k]);
        EXPECT_EQ(plugin->subBlocks()[k].samplePos, 1000.0 + 256.0 * static_cast<double>(k));
    }
    EXPECT_EQ(out[0][3], 0.0f) << "a NaN input sample is silence";
    EXPECT_EQ(out[1][400], 0.0f) << "an infinite input sample is silence";
    EXPECT_EQ(out[0][599], 0.5f);
    EXPECT_EQ(out[1][0], 0.25f);

    // An output that overflows: the channel is silenced, the other one kept, and the next block starts afresh.
    plugin->getParameterByKey("gain")->setValue(2.0f);
    // The input is finite and passes the input check; doubled, it is 6e38, beyond the largest
    // float of about 3.4e38, and becomes infinite.
    std::fill(in[0].begin(), in[0].end(), 3e38f);
    std::fill(in[1].begin(), in[1].end(), 0.25f);
    const int suspends = plugin->suspends;
    effect.process(inputs, outputs, 100, stopped);
    EXPECT_TRUE(std::all_of(out[0].begin(), out[0].begin() + 100, [](float x) { return x == 0.0f; }));
    EXPECT_EQ(out[1][99], 0.5f);
    EXPECT_EQ(plugin->suspends, suspends) << "not reset in the middle of a block";
    std::fill(in[0].begin(), in[0].end(), 0.25f);
    effect.process(inputs, outputs, 100, stopped);
    EXPECT_EQ(plugin->suspends, suspends + 1) << "reset before the next block";
    // The gain of 2 outlives the reset: 0.25 gives 0.5 again.
    EXPECT_EQ(out[0][99], 0.5f);
}

} // namespace
