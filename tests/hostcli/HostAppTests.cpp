/*
 * Runs the command-line renderer in process through runRender, with an argument list and a loader
 * that supplies the effect, and judges it by its exit status, its two text streams and the files
 * it leaves. Input is the built-in demo signal or seeded noise written to a temporary folder, and
 * the rendered file is read back and compared sample by sample. Loaders given as lambdas put in
 * effects with a chosen delay, or none at all, to reach the latency check and the loading failure.
 */
#include "host/AudioFile.h"
#include "host/DemoSignal.h"
#include "host/HostApp.h"
#include "tests/hostcli/HostTestSupport.h"
#include "tests/support/TempFolder.h"

#include "framework/CPresetFormatFXP.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using HostTests::runRender;
using TestSupport::TempFolder;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed read
// the test therefore goes on with whatever the buffer holds, so callers check the frame count or
// compare whole channels.
Host::AudioBuffer readOutput(const std::string& path)
{
    Host::AudioBuffer audio;
    std::string error;
    EXPECT_TRUE(Host::readAudioFile(path, audio, error)) << error;
    return audio;
}

// Repeatable noise: the fixed seed gives the same samples on each run, and the state carries on
// from one channel to the next, so the channels differ.
Host::AudioBuffer noise(int channels, size_t frames, double rate)
{
    Host::AudioBuffer audio;
    audio.resize(channels, frames, rate);
    uint32_t state = 12345;
    for (int c = 0; c < channels; ++c)
        for (float& x : audio.channels[c]) {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state
            // would overflow.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly. Divided by 2^24 they span 0 to just under 1, so
            // x lies between about -0.4 and 0.4, clear of full scale.
            x = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.8f;
        }
    return audio;
}

TEST(HostApp, RendersTheDemoSignalAndReportsWhatItMeasured)
{
    TempFolder folder;
    const std::string out = folder.file("demo.wav");
    const auto result = runRender({"-o", out, "--set", "gain=0.5"}, HostTests::testLoader());
    ASSERT_EQ(result.status, Host::kExitOk) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;

    const Host::AudioBuffer demo = Host::makeDemoSignal(44100.0);
    const Host::AudioBuffer rendered = readOutput(out);
    EXPECT_EQ(rendered.channelCount, 2);
    EXPECT_DOUBLE_EQ(rendered.sampleRate, 44100.0);
    ASSERT_EQ(rendered.frames(), demo.frames());
    // Halving a float of this size is exact, so plain equality holds. Checking one frame in 97
    // keeps the loop short.
    for (size_t i = 0; i < demo.frames(); i += 97)
        ASSERT_EQ(rendered.channels[1][i], demo.channels[1][i] * 0.5f) << i;

    EXPECT_NE(result.out.find("0 samples (0.00 ms) reported, 0 measured by impulse (match)"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("input:      peak   -3.00 dBFS"), std::string::npos) << result.out;
    // A gain of 0.5 is 20 * log10(0.5) = -6.02 dB, which takes the input's -3.00 to -9.02.
    EXPECT_NE(result.out.find("output:     peak   -9.02 dBFS"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("no band readings"), std::string::npos);
    EXPECT_NE(result.out.find(out), std::string::npos);
}

TEST(HostApp, RendersMonoFilesAtTheirOwnRateToStereo)
{
    TempFolder folder;
    for (double rate : {32000.0, 48000.0, 96000.0}) {
        const Host::AudioBuffer input = noise(1, 7777, rate);
        const std::string in = folder.file("mono.wav");
        std::string error;
        ASSERT_TRUE(Host::writeWavFile(in, input, error)) << error;

        // 7777 frames in blocks of 100 leave a last block of 77, so a short block is rendered too.
        // No output is named, so the result lands beside the input with "-oxr" added to its name.
        const auto result = runRender({in, "--block", "100"}, HostTests::testLoader());
        ASSERT_EQ(result.status, Host::kExitOk) << result.err;
        const Host::AudioBuffer rendered = readOutput(folder.file("mono-oxr.wav"));
        EXPECT_DOUBLE_EQ(rendered.sampleRate, rate);
        ASSERT_EQ(rendered.channelCount, 2);
        EXPECT_EQ(rendered.channels[0], input.channels[0]);
        EXPECT_EQ(rendered.channels[1], input.channels[0]);
        EXPECT_NE(result.out.find("mono"), std::string::npos);
    }
}

TEST(HostApp, CompensatesTheLatencyAndVerifiesIt)
{
    TempFolder folder;
    const Host::AudioBuffer input = noise(2, 5000, 44100.0);
    const std::string in = folder.file("in.wav");
    const std::string out = folder.file("out.wav");
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(in, input, error)) << error;

    // An effect that reports its delay truly: the output lines up with the input.
    const auto honest = runRender({in, "-o", out, "--block", "64"}, [](Host::EffectFormat, std::string&) {
        // The first number is the real delay and the second the one reported, as the messages for
        // the 300, 200 pair below show.
        return HostTests::makeDelayingEffect(300, 300);
    });
    ASSERT_EQ(honest.status, Host::kExitOk) << honest.err;
    // 300 samples at 44100 Hz are 300 / 44.1 = 6.80 ms.
    EXPECT_NE(honest.out.find("300 samples (6.80 ms) reported, 300 measured by impulse (match)"), std::string::npos)
        << honest.out;
    const Host::AudioBuffer aligned = readOutput(out);
    // The last 300 input frames leave the effect only after the input has ended. Equality over the
    // whole channel thus needs the start trimmed and the tail drawn out with further blocks.
    EXPECT_EQ(aligned.channels[0], input.channels[0]);
    EXPECT_EQ(aligned.channels[1], input.channels[1]);

    // One that under-reports: the output is written, but the check fails.
    const auto lying = runRender({in, "-o", out}, [](Host::EffectFormat, std::string&) {
        return HostTests::makeDelayingEffect(300, 200);
    });
    EXPECT_EQ(lying.status, Host::kExitLatencyMismatch);
    EXPECT_NE(lying.err.find("reports 200 samples but its output is delayed by 300 samples"), std::string::npos)
        << lying.err;
    EXPECT_NE(lying.out.find("(MISMATCH)"), std::string::npos);
    EXPECT_EQ(readOutput(out).frames(), input.frames());
}

TEST(HostApp, BadInputFailsCleanlyAndWritesNothing)
{
    TempFolder folder;
    const std::string out = folder.file("out.wav");
    // The output path already holds a file, so the cases can tell an untouched file from one that
    // was truncated or replaced.
    TestSupport::writeBytes(out, {'o', 'l', 'd'});
    const std::string garbage = folder.file("garbage.fxp");
    TestSupport::writeBytes(garbage, std::vector<unsigned char>(100, 'x'));
    const std::string foreign = folder.file("foreign.fxp");
    const unsigned char chunk[3] = {1, 2, 3};
    // A well-formed preset file that carries another plug-in's id, so only the id can be the
    // reason to refuse it.
    ASSERT_EQ(Norix::CPresetFormatFXP(0x41424344).writeFile(foreign.c_str(), chunk, 3), 1);
    const std::string truncated = folder.file("truncated.fxp");
    ASSERT_EQ(Norix::CPresetFormatFXP(HostTests::kTestPluginId).writeFile(truncated.c_str(), chunk, 3), 1);
    auto bytes = TestSupport::readBytes(truncated);
    // One byte short: the header still promises three bytes of chunk data, but two are there.
    bytes.resize(bytes.size() - 1);
    TestSupport::writeBytes(truncated, bytes);
    const std::string notAudio = folder.file("notes.txt");
    TestSupport::writeBytes(notAudio, {'h', 'e', 'l', 'l', 'o'});

    // Faults in the arguments themselves end with kExitUsage; files that are missing or cannot be
    // used end with kExitFailure.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* inMessage;
    } cases[] = {
        {{"--bogus"}, Host::kExitUsage, "unknown option"},
        {{"--set", "volume=1"}, Host::kExitUsage, "unknown parameter \"volume\""},
        {{"--set", "gain=2.5"}, Host::kExitUsage, "out of range (0 to 2)"},
        {{"--set", "gain=-0.1"}, Host::kExitUsage, "out of range"},
        {{"--set", "Mix=loud"}, Host::kExitUsage, "is not a number"},
        {{folder.file("missing.flac")}, Host::kExitFailure, "No such file"},
        {{notAudio}, Host::kExitFailure, "cannot read audio file"},
        {{"--preset", folder.file("missing.fxp")}, Host::kExitFailure, "cannot open preset"},
        {{"--preset", garbage}, Host::kExitFailure, "is not a program file"},
        {{"--preset", foreign}, Host::kExitFailure, "is not a program file"},
        {{"--preset", truncated}, Host::kExitFailure, "is not a program file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        args.push_back(out);
        const auto result = runRender(args, HostTests::testLoader());
        EXPECT_EQ(result.status, c.status) << c.args[0];
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << result.err;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(result.err.rfind("oxr-render: error: ", 0), 0u) << result.err;
        EXPECT_EQ(TestSupport::readBytes(out), (std::vector<unsigned char>{'o', 'l', 'd'})) << c.args[0];
    }
    // The five are the old output, the three presets and the text file, all made above.
    EXPECT_EQ(folder.entryCount(), 5u); // no output, no temporary file

    // A loader reports failure with a null effect and a message, which must reach the error stream
    // word for word after the prefix.
    const auto noEffect = runRender({"-o", out}, [](Host::EffectFormat, std::string& error) {
        error = "no such effect";
        return std::unique_ptr<Host::IHostedEffect>();
    });
    EXPECT_EQ(noEffect.status, Host::kExitUsage);
    EXPECT_EQ(noEffect.err, "oxr-render: error: no such effect\n");
    EXPECT_EQ(TestSupport::readBytes(out), (std::vector<unsigned char>{'o', 'l', 'd'}));

    const auto notWav = runRender({"-o", folder.file("out.mp3")}, HostTests::testLoader());
    EXPECT_EQ(notWav.status, Host::kExitUsage);
    EXPECT_NE(notWav.err.find("must end in \".wav\""), std::string::npos);
}

TEST(HostApp, PresetAndSettingsApplyInOrder)
{
    TempFolder folder;
    const std::string preset = folder.file("p.fxp");
    const unsigned char chunk[3] = {1, 2, 3};
    ASSERT_EQ(Norix::CPresetFormatFXP(HostTests::kTestPluginId).writeFile(preset.c_str(), chunk, 3), 1);
    const std::string out = folder.file("out.wav");
    const auto result = runRender({"-p", preset, "-s", "gain=0.25", "-s", "gain=1", "-s", "Gain=2", "-o", out},
                                  HostTests::testLoader());
    ASSERT_EQ(result.status, Host::kExitOk) << result.err;
    const Host::AudioBuffer demo = Host::makeDemoSignal(44100.0);
    // Three assignments to one parameter, under two spellings: the last one wins. Had they been
    // multiplied together, the factor would be 0.25 * 1 * 2 = 0.5 instead of 2.
    EXPECT_EQ(readOutput(out).channels[0][22050], demo.channels[0][22050] * 2.0f);
}

TEST(HostApp, HelpPrintsUsage)
{
    const auto result = runRender({"--help"}, HostTests::testLoader());
    EXPECT_EQ(result.status, Host::kExitOk);
    EXPECT_NE(result.out.find("usage: oxr-render"), std::string::npos);
    EXPECT_NE(result.out.find("--set KEY=VALUE"), std::string::npos);
}

} // namespace
