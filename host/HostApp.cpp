#include "host/HostApp.h"

#include "host/AudioFile.h"
#include "host/CRenderer.h"
#include "host/DemoSignal.h"
#include "host/HostMessages.h"
#include "host/LatencyProbe.h"
#include "host/ParameterSettings.h"
#include "host/Report.h"

namespace Host {

namespace {

constexpr double kDemoRate = 44100.0;

int fail(std::ostream& err, const std::string& message, int status)
{
    err << "oxr-render: error: " << message << "\n";
    return status;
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
    const std::string outputPath = options.output.empty() ? defaultOutputPath(options.input) : options.output;
    if (!isWavPath(outputPath))
        return fail(err, Messages::outputNotWav(outputPath), kExitUsage);

    std::unique_ptr<IHostedEffect> effect = loader(options.format, error);
    if (!effect)
        return fail(err, error, kExitUsage);

    AudioBuffer input;
    if (options.input.empty())
        input = makeDemoSignal(kDemoRate);
    else if (!readAudioFile(options.input, input, error))
        return fail(err, error, kExitFailure);

    if (!effect->prepare(input.sampleRate, options.blockFrames, error))
        return fail(err, error, kExitFailure);
    std::vector<ResolvedSetting> settings;
    if (!resolveSettings(*effect, options.settings, settings, error))
        return fail(err, error, kExitUsage);
    if (!options.preset.empty() && !effect->loadPreset(options.preset, error))
        return fail(err, error, kExitFailure);
    applySettings(*effect, settings);

    const int reported = effect->latencySamples();
    const int measured = measureLatency(*effect, input.sampleRate, options.blockFrames, reported);

    RenderSettings renderSettings;
    renderSettings.blockFrames = options.blockFrames;
    renderSettings.tempo = options.tempo;
    CRenderer renderer;
    if (!renderer.prepare(*effect, input, renderSettings, reported, error))
        return fail(err, error, kExitFailure);
    renderer.run();

    if (!writeWavFile(outputPath, renderer.output(), error))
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
    printReport(out, report);

    if (measured >= 0 && measured != reported)
        return fail(err, Messages::latencyMismatch(reported, measured), kExitLatencyMismatch);
    return kExitOk;
}

} // namespace Host
