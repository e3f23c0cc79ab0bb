// Throughput of one band's dynamics, compressor then limiter on the same wet and dry pairs, in frames per
// second: with a hard knee and fixed releases, and with a soft knee and the automatic releases.
#include "engine/dynamics/CBandCompressor.h"
#include "engine/dynamics/CPeakLimiter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void bandDynamics(benchmark::State& state, bool softKneeAutoRelease)
{
    const int frames = static_cast<int>(state.range(0));
    DSP::CBandCompressor compressor;
    DSP::CPeakLimiter limiter;
    compressor.setSampleRate(48000.0f);
    limiter.setSampleRate(48000.0f);
    compressor.resizeBuffers(frames);
    limiter.resizeBuffers(frames);
    compressor.setLookaheadMs(5.0f);
    limiter.setLookahead(2.5f);
    compressor.setParameter(DSP::CBandCompressor::kThreshold, 0.1f);
    compressor.setParameter(DSP::CBandCompressor::kRatio, 4.0f);
    compressor.setParameter(DSP::CBandCompressor::kAttack, 5.0f);
    compressor.setParameter(DSP::CBandCompressor::kRelease, softKneeAutoRelease ? 1.0f : 80.0f);
    compressor.setParameter(DSP::CBandCompressor::kBoost, 2.0f);
    compressor.setSoftKnee(softKneeAutoRelease);
    compressor.setAutoGain(true);
    limiter.setParameter(DSP::CPeakLimiter::kRelease, softKneeAutoRelease ? 1.0f : 50.0f);

    // A loud, modulated band signal; each block starts from the same source so the levels stay steady.
    std::vector<float> sourceL(frames), sourceR(frames);
    for (int j = 0; j < frames; ++j) {
        sourceL[j] = 0.9f * std::sin(0.031f * j) * (0.6f + 0.4f * std::sin(0.002f * j));
        sourceR[j] = 0.8f * std::cos(0.017f * j);
    }
    std::vector<float> wetL(frames), wetR(frames), dryL(frames), dryR(frames);
    for (auto _ : state) {
        wetL = sourceL;
        wetR = sourceR;
        dryL = sourceL;
        dryR = sourceR;
        compressor.process(wetL.data(), wetR.data(), dryL.data(), dryR.data(), frames);
        limiter.process(wetL.data(), wetR.data(), dryL.data(), dryR.data(), frames);
        benchmark::DoNotOptimize(wetL[frames - 1]);
        benchmark::DoNotOptimize(dryR[frames - 1]);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

void BM_BandCompressorAndLimiter(benchmark::State& state)
{
    bandDynamics(state, false);
}

void BM_BandCompressorAndLimiterSoftKneeAutoRelease(benchmark::State& state)
{
    bandDynamics(state, true);
}

} // namespace

BENCHMARK(BM_BandCompressorAndLimiter)->Arg(64)->Arg(512);
BENCHMARK(BM_BandCompressorAndLimiterSoftKneeAutoRelease)->Arg(512);
