// The delay lines' block copies on their own, in ns per stereo frame: the lookahead stage's block delay (a
// 331-sample delay in lines sized for 100 ms, the benchmark's compressor lookahead) and the plain mono delay
// (a 551-sample delay in a line sized for 15 ms, stepped on both channels), at 32- and 512-frame blocks.
#include "dsp/CBlockDelay.h"
#include "dsp/CSimpleMonoDelay.h"
#include "framework/CStereoBuffer.h"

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

void BM_BlockDelay(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    std::vector<float> left(block), right(block);
    for (int j = 0; j < block; ++j) {
        left[j] = std::sin(0.05f * static_cast<float>(j));
        right[j] = std::cos(0.041f * static_cast<float>(j));
    }
    DSP::CBlockDelay delay;
    delay.setMaxLength(4410);
    delay.setMaxBlockSize(block);
    delay.setLength(331);
    for (auto _ : state) {
        for (int done = 0; done < kFrames; done += block) {
            Norix::CStereoBuffer io;
            io.borrow(left.data(), right.data(), block);
            delay.process(io, static_cast<unsigned>(block));
            benchmark::DoNotOptimize(left[block - 1]);
        }
    }
    reportPerFrame(state);
}

void BM_SimpleMonoDelay(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    std::vector<float> left(block), right(block);
    for (int j = 0; j < block; ++j) {
        left[j] = std::sin(0.05f * static_cast<float>(j));
        right[j] = std::cos(0.041f * static_cast<float>(j));
    }
    DSP::DELAY::CSimpleMonoDelay lines[2];
    for (auto& line : lines) {
        line.setSampleRate(44100.0f);
        line.setMaxDelayMs(15.0f);
        line.setDelaySamples(551);
    }
    for (auto _ : state) {
        for (int done = 0; done < kFrames; done += block) {
            lines[0].processInPlace(left.data(), static_cast<unsigned>(block));
            lines[1].processInPlace(right.data(), static_cast<unsigned>(block));
            benchmark::DoNotOptimize(left[block - 1]);
        }
    }
    reportPerFrame(state);
}

} // namespace

BENCHMARK(BM_BlockDelay)->Arg(32)->Arg(512);
BENCHMARK(BM_SimpleMonoDelay)->Arg(32)->Arg(512);
