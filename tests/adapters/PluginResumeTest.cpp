// A host's resume starts the effect afresh, through the built library as a VST 2.4 host and a VST 3 host drive it.
// Between a preview and the render itself a host stops the instance, sets its state and resumes it (Audacity:
// effStopProcess, effMainsChanged 0, the program chunk, effMainsChanged 1, effStartProcess; a VST 3 host: setActive
// false, setState, setActive true); a state load alone ends with the effect's own resume too. What the instance then
// renders, from its first sample, is what a new instance given the same preset renders: nothing of the audio it
// played before reaches the audio after (compressor envelopes and windows, limiters and their safety followers,
// release times, crossovers, delays, the DPC pattern).
#include "framework/ResourceStore.h"
#include "tests/adapters/PluginInstances.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using PluginTest::Format;
using PluginTest::Instance;
using PluginTest::Settings;
using PluginTest::Transport;

constexpr int kBlock = 512;
constexpr double kPlayedSeconds = 2.0;   // what the instance plays before the host stops it
constexpr int kQuarters = 5;             // quarter seconds compared after the resume
constexpr float kLoud = 8.0f;            // the program signal about 8 dB up: every limiter works on it
constexpr long kPlayedOffset = 1234567;  // the audio before the stop is another stretch of the program signal
constexpr int kFxpHeaderSize = 60;       // an FXP program file's header before the preset chunk

// A factory preset's chunk from the plug-in's own archive ("Mastering/Gentle Glue"), as a host stores it.
std::vector<uint8_t> factoryPreset(const std::string& name)
{
    const std::string entry = "presets/Presets/" + name + ".fxp";
    Norix::openEmbeddedResourceArchive();
    unsigned size = 0;
    void* data = Norix::getResource(entry.c_str(), &size);
    std::vector<uint8_t> chunk;
    if (data != nullptr && size > static_cast<unsigned>(kFxpHeaderSize) && std::memcmp(data, "CcnK", 4) == 0)
        chunk.assign(static_cast<const uint8_t*>(data) + kFxpHeaderSize, static_cast<const uint8_t*>(data) + size);
    Norix::releaseResource(data);
    Norix::closeResourceArchive();
    EXPECT_FALSE(chunk.empty()) << "no factory preset " << entry;
    return chunk;
}

// frames samples through the instance, in host cycles of kBlock, with the transport playing from position 0: the
// loud program signal from sample `offset` on, or silence.
void play(Instance& instance, double rate, long frames, long offset, bool loud, std::vector<float> out[2])
{
    std::vector<float> left(kBlock), right(kBlock);
    for (long n = 0; n < frames; n += kBlock) {
        const int count = static_cast<int>(std::min<long>(kBlock, frames - n));
        for (int i = 0; i < count; ++i) {
            const float x = loud ? kLoud * TestSupport::programSignal(offset + n + i, rate) : 0.0f;
            left[static_cast<size_t>(i)] = x;
            right[static_cast<size_t>(i)] = -0.8f * x;
        }
        Transport transport;
        transport.playing = true;
        transport.samplePos = static_cast<double>(n);
        instance.process(left.data(), right.data(), count, out, transport);
    }
}

// What the instance went through before the render compared.
struct Before {
    const char* what;
    bool loud; // played the loud signal with the preset (else silence)
    bool stop; // the host stopped it, gave the preset again and resumed it (else gave the preset while it ran)
};
const Before kBefore[] = {
    {"played loud audio, was stopped, given the preset again and resumed", true, true},
    {"played silence, was stopped, given the preset again and resumed", false, true},
    {"played loud audio and was given the preset again while it ran", true, false},
};

// The render compared (left, then right) of a new playback from position 0 with the loud signal from its start,
// by a new instance given the preset (before null) or one that went through `before`; empty when the instance
// could not be made.
std::vector<float> render(Format f, double rate, const Settings& preset, const Before* before)
{
    std::unique_ptr<Instance> instance = PluginTest::open(f, rate, kBlock);
    if (instance == nullptr)
        return {};
    instance->give(preset);
    if (before != nullptr) {
        std::vector<float> played[2];
        play(*instance, rate, static_cast<long>(kPlayedSeconds * rate), kPlayedOffset, before->loud, played);
        if (before->stop)
            instance->suspend();
        instance->give(preset);
        if (before->stop)
            instance->resume();
    }
    std::vector<float> out[2];
    play(*instance, rate, static_cast<long>(kQuarters * rate / 4.0), 0, true, out);
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

} // namespace

// Without the fresh start the resumed instance carried the envelopes, detector windows, safety followers and release
// times of what it had played: at 44.1 kHz Gentle Glue differed by -10.7, -63.6, -92.8, -122.9 dBFS in its first
// four quarter seconds after loud audio and by -97.4 dBFS after silence (the windows' countdowns), the init preset
// by -12.9 dBFS (its master limiter's followers), Broadcast Safe by -13.9 and Sidechain Pump by -12.1 dBFS.
TEST(PluginResume, AResumedInstanceRendersAsANewOneGivenTheSamePreset)
{
    const PluginTest::LoadedLibraries loaded;
    const char* const presets[] = {"Init Preset", "Mastering/Gentle Glue", "Mastering/Broadcast Safe",
                                   "Electronic/Sidechain Pump"};
    for (const char* name : presets) {
        Settings preset;
        preset.preset = factoryPreset(name);
        ASSERT_FALSE(preset.preset.empty());
        for (Format f : {Format::Vst2, Format::Vst3})
            for (double rate : {44100.0, 48000.0}) {
                const std::vector<float> fresh = render(f, rate, preset, nullptr);
                ASSERT_FALSE(fresh.empty());
                const long half = static_cast<long>(fresh.size() / 2);
                ASSERT_GT(TestSupport::peakIn(fresh, 0, fresh.size()), 0.1);
                for (const Before& before : kBefore) {
                    SCOPED_TRACE(std::string(PluginTest::name(f)) + ", " + std::to_string(static_cast<int>(rate)) +
                                 " Hz, \"" + name + "\": an instance that " + before.what);
                    const std::vector<float> resumed = render(f, rate, preset, &before);
                    ASSERT_EQ(resumed.size(), fresh.size());
                    // Each quarter second's largest difference, from the very first sample.
                    std::ostringstream quarters;
                    double worst = -200.0;
                    for (int q = 0; q < kQuarters; ++q) {
                        const long from = q * half / kQuarters;
                        const long to = (q + 1) * half / kQuarters;
                        const double db = TestSupport::peakDifferenceDb(resumed, fresh, from, to);
                        quarters << (q > 0 ? ", " : "") << db;
                        worst = std::max(worst, db);
                    }
                    EXPECT_LT(worst, -100.0) << "dBFS per quarter second: " << quarters.str();
                }
            }
    }
}
