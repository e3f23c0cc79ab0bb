/*
 * Sets up the effect for a repeatable run and feeds it the demo material block by block.
 * prepareEffect comes first, with a maxBlock at least as large as the runner's.
 * BlockRunner::process then copies a slice of the shared material into its own buffers and runs
 * the effect with a transport computed from the same frame position, so audio and musical time
 * stay in step.
 */
#include "bench/EffectSetup.h"

#include "engine/effect/CMBCPlugin.h"
#include "host/audio/DemoSignal.h"
#include "host/parameters/ParameterSettings.h"

#include <algorithm>
#include <vector>

namespace Bench {

namespace {

const std::vector<Host::ParameterAssignment> kBenchmarkSettings = {
    {"SPLTR BND CNT", "4"}, {"SplitterType", "3"}, {"Master Limter", "1"},
    {"B1 Comp On/Off", "1"}, {"B1 Treshold", "-30"}, {"B1 Ratio", "6"}, {"B1 Boost", "3.5"}, {"B1 Limiter", "1"},
    {"B1 DPC ON", "1"},      {"B1 Mod Gain", "0.7"},
    {"B2 Comp On/Off", "1"}, {"B2 Treshold", "-30"}, {"B2 Ratio", "6"}, {"B2 Boost", "3.5"}, {"B2 Limiter", "1"},
    {"B2 DPC ON", "1"},      {"B2 Mod Gain", "0.7"},
    {"B3 Comp On/Off", "1"}, {"B3 Treshold", "-30"}, {"B3 Ratio", "6"}, {"B3 Boost", "3.5"}, {"B3 Limiter", "1"},
    {"B3 DPC ON", "1"},      {"B3 Mod Gain", "0.7"},
    {"B4 Comp On/Off", "1"}, {"B4 Treshold", "-30"}, {"B4 Ratio", "6"}, {"B4 Boost", "3.5"}, {"B4 Limiter", "1"},
    {"B4 DPC ON", "1"},      {"B4 Mod Gain", "0.7"},
};

} // namespace

const Host::AudioBuffer& material()
{
    // Built on the first call and kept for the whole run, so a caller that times blocks should
    // call this beforehand.
    static const Host::AudioBuffer buffer = Host::makeDemoSignal(kRate, kBars);
    return buffer;
}

bool prepareEffect(Host::CInProcessMBCEffect& effect, Setup setup, int maxBlock, std::string& error)
{
    if (!effect.prepare(kRate, maxBlock, error))
        return false;
    if (setup == Setup::Defaults)
        return true;
    std::vector<Host::ResolvedSetting> settings;
    // Resolving comes first and short-circuits: if it fails, no setting is applied and error goes
    // back to the caller.
    if (!Host::resolveSettings(effect, kBenchmarkSettings, settings, error) ||
        !Host::applySettings(effect, settings, error))
        return false;
    // Patterns have no parameters (presets carry them): give every band a ducking pattern of its own.
    for (int band = 0; band < CMBCPlugin::kBandCount; ++band) {
        CMBCPlugin& fx = effect.effect();
        fx.setDpcStep(band, 0, -1.0f, 0.3f, 0.0f);
        // The only step that varies by band: its first value runs from 0 for band 0 to -0.6 for
        // band 3.
        fx.setDpcStep(band, 1, -0.2f * static_cast<float>(band), 0.0f, -0.5f);
        fx.setDpcStep(band, 2, -0.6f, -0.4f, 0.0f);
        fx.setDpcStep(band, 3, 0.0f, 0.0f, -0.3f);
    }
    return true;
}

Host::HostTransport transportAt(long position)
{
    Host::HostTransport transport;
    transport.tempo = Host::kDemoTempo;
    transport.playing = true;
    transport.samplePos = static_cast<double>(position);
    // Quarter notes since frame 0: at 120 BPM, frame 22050 gives 22050 * 120 / 2646000 = 1.
    transport.ppqPos = position * transport.tempo / (60.0 * kRate);
    return transport;
}

BlockRunner::BlockRunner(int maxBlock)
{
    for (int c = 0; c < 2; ++c) {
        in_[c].assign(maxBlock, 0.0f);
        out_[c].assign(maxBlock, 0.0f);
    }
}

void BlockRunner::process(Host::CInProcessMBCEffect& effect, long position, int n)
{
    const Host::AudioBuffer& source = material();
    // Needs n <= maxBlock and position + n within the material; callers shorten the last block.
    for (int c = 0; c < 2; ++c)
        std::copy_n(source.channels[c].begin() + position, n, in_[c].begin());
    float* inputs[2] = {in_[0].data(), in_[1].data()};
    float* outputs[2] = {out_[0].data(), out_[1].data()};
    effect.process(inputs, outputs, n, transportAt(position));
}

} // namespace Bench
