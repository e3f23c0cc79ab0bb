/*
 * Runs the command-line renderer inside the test process: runRender takes the arguments a user
 * would type and a loader callback that supplies the effect, and hands back the exit status and
 * the captured output and error text. A typical test writes its inputs to a temporary folder,
 * renders, then reads the result back with readOutput and compares samples, report lines and what
 * is left on disk. The loader is the seam: testLoader gives the plain gain effect, while a lambda
 * can give a delaying effect, count loads or fail. Samples are compared exactly, which works
 * because the default output keeps float samples unchanged.
 */
#include "host/HostApp.h"
#include "host/FileIdentity.h"
#include "host/audio/AudioFile.h"
#include "host/audio/DemoSignal.h"
#include "support/TempFolder.h"
#include "tests/host/HostTestSupport.h"

#include "framework/CPresetFormatFXP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using HostTests::runRender;
using TestSupport::TempFolder;

// Reads a rendered file back for comparison. A failed read is recorded with EXPECT because ASSERT
// needs a function returning void; the caller then goes on with whatever the buffer holds, so
// check its size before indexing it.
Host::AudioBuffer readOutput(const std::string& path)
{
    Host::AudioBuffer audio;
    std::string error;
    EXPECT_TRUE(Host::readAudioFile(path, audio, error)) << error;
    return audio;
}

// Makes repeatable noise: the seed is fixed, so two calls with the same arguments give the same
// samples and a failure can be reproduced. One generator state runs on through the channels, so
// the right channel continues the sequence rather than copying the left, and swapped or duplicated
// channels show up.
Host::AudioBuffer noise(int channels, size_t frames, double rate)
{
    Host::AudioBuffer audio;
    audio.resize(channels, frames, rate);
    uint32_t state = 12345;
    for (int c = 0; c < channels; ++c)
        for (float& x : audio.channels[c]) {
            // Unsigned arithmetic wraps modulo 2^32 by definition, and the generator relies on
            // that.
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^24 gives 0 up
            // to just below 1, and the rest maps that to -0.4 up to just below 0.4, well inside
            // full scale.
            x = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.8f;
        }
    return audio;
}

// Without an input argument the host renders its demo signal, so the expected output can be
// computed here from the same generator at 44100 Hz.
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
    // This has to stop the test on a mismatch, since the loop below indexes both buffers by the
    // demo's length.
    ASSERT_EQ(rendered.frames(), demo.frames());
    // A stride of 97 samples the whole length cheaply. Halving a float is exact in the normal
    // range, so no tolerance is needed, and ASSERT stops at the first difference instead of
    // reporting thousands.
    for (size_t i = 0; i < demo.frames(); i += 97)
        ASSERT_EQ(rendered.channels[1][i], demo.channels[1][i] * 0.5f) << i;

    EXPECT_NE(result.out.find("0 samples (0.00 ms) reported, 0 measured by impulse (match)"), std::string::npos)
        << result.out;
    // The two peaks check each other: a gain of 0.5 is -6.02 dB, so -3.00 dBFS in must read -9.02
    // dBFS out.
    EXPECT_NE(result.out.find("input:      peak   -3.00 dBFS"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("output:     peak   -9.02 dBFS"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("no band readings"), std::string::npos);
    EXPECT_NE(result.out.find(out), std::string::npos);
}

// No rate may be converted on the way: the output has the input's rate, and the mono channel
// appears unchanged on both sides.
TEST(HostApp, RendersMonoFilesAtTheirOwnRateToStereo)
{
    TempFolder folder;
    for (double rate : {32000.0, 48000.0, 96000.0}) {
        const Host::AudioBuffer input = noise(1, 7777, rate);
        const std::string in = folder.file("mono.wav");
        std::string error;
        ASSERT_TRUE(Host::writeWavFile(in, input, error)) << error;

        // With 7777 frames and blocks of 100, 77 full blocks are followed by a short one of 77
        // frames, so the end of the file is covered too. No output is named here, which makes the
        // host derive mono-oxr.wav beside the input; later rounds overwrite both files.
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

// The two arguments of makeDelayingEffect are the real delay and the reported one. The host trims
// by the report and measures the real delay with an impulse, so equal numbers must line up exactly
// and unequal ones must be noticed.
TEST(HostApp, CompensatesTheLatencyAndVerifiesIt)
{
    TempFolder folder;
    const Host::AudioBuffer input = noise(2, 5000, 44100.0);
    const std::string in = folder.file("in.wav");
    const std::string out = folder.file("out.wav");
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(in, input, error)) << error;

    // An effect that reports its delay truly: the output lines up with the input.
    const auto honest = runRender({in, "-o", out, "--block", "64"}, [](Host::EffectFormat, const std::string&, std::string&) {
        return HostTests::makeDelayingEffect(300, 300);
    });
    ASSERT_EQ(honest.status, Host::kExitOk) << honest.err;
    // At 44100 Hz, 300 samples last 300 / 44.1 = 6.80 ms.
    EXPECT_NE(honest.out.find("300 samples (6.80 ms) reported, 300 measured by impulse (match)"), std::string::npos)
        << honest.out;
    const Host::AudioBuffer aligned = readOutput(out);
    EXPECT_EQ(aligned.channels[0], input.channels[0]);
    EXPECT_EQ(aligned.channels[1], input.channels[1]);

    // One that under-reports: the output is written, but the check fails.
    const auto lying = runRender({in, "-o", out}, [](Host::EffectFormat, const std::string&, std::string&) {
        return HostTests::makeDelayingEffect(300, 200);
    });
    // A mismatch has its own exit status, so a script can tell a misaligned but written file from
    // a render that failed.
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
    // The output already exists with known bytes, so a run that truncates or replaces it before
    // finding its error is caught by the comparison after each case.
    TestSupport::writeBytes(out, {'o', 'l', 'd'});
    const std::string garbage = folder.file("garbage.fxp");
    TestSupport::writeBytes(garbage, std::vector<unsigned char>(100, 'x'));
    const std::string foreign = folder.file("foreign.fxp");
    const unsigned char chunk[3] = {1, 2, 3};
    // Written by the regular preset writer but with another plug-in's id: the format is sound and
    // the id alone must cause the refusal, unlike the garbage file above.
    ASSERT_EQ(Norix::CPresetFormatFXP(0x41424344).writeFile(foreign.c_str(), chunk, 3), 1);
    const std::string truncated = folder.file("truncated.fxp");
    ASSERT_EQ(Norix::CPresetFormatFXP(HostTests::kTestPluginId).writeFile(truncated.c_str(), chunk, 3), 1);
    auto bytes = TestSupport::readBytes(truncated);
    // Dropping the last byte keeps the right id and a readable header, so this file gets past the
    // check that stops the foreign one and must fail on its length.
    bytes.resize(bytes.size() - 1);
    TestSupport::writeBytes(truncated, bytes);
    const std::string notAudio = folder.file("notes.txt");
    TestSupport::writeBytes(notAudio, {'h', 'e', 'l', 'l', 'o'});

    // Mistakes in the command line itself give kExitUsage, while files that cannot be read or
    // understood give kExitFailure. The gain limits are tested from both sides and in both
    // notations: +6.1 dB is a factor of about 2.018, just over the maximum of 2.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* inMessage;
    } cases[] = {
        {{"--bogus"}, Host::kExitUsage, "unknown option"},
        {{"--set", "volume=1"}, Host::kExitUsage, "unknown parameter \"volume\""},
        {{"--set", "Gian=1"}, Host::kExitUsage, "did you mean \"gain\"?"},
        {{"--set", "gain=2.5"}, Host::kExitUsage, "out of range: it takes a linear gain factor from 0 to 2"},
        {{"--set", "gain=+6.1dB"}, Host::kExitUsage, "out of range"},
        {{"--set", "gain=-0.1"}, Host::kExitUsage, "out of range"},
        {{"--set", "Mix=loud"}, Host::kExitUsage, "is not a value of this parameter"},
        {{"--bits", "8"}, Host::kExitUsage, "is not a sample format (16, 24 or 32f)"},
        {{"--plugin", "x.so", "--format", "inproc"}, Host::kExitUsage, "--format inproc does not use"},
        {{folder.file("missing.flac")}, Host::kExitFailure, "No such file"},
        {{notAudio}, Host::kExitFailure, "cannot read audio file"},
        {{"--preset", folder.file("missing.fxp")}, Host::kExitFailure, "cannot open preset"},
        {{"--preset", garbage}, Host::kExitFailure, "is not a program file"},
        {{"--preset", foreign}, Host::kExitFailure, "is not a program file"},
        {{"--preset", truncated}, Host::kExitFailure, "is corrupt"}, // its chunk cut short, as every format says
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-o");
        args.push_back(out);
        const auto result = runRender(args, HostTests::testLoader());
        EXPECT_EQ(result.status, c.status) << c.args[0];
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << result.err;
        // Searching backwards from position 0 can match nowhere but at the start, so this demands
        // the prefix as the very first text on the error stream.
        EXPECT_EQ(result.err.rfind("oxr-render: error: ", 0), 0u) << result.err;
        EXPECT_EQ(TestSupport::readBytes(out), (std::vector<unsigned char>{'o', 'l', 'd'})) << c.args[0];
    }
    // The five are out.wav, garbage.fxp, foreign.fxp, truncated.fxp and notes.txt; the two files
    // called missing were not created.
    EXPECT_EQ(folder.entryCount(), 5u); // no output, no temporary file

    // A loader reports failure with a null effect and a text in error. The exact comparison below
    // shows that the host prints that text unchanged, adding its prefix and a newline.
    const auto noEffect = runRender({"-o", out}, [](Host::EffectFormat, const std::string&, std::string& error) {
        error = "no such effect";
        return std::unique_ptr<Host::IHostedEffect>();
    });
    EXPECT_EQ(noEffect.status, Host::kExitFailure); // as --help says
    EXPECT_EQ(noEffect.err, "oxr-render: error: no such effect\n");
    EXPECT_EQ(TestSupport::readBytes(out), (std::vector<unsigned char>{'o', 'l', 'd'}));

    const auto notWav = runRender({"-o", folder.file("out.mp3")}, HostTests::testLoader());
    EXPECT_EQ(notWav.status, Host::kExitUsage);
    EXPECT_NE(notWav.err.find("must end in \".wav\""), std::string::npos);
}

// Settings are applied left to right and replace one another, whether they use the key "gain" or
// the display name "Gain". The last one gives 2; multiplying them would give 0.5 and keeping the
// first 0.25.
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
    // The doubled sample may exceed full scale, and comparing it exactly is possible because the
    // float file does not clip.
    EXPECT_EQ(readOutput(out).channels[0][22050], demo.channels[0][22050] * 2.0f);
}

TEST(HostApp, NeverWritesOverAFileItReads)
{
    TempFolder folder;
    const std::string in = folder.file("in.wav");
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(in, noise(2, 1000, 44100.0), error)) << error;
    const std::vector<unsigned char> original = TestSupport::readBytes(in);
    const std::string preset = folder.file("p.fxp");
    const unsigned char chunk[3] = {1, 2, 3};
    ASSERT_EQ(Norix::CPresetFormatFXP(HostTests::kTestPluginId).writeFile(preset.c_str(), chunk, 3), 1);
    const std::vector<unsigned char> presetBytes = TestSupport::readBytes(preset);
    // The folder has to exist for the "/sub/../in.wav" case, since the system resolves ".."
    // through a real directory.
    ASSERT_EQ(::mkdir(folder.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(in.c_str(), folder.file("symbolic.wav").c_str()), 0);
    // A hard link has no path leading back to the original, so comparing resolved names would miss
    // it; device and inode have to be compared.
    ASSERT_EQ(::link(in.c_str(), folder.file("hard.wav").c_str()), 0);
    // Output names must end in ".wav", so the preset needs a second name with that ending; p.fxp
    // itself would be refused for its ending, not for being the preset.
    ASSERT_EQ(::link(preset.c_str(), folder.file("preset.wav").c_str()), 0);
    const size_t entries = folder.entryCount();

    const std::vector<std::string> cases[] = {
        {in, "-o", in},
        {in, "-o", folder.path() + "/./in.wav"},
        {in, "-o", folder.path() + "/sub/../in.wav"},
        {in, "-o", folder.file("symbolic.wav")},
        {in, "--out=" + folder.file("hard.wav")},
        {folder.file("symbolic.wav"), "-o", in},
        {in, "-p", preset, "-o", folder.file("preset.wav")},
    };
    for (const auto& args : cases) {
        // Counting inside the loader shows when the refusal comes: a count of zero means the paths
        // were compared before the effect was requested.
        int loads = 0;
        const auto result = runRender(args, [&](Host::EffectFormat, const std::string&, std::string&) {
            ++loads;
            return HostTests::makeTestEffect();
        });
        EXPECT_EQ(result.status, Host::kExitUsage) << args.back();
        const bool onPreset = args[1] == "-p";
        EXPECT_NE(result.err.find(onPreset ? "is the preset \"" + preset + "\"" : std::string("is the input file \"")),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(loads, 0); // refused before anything is loaded or read
    }
    // Writing through a link would change these bytes, so comparing the originals covers the
    // linked names as well.
    EXPECT_EQ(TestSupport::readBytes(in), original);
    EXPECT_EQ(TestSupport::readBytes(preset), presetBytes);
    EXPECT_EQ(folder.entryCount(), entries);
}

// A file is its device and its inode together: inode numbers repeat from one file system to another (a file in
// /tmp and one in /dev/shm may have the same), so two that share only one of them are two files, and so is a
// file not known (no name, or a stream on no file) beside any other.
TEST(HostApp, AFileIsItsDeviceAndInodeTogether)
{
    const auto identity = [](dev_t device, ino_t inode) {
        // The braces zero the remaining fields, so nothing indeterminate is read whatever
        // identityOf looks at.
        struct stat status {};
        status.st_dev = device;
        status.st_ino = inode;
        return Host::identityOf(status);
    };
    const Host::FileIdentity file = identity(0x801, 4242);
    const struct {
        const char* name;
        Host::FileIdentity other;
        bool same;
    } cases[] = {
        {"the same device and inode", identity(0x801, 4242), true},
        {"the same inode on another device", identity(0x2a, 4242), false},
        {"another inode on the same device", identity(0x801, 4243), false},
        {"a file not known", Host::FileIdentity{false, 0x801, 4242}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Host::sameFile(file, c.other), c.same) << c.name;
        // Tested in both orders because the comparison must be symmetric: the unknown file has to
        // be rejected on either side, even with matching numbers.
        EXPECT_EQ(Host::sameFile(c.other, file), c.same) << c.name;
    }
    // Two default identities have equal fields yet must differ, or two unknown files would be
    // taken for one.
    EXPECT_FALSE(Host::sameFile(Host::FileIdentity(), Host::FileIdentity()));
}

TEST(HostApp, ATruncatedInputIsAnErrorWithBothLengths)
{
    TempFolder folder;
    const std::string in = folder.file("cut.wav");
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(in, noise(2, 4410, 44100.0), error, Host::SampleFormat::Pcm16)) << error;
    std::vector<unsigned char> bytes = TestSupport::readBytes(in);
    // A stereo 16-bit frame takes 4 bytes, so 4 * 3410 removes 3410 of the 4410 frames, and the 2
    // bytes given back are one channel's sample. The partial frame must not be counted: the
    // message says 1000, not 1001.
    bytes.resize(bytes.size() - 4 * 3410 + 2); // 1000 whole frames and half of one are left
    TestSupport::writeBytes(in, bytes);

    const auto result = runRender({in, "-o", folder.file("out.wav")}, HostTests::testLoader());
    EXPECT_EQ(result.status, Host::kExitFailure);
    EXPECT_NE(result.err.find("\"" + in + "\" is truncated: its header announces 4410 frames (0.100 s), but only "
                              "1000 (0.023 s) can be read; nothing was rendered"),
              std::string::npos)
        << result.err;
    // The cut input is the one entry, so neither an output nor a temporary file remains.
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(HostApp, WarnsAboveFullScaleAndShowsSilenceAsMinusInfinity)
{
    TempFolder folder;
    // The demo peaks at -3 dBFS: twice as loud, it peaks above full scale.
    const auto loud = runRender({"-o", folder.file("loud.wav"), "--set", "gain=+6dB"}, HostTests::testLoader());
    ASSERT_EQ(loud.status, Host::kExitOk) << loud.err;
    EXPECT_NE(loud.out.find("(above full scale)"), std::string::npos) << loud.out;
    EXPECT_NE(loud.out.find("warning:    the output peaks at +3.00 dBFS, above full scale (kept in the float file, "
                            "but a fixed-point copy will clip). Switch the master limiter on (--format inproc --set "
                            "\"Master Limter=on\", or a preset that has it on) or lower \"OUTPUT GAIN\""),
              std::string::npos)
        << loud.out;
    // The same overload in 16 bits cannot be stored, so the report must speak of samples already
    // clipped, and the run still succeeds.
    const auto clipped = runRender({"-o", folder.file("loud16.wav"), "--set", "gain=2", "--bits", "16"},
                                   HostTests::testLoader());
    ASSERT_EQ(clipped.status, Host::kExitOk) << clipped.err;
    EXPECT_NE(clipped.out.find("samples were clipped in the fixed-point file"), std::string::npos) << clipped.out;
    EXPECT_NE(clipped.out.find("(stereo, 16-bit PCM with TPDF dither WAV)"), std::string::npos) << clipped.out;
    const auto normal = runRender({"-o", folder.file("normal.wav")}, HostTests::testLoader());
    EXPECT_EQ(normal.out.find("warning"), std::string::npos) << normal.out;

    // Silence, and values far below the smallest step of 24-bit audio, read as silence.
    Host::AudioBuffer quiet;
    quiet.resize(2, 4410, 44100.0);
    // This sample is about -600 dBFS, a finite level, so the -inf expected below comes from a
    // floor in the report and not just from taking the logarithm of zero.
    quiet.channels[0][100] = 1e-30f;
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(folder.file("quiet.wav"), quiet, error)) << error;
    const auto silent = runRender({folder.file("quiet.wav"), "-o", folder.file("out.wav")}, HostTests::testLoader());
    ASSERT_EQ(silent.status, Host::kExitOk) << silent.err;
    EXPECT_NE(silent.out.find("input:      peak    -inf dBFS   RMS    -inf dBFS\n"), std::string::npos)
        << silent.out;
    EXPECT_NE(silent.out.find("output:     peak    -inf dBFS   RMS    -inf dBFS\n"), std::string::npos)
        << silent.out;
}

// These options win over a render request: two of the runs also name an output, and the empty
// folder at the end shows that nothing was rendered.
TEST(HostApp, HelpVersionAndParameterListPrintAndStop)
{
    TempFolder folder;
    const auto help = runRender({"--help", "-o", folder.file("x.wav")}, HostTests::testLoader());
    EXPECT_EQ(help.status, Host::kExitOk);
    EXPECT_NE(help.out.find("usage: oxr-render"), std::string::npos);
    EXPECT_NE(help.out.find("--set KEY=VALUE"), std::string::npos);
    // The exit codes help documents are the ones the program gives (tested with each failure).
    EXPECT_NE(help.out.find("  1  a file could not be read or written, the plug-in could not be found or loaded"),
              std::string::npos);
    EXPECT_NE(help.out.find("  2  bad command line: an unknown option, a bad value or setting, or an output that "
                            "names an input"),
              std::string::npos);

    const auto version = runRender({"--version"}, HostTests::testLoader());
    EXPECT_EQ(version.status, Host::kExitOk);
    // The position must be 0, so no other text may come before the version line.
    EXPECT_EQ(version.out.rfind("oxr-render 1.2.6: the command-line host of the OXR Multiband Compressor 1.2.6", 0),
              0u)
        << version.out;
    EXPECT_NE(version.out.find("plug-in interfaces built: VST 2.4, VST 3"), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("VST 3 bundle:    "), std::string::npos) << version.out;

    const auto list = runRender({"--list-parameters", "-o", folder.file("x.wav")}, HostTests::testLoader());
    EXPECT_EQ(list.status, Host::kExitOk) << list.err;
    EXPECT_NE(list.out.find("4 parameters"), std::string::npos) << list.out;
    // Whole rows are compared up to the newline, so column widths and trailing blanks count too.
    // The hidden parameter is included in the 4 but is listed for inproc alone and without a host
    // index.
    for (const char* line :
         {"KEY     NAME    UNIT          RANGE                        DEFAULT      FORMATS (host index)\n",
          "gain    Gain    factor (dB)   0 to 2 (-inf dB to +6.0 dB)  1 (+0.0 dB)  inproc vst2 vst3 (0)\n",
          "mute    Mute    on/off        0 (off) to 1 (on)            0 (off)      inproc vst2 vst3 (1)\n",
          "mix     Mix     fraction (%)  0 to 1 (0 % to 100 %)        1 (100 %)    inproc vst2 vst3 (2)\n",
          "hidden  Hidden                0 to 10                      5            inproc\n"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
    EXPECT_EQ(folder.entryCount(), 0u);
}

} // namespace
