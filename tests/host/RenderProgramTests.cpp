// oxr-render as a user runs it, through the program the build made: long renders through pipes in a fixed
// amount of memory, the progress line on a terminal, pipes and standard streams (and standard streams on the files
// it reads), outputs that cannot be written, long output names, the output's mode and owner, factory presets by
// name, presets from a pipe, the preset the report names, the report of a dithered file, renders stopped by a signal
// or the file size limit, samples too large for the effect, names printed escaped, the preset folder it lists, and
// the main job's demo renders.
#include "framework/PresetFolderSetting.h"
#include "framework/ProductIdentity.h"
#include "host/HostApp.h"
#include "host/audio/AudioFile.h"
#include "host/audio/CAudioFileReader.h"
#include "host/audio/Levels.h"
#include "host/effects/EffectLoader.h"
#include "platform/plat_file.h"
#include "support/RegistryTestSandbox.h"
#include "support/TempFolder.h"
#include "support/process/RenderProcess.h"
#include "tests/host/HostTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using HostTests::ProcessOptions;
using HostTests::ProcessResult;
using HostTests::renderProgram;
using HostTests::runProgram;
using TestSupport::TempFolder;

void put16(std::vector<unsigned char>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& bytes, uint32_t value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

uint32_t field32(const std::string& bytes, size_t at)
{
    return uint32_t(static_cast<unsigned char>(bytes[at])) | (uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 8) |
           (uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 16) |
           (uint32_t(static_cast<unsigned char>(bytes[at + 3])) << 24);
}

// The header of a 16-bit stereo WAV stream of frames frames; dataBytes overrides the size its "data" chunk
// announces (a writer that cannot go back to its header writes 0xFFFFFFFF).
std::vector<unsigned char> wavStreamHeader(uint32_t rate, uint64_t frames, int64_t dataBytes = -1)
{
    const uint32_t size = dataBytes >= 0 ? static_cast<uint32_t>(dataBytes) : static_cast<uint32_t>(frames * 4);
    std::vector<unsigned char> header = {'R', 'I', 'F', 'F'};
    put32(header, size == 0xFFFFFFFFu ? size : 36 + size);
    for (char c : std::string("WAVEfmt "))
        header.push_back(static_cast<unsigned char>(c));
    put32(header, 16);
    put16(header, 1);
    put16(header, 2);
    put32(header, rate);
    put32(header, rate * 4);
    put16(header, 4);
    put16(header, 16);
    for (char c : std::string("data"))
        header.push_back(static_cast<unsigned char>(c));
    put32(header, size);
    return header;
}

// Writes frames frames of 16-bit stereo noise at -12 dBFS, block by block, without holding them.
bool writeNoise(int fd, uint64_t frames)
{
    std::vector<int16_t> block(2 * 4096);
    uint32_t state = 1;
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = std::min<uint64_t>(4096, frames - done);
        for (uint64_t i = 0; i < 2 * n; ++i) {
            state = state * 1664525u + 1013904223u;
            block[i] = static_cast<int16_t>(static_cast<int32_t>(state >> 16) / 4 - 8192);
        }
        if (!plat_fd_write_all(fd, block.data(), n * 4))
            return false;
        done += n;
    }
    return true;
}

// A render of frames frames of noise streamed from standard input to standard output.
ProcessResult renderStream(uint64_t frames, std::string* header = nullptr)
{
    ProcessOptions options;
    options.feed = [frames](int fd) {
        const std::vector<unsigned char> bytes = wavStreamHeader(48000, frames);
        if (plat_fd_write_all(fd, bytes.data(), bytes.size()))
            writeNoise(fd, frames);
    };
    options.consume = [header](const char* data, size_t size) {
        if (header != nullptr && header->size() < 256)
            header->append(data, std::min<size_t>(size, 256 - header->size()));
    };
    return runProgram(renderProgram(), {"-", "-o", "-", "--format", "inproc", "--block", "1024"}, options);
}

} // namespace

// A render keeps no more than a block of audio, however long: a stream eight times as long takes no more memory,
// where holding it would take 16 bytes a frame (about 28 MB more here). Every frame comes out, after a header that
// announces them all.
TEST(RenderProgram, ALongStreamTakesNoMoreMemoryAndComesOutWhole)
{
    const uint64_t shortFrames = 250000;
    const uint64_t longFrames = 8 * shortFrames;
    const ProcessResult shortRender = renderStream(shortFrames);
    ASSERT_EQ(shortRender.status, 0) << shortRender.err;
    std::string header;
    const ProcessResult longRender = renderStream(longFrames, &header);
    ASSERT_EQ(longRender.status, 0) << longRender.err;

    const long growthKb = longRender.peakResidentKb - shortRender.peakResidentKb;
    RecordProperty("peak_resident_kb_short", std::to_string(shortRender.peakResidentKb));
    RecordProperty("peak_resident_kb_long", std::to_string(longRender.peakResidentKb));
    EXPECT_LT(growthKb, 12 * 1024) << shortRender.peakResidentKb << " kB for " << shortFrames << " frames, "
                                   << longRender.peakResidentKb << " kB for " << longFrames;

    // A float WAV file: its header, then every frame of both channels.
    ASSERT_GE(header.size(), 88u);
    EXPECT_EQ(header.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(header.compare(80, 4, "data"), 0);
    EXPECT_EQ(field32(header, 84), longFrames * 8);
    EXPECT_EQ(longRender.outBytes, 88 + longFrames * 8);
    EXPECT_NE(longRender.err.find("rendered standard input (stereo, 48000 Hz, " + std::to_string(longFrames) +
                                  " frames"),
              std::string::npos)
        << longRender.err;
}

namespace {

// Noise of channels channels at -12 dBFS, as a float WAV file.
std::string writeNoiseFile(const TempFolder& folder, const std::string& name, size_t frames, double rate = 44100.0)
{
    Host::AudioBuffer audio;
    audio.resize(2, frames, rate);
    uint32_t state = 7;
    for (int c = 0; c < 2; ++c)
        for (float& x : audio.channels[c]) {
            state = state * 1664525u + 1013904223u;
            x = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.5f;
        }
    const std::string path = folder.file(name);
    std::string error;
    EXPECT_TRUE(Host::writeWavFile(path, audio, error)) << error;
    return path;
}

ProcessOptions feeding(const std::vector<unsigned char>& bytes)
{
    ProcessOptions options;
    options.feed = [bytes](int fd) { plat_fd_write_all(fd, bytes.data(), bytes.size()); };
    return options;
}

std::string text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The report without the lines that name the input and the output.
std::string figures(const std::string& report)
{
    std::string kept;
    size_t at = 0;
    while (at < report.size()) {
        const size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.rfind("rendered ", 0) != 0 && line.rfind("wrote:", 0) != 0)
            kept += line;
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return kept;
}

// A factory preset's file as the build wrote it: "Presets/Mastering/Gentle Glue", "comps/Brickwall".
std::string factoryPresetFile(const std::string& name)
{
    return std::string(NORIX_BINARY_DIR) + "/resources/RESOURCE2/presets/" + name + ".fxp";
}

// A file the test opens for the program's standard input or output, as a shell's "<", ">>" or "1<>" does; closed
// at the end of its scope. No path: none (-1).
class OpenFile {
public:
    OpenFile(const std::string& path, int flags) : fd_(path.empty() ? -1 : ::open(path.c_str(), flags | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

// The progress line goes to standard error only when it is a terminal, rewrites itself in place, and ends at 100 %;
// the report on standard output is the same either way.
TEST(RenderProgram, ShowsItsProgressOnlyOnATerminal)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 30000);
    const std::vector<std::string> args = {input, "-o", folder.file("out.wav"), "--format", "inproc"};
    ProcessOptions onTerminal;
    onTerminal.terminal = true;
    const ProcessResult shown = runProgram(renderProgram(), args, onTerminal);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err.rfind("\rrendering: ", 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find("\rrendering: 100 %   0:"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find(" elapsed   "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("x real time"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.substr(shown.err.size() - 2), "\r\n"); // the terminal's line end
    EXPECT_EQ(shown.out.find("rendering:"), std::string::npos);

    const ProcessResult piped = runProgram(renderProgram(), args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, shown.out);

    // A stream that does not announce its length shows the audio rendered until it ends.
    const size_t frames = 30000;
    std::vector<unsigned char> stream = wavStreamHeader(44100, frames, 0xFFFFFFFF);
    stream.resize(stream.size() + frames * 4, 0x11);
    ProcessOptions streamOnTerminal = feeding(stream);
    streamOnTerminal.terminal = true;
    const ProcessResult unknown =
        runProgram(renderProgram(), {"-", "-o", folder.file("stream.wav"), "--format", "inproc"}, streamOnTerminal);
    ASSERT_EQ(unknown.status, 0) << unknown.err;
    EXPECT_EQ(unknown.err.rfind("\rrendering: 0:00 of audio   0:"), 0u) << unknown.err;
    EXPECT_NE(unknown.err.find("\rrendering: 100 %"), std::string::npos) << unknown.err;
}

// "-" and pipes (here /dev/stdin) are read as streams, in the formats that stream, with the same result as the file;
// "-o -" writes the same file to standard output, and the report to standard error.
TEST(RenderProgram, ReadsPipesAndWritesStandardOutput)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 20000);
    const std::vector<unsigned char> inputBytes = TestSupport::readBytes(input);
    const std::vector<std::string> inproc = {"--format", "inproc"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), inproc.begin(), inproc.end());
        return args;
    };
    const ProcessResult reference = runProgram(renderProgram(), with({input, "-o", folder.file("ref.wav")}));
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::vector<unsigned char> referenceBytes = TestSupport::readBytes(folder.file("ref.wav"));
    ASSERT_GT(referenceBytes.size(), 20000u * 8);

    for (const char* name : {"-", "/dev/stdin"}) {
        const std::string out = folder.file("piped.wav");
        const ProcessResult piped = runProgram(renderProgram(), with({name, "-o", out}), feeding(inputBytes));
        ASSERT_EQ(piped.status, 0) << name << ": " << piped.err;
        EXPECT_TRUE(TestSupport::readBytes(out) == referenceBytes) << name;
        EXPECT_EQ(figures(piped.out), figures(reference.out)) << name;
    }
    const ProcessResult toStdout = runProgram(renderProgram(), with({input, "-o", "-"}));
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_TRUE(toStdout.out == text(referenceBytes));
    EXPECT_EQ(figures(toStdout.err), figures(reference.out));
    EXPECT_NE(toStdout.err.find("wrote:      standard output (stereo, 32-bit float WAV)"), std::string::npos);
    const ProcessResult through = runProgram(renderProgram(), with({"-", "-o", "-", "--bits", "24"}), feeding(inputBytes));
    ASSERT_EQ(through.status, 0) << through.err;
    ASSERT_EQ(runProgram(renderProgram(), with({input, "-o", folder.file("ref24.wav"), "--bits", "24"})).status, 0);
    EXPECT_TRUE(through.out == text(TestSupport::readBytes(folder.file("ref24.wav"))));

    // A stream whose header does not tell its length is read to its end; one cut short of its announced length
    // is refused, and nothing is written.
    std::vector<unsigned char> unknown = wavStreamHeader(44100, 0, 0xFFFFFFFF);
    unknown.resize(unknown.size() + 12345 * 4, 0x22);
    const ProcessResult whole = runProgram(renderProgram(), with({"-", "-o", folder.file("unknown.wav")}), feeding(unknown));
    ASSERT_EQ(whole.status, 0) << whole.err;
    Host::AudioBuffer read;
    std::string error;
    ASSERT_TRUE(Host::readAudioFile(folder.file("unknown.wav"), read, error)) << error;
    EXPECT_EQ(read.frames(), 12345u);
    std::vector<unsigned char> cut = wavStreamHeader(44100, 20000);
    cut.resize(cut.size() + 15000 * 4, 0x33);
    const ProcessResult truncated = runProgram(renderProgram(), with({"-", "-o", folder.file("cut.wav")}), feeding(cut));
    EXPECT_EQ(truncated.status, 1);
    EXPECT_NE(truncated.err.find("\"-\" is truncated: its header announces 20000 frames (0.454 s), but only 15000 "
                                 "(0.340 s) can be read; nothing was written"),
              std::string::npos)
        << truncated.err;
    const size_t entries = folder.entryCount();

    // Formats that need seeking are refused from a pipe; Ogg streams, but tells no length for "-o -".
    const struct {
        const char* name;
        int format;
        std::vector<std::string> args;
        int status;
        const char* inMessage;
    } cases[] = {
        {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {"-", "-o", folder.file("x.wav")}, 1,
         "other formats (FLAC among them) need a seekable file"},
        {"a.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, {"-", "-o", folder.file("x.wav")}, 1,
         "cannot be read from a pipe: it needs a seekable file"},
        {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {"-", "-o", "-"}, 1,
         "a WAV file there must announce its length at the start"},
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {"-"}, 2, "the output needs a name: give it with -o"},
    };
    for (const auto& c : cases) {
        Host::AudioBuffer noise;
        ASSERT_TRUE(Host::readAudioFile(input, noise, error)) << error;
        std::vector<short> interleaved;
        for (size_t i = 0; i < noise.frames(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                interleaved.push_back(static_cast<short>(noise.channels[ch][i] * 32767.0f));
        const std::string path = folder.file(std::string("input-") + c.name);
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = c.format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << c.name;
        sf_writef_short(file, interleaved.data(), static_cast<sf_count_t>(noise.frames()));
        sf_close(file);
        const ProcessResult result = runProgram(renderProgram(), with(c.args), feeding(TestSupport::readBytes(path)));
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << c.name << ": " << result.err;
        std::remove(path.c_str());
    }
    EXPECT_EQ(folder.entryCount(), entries);
}

// What a render writes never lands in a file it reads, whichever way each is reached: standard input read from the
// output file, or standard output (the WAV file for "-o -", else the report) appending to or overwriting the input
// or the preset (oxr-render - -o x.wav < x.wav, x.wav -o - >> x.wav, x.wav -o - 1<> x.wav) is refused as the same
// file by name is, before anything is read or written: the files stay as they were. With "-o -" the report goes to
// standard error, which is held to the same (x.wav -o - 2>> x.wav, 2<> onto the preset); the refusal says nothing
// there, since its message would land in the file, and its exit status tells it. Standard streams on other files,
// on a terminal, or on what is no file (/dev/null for both), serve as before.
TEST(RenderProgram, RefusesAStandardStreamOnAFileItReads)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 4000);
    const std::string preset = folder.file("p.fxp");
    TestSupport::writeBytes(preset, TestSupport::readBytes(factoryPresetFile("Presets/Mastering/Gentle Glue")));
    const std::vector<unsigned char> inputBytes = TestSupport::readBytes(input);
    const std::vector<unsigned char> presetBytes = TestSupport::readBytes(preset);
    const int append = O_WRONLY | O_APPEND;
    const std::string toInput = "standard output is the input file \"" + input + "\"; send it to another file";
    const std::vector<std::string> withPreset = {input, "-o", "-", "-p", preset};
    const struct {
        std::vector<std::string> args;
        std::string in;  // the file on standard input; empty: the pipe
        std::string out; // the file on standard output; empty: the pipe
        int outFlags;
        std::string message; // empty: none, standard error being on the file
        std::string err = ""; // the file on standard error; empty: the pipe
        int errFlags = 0;
    } cases[] = {
        {{"-", "-o", input}, input, "", 0,
         "output file \"" + input + "\" is the input file on standard input; choose another output name"},
        {{input, "-o", "-"}, "", input, append, toInput},
        {{input, "-o", "-"}, "", input, O_RDWR, toInput},
        {{"-", "-o", "-"}, input, input, append,
         "standard output is the input file on standard input; send it to another file"},
        {withPreset, "", preset, append, "standard output is the preset \"" + preset + "\"; send it to another file"},
        {{input, "-o", folder.file("out.wav")}, "", input, append, toInput}, // the report
        {{input, "-o", "-"}, "", "", 0, "", input, append},
        {{input, "-o", "-"}, "", "", 0, "", input, O_RDWR},
        {{"-", "-o", "-"}, input, "", 0, "", input, append},
        {withPreset, "", "", 0, "", preset, append},
        {withPreset, "", "", 0, "", preset, O_RDWR},
        {withPreset, "", input, append, "", preset, append}, // standard output's match unsaid too
    };
    const size_t entries = folder.entryCount();
    for (const auto& c : cases) {
        const std::string name = c.message.empty() ? "standard error on " + c.err : c.message;
        const OpenFile in(c.in, O_RDONLY);
        const OpenFile out(c.out, c.outFlags);
        const OpenFile errors(c.err, c.errFlags);
        ProcessOptions options;
        options.standardInput = in.fd();
        options.standardOutput = out.fd();
        options.standardError = errors.fd();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "inproc"});
        const ProcessResult result = runProgram(renderProgram(), args, options);
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(result.err,
                  c.message.empty() ? "" : "oxr-render: error: " + c.message + " (nothing was read or written)\n");
        EXPECT_EQ(result.outBytes, 0u) << name;
        EXPECT_TRUE(TestSupport::readBytes(input) == inputBytes) << name;
        EXPECT_TRUE(TestSupport::readBytes(preset) == presetBytes) << name;
        EXPECT_EQ(folder.entryCount(), entries) << name;
        // The next case on the files as they were, whatever this one did.
        TestSupport::writeBytes(input, inputBytes);
        TestSupport::writeBytes(preset, presetBytes);
    }

    ASSERT_EQ(runProgram(renderProgram(), {input, "-o", folder.file("ref.wav"), "--format", "inproc"}).status, 0);
    const std::vector<unsigned char> reference = TestSupport::readBytes(folder.file("ref.wav"));
    {
        const OpenFile in(input, O_RDONLY);
        ProcessOptions options;
        options.standardInput = in.fd();
        const ProcessResult fromFile =
            runProgram(renderProgram(), {"-", "-o", folder.file("stdin.wav"), "--format", "inproc"}, options);
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_TRUE(TestSupport::readBytes(folder.file("stdin.wav")) == reference);
    }
    {
        // The WAV file and the report each appended to a file of its own (-o - >> appended.wav 2>> report.txt).
        TestSupport::writeBytes(folder.file("appended.wav"), {});
        TestSupport::writeBytes(folder.file("report.txt"), {'>', '\n'});
        const OpenFile out(folder.file("appended.wav"), append);
        const OpenFile errors(folder.file("report.txt"), append);
        ProcessOptions options;
        options.standardOutput = out.fd();
        options.standardError = errors.fd();
        const ProcessResult toFile =
            runProgram(renderProgram(), {input, "-o", "-", "-p", preset, "--format", "inproc"}, options);
        ASSERT_EQ(toFile.status, 0);
        EXPECT_EQ(runProgram(renderProgram(),
                             {input, "-o", folder.file("glued.wav"), "-p", preset, "--format", "inproc"})
                      .status,
                  0);
        EXPECT_TRUE(TestSupport::readBytes(folder.file("appended.wav")) ==
                    TestSupport::readBytes(folder.file("glued.wav")));
        const std::vector<unsigned char> report = TestSupport::readBytes(folder.file("report.txt"));
        EXPECT_NE(std::string(report.begin(), report.end()).find(">\nrendered \"" + input), std::string::npos);
    }
    {
        // Standard error on a terminal.
        ProcessOptions options;
        options.terminal = true;
        const ProcessResult toTerminal =
            runProgram(renderProgram(), {input, "-o", "-", "--format", "inproc"}, options);
        ASSERT_EQ(toTerminal.status, 0) << toTerminal.err;
        EXPECT_TRUE(std::vector<unsigned char>(toTerminal.out.begin(), toTerminal.out.end()) == reference);
        EXPECT_NE(toTerminal.err.find("rendered \"" + input), std::string::npos) << toTerminal.err;
    }
    const OpenFile null("/dev/null", O_RDWR);
    ProcessOptions options;
    options.standardInput = null.fd();
    options.standardOutput = null.fd();
    const ProcessResult nothing = runProgram(renderProgram(), {"-", "-o", "-", "--format", "inproc"}, options);
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("cannot read audio from \"-\": Format not recognised"), std::string::npos)
        << nothing.err;
}

// An output folder that is missing, is not a folder or cannot be written, and an output that could not take its
// name at the end (a folder in its place, a name longer than the folder takes), fail the render at once: before
// the input is even opened (here it does not exist), with nothing written.
TEST(RenderProgram, RefusesAnOutputItCannotWriteBeforeAnything)
{
    TempFolder folder;
    TestSupport::writeBytes(folder.file("file"), {'x'});
    ASSERT_EQ(::mkdir(folder.file("locked").c_str(), 0555), 0);
    ASSERT_EQ(::mkdir(folder.file("folder.wav").c_str(), 0755), 0);
    const long nameMax = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 4);
    struct Case {
        std::string output;
        std::string inMessage;
    };
    std::vector<Case> cases = {
        {folder.file("missing/out.wav"), "its folder \"" },
        {folder.file("file/out.wav"), "\"" + folder.file("file") + "\" is not a folder"},
        {"no-such-folder/out.wav", "its folder \"no-such-folder\" cannot be reached: No such file or directory"},
        {folder.file("folder.wav"), "it is a folder"},
        {folder.file(std::string(static_cast<size_t>(nameMax) - 3, 'n') + ".wav"),
         "its name is longer than the " + std::to_string(nameMax) + " bytes a name in its folder may have"},
    };
    // A folder this user cannot write (root writes anywhere).
    if (::access(folder.file("locked").c_str(), W_OK) != 0)
        cases.push_back({folder.file("locked/out.wav"), "cannot be written: Permission denied"});
    for (const auto& c : cases) {
        const ProcessResult result =
            runProgram(renderProgram(), {folder.file("missing-input.flac"), "-o", c.output, "--format", "inproc"});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err.rfind("oxr-render: error: cannot write output file \"" + c.output + "\": ", 0), 0u)
            << result.err;
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("(nothing was written)"), std::string::npos) << result.err;
    }
    EXPECT_EQ(folder.entryCount(), 3u);
}

// Output names up to the longest a folder takes (255 bytes here) are written, whatever characters they hold: the
// temporary name beside them is cut to fit, never inside a character.
TEST(RenderProgram, WritesOutputNamesAsLongAsTheFolderTakes)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 2000);
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xC3\xA9"; // é
    const std::string names[] = {std::string(237, 'a') + ".wav", std::string(251, 'b') + ".wav",
                                 accented + "x.wav"};
    for (const std::string& name : names) {
        ASSERT_LE(name.size(), 255u);
        const ProcessResult result =
            runProgram(renderProgram(), {input, "-o", folder.file(name), "--format", "inproc"});
        EXPECT_EQ(result.status, 0) << name.size() << ": " << result.err;
        EXPECT_GT(TestSupport::readBytes(folder.file(name)).size(), 2000u * 8) << name.size();
    }
    EXPECT_EQ(folder.entryCount(), 4u); // the input and the outputs, no temporary file
}

// With --bits 16 or 24 the report gives the levels of the file written: silence comes out as dither of one step,
// measured as it was written; a float file keeps silence silent.
TEST(RenderProgram, ReportsTheLevelsOfTheFileWritten)
{
    TempFolder folder;
    Host::AudioBuffer silence;
    silence.resize(2, 4410, 44100.0);
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(folder.file("silence.wav"), silence, error)) << error;
    const auto dbText = [](double linear) {
        char text[32];
        const double db = Host::toDb(linear);
        if (db < Host::kSilenceFloorDb)
            std::snprintf(text, sizeof text, "   -inf dBFS");
        else
            std::snprintf(text, sizeof text, "%7.2f dBFS", db);
        return std::string(text);
    };
    for (const char* bits : {"16", "24", "32f"}) {
        const std::string out = folder.file(std::string("out-") + bits + ".wav");
        const ProcessResult result = runProgram(
            renderProgram(), {folder.file("silence.wav"), "-o", out, "--bits", bits, "--format", "inproc"});
        ASSERT_EQ(result.status, 0) << bits << ": " << result.err;
        Host::AudioBuffer written;
        ASSERT_TRUE(Host::readAudioFile(out, written, error)) << error;
        const Host::Levels levels = Host::measureLevels(written);
        EXPECT_NE(result.out.find("output:     peak " + dbText(levels.peak) + "   RMS " + dbText(levels.rms) + "\n"),
                  std::string::npos)
            << bits << ":\n"
            << result.out;
        if (std::string(bits) == "16") {
            EXPECT_NE(result.out.find("output:     peak  -90.31 dBFS"), std::string::npos) << result.out;
        } else if (std::string(bits) == "32f") {
            EXPECT_NE(result.out.find("output:     peak    -inf dBFS   RMS    -inf dBFS"), std::string::npos);
        }
    }
}

// --list-presets lists the plug-in's factory presets by kind and category; -p takes a name as listed (or its last
// part) and renders as the preset file does; a band preset needs --band and goes into the band it names, the same
// in every format. The program itself lists and loads by name; the formats and the refusals run in this process.
TEST(RenderProgram, LoadsFactoryPresetsByName)
{
    TempFolder folder;
    const ProcessResult list = runProgram(renderProgram(), {"--list-presets"});
    ASSERT_EQ(list.status, 0) << list.err;
    for (const char* line : {"48 factory presets", "\nwhole presets:\n  Init Preset\n  Acoustic and Voice:\n",
                             "  Mastering:\n    Mastering/Broadcast Safe\n    Mastering/Gentle Glue\n",
                             "\nband compressor presets (--band N):\n  comps/Brickwall\n",
                             "\nband DPC patterns (--band N):\n  dpc/Flat\n  Gate:\n    dpc/Gate/Half Gate\n",
                             "\npreset folder: /"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;

    const std::string input = writeNoiseFile(folder, "in.wav", 4000);
    const std::string file = std::string(NORIX_BINARY_DIR) + "/resources/RESOURCE2/presets/Presets/Mastering/Gentle Glue.fxp";
    ASSERT_EQ(runProgram(renderProgram(), {input, "-o", folder.file("file.wav"), "-p", file, "--format", "inproc"}).status, 0);
    const std::vector<unsigned char> byFile = TestSupport::readBytes(folder.file("file.wav"));
    const ProcessResult byName = runProgram(
        renderProgram(), {input, "-o", folder.file("name.wav"), "-p", "Mastering/Gentle Glue", "--format", "inproc"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_TRUE(TestSupport::readBytes(folder.file("name.wav")) == byFile);

    const auto render = [&](const std::string& name, std::vector<std::string> args) {
        const std::string out = folder.file(name + ".wav");
        args.insert(args.begin(), {input, "-o", out});
        const auto result = HostTests::runRender(args, Host::loadEffect);
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        return TestSupport::readBytes(out);
    };
    EXPECT_TRUE(render("part", {"-p", "Gentle Glue", "--format", "inproc"}) == byFile);
    EXPECT_FALSE(render("none", {"--format", "inproc"}) == byFile);
    const std::vector<unsigned char> band3 = render("band3-inproc", {"-p", "comps/Brickwall", "--band", "3", "--format", "inproc"});
    EXPECT_TRUE(render("band3-vst2", {"-p", "comps/Brickwall", "--band", "3", "--format", "vst2"}) == band3);
    EXPECT_TRUE(render("band3-vst3", {"-p", "Brickwall", "--band", "3"}) == band3);
    EXPECT_FALSE(render("band1", {"-p", "comps/Brickwall", "--band", "1", "--format", "inproc"}) == band3);
    EXPECT_FALSE(render("none", {"--format", "inproc"}) == band3);
    const std::vector<unsigned char> pattern = render("dpc-inproc", {"-p", "dpc/Pump/Quarter Pump", "--band", "2", "--format", "inproc"});
    EXPECT_TRUE(render("dpc-vst3", {"-p", "Quarter Pump", "--band", "2", "--format", "vst3"}) == pattern);
    EXPECT_TRUE(render("dpc-vst2", {"-p", "Quarter Pump", "--band", "2", "--format", "vst2"}) == pattern);
    const size_t entries = folder.entryCount();

    const struct {
        std::vector<std::string> args;
        int status;
        const char* inMessage;
    } cases[] = {
        {{"-p", "No Such Preset"}, 1, "cannot open preset \"No Such Preset\": No such file or directory, nor is it "
                                      "the name of a factory preset (--list-presets lists them)"},
        {{"-p", "comps/Brickwall"}, 2, "is a band preset (one band's compressor settings or DPC pattern): say which "
                                       "band it goes into with --band 1 to 4"},
        {{"-p", "Flat"}, 2, "is a band preset"},
        {{"-p", "Gentle Glue", "--band", "2"}, 2, "sets the whole effect, not one band: leave out --band"},
        {{"--band", "2"}, 2, "give the preset with -p"},
        {{"-p", "Flat", "--band", "5"}, 2, "is not a band from 1 to 4"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {input, "-o", folder.file("refused.wav"), "--format", "inproc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = HostTests::runRender(args, Host::loadEffect);
        EXPECT_EQ(result.status, c.status) << c.args[1];
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << result.err;
    }
    EXPECT_EQ(folder.entryCount(), entries);
}

namespace {

// Waits until ready() holds, looking again every few milliseconds; false when it still does not after a minute
// (which only bounds a wait that would otherwise hang: the outcome is ready()'s).
template <typename Ready>
bool waitUntil(Ready ready)
{
    for (int look = 0; look < 6000; ++look) {
        if (ready())
            return true;
        ::usleep(10000);
    }
    return ready();
}

// The names in folder that begin with prefix.
std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix = "")
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

} // namespace

// A render stopped by a signal (Ctrl-C, Ctrl-\, kill, a closed terminal, SIGXFSZ sent to it) leaves nothing behind:
// neither its output's temporary file nor the copy of a factory preset in $TMPDIR; it ends as the signal ends it
// (the shell sees 128 + the signal). The input is a stream the test holds open, so the render has made both files,
// and cannot have finished, when the signal comes.
TEST(RenderProgram, AStoppedRenderLeavesNothingBehind)
{
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}, {SIGXFSZ, 153}};
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string temp = folder.file("tmp");
        ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
        bool sent = false;
        ProcessOptions options;
        options.environment = {"TMPDIR=" + temp};
        options.noCoreDump = true; // SIGQUIT and SIGXFSZ dump core
        options.drive = [&](int fd, pid_t pid) {
            std::vector<unsigned char> stream = wavStreamHeader(44100, 0, 0xFFFFFFFF);
            stream.resize(stream.size() + 5000 * 4, 0x11);
            // The preset's copy is made before the output's file, which is made before the audio is read.
            if (plat_fd_write_all(fd, stream.data(), stream.size()) &&
                waitUntil([&] { return namesIn(folder.path(), "out.wav.partial-").size() == 1; }) &&
                namesIn(temp, "oxr-render-preset-").size() == 1)
                sent = ::kill(pid, c.signal) == 0;
        };
        const ProcessResult result = runProgram(
            renderProgram(), {"-", "-o", folder.file("out.wav"), "-p", "Gentle Glue", "--format", "inproc"}, options);
        ASSERT_TRUE(sent) << c.signal << ": " << result.err;
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"tmp"}) << c.signal;
        EXPECT_EQ(namesIn(temp), std::vector<std::string>{}) << c.signal;
    }
}

// A float file whose samples come near the largest float (the effect's arithmetic overflows there, and it silences
// its output) is refused, saying why, and nothing is written, where it rendered silence and said nothing. Samples
// up to 2^64 times full scale render.
TEST(RenderProgram, RefusesSamplesTooLargeForTheEffect)
{
    TempFolder folder;
    const auto floats = [&](const std::string& name, float value) {
        Host::AudioBuffer audio;
        audio.resize(2, 8000, 44100.0);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < audio.frames(); ++i)
                audio.channels[c][i] = i % 2 == 0 ? value : -value;
        std::string error;
        EXPECT_TRUE(Host::writeWavFile(folder.file(name), audio, error)) << error;
        return folder.file(name);
    };
    for (const float value : {3e38f, std::nextafter(Host::CAudioFileReader::kLargestSample, 1e38f)}) {
        const ProcessResult refused =
            runProgram(renderProgram(), {floats("huge.wav", value), "-o", folder.file("out.wav")});
        EXPECT_EQ(refused.status, 1) << value;
        EXPECT_EQ(refused.err, "oxr-render: error: audio file \"" + folder.file("huge.wav") +
                                   "\" holds samples beyond +385 dBFS (2^64 times full scale), too large to be audio: "
                                   "near the largest float the effect's arithmetic overflows, and it silences its "
                                   "output\n");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"huge.wav"});
    }
    const ProcessResult rendered = runProgram(
        renderProgram(), {floats("loud.wav", Host::CAudioFileReader::kLargestSample), "-o", folder.file("out.wav")});
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    Host::AudioBuffer out;
    std::string error;
    ASSERT_TRUE(Host::readAudioFile(folder.file("out.wav"), out, error)) << error;
    EXPECT_GT(Host::measureLevels(out).peak, 0.1);
    std::remove(folder.file("out.wav").c_str());

    // A 64-bit float file holds finite samples beyond a float's range: too large, not "not finite".
    const auto doubles = [&](double value) {
        const std::string path = folder.file("doubles.wav");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr);
        std::vector<double> samples(2 * 8000, 0.25);
        samples[2 * 4000 + 1] = value;
        EXPECT_EQ(sf_writef_double(file, samples.data(), 8000), 8000);
        sf_close(file);
        return path;
    };
    const struct {
        double value;
        const char* inMessage; // empty: rendered
    } cases[] = {
        {1e300, "\" holds samples beyond +385 dBFS (2^64 times full scale), too large to be audio"},
        {-1e39, "\" holds samples beyond +385 dBFS"},
        {std::nextafter(0x1p64, 1e300), "\" holds samples beyond +385 dBFS"},
        {HUGE_VAL, "\" holds samples that are not finite numbers (NaN or infinity)"},
        {std::nan(""), "\" holds samples that are not finite numbers (NaN or infinity)"},
        {0x1p64, ""},
    };
    for (const auto& c : cases) {
        const ProcessResult result = runProgram(renderProgram(), {doubles(c.value), "-o", folder.file("out.wav")});
        EXPECT_EQ(result.status, *c.inMessage == '\0' ? 0 : 1) << c.value << ": " << result.err;
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << c.value << ": " << result.err;
        EXPECT_EQ(namesIn(folder.path(), "out.wav").size(), *c.inMessage == '\0' ? 1u : 0u) << c.value;
        std::remove(folder.file("out.wav").c_str());
    }
}

// With "-o -" the header announces the whole length before the audio: a render that a sample or a cut stream stops
// ends the stream where it stands, and the message says so; one stopped before the stream began wrote nothing.
TEST(RenderProgram, SaysWhereAStoppedRenderLeavesStandardOutput)
{
    TempFolder folder;
    const auto withNan = [&](size_t at) {
        Host::AudioBuffer audio;
        audio.resize(2, 40000, 44100.0);
        audio.channels[1][at] = std::nanf("");
        std::string error;
        EXPECT_TRUE(Host::writeWavFile(folder.file("nan.wav"), audio, error)) << error;
        return folder.file("nan.wav");
    };
    const std::string cut = "the WAV stream on standard output ends here, short of the length its header announced";
    const ProcessResult late = runProgram(renderProgram(), {withNan(30000), "-o", "-", "--format", "inproc"});
    EXPECT_EQ(late.status, 1);
    EXPECT_GT(late.outBytes, 8192u * 8);
    EXPECT_LT(late.outBytes, 30000u * 8);
    EXPECT_NE(late.err.find("holds samples that are not finite numbers (NaN or infinity); " + cut + "\n"),
              std::string::npos)
        << late.err;

    const ProcessResult early = runProgram(renderProgram(), {withNan(0), "-o", "-", "--format", "inproc"});
    EXPECT_EQ(early.status, 1);
    EXPECT_EQ(early.outBytes, 0u);
    EXPECT_EQ(early.err, "oxr-render: error: audio file \"" + folder.file("nan.wav") +
                             "\" holds samples that are not finite numbers (NaN or infinity)\n");

    std::vector<unsigned char> stream = wavStreamHeader(44100, 20000);
    stream.resize(stream.size() + 15000 * 4, 0x33);
    const ProcessResult truncated = runProgram(renderProgram(), {"-", "-o", "-", "--format", "inproc"}, feeding(stream));
    EXPECT_EQ(truncated.status, 1);
    EXPECT_GT(truncated.outBytes, 0u);
    EXPECT_NE(truncated.err.find("but only 15000 (0.340 s) can be read; " + cut + "\n"), std::string::npos)
        << truncated.err;
    EXPECT_EQ(truncated.err.find("nothing was written"), std::string::npos) << truncated.err;
}

// A write past the file size limit (ulimit -f) fails the render, saying so, and leaves nothing: neither the
// output's temporary file nor the copy of a factory preset. The kernel's SIGXFSZ at that write does not end the
// program before it can say why.
TEST(RenderProgram, AnOutputPastTheFileSizeLimitFailsSayingSo)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 40000); // 320 kB out
    const std::string temp = folder.file("tmp");
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    ProcessOptions options;
    options.environment = {"TMPDIR=" + temp};
    options.fileSizeLimit = 64 * 1024;
    options.noCoreDump = true;
    const ProcessResult result = runProgram(
        renderProgram(), {input, "-o", folder.file("out.wav"), "-p", "Gentle Glue", "--format", "inproc"}, options);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.rfind("oxr-render: error: cannot write output file \"" + folder.file("out.wav") + "\": ", 0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find(": File too large (nothing was written)\n"), std::string::npos) << result.err;
    std::vector<std::string> left = namesIn(folder.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.wav", "tmp"}));
    EXPECT_EQ(namesIn(temp), std::vector<std::string>{});
}

// The copy of a factory preset is written as the output is: a write past the file size limit (ulimit -f 1) fails
// saying so, where the short write was taken for a full disk, and leaves nothing.
TEST(RenderProgram, APresetCopyPastTheFileSizeLimitFailsSayingSo)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 2000);
    const std::string temp = folder.file("tmp");
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    ASSERT_GT(TestSupport::readBytes(factoryPresetFile("Presets/Mastering/Gentle Glue")).size(), 1024u);
    ProcessOptions options;
    options.environment = {"TMPDIR=" + temp};
    options.fileSizeLimit = 1024;
    options.noCoreDump = true;
    const ProcessResult result = runProgram(
        renderProgram(), {input, "-o", folder.file("out.wav"), "-p", "Gentle Glue", "--format", "inproc"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "oxr-render: error: cannot load factory preset \"Gentle Glue\": the copy the effect reads "
                          "cannot be made in the temporary folder \"" +
                              temp + "\" ($TMPDIR): File too large\n");
    EXPECT_EQ(namesIn(temp), std::vector<std::string>{});
    std::vector<std::string> left = namesIn(folder.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.wav", "tmp"}));
}

namespace {

// Gives files and folders the immutable or append-only attribute (chattr +i, +a) for a test's span, and takes it
// back at its end, so that the temporary folder can go.
class Attributes {
public:
    Attributes() = default;
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes()
    {
        for (const std::string& path : paths_)
            change(path, 0);
    }

    // False (errno set) when the file system or the user cannot set them.
    bool set(const std::string& path, int flags)
    {
        paths_.push_back(path);
        return change(path, flags);
    }

private:
    static bool change(const std::string& path, int flags)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int current = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
        current = (current & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    std::vector<std::string> paths_;
};

} // namespace

// An output that an immutable or append-only attribute keeps from being replaced (its file's, or its folder's) is
// refused before the render, as a folder in its place is, where the rename at the end failed after the whole
// render: before the input is even opened (here it does not exist), with the file as it was.
TEST(RenderProgram, RefusesAnImmutableOrAppendOnlyOutputBeforeAnything)
{
    TempFolder folder;
    Attributes attributes;
    TestSupport::writeBytes(folder.file("probe"), {'x'});
    if (!attributes.set(folder.file("probe"), FS_IMMUTABLE_FL))
        GTEST_SKIP() << "the immutable attribute cannot be set in " << folder.path() << " (" << std::strerror(errno)
                     << ": the file system does not take it, or the user may not); "
                        "WavFileWriter.RefusesARenameThatTheAttributesStop covers the decision";
    const struct {
        const char* output;
        const char* attributed; // the file or folder given the attribute
        int flag;
        const char* reason;
    } cases[] = {
        {"immutable.wav", "immutable.wav", FS_IMMUTABLE_FL, "the file there is immutable (chattr +i)"},
        {"append.wav", "append.wav", FS_APPEND_FL, "the file there is append-only (chattr +a)"},
        {"fixed/new.wav", "fixed", FS_IMMUTABLE_FL, "/fixed\" is immutable (chattr +i)"},
        {"growing/new.wav", "growing", FS_APPEND_FL, "/growing\" is append-only (chattr +a)"},
        {"growing2/old.wav", "growing2", FS_APPEND_FL, "/growing2\" is append-only (chattr +a)"},
    };
    for (const auto& c : cases) {
        const std::string output = folder.file(c.output);
        const std::string folderName = output.substr(0, output.rfind('/'));
        const bool replaces = std::string(c.output).find("new") == std::string::npos;
        if (folderName != folder.path()) {
            ASSERT_EQ(::mkdir(folderName.c_str(), 0755), 0);
        }
        if (replaces)
            TestSupport::writeBytes(output, {'o', 'l', 'd'});
        ASSERT_TRUE(attributes.set(folder.file(c.attributed), c.flag)) << c.attributed << ": " << std::strerror(errno);
        const ProcessResult result =
            runProgram(renderProgram(), {folder.file("missing-input.flac"), "-o", output, "--format", "inproc"});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err.rfind("oxr-render: error: cannot write output file \"" + output + "\": ", 0), 0u)
            << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("(nothing was written)"), std::string::npos) << result.err;
        if (replaces) {
            EXPECT_EQ(TestSupport::readBytes(output), (std::vector<unsigned char>{'o', 'l', 'd'})) << c.output;
        }
        EXPECT_EQ(namesIn(folderName, output.substr(output.rfind('/') + 1) + ".partial-").size(), 0u) << c.output;
    }
}

// A new output gets the mode an ordinary create gives it under the umask (0666 less the mask); one that replaces a
// file keeps that file's permissions (not its set-user-id bit), and, rendered by root over another user's file,
// its owner and group too: the other user can still read what stands under the name.
TEST(RenderProgram, GivesTheOutputTheModeTheUmaskOrTheReplacedFileSays)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 2000);
    const struct {
        mode_t umask;
        int replaced; // the mode of the file replaced; -1: a new file
        mode_t expected;
    } cases[] = {
        {077, -1, 0600}, {027, -1, 0640}, {022, -1, 0644}, {0, -1, 0666},
        {077, 0664, 0664}, {022, 0600, 0600}, {022, 0751, 0751}, {022, 04755, 0755},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string output = folder.file("out" + std::to_string(++n) + ".wav");
        if (c.replaced >= 0) {
            TestSupport::writeBytes(output, {'x'});
            ASSERT_EQ(::chmod(output.c_str(), static_cast<mode_t>(c.replaced)), 0);
        }
        ProcessOptions options;
        options.umask = static_cast<int>(c.umask);
        const ProcessResult result = runProgram(renderProgram(), {input, "-o", output, "--format", "inproc"}, options);
        ASSERT_EQ(result.status, 0) << result.err;
        struct stat status {};
        ASSERT_EQ(::stat(output.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.expected)
            << std::oct << "umask " << c.umask << ", replacing " << c.replaced;
        EXPECT_GT(status.st_size, 2000 * 8);
    }

    // Root's render over another user's file in a shared folder.
    if (::geteuid() != 0)
        return;
    const std::string theirs = folder.file("theirs.wav");
    TestSupport::writeBytes(theirs, {'x'});
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
    const ProcessResult result = runProgram(renderProgram(), {input, "-o", theirs, "--format", "inproc"});
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat status {};
    ASSERT_EQ(::stat(theirs.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_GT(status.st_size, 2000 * 8);
}

// In a folder with the sticky bit that others may write (as /tmp), anyone may put a file under the name root is
// about to render to: the output then stays root's, with the mode the umask gives, rather than becoming the file of
// whoever planted the name, with a mode that lets them rewrite it. A file of the folder's owner or of root's own,
// or any file in a folder that only its owner may write or that has no sticky bit, hands on its owner, group and
// mode as before.
TEST(RenderProgram, HandsOnNoOwnershipOfAFilePlantedInASharedStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give files and folders to another user (uid 65534) and to render over theirs";
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 2000);
    const uid_t other = 65534;
    const struct {
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        mode_t fileMode;
        bool handedOn;
    } cases[] = {
        {01777, 0, other, 0666, false},    // another user's file in root's /tmp
        {01770, 0, other, 0666, false},    // the folder's group may write it
        {01777, other, other, 0640, true}, // the folder owner's file
        {01777, other, 0, 0640, true},     // root's own file, which no other user can have made
        {01777, 0, 0, 0600, true},
        {01755, 0, other, 0640, true},     // only the folder's owner may write it
        {0777, 0, other, 0640, true},      // no sticky bit
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string shared = folder.file("shared" + std::to_string(++n));
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const std::string output = shared + "/out.wav";
        TestSupport::writeBytes(output, {'x'});
        ASSERT_EQ(::chown(output.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(output.c_str(), c.fileMode), 0);
        ProcessOptions options;
        options.umask = 022;
        const ProcessResult result = runProgram(renderProgram(), {input, "-o", output, "--format", "inproc"}, options);
        ASSERT_EQ(result.status, 0) << result.err;
        struct stat status {};
        ASSERT_EQ(::stat(output.c_str(), &status), 0);
        EXPECT_GT(status.st_size, 2000 * 8);
        EXPECT_EQ(status.st_uid, c.handedOn ? c.fileOwner : 0u) << n;
        EXPECT_EQ(status.st_gid, c.handedOn ? c.fileOwner : ::getegid()) << n;
        EXPECT_EQ(status.st_mode & 07777, c.handedOn ? c.fileMode : 0644u) << std::oct << n;
    }
}

// A file name's control characters reach the terminal escaped, in the report and in messages: a name cannot
// retitle or clear it.
TEST(RenderProgram, PrintsNamesWithTheirControlCharactersEscaped)
{
    TempFolder folder;
    const std::string name = "song\x1b]0;PWNED\x07\x1b[2J";
    const std::string printed = "song\\e]0;PWNED\\x07\\e[2J";
    const std::string input = writeNoiseFile(folder, name + ".wav", 2000);
    const ProcessResult rendered = runProgram(renderProgram(), {input, "--format", "inproc"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_NE(rendered.out.find("rendered \"" + folder.file(printed + ".wav") + "\" (stereo"), std::string::npos)
        << rendered.out;
    EXPECT_NE(rendered.out.find("wrote:      " + folder.file(printed + "-oxr.wav") + " (stereo"), std::string::npos)
        << rendered.out;
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{folder.file(name + "-missing.wav"), "-o", folder.file("out.wav")},
         "cannot open audio file \"" + folder.file(printed + "-missing.wav") + "\": No such file or directory"},
        {{input, "-o", folder.file(name + ".txt")}, "output file \"" + folder.file(printed + ".txt") + "\" must end"},
        {{input, "-o", folder.file("out.wav"), "-p", name}, "cannot open preset \"" + printed + "\": "},
        {{input, "-o", folder.file(name + "/out.wav")}, "its folder \"" + folder.file(printed) + "\" cannot be reached"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "inproc"});
        const ProcessResult result = runProgram(renderProgram(), args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\x07"), std::string::npos) << result.err;
    }
    EXPECT_EQ(rendered.out.find_first_of("\x1b\x07"), std::string::npos);
    EXPECT_EQ(rendered.err.find_first_of("\x1b\x07"), std::string::npos);
}

// A factory preset is handed to the effect as a copy in the temporary folder: where that cannot be made, the
// message names the folder and $TMPDIR, not the preset, which is fine.
TEST(RenderProgram, NamesTheTemporaryFolderAFactoryPresetCannotBeCopiedInto)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 2000);
    ProcessOptions options;
    options.environment = {"TMPDIR=" + folder.file("missing")};
    const ProcessResult result = runProgram(
        renderProgram(), {input, "-o", folder.file("out.wav"), "-p", "Gentle Glue", "--format", "inproc"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "oxr-render: error: cannot load factory preset \"Gentle Glue\": the copy the effect reads "
                          "cannot be made in the temporary folder \"" +
                              folder.file("missing") + "\" ($TMPDIR): No such file or directory\n");
    EXPECT_EQ(folder.entryCount(), 1u);
}

// A preset that is not a file (-p /dev/stdin from a pipe, -p <(...), a FIFO) is read once and held: the check of
// its kind and the effect's loader both see it whole, and it renders as the file does, a band preset into its band
// too, where the loader found the stream emptied by the check.
TEST(RenderProgram, LoadsAPresetFromAPipe)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 4000);
    const struct {
        std::string preset; // as the build wrote it
        std::vector<std::string> band;
    } cases[] = {{"Presets/Mastering/Gentle Glue", {}}, {"comps/Brickwall", {"--band", "3"}}};
    for (const auto& c : cases) {
        const std::string file = factoryPresetFile(c.preset);
        const std::vector<unsigned char> bytes = TestSupport::readBytes(file);
        const auto render = [&](const std::string& out, const std::string& preset, const ProcessOptions& options) {
            std::vector<std::string> args = {input, "-o", folder.file(out), "-p", preset, "--format", "inproc"};
            args.insert(args.end(), c.band.begin(), c.band.end());
            const ProcessResult result = runProgram(renderProgram(), args, options);
            EXPECT_EQ(result.status, 0) << c.preset << ", " << preset << ": " << result.err;
            EXPECT_NE(result.out.find("preset:     file \"" + preset + "\"\n"), std::string::npos) << result.out;
            return TestSupport::readBytes(folder.file(out));
        };
        const std::vector<unsigned char> byFile = render("file.wav", file, ProcessOptions());
        ASSERT_GT(byFile.size(), 4000u * 8);
        EXPECT_TRUE(render("stdin.wav", "/dev/stdin", feeding(bytes)) == byFile) << c.preset;

        // A FIFO whose writer gives the preset once: to the first reader that opens it, and its end at once to any
        // later one, until the program ends (its standard input, which it leaves open, goes away). An open for
        // writing succeeds only while a reader waits.
        const std::string fifo = folder.file("preset-fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ProcessOptions writer;
        writer.feed = [&](int standardInput) {
            bool given = false;
            for (pollfd ended{standardInput, 0, 0}; ::poll(&ended, 1, 0) == 0;) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) {
                    ::usleep(1000);
                    continue;
                }
                if (!given)
                    plat_fd_write_all(fd, bytes.data(), bytes.size());
                given = true;
                ::close(fd);
            }
        };
        EXPECT_TRUE(render("fifo.wav", fifo, writer) == byFile) << c.preset;
        std::remove(fifo.c_str());
    }
}

// A preset pipe that does not end is read up to the largest file a preset may be, then refused as larger than any
// program file: nothing is rendered or written.
TEST(RenderProgram, RefusesAnEndlessPresetPipe)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 4000);
    const size_t entries = folder.entryCount();
    uint64_t given = 0;
    ProcessOptions options;
    options.feed = [&given](int fd) {
        const std::vector<unsigned char> block(size_t(1) << 20, 0x5a);
        while (plat_fd_write_all(fd, block.data(), block.size()))
            given += block.size();
    };
    const ProcessResult result = runProgram(
        renderProgram(), {input, "-o", folder.file("out.wav"), "-p", "/dev/stdin", "--format", "inproc"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "oxr-render: error: preset \"/dev/stdin\" was refused as larger than any program file: "
                          "more than 64 MiB\n");
    EXPECT_GE(given, uint64_t(64) << 20);
    EXPECT_EQ(folder.entryCount(), entries);
}

// The report names the preset it loaded, with its kind: a factory preset by its full name, or a file by its path,
// which -p NAME takes before the factory preset of that name when the working folder holds one. Its name is
// printed escaped; without -p the report has no such line.
TEST(RenderProgram, ReportsWhichPresetItLoaded)
{
    TempFolder folder;
    const std::string input = writeNoiseFile(folder, "in.wav", 4000);
    const std::string work = folder.file("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
    const std::string broadcast = factoryPresetFile("Presets/Mastering/Broadcast Safe");
    TestSupport::writeBytes(folder.file("glue\x1b[2J.fxp"), TestSupport::readBytes(broadcast));
    ASSERT_EQ(runProgram(renderProgram(), {input, "-o", folder.file("broadcast.wav"), "-p", broadcast, "--format",
                                           "inproc"})
                  .status,
              0);
    const std::vector<unsigned char> byBroadcast = TestSupport::readBytes(folder.file("broadcast.wav"));
    const auto report = [&](const std::vector<std::string>& preset, const std::string& out) {
        std::vector<std::string> args = {input, "-o", folder.file(out), "--format", "inproc"};
        args.insert(args.end(), preset.begin(), preset.end());
        ProcessOptions options;
        options.workingFolder = work;
        const ProcessResult result = runProgram(renderProgram(), args, options);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    const std::string line = "\npreset:     ";
    EXPECT_NE(report({"-p", "Gentle Glue"}, "factory.wav").find(line + "factory preset \"Mastering/Gentle Glue\"\n"),
              std::string::npos);
    EXPECT_FALSE(TestSupport::readBytes(folder.file("factory.wav")) == byBroadcast);
    EXPECT_NE(report({"-p", "Brickwall", "--band", "2"}, "band.wav")
                  .find(line + "factory preset \"comps/Brickwall\"\n"),
              std::string::npos);
    EXPECT_NE(report({"-p", folder.file("glue\x1b[2J.fxp")}, "escaped.wav")
                  .find(line + "file \"" + folder.file("glue\\e[2J.fxp") + "\"\n"),
              std::string::npos);
    EXPECT_EQ(report({}, "none.wav").find("preset:"), std::string::npos);

    // A file named as the factory preset, in the working folder, is the one loaded, and the report says so.
    TestSupport::writeBytes(work + "/Gentle Glue", TestSupport::readBytes(broadcast));
    EXPECT_NE(report({"-p", "Gentle Glue"}, "shadowed.wav").find(line + "file \"Gentle Glue\"\n"), std::string::npos);
    EXPECT_TRUE(TestSupport::readBytes(folder.file("shadowed.wav")) == byBroadcast);

    // With "-o -" the report, and its preset line, go to standard error.
    const ProcessResult streamed =
        runProgram(renderProgram(), {input, "-o", "-", "-p", "Gentle Glue", "--format", "inproc"});
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_NE(streamed.err.find(line + "factory preset \"Mastering/Gentle Glue\"\n"), std::string::npos)
        << streamed.err;
}

namespace {

// The preset folder oxr-render --list-presets reports with environment, '/'-separated.
std::string listedPresetFolder(const std::vector<std::string>& environment)
{
    ProcessOptions options;
    options.environment = environment;
    const ProcessResult list = runProgram(renderProgram(), {"--list-presets"}, options);
    EXPECT_EQ(list.status, 0) << list.err;
    const size_t at = list.out.find("\npreset folder: ");
    const size_t end = list.out.find(" (", at);
    return at == std::string::npos || end == std::string::npos ? list.out : list.out.substr(at + 16, end - at - 16);
}

} // namespace

// The preset folder a user gets by default is one the user can use, as --list-presets reports it. A shared content
// root that holds no preset and whose preset folders cannot be made (as another user's effect leaves it: here files
// stand where the folders would go, which stops root too) gives way to the user's own data folder, also when it was
// remembered as the default earlier; one that holds presets (an installation for everyone) is taken. A folder the
// user chose stays.
TEST(RenderProgram, ListsAPresetFolderItsUserCanUse)
{
    TestSupport::RegistrySandbox sandbox; // the registry store the program reads, seeded from here
    const std::string shared = sandbox.temp().file("share") + "/dAudio/OXR Compressor/MBC/";
    const std::string own = sandbox.temp().file("own") + "/dAudio/OXR Compressor/MBC/";
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + sandbox.temp().file("config"),
                                                  "XDG_DATA_DIRS=" + sandbox.temp().file("share") + ":/usr/share",
                                                  "XDG_DATA_HOME=" + sandbox.temp().file("own")};
    ASSERT_TRUE(std::filesystem::create_directories(shared));
    for (const char* blocked : {"Presets", "comps", "dpc"})
        TestSupport::writeBytes(shared + blocked, {'x'});
    EXPECT_EQ(listedPresetFolder(environment), own);

    std::string remembered = shared;
    std::replace(remembered.begin(), remembered.end(), '/', '\\');
    ASSERT_EQ(Norix::writePresetFolder(kProductRegistryName, remembered.c_str()), 1);
    EXPECT_EQ(listedPresetFolder(environment), own);
    ASSERT_EQ(Norix::writePresetFolder(kProductRegistryName, shared.c_str()), 1); // as the system page stores it
    EXPECT_EQ(listedPresetFolder(environment), shared);

    ASSERT_TRUE(std::filesystem::remove(sandbox.userStore()));
    std::filesystem::remove(shared + "Presets");
    ASSERT_TRUE(std::filesystem::create_directories(shared + "Presets/Mastering"));
    TestSupport::writeBytes(shared + "Presets/Mastering/Gentle Glue.fxp", {'x'});
    EXPECT_EQ(listedPresetFolder(environment), shared);
}

// $XDG_DATA_DIRS is a search path, which desktop sessions begin with folders of their own (flatpak's exports, which
// the user may write; GNOME's, here one that does not exist): the preset folder is the content root of the first
// entry that holds presets (an installation for everyone), else the user's own. A render through the plug-in makes
// its preset folders in the user's own data folder and nothing in any entry of the search path; a user who rendered
// before the installation, with that empty default remembered, gets the installation's afterwards.
TEST(RenderProgram, FindsSharedPresetsAnywhereInTheSearchPathAndMakesFoldersOnlyInTheUsersOwn)
{
    TempFolder folder;
    const std::string below = "/dAudio/OXR Compressor/MBC/";
    const std::string flatpak = folder.file("flatpak");
    const std::string gnome = folder.file("gnome");
    const std::string local = folder.file("local");
    const std::string own = folder.file("own");
    for (const std::string& made : {flatpak, local, folder.file("home")})
        ASSERT_EQ(::mkdir(made.c_str(), 0755), 0);
    ProcessOptions options;
    options.environment = {"HOME=" + folder.file("home"), "XDG_CONFIG_HOME=" + folder.file("config"),
                           "XDG_DATA_HOME=" + own, "XDG_DATA_DIRS=" + flatpak + ":" + gnome + ":" + local,
                           "XDG_DESKTOP_DIR=" + folder.file("home/Desktop")};
    EXPECT_EQ(listedPresetFolder(options.environment), own + below);

    const ProcessResult rendered = runProgram(renderProgram(), {"--format", "vst3", "-o", folder.file("out.wav")}, options);
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    for (const char* made : {"Presets", "comps", "dpc"})
        EXPECT_TRUE(std::filesystem::is_directory(own + below + made)) << made;
    EXPECT_EQ(namesIn(flatpak), std::vector<std::string>{});
    EXPECT_EQ(namesIn(local), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(gnome));

    ASSERT_TRUE(std::filesystem::create_directories(local + below + "Presets/Mastering"));
    TestSupport::writeBytes(local + below + "Presets/Mastering/Gentle Glue.fxp", {'x'});
    EXPECT_EQ(listedPresetFolder(options.environment), local + below);
}

// The main job's demo renders (tools/render-demo.sh, which tools/run.sh runs) write their files into the folder
// they are given and make no preset folder, and remember nothing, outside it: whoever runs them (root, as a rule),
// the shared and the user's own data folders and the user's configuration stay as they were.
TEST(RenderProgram, TheMainJobsDemoRendersStayInTheirFolder)
{
    TempFolder outside;
    TempFolder folder;
    const std::vector<std::string> environment = {
        "HOME=" + outside.file("home"), "XDG_CONFIG_HOME=" + outside.file("config"),
        "XDG_DATA_HOME=" + outside.file("data-home"), "XDG_DATA_DIRS=" + outside.file("data-shared"),
        "XDG_DESKTOP_DIR=" + outside.file("Desktop")};
    for (const char* made : {"home", "config", "data-home", "data-shared", "Desktop"})
        ASSERT_EQ(::mkdir(outside.file(made).c_str(), 0755), 0);
    ProcessOptions options;
    options.environment = environment;
    const std::string script = std::string(NORIX_SOURCE_DIR) + "/tools/render-demo.sh";
    const ProcessResult demo = runProgram("/bin/bash", {script, renderProgram(), folder.path()}, options);
    ASSERT_EQ(demo.status, 0) << demo.out << demo.err;
    for (const char* file : {"demo-out.wav", "demo-out-vst3.wav", "demo-out-vst2.wav"}) {
        Host::AudioBuffer out;
        std::string error;
        EXPECT_TRUE(Host::readAudioFile(folder.file(file), out, error)) << error;
    }
    for (const char* made : {"home", "config", "data-home", "data-shared", "Desktop"})
        EXPECT_EQ(namesIn(outside.file(made)), std::vector<std::string>{}) << made;
}
