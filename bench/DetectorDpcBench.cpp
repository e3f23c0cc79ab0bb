// Two small per-sample stages of a band, on their own, in ns per stereo frame: the lookahead detector window (a
// 331-sample window, the benchmark's compressor lookahead, and a 110-sample one, the band limiters', over
// music-like peaks; on the processor's best instruction set, and as kind:0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512,
// which runs the AVX2 form) and the DPC pattern (four curved steps at 120 bpm), at 32- and 512-frame blocks.
#include "engine/dynamics/CDetectorWindow.h"
#include "engine/dynamics/CDpcPattern.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kFrames = 1 << 16;

void reportPerFrame(benchmark::State& state)
{
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DetectorWindow(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    std::vector<float> left(kFrames), right(kFrames), out(block);
    for (int j = 0; j < kFrames; ++j) {
        const float envelope = 0.5f + 0.5f * std::sin(0.0007f * static_cast<float>(j));
        left[j] = envelope * std::sin(0.05f * static_cast<float>(j)) * std::sin(0.0131f * static_cast<float>(j));
        right[j] = envelope * std::cos(0.041f * static_cast<float>(j));
    }
    DSP::CDetectorWindow window;
    if (state.range(1) >= 0)
        window.setKind(static_cast<DSP::InstructionSet::Kind>(state.range(1)));
    window.reserve(512);
    window.restart(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        for (int done = 0; done < kFrames; done += block) {
            window.process(left.data() + done, right.data() + done, out.data(), block);
            benchmark::DoNotOptimize(out[block - 1]);
        }
    }
    reportPerFrame(state);
}

void BM_DpcPattern(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    DSP::CDpcPattern pattern;
    pattern.setTempo(120.0f);
    pattern.setStep(0, 0.8f, -0.6f, -0.4f);
    pattern.setStep(1, -0.5f, 0.4f, 0.6f);
    pattern.setStep(2, 0.3f, 0.0f, -0.9f);
    pattern.setStep(3, -1.0f, 0.9f, 1.0f);
    std::vector<float> out(block);
    double position = 0.0;
    for (auto _ : state) {
        for (int done = 0; done < kFrames; done += block) {
            pattern.process(out.data(), block, position, position / 22050.0);
            position += block;
            benchmark::DoNotOptimize(out[block - 1]);
        }
    }
    reportPerFrame(state);
}

} // namespace

BENCHMARK(BM_DetectorWindow)
    ->ArgNames({"block", "kind", "window"})
    ->ArgsProduct({{32, 512}, {-1, 0, 1, 2, 3}, {110, 331}});
BENCHMARK(BM_DpcPattern)->Arg(32)->Arg(512);
