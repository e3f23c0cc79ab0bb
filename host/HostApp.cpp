#include "host/HostApp.h"

#include "host/AudioFile.h"
#include "host/CRenderer.h"
#include "host/DemoSignal.h"
#include "host/HostMessages.h"
#include "host/LatencyProbe.h"
#include "host/ParameterList.h"
#include "host/ParameterSettings.h"
#include "host/PluginLocator.h"
#include "host/Report.h"

#include <sys/stat.h>

namespace Host {

namespace {

constexpr double kDemoRate = 44100.0;

int fail(std::ostream& err, const std::string& message, int status)
{
    err << "oxr-render: error: " << message << "\n";
    return status;
}

// Whether two paths name one file, whatever their spelling ("./in.wav", a symbolic or a hard link).
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void printVersion(std::ostream& out)
{
    out << Messages::version();
    for (EffectFormat format : {EffectFormat::Vst3, EffectFormat::Vst2}) {
        std::string path;
        std::string error;
        out << (format == EffectFormat::Vst3 ? "VST 3 bundle:    " : "VST 2.4 library: ")
            << (locatePlugin(format, "", path, error) ? path : "not found (give one with --plugin)") << "\n";
    }
}

} // namespace

int runHost(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const EffectLoader& loader)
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
    if (!options.plugin.empty() && options.format == EffectFormat::InProcess)
        return fail(err, Messages::pluginWithInProcess(), kExitUsage);

    // The output never replaces a file this render reads: refused before anything is read.
    const std::string outputPath = options.output.empty() ? defaultOutputPath(options.input) : options.output;
    if (!options.listParameters) {
        if (!isWavPath(outputPath))
            return fail(err, Messages::outputNotWav(outputPath), kExitUsage);
        for (const std::string& source : {options.input, options.preset})
            if (sameFile(outputPath, source))
                return fail(err, Messages::outputIsInput(outputPath, source), kExitUsage);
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

    AudioBuffer input;
    if (options.input.empty())
        input = makeDemoSignal(kDemoRate);
    else if (!readAudioFile(options.input, input, error))
        return fail(err, error, kExitFailure);

    if (!effect->prepare(input.sampleRate, options.blockFrames, error))
        return fail(err, error, kExitFailure);
    if (!options.preset.empty() && !effect->loadPreset(options.preset, error))
        return fail(err, error, kExitFailure);
    if (!applySettings(*effect, settings, error))
        return fail(err, error, kExitUsage);

    const int reported = effect->latencySamples();
    const int measured = measureLatency(*effect, input.sampleRate, options.blockFrames, reported);

    RenderSettings renderSettings;
    renderSettings.blockFrames = options.blockFrames;
    renderSettings.tempo = options.tempo;
    CRenderer renderer;
    if (!renderer.prepare(*effect, input, renderSettings, reported, error))
        return fail(err, error, kExitFailure);
    renderer.run();

    int64_t clipped = 0;
    if (!writeWavFile(outputPath, renderer.output(), error, options.sampleFormat, &clipped))
        return fail(err, error, kExitFailure);

    RenderReport report;
    report.inputName = options.input.empty() ? "the demo signal" : "\"" + options.input + "\"";
    report.inputChannels = input.channelCount;
    report.sampleRate = input.sampleRate;
    report.frames = input.frames();
    report.format = formatName(options.format);
    report.tempo = options.tempo;
    report.blockFrames = options.blockFrames;
    report.reportedLatency = reported;
    report.measuredLatency = measured;
    report.input = &input;
    report.output = &renderer.output();
    report.bandGains = &renderer.bandGains();
    report.outputPath = outputPath;
    report.sampleFormat = options.sampleFormat;
    report.clippedSamples = clipped;
    report.masterLimiterReachable = options.format == EffectFormat::InProcess;
    printReport(out, report);

    if (measured >= 0 && measured != reported)
        return fail(err, Messages::latencyMismatch(reported, measured), kExitLatencyMismatch);
    return kExitOk;
}

} // namespace Host
