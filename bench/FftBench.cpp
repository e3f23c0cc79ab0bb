// Throughput of the transforms behind the spectrum view, in transforms per second: the packed real FFT it calls
// per analysis block and the other in-place real transforms, the platform complex FFT, the windowed power
// spectrum on it, and the table-driven real FFT object, at the analysis sizes 512 to 8192.
#include "dsp/CPowerSpectrum.h"
#include "dsp/CRealFFT.h"
#include "dsp/FFT.h"
#include "platform/plat_fft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> testSignal(int n)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(0.05 * i) + 0.25 * std::sin(0.71 * i));
    return x;
}

// One in-place real transform of a fresh copy of the test signal per iteration.
void inPlaceRealTransform(benchmark::State& state, void (*transform)(float*, int) noexcept)
{
    const int n = static_cast<int>(state.range(0));
    const auto source = testSignal(n);
    std::vector<float> data(n);
    for (auto _ : state) {
        state.PauseTiming();
        data = source;
        state.ResumeTiming();
        transform(data.data(), n);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void platformComplexFFT(benchmark::State& state)
{
    const int order = static_cast<int>(std::log2(static_cast<double>(state.range(0))));
    const int n = 1 << order;
    PlatFftSpecC32* spec = nullptr;
    uint8_t* work = nullptr;
    DSP::createFFTSpec(&spec, order, kPlatFftDivFwdByN, kPlatFftHintFast, &work);
    std::vector<float> data(2 * n);
    const auto source = testSignal(2 * n);
    data = source;
    for (auto _ : state) {
        platFftFwdInplaceC32(data.data(), spec, work);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations());
    platFftFree(spec);
    platFftFree(work);
}

void windowedPowerSpectrum(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DSP::CPowerSpectrum ps;
    ps.setSize(n);
    const auto source = testSignal(n);
    for (int i = 0; i < n; ++i)
        ps.input.channel(0)[i] = source[i];
    for (auto _ : state) {
        DSP::computePowerSpectrum(ps);
        benchmark::DoNotOptimize(ps.power.channel(0));
    }
    state.SetItemsProcessed(state.iterations());
}

void realFFTObject(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CRealFFT fft(n);
    const auto x = testSignal(n);
    std::vector<float> f(n);
    for (auto _ : state) {
        fft.forward(f.data(), x.data());
        benchmark::DoNotOptimize(f.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(inPlaceRealTransform, realFFT, DSP::realFFT)->RangeMultiplier(4)->Range(512, 8192);
BENCHMARK_CAPTURE(inPlaceRealTransform, realFFTViaComplex, DSP::realFFTViaComplex)->RangeMultiplier(4)->Range(512, 8192);
BENCHMARK_CAPTURE(inPlaceRealTransform, splitRadixFFT, DSP::splitRadixFFT)->RangeMultiplier(4)->Range(512, 8192);
BENCHMARK_CAPTURE(inPlaceRealTransform, polyFFT, DSP::polyFFT)->RangeMultiplier(4)->Range(512, 8192);
BENCHMARK(platformComplexFFT)->RangeMultiplier(4)->Range(512, 8192);
BENCHMARK(windowedPowerSpectrum)->RangeMultiplier(4)->Range(512, 8192);
BENCHMARK(realFFTObject)->RangeMultiplier(4)->Range(512, 8192);
