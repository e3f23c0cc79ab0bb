// oxr-render through the built plug-in, in all three formats: one command line renders one file (at any block
// size), every key of the parameter table can be named, and each interface's limits are refused with their reason.
#include "engine/effect/MBCParamTable.h"
#include "host/HostApp.h"
#include "host/audio/AudioFile.h"
#include "host/audio/DemoSignal.h"
#include "host/effects/EffectLoader.h"
#include "support/TempFolder.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/PresetCorpus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using HostTests::runRender;
using TestSupport::TempFolder;

struct Format {
    const char* name;
    std::vector<std::string> args;
};

// Each format through the plug-in the build made; VST 2.4 is given the bundle, whose library it uses.
const Format kFormats[] = {
    {"inproc", {"--format", "inproc"}},
    {"vst2", {"--format", "vst2", "--plugin", NORIX_VST3_BUNDLE_PATH}},
    {"vst3", {"--format", "vst3", "--plugin", NORIX_VST3_BUNDLE_PATH}},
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
            const bool split = id >= MBCParam::kLowSplit && id <= MBCParam::kHighSplit;
            const char* formats = !row.automatable ? "  inproc" : split ? "  inproc vst3 (" : "  inproc vst2 vst3 (";
            EXPECT_NE(line.find(formats), std::string::npos) << line;
        }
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
        {1, "LPF_FREQ=200", "the VST 2.4 interface sends only a position within the range it has at the time, not "
                            "a frequency; --format vst3 or inproc sets it"},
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

    // What VST 2.4 cannot set, VST 3 can.
    const auto split = runRender(join({input, "-o", out, "-s", "LPF_FREQ=200", "-s", "Split Freq. Mid=900"},
                                      kFormats[2].args),
                                 Host::loadEffect);
    EXPECT_EQ(split.status, Host::kExitOk) << split.err;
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
