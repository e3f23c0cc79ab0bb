// Throughput of one band's dynamics, compressor then limiter on the same wet and dry pairs, in frames per
// second: with a hard knee and fixed releases, and with a soft knee and the automatic releases. And the
// four-lane kernels of the four band compressors and then the four limiters, per instruction set (0 scalar,
// 1 SSE2, 2 AVX2, 3 AVX-512), in frames (samples of all four lanes) per second.
#include "engine/dynamics/CBandCompressor.h"
#include "engine/dynamics/CPeakLimiter.h"
#include "engine/dynamics/DynamicsKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Measures compressor and limiter work at two levels. bandDynamics runs one CBandCompressor and
// then one CPeakLimiter over the same four buffers, so the limiter works on what the compressor
// left there. The kernel benchmark skips those classes, fills the lane structures by hand with
// ready-made coefficients and calls compress and then limit for one instruction set. Sources are
// computed before the timed loops and copied in again on each iteration.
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
    // Over 512 frames the slow sine only climbs from 0 to about 0.85, so the left channel's
    // amplitude grows from 0.54 to about 0.85 within a block.
    for (int j = 0; j < frames; ++j) {
        sourceL[j] = 0.9f * std::sin(0.031f * j) * (0.6f + 0.4f * std::sin(0.002f * j));
        sourceR[j] = 0.8f * std::cos(0.017f * j);
    }
    std::vector<float> wetL(frames), wetR(frames), dryL(frames), dryR(frames);
    for (auto _ : state) {
        // Source and target have equal sizes, so these assignments copy into existing storage
        // without allocating. They are timed along with the processing.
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

void BM_DynamicsKernelsFourBands(benchmark::State& state)
{
    using namespace DSP::DynamicsKernels;
    const auto kind = static_cast<Kind>(state.range(0));
    if (!isSupported(kind)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    constexpr int frames = 512;
    std::vector<float> source[kLanes], level[kLanes], left[kLanes], right[kLanes], shownGain[kLanes],
        shownLevel[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        // Each lane gets its own rate, k + 1 times the first. The absolute value keeps the source
        // at or above zero, as a level rather than a waveform.
        for (int j = 0; j < frames; ++j)
            source[k].push_back(0.9f * std::fabs(std::sin(0.031f * (k + 1) * j)) *
                                (0.6f + 0.4f * std::sin(0.002f * j)));
        // The chained copy also gives every buffer its 512 elements, so the data pointers taken
        // below stay valid.
        left[k] = right[k] = shownGain[k] = shownLevel[k] = source[k];
    }
    CompressorLanes c{};
    LimiterLanes l{};
    l.threshold = 0.5f;
    l.power = 0.0001f - 1.0f;
    l.knee = 1.0f;
    for (int k = 0; k < kLanes; ++k) {
        // Both structures point at the same audio buffers, so limit works on what compress left in
        // them.
        c.left[k] = l.left[k] = left[k].data();
        c.right[k] = l.right[k] = right[k].data();
        c.gainShown[k] = shownGain[k].data();
        c.levelShown[k] = shownLevel[k].data();
        c.threshold[k] = 0.03f;
        // The exponent is 1 / ratio - 1 for ratios 2 to 5 over four lanes: -0.5, -0.667, -0.75 and
        // -0.8.
        c.power[k] = -(1.0f - 1.0f / (2.0f + k));
        // Chosen so that knee times threshold to the power is 1, which makes the curve meet unity
        // gain at the threshold. In lane 0 the knee is 0.03^0.5 = 0.173, and 0.03^-0.5 = 5.77
        // cancels it.
        c.knee[k] = std::pow(c.threshold[k], -c.power[k]);
        c.factor[k] = 1.0f;
        c.attack[k] = l.attack[k] = 0.1;
        c.release[k] = l.release[k] = 0.999;
        c.envelope[k] = l.envelope[k] = 0.5f;
        c.gain[k] = l.gain[k] = 1.0f;
        l.outputGain[k] = 1.0f;
    }
    for (auto _ : state) {
        for (int k = 0; k < kLanes; ++k)
            level[k] = source[k];
        // The level buffers are empty until the first copy above, so their pointers can only be
        // taken inside the loop.
        for (int k = 0; k < kLanes; ++k)
            c.level[k] = level[k].data();
        compress(kind, c, frames);
        // The limiter shares the compressor's level buffers; refilling them makes it start from
        // the source, whatever compress did to them.
        for (int k = 0; k < kLanes; ++k)
            level[k] = source[k];
        for (int k = 0; k < kLanes; ++k)
            l.level[k] = level[k].data();
        limit(kind, l, frames);
        benchmark::DoNotOptimize(left[0][frames - 1]);
    }
    // A frame counts once for all lanes, so one iteration adds 512, not 512 per lane.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_DynamicsKernelsFourBands)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_BandCompressorAndLimiter)->Arg(64)->Arg(512);
BENCHMARK(BM_BandCompressorAndLimiterSoftKneeAutoRelease)->Arg(512);
