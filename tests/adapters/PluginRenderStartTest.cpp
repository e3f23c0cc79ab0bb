// A render starts in the settings it was given, through the built library as a VST 2.4 host and a VST 3 host
// drive it: values given to a new instance before its first block, or to an instance while it is suspended (then
// resumed), are in effect from the first sample, as the same settings are after a second of silence to settle.
// VST 2.4 hosts give values with setParameter and a preset as a program chunk; VST 3 hosts give values as
// parameter changes at the first sample of the first block and a preset as the component's state.
#include "engine/effect/CMBCPlugin.h"
#include "framework/CProperty.h"
#include "tests/adapters/PluginInstances.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr long kSettle = 44032;   // about a second of silence (whole blocks): every glide has landed
constexpr long kCompared = 22016; // samples compared from the first one the signal reaches the output

using PluginTest::Format;
using PluginTest::HostValue;
using PluginTest::Instance;
using PluginTest::Settings;
using PluginTest::name;

// The host value of a parameter at a plain value, found through the effect's own parameter table.
HostValue hostValue(const char* key, float plain)
{
    CMBCPlugin table(nullptr);
    Norix::CProperty* p = table.getParameterByKey(key);
    if (p == nullptr || p->getHostIndex() < 0) {
        ADD_FAILURE() << "no host parameter " << key;
        return {0, 0.0f};
    }
    p->setValue(plain);
    return {p->getHostIndex(), p->getNormalizedValue()};
}

// A whole preset that changes much at once: gains and pans, band volumes, compressors, mixes, a split.
std::vector<uint8_t> wholePreset()
{
    CMBCPlugin donor(nullptr);
    const std::pair<const char*, float> values[] = {
        {"INPUT GAIN", 1.6f},    {"INPUT PAN", 0.2f},      {"OUTPUT GAIN", 0.7f},    {"BAND2VOL", 1.4f},
        {"B1 Treshold", -30.0f}, {"B1 Ratio", 4.0f},       {"B2 Treshold", -28.0f},  {"B2 Ratio", 3.0f},
        {"B2 Boost", 1.5f},      {"B3 Treshold", -26.0f},  {"B3 Ratio", 2.5f},       {"B3 DryMix", 0.6f},
        {"B4 Treshold", -24.0f}, {"B4 Ratio", 2.0f},       {"B4 Gain", 0.8f},        {"DryMix Modifier", 0.8f},
        {"ABSOUTPUTGAIN", -2.0f}, {"MPF_FREQ", 900.0f},
    };
    for (const auto& [key, value] : values)
        donor.getParameterByKey(key)->setValue(value);
    void* data = nullptr;
    const int size = donor.getChunk(&data);
    if (data == nullptr || size <= 0)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

enum class Start {
    Fresh,   // given to a new instance before its first block
    Resumed, // given while suspended, after the instance ran on its own settings; then resumed
    Settled, // the reference: given to a new instance, then a second of silence before the signal
};

// frames samples of silence (signal false) or of the program signal from its start.
void play(Instance& instance, long frames, bool signal, std::vector<float> out[2])
{
    std::vector<float> left(kBlock), right(kBlock);
    for (long n = 0; n < frames; n += kBlock) {
        const int count = static_cast<int>(std::min<long>(kBlock, frames - n));
        for (int i = 0; i < count; ++i)
            left[i] = right[i] = signal ? TestSupport::programSignal(n + i, kRate) : 0.0f;
        instance.process(left.data(), right.data(), count, out);
    }
}

// The output (left, then right) of latency + kCompared samples from the block in which the signal starts; empty
// when the instance could not be made.
std::vector<float> render(Format f, const Settings& settings, Start start, int* latency)
{
    std::unique_ptr<Instance> instance = PluginTest::open(f, kRate, kBlock);
    if (instance == nullptr)
        return {};
    std::vector<float> before[2];
    switch (start) {
    case Start::Fresh:
        instance->give(settings);
        break;
    case Start::Resumed:
        play(*instance, kSettle / 4, false, before);
        instance->suspend();
        instance->give(settings);
        instance->resume();
        break;
    case Start::Settled:
        instance->give(settings);
        play(*instance, kSettle, false, before);
        break;
    }
    *latency = instance->latency();
    std::vector<float> out[2];
    play(*instance, *latency + kCompared, true, out);
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

using TestSupport::differenceDb;

} // namespace

// Without the settled start the output glides in from the instance's earlier settings: +6 dB of input gain is
// 1.6 dB short in the first samples, and a preset's compressors are heard acting on the glide for as long as
// their release.
TEST(PluginRenderStart, ValuesGivenBeforeTheFirstBlockAreInEffectFromTheFirstSample)
{
    struct Case {
        const char* what;
        Settings settings;
    };
    const std::vector<Case> cases = {
        {"Input Gain +6 dB", {{hostValue("INPUT GAIN", 1.9953f)}, {}}},
        {"Output Gain +6 dB", {{hostValue("OUTPUT GAIN", 1.9953f)}, {}}},
        {"Low Band Vol. +6 dB", {{hostValue("BAND1VOL", 1.9953f)}, {}}},
        {"Split Freq. Low 300 Hz", {{hostValue("LPF_FREQ", 300.0f)}, {}}},
        {"a whole preset", {{}, wholePreset()}},
    };
    ASSERT_FALSE(cases.back().settings.preset.empty());
    for (Format f : {Format::Vst2, Format::Vst3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(f)) + ", " + c.what);
            int latency = 0;
            const std::vector<float> settled = render(f, c.settings, Start::Settled, &latency);
            ASSERT_FALSE(settled.empty());
            ASSERT_EQ(latency, 551);
            ASSERT_GT(TestSupport::peakIn(settled, static_cast<size_t>(latency), settled.size() / 2), 0.1);
            for (Start start : {Start::Fresh, Start::Resumed}) {
                const char* how = start == Start::Fresh ? "new instance" : "resumed instance";
                const std::vector<float> out = render(f, c.settings, start, &latency);
                ASSERT_EQ(out.size(), settled.size()) << how;
                // Silence through the latency, then the settled output: in the first 64 samples, the first 50 ms
                // and the half second. A new instance's peak detectors start without the settled one's history of
                // silence, which is all that differs (below -80 dB at first, then falling).
                EXPECT_LT(TestSupport::peakIn(out, 0, static_cast<size_t>(latency)), 1e-6) << how;
                EXPECT_LT(differenceDb(out, settled, latency, latency + 64), -70.0) << how;
                EXPECT_LT(differenceDb(out, settled, latency, latency + 2205), -90.0) << how;
                EXPECT_LT(differenceDb(out, settled, latency, latency + kCompared), -100.0) << how;
            }
        }
    }
}
