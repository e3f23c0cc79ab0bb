// The built library under a VST 2.4 host that asks for what the effect cannot do or sends absurd values, and under
// hosts that restore only the chunk: nothing crashes, no memory grows without bound, nothing is answered as
// success that was not done, and a restored state is not reported as automation.
#include "host/effects/Vst2HostedEffect.h"
#include "host/effects/Vst2Loader.h"
#include "host/render/LatencyProbe.h"
#include "tests/support/HeapUsage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<Host::Vst2Plugin> openPlugin(float rate, int32_t blockSize)
{
    std::string error;
    auto plugin = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    EXPECT_TRUE(plugin) << error;
    if (plugin) {
        plugin->setSampleRate(rate);
        plugin->setBlockSize(blockSize);
        plugin->resume();
    }
    return plugin;
}

// One block through channel-pointer arrays of exactly the given sizes, on the heap, so that AddressSanitizer
// reports a read of one pointer more than the host gave. Inputs hold a tone, outputs start at a marker value.
void processWithPointers(Host::Vst2Plugin& plugin, int inputChannels, int outputChannels, int frames,
                         std::vector<std::vector<float>>* outputsOut = nullptr)
{
    std::vector<std::vector<float>> in(static_cast<size_t>(inputChannels), std::vector<float>(frames));
    std::vector<std::vector<float>> out(static_cast<size_t>(outputChannels), std::vector<float>(frames, 7.0f));
    for (auto& channel : in)
        for (int i = 0; i < frames; ++i)
            channel[static_cast<size_t>(i)] = 0.2f * std::sin(0.03f * static_cast<float>(i));
    auto inputs = std::make_unique<float*[]>(static_cast<size_t>(inputChannels));
    auto outputs = std::make_unique<float*[]>(static_cast<size_t>(outputChannels));
    for (int c = 0; c < inputChannels; ++c)
        inputs[static_cast<size_t>(c)] = in[static_cast<size_t>(c)].data();
    for (int c = 0; c < outputChannels; ++c)
        outputs[static_cast<size_t>(c)] = out[static_cast<size_t>(c)].data();
    plugin.process(inputs.get(), outputs.get(), frames);
    for (const auto& channel : out)
        for (float sample : channel)
            ASSERT_TRUE(std::isfinite(sample) && sample != 7.0f);
    if (outputsOut != nullptr)
        *outputsOut = out;
}

TEST(Vst2HostileHost, OnlyMonoAndStereoArrangementsAreTaken)
{
    auto plugin = openPlugin(44100.0f, 512);
    ASSERT_TRUE(plugin);
    VstSpeakerArrangement surround{};
    surround.type = 8; // 5.1
    surround.numChannels = 6;
    VstSpeakerArrangement stereo{};
    stereo.type = kSpeakerArrStereo;
    stereo.numChannels = 2;
    VstSpeakerArrangement mono{};
    mono.type = kSpeakerArrMono;
    mono.numChannels = 1;
    VstSpeakerArrangement none{};
    none.numChannels = 0;

    const struct {
        VstSpeakerArrangement* in;
        VstSpeakerArrangement* out;
        intptr_t answer;
    } cases[] = {
        {&surround, &surround, 0}, {&stereo, &surround, 0}, {&surround, &stereo, 0}, {&none, &stereo, 0},
        {&stereo, &stereo, 1},     {&mono, &stereo, 1},     {&mono, &mono, 1},
    };
    for (const auto& c : cases) {
        plugin->suspend();
        EXPECT_EQ(plugin->dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(c.in), c.out), c.answer)
            << c.in->numChannels << " in, " << c.out->numChannels << " out";
        plugin->resume();
        // The record still announces 2 in and 2 out; the host gives no more pointers than that, or as many as
        // the arrangement it set when that was taken.
        EXPECT_EQ(plugin->effect()->numInputs, 2);
        EXPECT_EQ(plugin->effect()->numOutputs, 2);
        const int ins = c.answer != 0 ? c.in->numChannels : 2;
        const int outs = c.answer != 0 ? c.out->numChannels : 2;
        ASSERT_NO_FATAL_FAILURE(processWithPointers(*plugin, ins, outs, 512));
    }
    // Back to stereo after a refused layout: both channels are processed again.
    plugin->suspend();
    EXPECT_EQ(plugin->dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&stereo), &stereo), 1);
    EXPECT_EQ(plugin->dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&surround), &surround), 0);
    plugin->resume();
    ASSERT_NO_FATAL_FAILURE(processWithPointers(*plugin, 2, 2, 512));
}

TEST(Vst2HostileHost, AbsurdRatesAndBlockSizesKeepMemoryBounded)
{
    auto plugin = openPlugin(44100.0f, 512);
    ASSERT_TRUE(plugin);
    const size_t before = TestSupport::heapBytesInUse();
    plugin->suspend();
    for (float rate : {1e9f, 1e30f, 0.0f, -48000.0f, 7999.0f, 768001.0f, INFINITY, NAN})
        plugin->setSampleRate(rate);
    EXPECT_EQ(plugin->latency(), 551); // every one refused: still 44.1 kHz
    plugin->setBlockSize(33554431);
    plugin->resume();
    const size_t after = TestSupport::heapBytesInUse();
    EXPECT_LT(after, before + 16 * 1024 * 1024) << "the plug-in grew by " << (after - before) << " bytes";
    RecordProperty("heap_growth_bytes", std::to_string(static_cast<long long>(after) - static_cast<long long>(before)));
    // Blocks longer than the buffers run in slices of them.
    ASSERT_NO_FATAL_FAILURE(processWithPointers(*plugin, 2, 2, 40000));
    EXPECT_LT(TestSupport::heapBytesInUse(), before + 16 * 1024 * 1024);
}

TEST(Vst2HostileHost, TheRangesEndsAreTakenWithTheirLatency)
{
    std::string error;
    auto effect = Host::loadVst2Effect(NORIX_PLUGIN_PATH, error);
    ASSERT_TRUE(effect) << error;
    for (const auto& [rate, latency] : {std::pair{8000.0, 100}, {768000.0, 9600}}) {
        ASSERT_TRUE(effect->prepare(rate, 512, error)) << error;
        EXPECT_EQ(effect->latencySamples(), latency) << rate;
        EXPECT_EQ(Host::measureLatency(*effect, rate, 512, latency), latency) << rate;
    }
}

TEST(Vst2HostileHost, ChunkOnlyReloadRestoresTheBypassAndIsNoAutomation)
{
    auto plugin = openPlugin(44100.0f, 512);
    ASSERT_TRUE(plugin);
    constexpr int32_t kBypass = 83; // "FX Bypass"
    plugin->setParameter(kBypass, 1.0f);
    plugin->setParameter(10, 0.75f);
    ASSERT_NO_FATAL_FAILURE(processWithPointers(*plugin, 2, 2, 512));
    const std::vector<uint8_t> saved = plugin->getChunk(true);
    ASSERT_FALSE(saved.empty());

    plugin->setParameter(kBypass, 0.0f);
    plugin->setParameter(10, 0.25f);
    plugin->clearAutomations();
    const int displayUpdates = plugin->displayUpdateCount();
    EXPECT_EQ(plugin->setChunk(saved, true), static_cast<intptr_t>(saved.size()));
    EXPECT_EQ(plugin->getParameter(kBypass), 1.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(10), 0.75f);
    EXPECT_TRUE(plugin->automations().empty()) << plugin->automations().size() << " automation reports";
    EXPECT_GT(plugin->displayUpdateCount(), displayUpdates);

    // Bypassed: after the crossfade the output is the input, delayed by the reported latency.
    const int latency = plugin->latency();
    const int frames = 4096;
    std::vector<std::vector<float>> out;
    ASSERT_NO_FATAL_FAILURE(processWithPointers(*plugin, 2, 2, frames, &out));
    for (int i = latency + 1024; i < frames; ++i)
        ASSERT_NEAR(out[0][static_cast<size_t>(i)], 0.2f * std::sin(0.03f * static_cast<float>(i - latency)), 1e-6)
            << "frame " << i;
}

} // namespace
