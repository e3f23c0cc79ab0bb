// The whole effect as the command-line host runs it: 60 s of stereo music-like material at 44.1 kHz through four
// bands split at 48 dB per octave, every band compressing and limiting, the DPC patterns on with the transport
// playing, the master limiter on and the editor closed. Reports the real-time factor (seconds of audio per second
// of wall time) and the nanoseconds per stereo frame.
#include "engine/CMBCPlugin.h"
#include "host/CInProcessMBCEffect.h"
#include "host/DemoSignal.h"
#include "host/ParameterSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kBars = 30; // 60 s at 120 BPM

const std::vector<Host::ParameterAssignment> kSettings = {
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

void BM_EffectRender60sStereo44k(benchmark::State& state)
{
    static const Host::AudioBuffer material = Host::makeDemoSignal(kRate, kBars);
    const long frames = static_cast<long>(material.frames());

    Host::CInProcessMBCEffect effect;
    std::string error;
    std::vector<Host::ResolvedSetting> settings;
    if (!effect.prepare(kRate, kBlock, error) || !Host::resolveSettings(effect, kSettings, settings, error) ||
        !Host::applySettings(effect, settings, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Patterns have no parameters (presets carry them): give every band a ducking pattern of its own.
    for (int band = 0; band < CMBCPlugin::kBandCount; ++band) {
        DSP::CDpcPattern& pattern = effect.effect().bands[band].dpc;
        pattern.setStep(0, -1.0f, 0.3f, 0.0f);
        pattern.setStep(1, -0.2f * band, 0.0f, -0.5f);
        pattern.setStep(2, -0.6f, -0.4f, 0.0f);
        pattern.setStep(3, 0.0f, 0.0f, -0.3f);
    }

    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(kBlock, 0.0f);
        out[c].assign(kBlock, 0.0f);
    }
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    float lowestCompressorGain = 1.0f;
    float lowestLimiterGain = 1.0f;

    double wallSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        effect.reset();
        Host::HostTransport transport;
        transport.tempo = Host::kDemoTempo;
        transport.playing = true;
        for (long position = 0; position < frames; position += kBlock) {
            const int n = static_cast<int>(std::min<long>(kBlock, frames - position));
            std::copy_n(material.channels[0].begin() + position, n, in[0].begin());
            std::copy_n(material.channels[1].begin() + position, n, in[1].begin());
            transport.samplePos = static_cast<double>(position);
            transport.ppqPos = position * transport.tempo / (60.0 * kRate);
            effect.process(inputs, outputs, n, transport);
            benchmark::DoNotOptimize(outputs[0][n - 1]);
            for (int band = 0; band < effect.bandCount(); ++band) {
                const Host::BandGains gains = effect.bandGains(band);
                lowestCompressorGain = std::min(lowestCompressorGain, gains.compressor);
                lowestLimiterGain = std::min(lowestLimiterGain, gains.limiter);
            }
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    const double audioSeconds = static_cast<double>(frames) / kRate;
    if (wallSeconds > 0.0) {
        state.counters["realtime_factor"] = audioSeconds * iterations / wallSeconds;
        state.counters["ns_per_frame"] = wallSeconds * 1e9 / (static_cast<double>(frames) * iterations);
    }
    // Shows that the run compressed and limited: the lowest gain factors any band reached.
    state.counters["lowest_comp_gain"] = lowestCompressorGain;
    state.counters["lowest_lim_gain"] = lowestLimiterGain;
}

BENCHMARK(BM_EffectRender60sStereo44k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
