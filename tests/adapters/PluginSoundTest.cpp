// The sound of the built plug-in, loaded as a host loads it (VST 3 bundle and VST 2.4 library): switches a host can
// automate neither drop out nor click, the DPC pattern stays on the host's beat, and the output does not depend
// on the host's block size.
#include "engine/effect/CMBCPlugin.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CProperty.h"
#include "host/effects/CInProcessMBCEffect.h"
#include "host/effects/Vst2HostedEffect.h"
#include "host/effects/Vst3HostedEffect.h"
#include "support/TempFolder.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"
#include "tests/support/DpcTiming.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

enum class Format { Vst3, Vst2 };

const char* name(Format f)
{
    return f == Format::Vst3 ? "VST 3" : "VST 2.4";
}

std::unique_ptr<Host::IHostedEffect> load(Format f, int block)
{
    std::string error;
    std::unique_ptr<Host::IHostedEffect> effect = f == Format::Vst3 ? Host::loadVst3Effect(Vst3Test::bundlePath(), error)
                                                                    : Host::loadVst2Effect(NORIX_PLUGIN_PATH, error);
    if (effect == nullptr || !effect->prepare(kRate, block, error)) {
        ADD_FAILURE() << name(f) << ": " << error;
        return nullptr;
    }
    return effect;
}

// A parameter by its key at a plain value, as the format takes it: VST 3 by its key with the plain value, VST 2.4
// by its host index with the normalized value (both found through the effect's own parameter table).
struct Setting {
    const char* key;
    float value;
};

bool apply(Format f, Host::IHostedEffect& effect, const Setting& s)
{
    CMBCPlugin table(nullptr);
    for (int i = 0; i < table.getHostParameterCount(); ++i) {
        Norix::CProperty* p = table.getHostParameter(i);
        if (std::string(p->getKey()) != s.key)
            continue;
        if (f == Format::Vst2) {
            // As a VST 2.4 host automates: the normalized value at the host index.
            p->setValue(s.value);
            static_cast<Host::CVst2HostedEffect&>(effect).plugin().setParameter(i, p->getNormalizedValue());
            return true;
        }
        Host::ParameterInfo info;
        for (int k = 0; k < effect.parameterCount(); ++k)
            if (effect.parameterInfo(k, info) && info.key == s.key)
                return effect.setParameter(k, s.value);
    }
    ADD_FAILURE() << "no host parameter " << s.key;
    return false;
}

// Renders frames samples of signal in blocks, with the transport playing at bpm from sample 0; before the block
// that starts at a sample, `at` may change settings.
std::vector<float> render(Host::IHostedEffect& effect, int block, long frames, const std::function<float(long)>& signal,
                          double bpm = 120.0, const std::function<void(long)>& at = nullptr)
{
    std::vector<float> inL(block), inR(block), outL(block), outR(block), out;
    out.reserve(static_cast<size_t>(frames));
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    for (long done = 0; done < frames; done += block) {
        if (at)
            at(done);
        const int n = static_cast<int>(std::min<long>(block, frames - done));
        for (int i = 0; i < n; ++i)
            inL[i] = inR[i] = signal(done + i);
        Host::HostTransport transport;
        transport.samplePos = static_cast<double>(done);
        transport.ppqPos = done * bpm / 60.0 / kRate;
        transport.tempo = bpm;
        transport.playing = true;
        effect.process(ins, outs, n, transport);
        out.insert(out.end(), outL.begin(), outL.begin() + n);
    }
    return out;
}

float twoTone(long n)
{
    return TestSupport::twoTone(n, kRate);
}

} // namespace

// The switches a host automates, thrown while the two tones (nothing above 2 kHz) play: nothing shows above
// 2 kHz beyond what the settings themselves put there, and no sample goes silent beyond the waveform's own.
TEST(PluginSound, AutomatedSwitchesNeitherDropOutNorClick)
{
    struct Case {
        const char* what;
        std::vector<Setting> setUp;
        Setting flip;
    };
    const std::vector<Case> cases = {
        {"comp of band 1 off", {{"B1 Treshold", -30.0f}, {"B1 Ratio", 4.0f}}, {"B1 Comp On/Off", 0.0f}},
        {"comp of band 2 on",
         {{"B2 Treshold", -30.0f}, {"B2 Ratio", 4.0f}, {"B2 Comp On/Off", 0.0f}},
         {"B2 Comp On/Off", 1.0f}},
        {"band 1 limiter off while it limits", {{"B1 Boost", 6.0f}}, {"B1 Limiter", 0.0f}},
    };
    const long switchAt = 22016; // a block start
    for (Format f : {Format::Vst3, Format::Vst2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name(f) << ": " << c.what);
            auto peakAbove2kHz = [switchAt](const std::vector<float>& x) {
                const std::vector<double> hf = TestSupport::HighPass8::filter(x, 2000.0, kRate);
                return TestSupport::toDb(TestSupport::peakIn(hf, switchAt - 4410, hf.size()));
            };
            // The two states on their own, then the switch between them.
            double limitDb = -65.0;
            for (bool after : {false, true}) {
                auto state = load(f, 256);
                ASSERT_NE(state, nullptr);
                for (const Setting& s : c.setUp)
                    apply(f, *state, s);
                if (after)
                    apply(f, *state, c.flip);
                limitDb = std::max(limitDb, peakAbove2kHz(render(*state, 256, switchAt + 15000, twoTone)) + 1.0);
            }
            auto effect = load(f, 256);
            ASSERT_NE(effect, nullptr);
            for (const Setting& s : c.setUp)
                apply(f, *effect, s);
            const std::vector<float> out = render(*effect, 256, switchAt + 15000, twoTone, 120.0, [&](long n) {
                if (n == switchAt)
                    apply(f, *effect, c.flip);
            });
            EXPECT_LT(peakAbove2kHz(out), limitDb);
            EXPECT_LE(TestSupport::longestSilentRun(out, switchAt - 4410, out.size(), 1e-4f), 4);
        }
    }
}

// A preset whose band 1 pattern rises through its four sixteenth-note steps, played for 8 s at 128 BPM with a
// steady level: the output follows the host's grid within a sample (whole-sample steps drifted 66 samples).
TEST(PluginSound, DpcPatternStaysOnTheBeat)
{
    TestSupport::TempFolder folder;
    const std::string preset = folder.file("rising.fxp");
    {
        CMBCPlugin source(nullptr);
        TestSupport::setRisingDpcPattern(source, 0);
        source.getParameterByKey("B1 Mod Gain")->setValue(1.0f);
        void* chunk = nullptr;
        const int size = source.getChunk(&chunk);
        ASSERT_EQ(Norix::CPresetFormatFXP(Host::CInProcessMBCEffect::kUniqueId)
                      .writeFile(preset.c_str(), chunk, size),
                  1);
    }
    constexpr double kBpm = 128.0;
    for (Format f : {Format::Vst3, Format::Vst2}) {
        SCOPED_TRACE(name(f));
        auto effect = load(f, 512);
        ASSERT_NE(effect, nullptr);
        std::string error;
        ASSERT_TRUE(effect->loadPreset(preset, error)) << error;
        const std::vector<float> out =
            render(*effect, 512, 8 * 44100, [](long) { return TestSupport::kDpcProbeLevel; }, kBpm);
        EXPECT_LT(TestSupport::dpcGridError(out, effect->latencySamples(), 60.0 / kBpm * kRate * 0.25, kRate / 2),
                  1.0);
    }
}

// The same material at blocks of 64, 512, 4096 and 16384 frames comes out the same, at default settings and with
// the crossovers automated at block starts all four share.
TEST(PluginSound, OutputDoesNotDependOnTheHostsBlockSize)
{
    const long frames = 3 * 16384;
    auto signal = [](long n) { return TestSupport::programSignal(n, kRate); };
    for (Format f : {Format::Vst3, Format::Vst2}) {
        for (bool automate : {false, true}) {
            SCOPED_TRACE(testing::Message() << name(f) << (automate ? ", crossovers automated" : ", default settings"));
            std::vector<float> reference;
            for (int block : {64, 512, 4096, 16384}) {
                auto effect = load(f, block);
                ASSERT_NE(effect, nullptr);
                const std::vector<float> out = render(*effect, block, frames, signal, 120.0, [&](long n) {
                    if (automate && n == 16384) {
                        apply(f, *effect, {"LPF_FREQ", 200.0f});
                        apply(f, *effect, {"MPF_FREQ", 1500.0f});
                    }
                    if (automate && n == 2 * 16384)
                        apply(f, *effect, {"LPF_FREQ", 90.0f});
                });
                if (reference.empty()) {
                    reference = out;
                    ASSERT_GT(TestSupport::peakIn(reference, 0, reference.size()), 0.3);
                    continue;
                }
                double largest = 0.0;
                for (size_t i = 0; i < out.size(); ++i)
                    largest = std::max(largest, std::fabs(static_cast<double>(out[i]) - reference[i]));
                EXPECT_LT(largest, automate ? 1e-5 : 1e-6) << block;
            }
        }
    }
}
