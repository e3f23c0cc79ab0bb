// The whole effect as the command-line host runs it, on 60 s of stereo music-like material at 44.1 kHz (see
// EffectSetup.h): in the benchmark's configuration (four bands at 48 dB per octave, every band compressing and
// limiting, the DPC patterns on, the master limiter on with the automatic release) and at the effect's defaults,
// at blocks of 32 to 2048 frames. Reports the nanoseconds per stereo frame and the real-time factor (seconds of
// audio per second of wall time).
//
// The stage benchmarks run the same material through the effect's own stage objects, set up by the effect, in the
// order the effect runs them, and time each stage block by block: the crossover bank, the DPC curves, the band
// dynamics (the four bands' compressors, then their limiters, side by side as the effect runs them) and the master
// limiter, in ns per stereo frame (a clock read costs about 20 ns per block and stage, under 1 ns per frame at
// 32-frame blocks).
#include "bench/EffectSetup.h"
#include "engine/effect/CMBCPlugin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The effect prepared for the benchmark's block size in the setup; false (the benchmark skipped) when refused.
bool prepare(benchmark::State& state, Host::CInProcessMBCEffect& effect, Bench::Setup setup)
{
    std::string error;
    if (Bench::prepareEffect(effect, setup, static_cast<int>(state.range(0)), error))
        return true;
    state.SkipWithError(error.c_str());
    return false;
}

void effectRender(benchmark::State& state, Bench::Setup setup)
{
    const int block = static_cast<int>(state.range(0));
    const long frames = static_cast<long>(Bench::material().frames());
    Host::CInProcessMBCEffect effect;
    if (!prepare(state, effect, setup))
        return;
    Bench::BlockRunner runner(block);
    float lowestCompressorGain = 1.0f;
    float lowestLimiterGain = 1.0f;

    double wallSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        effect.reset();
        for (long position = 0; position < frames; position += block) {
            const int n = static_cast<int>(std::min<long>(block, frames - position));
            runner.process(effect, position, n);
            benchmark::DoNotOptimize(runner.output(0)[n - 1]);
            for (int band = 0; band < effect.bandCount(); ++band) {
                const Host::BandGains gains = effect.bandGains(band);
                lowestCompressorGain = std::min(lowestCompressorGain, gains.compressor);
                lowestLimiterGain = std::min(lowestLimiterGain, gains.limiter);
            }
        }
        wallSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    const double audioSeconds = static_cast<double>(frames) / Bench::kRate;
    if (wallSeconds > 0.0) {
        state.counters["realtime_factor"] = audioSeconds * iterations / wallSeconds;
        state.counters["ns_per_frame"] = wallSeconds * 1e9 / (static_cast<double>(frames) * iterations);
    }
    // Shows that the run compressed and limited: the lowest gain factors any band reached.
    state.counters["lowest_comp_gain"] = lowestCompressorGain;
    state.counters["lowest_lim_gain"] = lowestLimiterGain;
}

void BM_EffectRender60sStereo44k(benchmark::State& state)
{
    effectRender(state, Bench::Setup::Benchmark);
}

void BM_EffectRender60sStereo44kDefaults(benchmark::State& state)
{
    effectRender(state, Bench::Setup::Defaults);
}

void effectStages(benchmark::State& state, Bench::Setup setup)
{
    const int block = static_cast<int>(state.range(0));
    const Host::AudioBuffer& material = Bench::material();
    const long frames = static_cast<long>(material.frames());
    Host::CInProcessMBCEffect effect;
    if (!prepare(state, effect, setup))
        return;
    // One block lets the effect hand its settings to the stages (split, lookaheads, DPC speed and strength).
    Bench::BlockRunner(block).process(effect, 0, block);
    CMBCPlugin::BenchmarkStages fx = effect.effect().getBenchmarkStages();
    constexpr int kBands = CMBCPlugin::kBandCount;

    std::vector<float> in[2], out[2], bands[2 * kBands], dry[2 * kBands], dpcGain[kBands];
    for (auto* set : {in, out})
        for (int c = 0; c < 2; ++c)
            set[c].assign(block, 0.0f);
    for (int k = 0; k < 2 * kBands; ++k) {
        bands[k].assign(block, 0.0f);
        dry[k].assign(block, 0.0f);
    }
    for (auto& g : dpcGain)
        g.assign(block, 1.0f);
    float* pairs[2 * kBands];
    for (int k = 0; k < 2 * kBands; ++k)
        pairs[k] = bands[k].data();
    const float* inputs[2] = {in[0].data(), in[1].data()};

    double seconds[4] = {};
    const auto lap = [&seconds](int stage, Clock::time_point& since) {
        const auto now = Clock::now();
        seconds[stage] += std::chrono::duration<double>(now - since).count();
        since = now;
    };
    DSP::CBandCompressor* compressors[kBands];
    DSP::CPeakLimiter* limiters[kBands];
    float *wetL[kBands], *wetR[kBands], *dryL[kBands], *dryR[kBands];
    for (int b = 0; b < kBands; ++b) {
        compressors[b] = &fx.bands[b].compressor;
        limiters[b] = &fx.bands[b].limiter;
        wetL[b] = pairs[2 * b];
        wetR[b] = pairs[2 * b + 1];
        dryL[b] = dry[2 * b].data();
        dryR[b] = dry[2 * b + 1].data();
    }
    const bool splitSmooth = fx.splitterType <= 4;
    for (auto _ : state) {
        fx.smoothSplitter.restart();
        fx.masterLimiter.restart();
        for (CMBCPlugin::BenchmarkBand& b : fx.bands)
            b.band.requestRestart();
        for (long position = 0; position < frames; position += block) {
            const int n = static_cast<int>(std::min<long>(block, frames - position));
            std::copy_n(material.channels[0].begin() + position, n, in[0].begin());
            std::copy_n(material.channels[1].begin() + position, n, in[1].begin());
            const Host::HostTransport transport = Bench::transportAt(position);

            auto since = Clock::now();
            if (splitSmooth) {
                fx.smoothSplitter.processStereo(inputs, pairs, n);
            } else {
                float* left[kBands] = {pairs[0], pairs[2], pairs[4], pairs[6]};
                float* right[kBands] = {pairs[1], pairs[3], pairs[5], pairs[7]};
                fx.splitterLeft.process(in[0].data(), left, n);
                fx.splitterRight.process(in[1].data(), right, n);
            }
            lap(0, since);

            for (int b = 0; b < kBands; ++b) {
                fx.bands[b].dpc.process(dpcGain[b].data(), n, transport.samplePos, transport.ppqPos);
                fx.bands[b].dpcDelay.processInPlace(dpcGain[b].data(), static_cast<unsigned>(n));
            }
            lap(1, since);

            since = Clock::now(); // the compressors fill the dry pairs with their delayed input, as in the effect
            DSP::CBandCompressor::processGroup(compressors, wetL, wetR, dryL, dryR, kBands, n);
            DSP::CPeakLimiter::processGroup(limiters, wetL, wetR, dryL, dryR, kBands, n);
            lap(2, since);

            for (int i = 0; i < n; ++i) {
                out[0][i] = pairs[0][i] + pairs[2][i] + pairs[4][i] + pairs[6][i];
                out[1][i] = pairs[1][i] + pairs[3][i] + pairs[5][i] + pairs[7][i];
            }
            since = Clock::now();
            fx.masterLimiter.process(out[0].data(), out[1].data(), nullptr, nullptr, n);
            lap(3, since);
            benchmark::DoNotOptimize(out[0][n - 1]);
        }
    }
    const double perFrame = 1e9 / (static_cast<double>(frames) * static_cast<double>(state.iterations()));
    state.counters["crossover_ns"] = seconds[0] * perFrame;
    state.counters["dpc_ns"] = seconds[1] * perFrame;
    state.counters["dynamics_ns"] = seconds[2] * perFrame;
    state.counters["master_ns"] = seconds[3] * perFrame;
}

void BM_EffectStages(benchmark::State& state)
{
    effectStages(state, Bench::Setup::Benchmark);
}

void BM_EffectStagesDefaults(benchmark::State& state)
{
    effectStages(state, Bench::Setup::Defaults);
}

void blockSizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("block");
    for (int frames : {32, 64, 128, 512, 2048})
        b->Arg(frames);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

} // namespace

BENCHMARK(BM_EffectRender60sStereo44k)->Apply(blockSizes);
BENCHMARK(BM_EffectRender60sStereo44kDefaults)->Apply(blockSizes);
BENCHMARK(BM_EffectStages)->Apply(blockSizes);
BENCHMARK(BM_EffectStagesDefaults)->Apply(blockSizes);
