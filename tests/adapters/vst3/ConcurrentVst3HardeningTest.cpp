// The built VST 3 bundle under a hostile host: random automation from a second thread while audio runs (handed
// to the audio thread as parameter changes, with the controller asked for values and texts meanwhile), state
// saved and restored mid-stream, sample-rate and block-size changes between deactivation and activation, silence
// and non-finite input. The output stays finite and the effect recovers. Runs under the sanitizers.
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include "tests/adapters/HardeningInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using HardeningInput::Input;

constexpr int kParams = 84;

// Automation values handed from the automation thread to the audio thread without locks: the latest value of
// each parameter and whether it is new.
struct AutomationMailbox {
    std::atomic<double> value[kParams];
    std::atomic<bool> fresh[kParams];

    AutomationMailbox()
    {
        for (int i = 0; i < kParams; ++i) {
            value[i].store(0.0);
            fresh[i].store(false);
        }
    }
};

struct AudioRun {
    std::vector<float> in[2], out[2];
    long frames = 0;
    bool allFinite = true;
    Host::Vst3ParameterChanges changes;
    Host::Vst3ParameterChanges reported; // the plug-in's output parameter changes
    ProcessContext context{};

    // One block of n frames of the given input, with the automation that arrived; the peak of the output.
    float block(Host::Vst3Plugin& plugin, int n, Input input, AutomationMailbox* mailbox, double rate)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                in[ch][static_cast<size_t>(i)] = HardeningInput::sample(input, frames, i);
        changes.clear();
        reported.clear();
        if (mailbox != nullptr)
            for (int id = 0; id < kParams; ++id)
                if (mailbox->fresh[id].exchange(false, std::memory_order_acq_rel))
                    changes.add(static_cast<ParamID>(id), n > 0 ? static_cast<int32>(frames % n) : 0,
                                mailbox->value[id].load(std::memory_order_relaxed));
        context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
        context.sampleRate = rate;
        context.tempo = 120.0;
        context.projectTimeSamples = frames;
        context.projectTimeMusic = static_cast<double>(frames) * 2.0 / rate;
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        const tresult result = plugin.process(ins, 1, outs, 1, n, &changes, nullptr, &context, &reported);
        frames += n;
        float peak = 0.0f;
        if (result != kResultOk)
            return peak; // refused (longer than the set-up allows): the output is not the plug-in's
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i) {
                const float y = out[ch][static_cast<size_t>(i)];
                if (!std::isfinite(y))
                    allFinite = false;
                else
                    peak = std::max(peak, std::fabs(y));
            }
        return peak;
    }
};

TEST(ConcurrentVst3Hardening, SurvivesAHostileHost)
{
    Vst3Test::BundlePlugin p;
    ASSERT_TRUE(p.open(48000.0, 512));
    Host::Vst3Plugin& plugin = *p.plugin;
    IEditController* controller = plugin.controller();
    ASSERT_NE(controller, nullptr);

    std::vector<uint8_t> initial;
    ASSERT_TRUE(plugin.getState(initial));

    ParamID bypassId = 0;
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        ParameterInfo info{};
        plugin.parameterInfo(i, info);
        if (info.flags & ParameterInfo::kIsBypass)
            bypassId = info.id;
    }

    AudioRun run;
    for (int ch = 0; ch < 2; ++ch) {
        run.in[ch].resize(8192);
        run.out[ch].resize(8192);
    }

    // Random automation from a second thread for as long as audio runs; it also asks the controller for values
    // and value texts, as a host's UI does.
    AutomationMailbox mailbox;
    std::atomic<bool> stop{false};
    std::atomic<long> automated{0};
    std::thread automation([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> index(0, kParams - 1);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        String128 text{};
        while (!stop.load(std::memory_order_relaxed)) {
            const int i = index(random);
            if (static_cast<ParamID>(i) == bypassId)
                continue; // bypass is toggled on purpose below
            const double v = value(random);
            mailbox.value[i].store(v, std::memory_order_relaxed);
            mailbox.fresh[i].store(true, std::memory_order_release);
            controller->getParamNormalized(static_cast<ParamID>(i));
            controller->getParamStringByValue(static_cast<ParamID>(i), v, text);
            automated.fetch_add(1, std::memory_order_relaxed);
        }
    });

    // Audio on a thread of its own; this thread plays the host's main thread.
    std::atomic<int> phase{0}; // 0 tones, 1 silence, 2 non-finite
    std::atomic<double> rate{48000.0};
    std::atomic<bool> audioStop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> size(0, 2048); // also empty and longer than the set-up allows
        while (!audioStop.load(std::memory_order_relaxed)) {
            const Input input = static_cast<Input>(phase.load(std::memory_order_relaxed));
            run.block(plugin, size(random), input, &mailbox, rate.load());
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    auto waitBlocks = [&](long count) {
        const long target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    };

    const double rates[] = {44100.0, 96000.0, 48000.0, 22050.0, 192000.0};
    const int sizes[] = {64, 4096, 1, 333, 512};
    for (int round = 0; round < 5; ++round) {
        waitBlocks(20);
        std::vector<uint8_t> saved;
        ASSERT_TRUE(plugin.getState(saved));
        waitBlocks(10);
        EXPECT_EQ(plugin.setState(saved), kResultOk);
        std::vector<uint8_t> damaged(saved.begin(), saved.begin() + static_cast<long>(saved.size() / 3));
        EXPECT_EQ(plugin.setState(damaged), kResultFalse);
        controller->setParamNormalized(bypassId, round & 1); // the host's mirror: ignored
        waitBlocks(10);
        plugin.setProcessing(false);
        plugin.setActive(false);
        std::string error;
        EXPECT_TRUE(plugin.setupProcessing(rates[round], sizes[round], error)) << error;
        rate.store(rates[round]);
        plugin.setActive(true);
        plugin.setProcessing(true);
        phase.store(round % 3);
        waitBlocks(10);
        phase.store(0);
    }
    waitBlocks(10);
    audioStop.store(true);
    audio.join();
    stop.store(true);
    automation.join();
    EXPECT_GT(automated.load(), 0);
    EXPECT_TRUE(run.allFinite);

    // After non-finite input the effect recovers: tones come out again, finite (with the state it started with,
    // since random automation may have silenced it).
    plugin.setProcessing(false);
    plugin.setActive(false);
    std::string error;
    ASSERT_TRUE(plugin.setupProcessing(48000.0, 512, error)) << error;
    plugin.setActive(true);
    plugin.setProcessing(true);
    ASSERT_EQ(plugin.setState(initial), kResultOk);
    for (int i = 0; i < 20; ++i)
        run.block(plugin, 512, Input::NonFinite, nullptr, 48000.0);
    for (int i = 0; i < 5; ++i)
        run.block(plugin, 512, Input::Silence, nullptr, 48000.0);
    float peak = 0.0f;
    for (int i = 0; i < 40; ++i)
        peak = std::max(peak, run.block(plugin, 512, Input::Tones, nullptr, 48000.0));
    EXPECT_TRUE(run.allFinite);
    EXPECT_GT(peak, 0.01f);
}

} // namespace
