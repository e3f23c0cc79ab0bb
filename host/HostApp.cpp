#include "host/HostApp.h"

#include "host/CommandLine.h"
#include "host/FileIdentity.h"

#include "core/CorePath.h"
#include "engine/effect/CMBCPlugin.h"
#include "host/audio/AudioFile.h"
#include "host/audio/CAudioFileReader.h"
#include "host/audio/CWavFileWriter.h"
#include "host/audio/DemoSignal.h"
#include "host/audio/SignalCleanup.h"
#include "host/common/HostMessages.h"
#include "host/effects/PluginLocator.h"
#include "host/parameters/ParameterList.h"
#include "host/parameters/ParameterSettings.h"
#include "host/presets/BandPresets.h"
#include "host/presets/FactoryPresetList.h"
#include "host/presets/PresetFile.h"
#include "host/render/CProgressLine.h"
#include "host/render/CRenderer.h"
#include "host/render/LatencyProbe.h"
#include "host/render/Report.h"
#include "platform/plat_file.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

constexpr double kDemoRate = 44100.0;

int fail(std::ostream& err, const std::string& message, int status)
{
    // Names in messages are made printable where the messages are made; text from elsewhere in them (a library's
    // error that repeats a path) too, here.
    err << "oxr-render: error: " << Messages::printable(message) << "\n";
    return status;
}

// The preset to load: a file, or a factory preset by name, which the effect's loaders read from a temporary copy
// (removed at the end, or by the signal that ends the program). A preset that is not a file (a pipe: -p /dev/stdin,
// -p <(...), a FIFO) gives its bytes once: they are read at once and held in memory, where the kind check and the
// effect's loader each read them in turn.
class PresetToLoad {
public:
    PresetToLoad() = default;
    PresetToLoad(const PresetToLoad&) = delete;
    PresetToLoad& operator=(const PresetToLoad&) = delete;
    ~PresetToLoad()
    {
        if (!temp_.empty())
            ::unlink(temp_.c_str());
        if (memory_ >= 0)
            ::close(memory_);
    }

    // [main thread] The preset text names; false with a message and the exit status when there is none.
    bool find(const std::string& text, std::string& error, int& status)
    {
        name_ = text;
        struct stat file {};
        if (::stat(text.c_str(), &file) == 0) {
            path_ = text;
            // A folder is left to the loader, which says so.
            if (S_ISREG(file.st_mode) || S_ISDIR(file.st_mode))
                return true;
            status = kExitFailure;
            return holdInMemory(error);
        }
        FactoryPreset preset;
        std::vector<std::string> matches;
        if (!findFactoryPreset(text, preset, &matches)) {
            error = matches.empty() ? Messages::unknownPreset(text) : Messages::ambiguousPreset(text, matches);
            status = matches.empty() ? kExitFailure : kExitUsage;
            return false;
        }
        factoryName_ = preset.name;
        std::vector<uint8_t> bytes;
        if (!readFactoryPreset(preset, bytes)) {
            error = Messages::cannotOpen("preset", text, ENOENT);
            status = kExitFailure;
            return false;
        }
        const char* variable = std::getenv("TMPDIR");
        const bool fromEnvironment = variable != nullptr && *variable != '\0';
        const std::string folder = fromEnvironment ? variable : "/tmp";
        std::string pattern = folder + "/oxr-render-preset-XXXXXX.fxp";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = -1;
        {
            // A signal that ends the program finds the copy entered for removal, however soon it comes.
            CSignalsHeld held;
            fd = ::mkstemps(name.data(), 4);
            if (fd < 0) {
                error = Messages::cannotCopyPreset(text, folder, fromEnvironment, errno);
                status = kExitFailure;
                return false;
            }
            temp_ = path_ = name.data();
            tempCleanup_.set(temp_.c_str());
        }
        // Written as the output is, as much as each write takes: a write that the file size limit cuts short is
        // followed by one that fails saying why ("File too large").
        errno = 0;
        const bool written = plat_fd_write_all(fd, bytes.data(), bytes.size());
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int code = !written ? (writeError != 0 ? writeError : ENOSPC) : errno;
            error = Messages::cannotCopyPreset(text, folder, fromEnvironment, code);
            status = kExitFailure;
            return false;
        }
        return true;
    }

    const std::string& path() const { return path_; }
    // The preset loaded, with its kind, for the report: a factory preset by its full name, else the file as named.
    std::string described() const
    {
        return factoryName_.empty() ? "file \"" + name_ + "\"" : "factory preset \"" + factoryName_ + "\"";
    }
    // A message about the file, naming the preset as the user did.
    std::string named(std::string message) const
    {
        if (path_ == name_)
            return message;
        // The message names the copy as it names any file: made printable.
        const std::string copy = Messages::printable(path_);
        const std::string name = Messages::printable(name_);
        for (size_t at = 0; !copy.empty() && (at = message.find(copy, at)) != std::string::npos; at += name.size())
            message.replace(at, copy.size(), name);
        return message;
    }

private:
    // Reads the preset named name_ whole, into a file in memory that path_ names.
    bool holdInMemory(std::string& error)
    {
        std::vector<uint8_t> bytes;
        if (!readPresetFile(name_, bytes, error))
            return false;
        errno = 0;
        memory_ = ::memfd_create("oxr-render preset", MFD_CLOEXEC);
        if (memory_ < 0 || !plat_fd_write_all(memory_, bytes.data(), bytes.size())) {
            error = Messages::cannotRead("preset", name_, errno);
            return false;
        }
        path_ = "/proc/self/fd/" + std::to_string(memory_);
        return true;
    }

    std::string name_;
    std::string factoryName_; // the factory preset's full name; empty for a file
    std::string path_;
    std::string temp_;
    CSignalCleanupEntry tempCleanup_; // removes it when a signal ends the program
    int memory_ = -1;                 // the file in memory that holds a preset read from a pipe
};

void printVersion(std::ostream& out)
{
    out << Messages::version();
    for (EffectFormat format : {EffectFormat::Vst3, EffectFormat::Vst2}) {
        std::string path;
        std::string error;
        out << (format == EffectFormat::Vst3 ? "VST 3 bundle:    " : "VST 2.4 library: ")
            << (locatePlugin(format, "", path, error) ? Messages::printable(path) : "not found (give one with --plugin)")
            << "\n";
    }
}

} // namespace

int runHost(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const EffectLoader& loader,
            const HostConsole& console)
{
    HostOptions options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error))
        return fail(err, error, kExitUsage);
    if (options.help) {
        out << Messages::usage();
        return kExitOk;
    }
    if (options.version) {
        printVersion(out);
        return kExitOk;
    }
    if (options.listPresets) {
        std::string folder = CMBCPlugin::findPresetFolder();
        Core::toForwardSlashes(folder);
        printFactoryPresets(out, folder);
        return kExitOk;
    }
    if (!options.plugin.empty() && options.format == EffectFormat::InProcess)
        return fail(err, Messages::pluginWithInProcess(), kExitUsage);

    // The output never replaces a file this render reads, and can be written: refused before anything is read.
    const bool fromStandardInput = options.input == CAudioFileReader::kStandardInput;
    const bool toStandardOutput = options.output == CWavFileWriter::kStandardOutput;
    const std::string outputPath = options.output.empty() ? defaultOutputPath(options.input) : options.output;
    if (!options.listParameters) {
        if (fromStandardInput && options.output.empty())
            return fail(err, Messages::stdinNeedsOutput(), kExitUsage);
        if (!toStandardOutput && !isWavPath(outputPath))
            return fail(err, Messages::outputNotWav(outputPath), kExitUsage);
        // What the render writes (the output file, and standard output: the WAV file for "-o -", else the report;
        // with "-o -", standard error too, where the report then goes) against what it reads (the input, by name or
        // on standard input for "-", and the preset), whichever way each is reached.
        enum class Written { File, StandardOutput, StandardError };
        struct Side {
            FileIdentity file;
            std::string name;
            Written kind;
        };
        // Standard error first: whatever else matches, a message there would land in the file it is about.
        const Side written[] = {
            {toStandardOutput ? fileOn(console.error) : FileIdentity(), "", Written::StandardError},
            {toStandardOutput ? FileIdentity() : fileAt(outputPath), outputPath, Written::File},
            {fileOn(console.output), "", Written::StandardOutput}};
        const FileIdentity inputFile = fromStandardInput ? fileOn(console.input) : fileAt(options.input);
        const FileIdentity presetFile =
            options.preset == CAudioFileReader::kStandardInput ? FileIdentity() : fileAt(options.preset);
        for (const Side& output : written) {
            const bool toInput = sameFile(output.file, inputFile);
            if (!toInput && !sameFile(output.file, presetFile))
                continue;
            // Refused by the exit status alone: the message would be written into the very file it protects.
            if (output.kind == Written::StandardError)
                return kExitUsage;
            const bool standard = output.kind == Written::StandardOutput;
            return fail(err,
                        toInput ? Messages::outputIsInput(output.name, options.input, standard, fromStandardInput)
                                : Messages::outputIsPreset(output.name, options.preset, standard),
                        kExitUsage);
        }
        if (!checkOutputPath(outputPath, error, console.output))
            return fail(err, error, kExitFailure);
    }

    // The preset, and the band a band preset goes into.
    PresetToLoad preset;
    if (options.band != 0 && options.preset.empty())
        return fail(err, Messages::bandWithoutPreset(), kExitUsage);
    if (!options.preset.empty() && !options.listParameters) {
        int status = kExitFailure;
        if (!preset.find(options.preset, error, status))
            return fail(err, error, status);
        const PresetKind kind = presetKindOf(preset.path());
        if (kind == PresetKind::Band && options.band == 0)
            return fail(err, Messages::presetNeedsBand(options.preset), kExitUsage);
        if (kind == PresetKind::Whole && options.band != 0)
            return fail(err, Messages::bandWithWholePreset(options.preset), kExitUsage);
    }

    std::unique_ptr<IHostedEffect> effect = loader(options.format, options.plugin, error);
    if (!effect)
        return fail(err, error, kExitFailure);
    if (options.listParameters) {
        printParameterList(out, *effect);
        return kExitOk;
    }
    std::vector<ResolvedSetting> settings;
    if (!resolveSettings(*effect, options.settings, settings, error))
        return fail(err, error, kExitUsage);

    // The input: the demo signal held in memory, or a file read block by block.
    AudioBuffer demo;
    std::unique_ptr<IRenderSource> input;
    int64_t inputFrames = -1;
    if (options.input.empty()) {
        demo = makeDemoSignal(kDemoRate);
        inputFrames = static_cast<int64_t>(demo.frames());
        input = std::make_unique<CBufferSource>(demo);
    } else {
        auto reader = std::make_unique<CAudioFileReader>();
        if (!reader->open(options.input, error, console.input))
            return fail(err, error, kExitFailure);
        inputFrames = reader->frames();
        input = std::move(reader);
    }
    const double sampleRate = input->sampleRate();

    CWavFileWriter writer;
    if (!writer.open(outputPath, sampleRate, 2, options.sampleFormat, inputFrames, error, console.output))
        return fail(err, error, kExitFailure);

    // Set up as a host sets up a new instance before its first block: rate and block size, the preset, the
    // settings. False with the message and the exit status when the effect refuses.
    const auto setUp = [&](IHostedEffect& instance, int& status) {
        status = kExitFailure;
        if (!instance.prepare(sampleRate, options.blockFrames, error))
            return false;
        if (!options.preset.empty()) {
            const bool loaded = options.band != 0 ? instance.loadBandPreset(preset.path(), options.band, error)
                                                  : instance.loadPreset(preset.path(), error);
            if (!loaded) {
                error = preset.named(error);
                return false;
            }
        }
        status = kExitUsage;
        return applySettings(instance, settings, error);
    };
    int status = kExitFailure;
    if (!setUp(*effect, status))
        return fail(err, error, status);

    // The latency is measured on an instance of its own, set up the same way: what the impulse leaves in the
    // effect (its compressors' envelopes, which a reset keeps) stays there, and the render is the effect's own
    // from a fresh start, as a host's new instance renders.
    const int reported = effect->latencySamples();
    int measured = -1;
    {
        std::unique_ptr<IHostedEffect> probe = loader(options.format, options.plugin, error);
        if (!probe)
            return fail(err, error, kExitFailure);
        if (!setUp(*probe, status))
            return fail(err, error, status);
        measured = measureLatency(*probe, sampleRate, options.blockFrames, reported);
    }

    RenderSettings renderSettings;
    renderSettings.blockFrames = options.blockFrames;
    renderSettings.tempo = options.tempo;
    CRenderer renderer;
    if (!renderer.prepare(*effect, *input, writer, renderSettings, reported, error))
        return fail(err, error, kExitFailure);
    std::unique_ptr<CProgressLine> progress;
    if (console.progress)
        progress = std::make_unique<CProgressLine>(err, sampleRate);
    // The length to come: known from the start for a file, at its end for a stream that does not announce it.
    const auto total = [&] { return inputFrames >= 0 ? inputFrames + reported : renderer.totalFrames(); };
    while (renderer.renderBlock())
        if (progress)
            progress->update(renderer.position(), total());
    if (progress)
        progress->finish(renderer.position(), total());
    // On standard output, what went out stays: the stream ends where the failure stopped it.
    const auto failedOutput = [&](const std::string& message) {
        return fail(err, toStandardOutput && writer.streamBegun() ? Messages::streamCutShort(message) : message,
                    kExitFailure);
    };
    if (renderer.failed())
        return failedOutput(renderer.error());
    if (!writer.commit(error))
        return failedOutput(error);

    RenderReport report;
    report.inputName = options.input.empty()       ? "the demo signal"
                       : fromStandardInput ? "standard input"
                                           : "\"" + options.input + "\"";
    if (!options.preset.empty())
        report.presetName = preset.described();
    report.inputChannels = input->channelCount();
    report.sampleRate = sampleRate;
    report.frames = static_cast<size_t>(renderer.inputFrames());
    report.format = formatName(options.format);
    report.tempo = options.tempo;
    report.blockFrames = options.blockFrames;
    report.reportedLatency = reported;
    report.measuredLatency = measured;
    report.input = renderer.inputLevels();
    report.output = writer.writtenLevels();
    report.effectPeak = writer.givenPeak();
    report.bandGains = &renderer.bandGains();
    report.outputPath = toStandardOutput ? "standard output" : outputPath;
    report.sampleFormat = options.sampleFormat;
    report.rf64 = writer.isRf64();
    report.clippedSamples = writer.clippedSamples();
    report.masterLimiterReachable = options.format == EffectFormat::InProcess;
    printReport(toStandardOutput ? err : out, report);

    if (measured >= 0 && measured != reported)
        return fail(err, Messages::latencyMismatch(reported, measured), kExitLatencyMismatch);
    return kExitOk;
}

} // namespace Host
