// Throughput of the stereo four-band split at 48 dB per octave, in frames per second, with the crossovers at rest
// and while they glide.
#include "engine/crossover/CCrossoverBank.h"
#include "engine/crossover/CSmoothBandSplitter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Times two band-splitting classes on a sine and cosine pair made before the timed loop.
// splitFourBands drives CSmoothBandSplitter, which reads two separate inputs and fills eight
// output buffers, and its two wrappers choose whether one crossover keeps moving. The other
// benchmark drives CCrossoverBank, which works in place on its eight buffers, with one kernel form
// per run.
void splitFourBands(benchmark::State& state, bool gliding)
{
    const int frames = static_cast<int>(state.range(0));
    DSP::CSmoothBandSplitter splitter;
    splitter.setSampleRate(48000.0f);
    splitter.setSlope(48);
    splitter.setBandCount(4);
    splitter.setFrequency(0, 124.0f);
    splitter.setFrequency(1, 744.0f);
    splitter.setFrequency(2, 4027.0f);

    std::vector<float> left(frames), right(frames);
    for (int j = 0; j < frames; ++j) {
        left[j] = std::sin(0.01f * j);
        right[j] = std::cos(0.013f * j);
    }
    std::vector<std::vector<float>> bands(8, std::vector<float>(frames));
    const float* in[2] = {left.data(), right.data()};
    float* pairs[8];
    for (int b = 0; b < 8; ++b)
        pairs[b] = bands[b].data();
    for (int i = 0; i < 100; ++i) // let the crossovers settle
        splitter.processStereo(in, pairs, frames);

    int block = 0;
    for (auto _ : state) {
        // A new target comes every eighth block: block 0 asks for 700, block 8 for 800, block 16
        // for 700 again. At 512 frames that is 4096 frames, about 85 ms at 48 kHz, between
        // changes.
        if (gliding && block % 8 == 0)
            splitter.setFrequency(1, (block / 8) % 2 == 0 ? 700.0f : 800.0f);
        splitter.processStereo(in, pairs, frames);
        benchmark::DoNotOptimize(pairs[7][frames - 1]);
        ++block;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

void BM_StereoFourBandSplit48dB(benchmark::State& state)
{
    splitFourBands(state, false);
}

void BM_StereoFourBandSplit48dBGliding(benchmark::State& state)
{
    splitFourBands(state, true);
}

} // namespace

BENCHMARK(BM_StereoFourBandSplit48dB)->Arg(64)->Arg(512);
BENCHMARK(BM_StereoFourBandSplit48dBGliding)->Arg(512);

namespace {

// The crossover bank's four-band network at 48 dB per octave, in each of its forms (0 scalar, 1 SSE2, 2 AVX2,
// 3 AVX-512), on blocks of stereo (512 frames, and 32 for the vector forms).
void BM_CrossoverBankFourBands48dB(benchmark::State& state)
{
    const auto kind = static_cast<CrossoverKernels::Kind>(state.range(0));
    // Checked before setKernel, so that a kind this processor cannot run is reported as skipped.
    if (!CrossoverKernels::isSupported(kind)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    const int frames = static_cast<int>(state.range(1));
    CCrossoverBank bank;
    bank.setSampleRate(44100.0);
    bank.setSlope(48, 0, 0);
    bank.setSlope(48, 1, 0);
    bank.setSlope(48, 1, 1);
    // The same three frequencies as above, addressed as a tree: the middle one at 0, 0, the outer
    // two at 1, 0 and 1, 1.
    bank.setFrequency(744.0, 0, 0);
    bank.setFrequency(124.0, 1, 0);
    bank.setFrequency(4027.0, 1, 1);
    bank.setKernel(kind);
    std::vector<float> left(frames), right(frames);
    for (int j = 0; j < frames; ++j) {
        left[j] = std::sin(0.01f * j);
        right[j] = std::cos(0.013f * j);
    }
    std::vector<std::vector<float>> bands(8, std::vector<float>(frames));
    float* pairs[8];
    for (int b = 0; b < 8; ++b)
        pairs[b] = bands[b].data();
    for (auto _ : state) {
        // The stereo input goes in through the first two output buffers, so both are refilled
        // before each block; otherwise the bank would split its own last output. The copies are
        // part of the measured time.
        std::copy(left.begin(), left.end(), pairs[0]);
        std::copy(right.begin(), right.end(), pairs[1]);
        bank.process(pairs, frames);
        benchmark::DoNotOptimize(pairs[7][frames - 1]);
    }
    // Inverting the rate gives seconds per frame: 1000 blocks of 512 frames in 5.12 ms are 1e8
    // frames per second, shown as 10n.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_CrossoverBankFourBands48dB)
    ->ArgNames({"kind", "block"})
    ->Args({0, 512})
    ->Args({1, 512})
    ->Args({2, 512})
    ->Args({3, 512})
    ->Args({1, 32})
    ->Args({2, 32})
    ->Args({3, 32});
