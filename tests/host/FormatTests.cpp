// oxr-render through the built plug-in, in all three formats: one command line renders one file (at any block
// size) and ends with the same split frequencies, every key of the parameter table can be named, and each
// interface's limits are refused with their reason.
#include "engine/effect/MBCParamTable.h"
#include "host/HostApp.h"
#include "host/audio/AudioFile.h"
#include "host/audio/DemoSignal.h"
#include "host/effects/EffectLoader.h"
#include "host/parameters/ParameterSettings.h"
#include "host/parameters/ParameterValues.h"
#include "host/presets/FactoryPresetList.h"
#include "host/render/CRenderer.h"
#include "support/TempFolder.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/PresetCorpus.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using HostTests::runRender;
using TestSupport::TempFolder;

struct Format {
    const char* name;
    std::vector<std::string> args;
    Host::EffectFormat format; // and the plug-in, as the arguments name them
    const char* plugin;
};

// Each format through the plug-in the build made; VST 2.4 is given the bundle, whose library it uses.
const Format kFormats[] = {
    {"inproc", {"--format", "inproc"}, Host::EffectFormat::InProcess, ""},
    {"vst2", {"--format", "vst2", "--plugin", NORIX_VST3_BUNDLE_PATH}, Host::EffectFormat::Vst2,
     NORIX_VST3_BUNDLE_PATH},
    {"vst3", {"--format", "vst3", "--plugin", NORIX_VST3_BUNDLE_PATH}, Host::EffectFormat::Vst3,
     NORIX_VST3_BUNDLE_PATH},
};

std::vector<std::string> join(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class Formats : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Host::writeWavFile(input, Host::makeDemoSignal(48000.0, 1), error)) << error;
    }

    TempFolder folder;
    const std::string input = folder.file("in.wav");
};

TEST_F(Formats, TheSameSettingsRenderBitIdenticalFilesInEveryFormat)
{
    const std::vector<std::string> settings = {
        "-s", "B1 Treshold=-20",     "-s", "B1 Ratio=4",         "-s", "B1 AttackTime=2.5",   "-s",
        "B2 Treshold=-18.5dB",       "-s", "B2 Ratio=3",         "-s", "B2 DryMix=80%",       "-s",
        "B3 Treshold=-24",           "-s", "B3 Ratio=6",         "-s", "B3 Boost=+3dB",       "-s",
        "B4 Limiter=on",             "-s", "B4 Gain=-2dB",       "-s", "B4 LReleaseTime=35",  "-s",
        "Input Pan=0.1",             "-s", "OUTPUT GAIN=+1.5dB", "-s", "MASTERDPCSTR=25%",    "-s",
        "Master Lim. Release=120",   "-s", "BAND3VOL=1.25",
    };
    std::vector<unsigned char> first;
    for (const Format& format : kFormats) {
        const std::string out = folder.file(std::string("out-") + format.name + ".wav");
        const auto result = runRender(join(join({input, "-o", out}, format.args), settings), Host::loadEffect);
        ASSERT_EQ(result.status, Host::kExitOk) << format.name << ": " << result.err;
        EXPECT_NE(result.out.find("600 measured by impulse (match)"), std::string::npos) << result.out;
        const std::vector<unsigned char> bytes = TestSupport::readBytes(out);
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << format.name << " renders otherwise than " << kFormats[0].name;
    }
    // Nor does it matter how the stream is cut into blocks (hosts split blocks where automation lands).
    const std::string cut = folder.file("out-blocks-of-7.wav");
    const auto sevens =
        runRender(join(join({input, "-o", cut, "--block", "7"}, kFormats[2].args), settings), Host::loadEffect);
    ASSERT_EQ(sevens.status, Host::kExitOk) << sevens.err;
    EXPECT_TRUE(TestSupport::readBytes(cut) == first) << "blocks of 7 render otherwise than blocks of 512";
    // The settings took effect.
    const auto plain = runRender(join({input, "-o", folder.file("plain.wav")}, kFormats[0].args), Host::loadEffect);
    ASSERT_EQ(plain.status, Host::kExitOk) << plain.err;
    EXPECT_FALSE(TestSupport::readBytes(folder.file("plain.wav")) == first);
}

// The render is the effect's own from a fresh start, in every format: a new instance given the preset and then
// rendered (what a host's offline render does) gives the same output from the first sample. The latency is
// measured on an instance of its own; measured on the one that renders, the impulse stayed in the compressors'
// envelopes (a reset keeps them), and the renders' starts differed by up to -34 dBFS ("Mastering/Gentle Glue").
TEST_F(Formats, TheRenderIsTheEffectsOwnFromAFreshStart)
{
    Host::AudioBuffer audio;
    std::string error;
    ASSERT_TRUE(Host::readAudioFile(input, audio, error)) << error;
    for (const char* name : {"Mastering/Gentle Glue", "Mastering/Broadcast Safe", "Electronic/Sidechain Pump"}) {
        Host::FactoryPreset preset;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Host::findFactoryPreset(name, preset) && Host::readFactoryPreset(preset, bytes)) << name;
        const std::string presetFile = folder.file("preset.fxp");
        TestSupport::writeBytes(presetFile, bytes);
        for (const Format& format : kFormats) {
            SCOPED_TRACE(std::string(format.name) + ", " + name);
            const std::string out = folder.file(std::string("out-") + format.name + ".wav");
            const auto result = runRender(join({input, "-o", out, "-p", name}, format.args), Host::loadEffect);
            ASSERT_EQ(result.status, Host::kExitOk) << result.err;
            Host::AudioBuffer rendered;
            ASSERT_TRUE(Host::readAudioFile(out, rendered, error)) << error;

            std::unique_ptr<Host::IHostedEffect> fresh = Host::loadEffect(format.format, format.plugin, error);
            ASSERT_NE(fresh, nullptr) << error;
            ASSERT_TRUE(fresh->prepare(audio.sampleRate, 512, error)) << error;
            ASSERT_TRUE(fresh->loadPreset(presetFile, error)) << error;
            Host::CRenderer renderer;
            ASSERT_TRUE(renderer.prepare(*fresh, audio, {512, 120.0}, fresh->latencySamples(), error)) << error;
            renderer.run();
            const Host::AudioBuffer& expected = renderer.output();

            ASSERT_EQ(rendered.frames(), expected.frames());
            for (int c = 0; c < 2; ++c) {
                double peak = 0.0; // the largest difference, from the first sample on
                for (size_t i = 0; i < expected.frames(); ++i)
                    peak = std::max(peak, std::fabs(static_cast<double>(rendered.channels[c][i]) -
                                                    expected.channels[c][i]));
                EXPECT_LT(TestSupport::toDb(peak), -100.0) << "channel " << c;
            }
        }
    }
}

TEST_F(Formats, ListEveryKeyOfTheTableInEveryFormat)
{
    for (const Format& format : kFormats) {
        const auto result = runRender(join({"--list-parameters"}, format.args), Host::loadEffect);
        ASSERT_EQ(result.status, Host::kExitOk) << format.name << ": " << result.err;
        EXPECT_NE(result.out.find("104 parameters, 84 of them published to hosts"), std::string::npos);
        for (int id = 0; id < kMBCParamCount; ++id) {
            const Norix::CPropertyDescriptor& row = MBCParamTable[id];
            const size_t at = result.out.find("\n" + row.key + "  ");
            ASSERT_NE(at, std::string::npos) << format.name << ": " << row.key;
            const std::string line = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
            EXPECT_NE(line.find("  " + row.name + "  "), std::string::npos) << line;
            const char* formats = !row.automatable ? "  inproc" : "  inproc vst2 vst3 (";
            EXPECT_NE(line.find(formats), std::string::npos) << line;
            // A split frequency takes any frequency of its span, in every format.
            if (id >= MBCParam::kLowSplit && id <= MBCParam::kHighSplit) {
                EXPECT_NE(line.find("  10 to 22050 Hz *  "), std::string::npos) << format.name << ": " << line;
            }
        }
        EXPECT_NE(result.out.find("\n* Any frequency of the range is taken. The effect keeps the splits it uses "
                                  "apart (each at least 4/3 of\n  the one below, 50 to 14000 Hz): the one set last "
                                  "stands and moves the others aside.\n"),
                  std::string::npos)
            << format.name << ":\n" << result.out;
    }
}

TEST_F(Formats, EachInterfaceRefusesWhatItCannotReachAndSaysWhichFormatDoes)
{
    const std::string out = folder.file("out.wav");
    const struct {
        size_t format;
        const char* setting;
        const char* inMessage;
    } cases[] = {
        {1, "Master Limter=on", "not published to hosts, so the VST 2.4 interface cannot set it; --format inproc "
                                "reaches it"},
        {2, "Master Limter=on", "not published to hosts, so the VST 3 interface cannot set it"},
        {2, "LHRESPONE=2", "not published to hosts"},
        {0, "LPF_FREQ=9.99", "out of range: it takes a value from 10 to 22050 Hz"},
        {1, "MPF_FREQ=22051", "out of range: it takes a value from 10 to 22050 Hz"},
        {2, "Split Freq. High=0", "out of range: it takes a value from 10 to 22050 Hz"},
        {0, "Ratio=2", "is shared by several parameters; use a key: \"B1 Ratio\""},
        {1, "Ratio=2", "is shared by several parameters; use a key: \"B1 Ratio\""},
        {2, "Ratio=2", "is shared by several parameters; use a key: \"B1 Ratio\""},
        {1, "B1 Threshold=-10", "did you mean \"B1 Treshold\"?"},
        {2, "B1 Boost=5", "out of range: it takes a linear gain factor from 0 to 3.98107"},
    };
    for (const auto& c : cases) {
        const Format& format = kFormats[c.format];
        const auto result = runRender(join({input, "-o", out, "-s", c.setting}, format.args), Host::loadEffect);
        EXPECT_EQ(result.status, Host::kExitUsage) << format.name << " " << c.setting;
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << format.name << ": " << result.err;
    }
    EXPECT_EQ(folder.entryCount(), 1u);
}

// A split frequency's setting names a frequency in every format. Settings that keep the splits' spacing end as
// given, in any order; where they break it, the one set last stands and the effect moves the others aside. Every
// format renders the same file and reads back the same splits.
TEST_F(Formats, SplitFrequenciesEndAlikeInEveryFormatWhateverTheirOrder)
{
    // Four bands use three splits, each at least 4/3 of the one below (1.333333 as the effect computes it).
    constexpr double kAbove = 1.333333;
    const struct {
        const char* name;
        std::vector<std::string> settings;
        double low, mid, high; // where the splits end
        bool asGiven;          // the settings keep the spacing: the splits end on them
        int sameFileAs;        // the case that renders the same file (-1: none)
    } cases[] = {
        {"low to high", {"LPF_FREQ=2000", "MPF_FREQ=4000", "HPF_FREQ=8000"}, 2000, 4000, 8000, true, -1},
        {"high to low", {"HPF_FREQ=8000", "MPF_FREQ=4000", "LPF_FREQ=2000"}, 2000, 4000, 8000, true, 0},
        {"by name, the mid split last",
         {"Split Freq. High=8000", "Split Freq. Low=2000", "Split Freq. Mid=4000"}, 2000, 4000, 8000, true, 0},
        {"the low split set last pushes the others up",
         {"MPF_FREQ=4000", "HPF_FREQ=8000", "LPF_FREQ=5000"}, 5000, 5000 * kAbove, 5000 * kAbove * kAbove, false, -1},
        {"a split given below its neighbours ends above them",
         {"HPF_FREQ=1000", "LPF_FREQ=2000", "MPF_FREQ=4000"}, 2000, 4000, 4000 * kAbove, false, -1},
        {"the span's ends are taken, and the splits kept within 50 to 14000 Hz",
         {"LPF_FREQ=10", "MPF_FREQ=4000", "HPF_FREQ=22050"}, 50, 4000, 14000, false, -1},
    };
    struct Ending {
        std::vector<unsigned char> bytes;
        float splits[3] = {};
    };
    std::vector<Ending> first; // each case's ending in the first format
    for (size_t f = 0; f < std::size(kFormats); ++f) {
        const Format& format = kFormats[f];
        std::vector<Ending> endings;
        for (size_t k = 0; k < std::size(cases); ++k) {
            const auto& c = cases[k];
            SCOPED_TRACE(std::string(format.name) + ": " + c.name);
            std::vector<std::string> sets;
            for (const std::string& setting : c.settings)
                sets.insert(sets.end(), {"-s", setting});
            const std::string out = folder.file("split.wav");
            const auto result = runRender(join(join({input, "-o", out}, format.args), sets), Host::loadEffect);
            ASSERT_EQ(result.status, Host::kExitOk) << result.err;
            Ending ending;
            ending.bytes = TestSupport::readBytes(out);

            // The splits the format reads back once the settings are in, set as the render sets them.
            std::string error;
            const std::unique_ptr<Host::IHostedEffect> effect = Host::loadEffect(format.format, format.plugin, error);
            ASSERT_TRUE(effect) << error;
            ASSERT_TRUE(effect->prepare(48000.0, 512, error)) << error;
            std::vector<Host::ParameterAssignment> assignments(c.settings.size());
            for (size_t i = 0; i < c.settings.size(); ++i)
                ASSERT_TRUE(Host::parseAssignment(c.settings[i], assignments[i], error)) << error;
            std::vector<Host::ResolvedSetting> resolved;
            ASSERT_TRUE(Host::resolveSettings(*effect, assignments, resolved, error)) << error;
            ASSERT_TRUE(Host::applySettings(*effect, resolved, error)) << error;
            const double expected[3] = {c.low, c.mid, c.high};
            for (int i = 0; i < 3; ++i) {
                Host::ParameterInfo info;
                ASSERT_TRUE(effect->parameterInfo(MBCParam::kLowSplit + i, info));
                ending.splits[i] = info.value;
                EXPECT_NEAR(info.value, expected[i], 1e-5 * expected[i]) << info.key;
                // Exactly on the value given, as near as a host's normalized value reaches it.
                if (c.asGiven) {
                    const float given = static_cast<float>(expected[i]);
                    EXPECT_EQ(info.value, Host::plainFromNormalized(info, Host::hostNormalized(info, given)))
                        << info.key;
                }
            }
            if (c.sameFileAs >= 0) {
                EXPECT_TRUE(ending.bytes == endings[static_cast<size_t>(c.sameFileAs)].bytes)
                    << "renders otherwise than " << cases[c.sameFileAs].name;
            }
            if (f > 0) {
                EXPECT_TRUE(ending.bytes == first[k].bytes) << "renders otherwise than " << kFormats[0].name;
                // The same splits, read back through each interface's own scale (a split the effect moved aside
                // reaches a host as a normalized value: within its rounding step).
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(ending.splits[i], first[k].splits[i], 1e-6 * first[k].splits[i])
                        << "split " << i << " otherwise than in " << kFormats[0].name;
            }
            endings.push_back(std::move(ending));
        }
        if (f == 0)
            first = endings;
    }
    // The settings moved the splits: the first case renders otherwise than the effect's own splits.
    const auto plain = runRender({input, "-o", folder.file("plain.wav"), "--format", "inproc"}, Host::loadEffect);
    ASSERT_EQ(plain.status, Host::kExitOk) << plain.err;
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(TestSupport::readBytes(folder.file("plain.wav")) == first[0].bytes);
}

// A corpus of damaged copies of a factory preset: every format accepts or refuses each alike, with the same message,
// and renders the same file from those it accepts.
TEST_F(Formats, EveryFormatGivesTheSameVerdictOnEveryDamagedPreset)
{
    const std::vector<unsigned char> factory = TestSupport::readBytes(
        std::string(NORIX_BINARY_DIR) + "/resources/RESOURCE2/presets/Presets/Electronic/Sidechain Pump.fxp");
    ASSERT_GT(factory.size(), 100u);
    std::vector<PresetCorpus::Damaged> corpus = {{"the factory preset", factory},
                                                 {"the factory preset repacked", PresetCorpus::repacked(factory)}};
    for (PresetCorpus::Damaged& d : PresetCorpus::damagedCopies(factory))
        corpus.push_back(std::move(d));
    ASSERT_GT(corpus.size(), 60u);
    // The library stays loaded between the renders, so that each of them loads only its instance (not the whole
    // library again).
    const std::string library =
        std::string(NORIX_VST3_BUNDLE_PATH) + "/Contents/x86_64-linux/" + NORIX_PLUGIN_NAME + ".so";
    void* pinned = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pinned, nullptr) << dlerror();

    // A fifth of a second of the demo signal: enough for every stage to act.
    Host::AudioBuffer demo = Host::makeDemoSignal(48000.0, 1);
    for (std::vector<float>& channel : demo.channels)
        channel.resize(channel.empty() ? 0 : 9600);
    std::string error;
    const std::string shortInput = folder.file("short.wav");
    ASSERT_TRUE(Host::writeWavFile(shortInput, demo, error)) << error;
    const auto defaults = runRender({shortInput, "-o", folder.file("defaults.wav")}, Host::loadEffect);
    ASSERT_EQ(defaults.status, Host::kExitOk) << defaults.err;

    const std::string preset = folder.file("preset.fxp");
    int accepted = 0;
    int refused = 0;
    for (const PresetCorpus::Damaged& d : corpus) {
        SCOPED_TRACE(d.name);
        TestSupport::writeBytes(preset, d.bytes);
        HostTests::RunResult first;
        std::vector<unsigned char> firstBytes;
        for (const Format& format : kFormats) {
            const std::string out = folder.file(std::string("out-") + format.name + ".wav");
            std::remove(out.c_str());
            const auto result = runRender(join({shortInput, "-o", out, "-p", preset}, format.args), Host::loadEffect);
            const std::vector<unsigned char> bytes = TestSupport::readBytes(out);
            if (&format == &kFormats[0]) {
                first = result;
                firstBytes = bytes;
                continue;
            }
            EXPECT_EQ(result.status, first.status) << format.name << ": " << result.err << "\n"
                                                   << kFormats[0].name << ": " << first.err;
            EXPECT_EQ(result.err, first.err) << format.name;
            EXPECT_TRUE(bytes == firstBytes) << format.name << " renders otherwise than " << kFormats[0].name;
        }
        if (first.status == Host::kExitOk) {
            ++accepted;
            EXPECT_FALSE(firstBytes.empty());
        } else {
            ++refused;
            EXPECT_EQ(first.status, Host::kExitFailure) << first.err;
            EXPECT_NE(first.err.find(preset), std::string::npos) << first.err;
            EXPECT_TRUE(firstBytes.empty()) << "a refused preset renders nothing";
        }
        if (&d == &corpus[0]) {
            EXPECT_FALSE(firstBytes == TestSupport::readBytes(folder.file("defaults.wav")))
                << "the preset renders otherwise than the defaults";
        }
    }
    EXPECT_GT(accepted, 5);
    EXPECT_GT(refused, 30);
    dlclose(pinned);
}

TEST_F(Formats, APlugInThatCannotBeLoadedExitsOne)
{
    const std::string notAPlugin = folder.file("notes.so");
    TestSupport::writeBytes(notAPlugin, {'h', 'i'});
    const std::vector<std::string> cases[] = {
        {"--format", "vst3", "--plugin", folder.file("missing.vst3")},
        {"--format", "vst2", "--plugin", folder.file("missing.so")},
        {"--format", "vst2", "--plugin", notAPlugin},
        {"--format", "vst3", "--plugin", notAPlugin},
    };
    for (const auto& args : cases) {
        const auto result = runRender(join({input, "-o", folder.file("out.wav")}, args), Host::loadEffect);
        EXPECT_EQ(result.status, Host::kExitFailure) << args.back() << ": " << result.err;
        EXPECT_EQ(result.err.rfind("oxr-render: error: ", 0), 0u) << result.err;
    }
    EXPECT_EQ(folder.entryCount(), 2u);
}

} // namespace
