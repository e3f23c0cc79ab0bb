// The whole editor's idle tick, as a host drives it: the effect in the benchmark's setup (every band compressing,
// limiting and playing its DPC pattern) with its 838 x 727 editor open on a headless window, at its own defaults
// (envelope scopes with their glow, both spectra, readouts on). Between two ticks the effect's process runs the
// tick's 25 ms of audio at 44.1 kHz in host blocks of 128 frames, which feeds the editor's displays as in a host;
// that feeding is not timed. The timed tick is what the host's idle call does every 25 ms: the timers' pump (the
// idle list gives the editor its idle pass: the views take what the feed left, what changed is drawn into the
// frame's offscreen) and the windows' pump (the window copies its invalid area from the offscreen into its
// surface). On a display the same pump also uploads that area to the X server (X11Window::present, after the
// copy), which the headless window has not: that upload is not in these figures.
//
//   BM_EditorTickWhilePlaying: the demo material with a playing transport, after 4 s of it.
//   BM_EditorTickIdle: after 2 s of the demo the transport stops and the host goes on processing silence; once 6 s
//   of it have settled every view (the spectra's fall takes about 4.5 s to come to rest), nothing moves: nothing is
//   drawn or copied, and the changed pixels count shows it.
//
// Each run first counts 100 ticks, then times the next 200 (the same 5 s of the material in every run): the time is
// their mean wall time, tick_median_us their median, tick_cpu_median_us the median of the processor time the UI
// thread spent in them (the steadier figure on a shared machine). The counters, per tick: heap allocations on the
// UI thread, the pixels drawn (the rectangles the tick draws, or the whole frame), the pixels copied to the window's
// surface, and the surface's pixels that changed. A run takes about 10 s (warm-up included); run with
// --benchmark_repetitions for medians and minimums over runs.
#include "bench/EffectSetup.h"
#include "editor/window/CMBCEditor.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/IMBCEditor.h"
#include "framework/IdleList.h"
#include "platform/plat_timer.h"
#include "platform/plat_window.h"
#include "support/RegistryTestSandbox.h"
#include "support/alloc/AllocationCounter.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/IFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTickMs = 25;      // the idle list's period
constexpr int kHostBlock = 128;  // frames per process call
constexpr double kFramesPerTick = Bench::kRate * kTickMs / 1000.0;
constexpr int kCountedTicks = 100;
constexpr int kTimedTicks = 200;

// The timers' clock, stepped by the ticks. It never goes back: it starts where the monotonic clock is, or where
// the last benchmark left it when that is later.
int64_t g_clockMs = 0;

int64_t steppedClock()
{
    return g_clockMs;
}

// The effect with its editor open on a headless window, preset folders and registry in a temporary folder.
class OpenEditor {
public:
    OpenEditor() : oldFactory(getMBCEditorFactory())
    {
        g_clockMs = std::max(g_clockMs, plat_timer_now());
        plat_timer_set_clock(&steppedClock);
        setMBCEditorFactory(&createMBCEditor);
        effect = std::make_unique<Host::CInProcessMBCEffect>();
        for (int c = 0; c < 2; ++c) {
            in[c].assign(kHostBlock, 0.0f);
            out[c].assign(kHostBlock, 0.0f);
        }
    }
    ~OpenEditor()
    {
        if (editor != nullptr)
            editor->close();
        // The idle list drops the closed editor at one tick and stops its timer at the next: no timer stays due
        // on this clock.
        for (int t = 0; t < 4 && Norix::getIdleList().getTimerId() != 0; ++t) {
            g_clockMs += kTickMs;
            plat_timer_pump();
        }
        effect.reset();
        setMBCEditorFactory(oldFactory);
        plat_timer_set_clock(nullptr);
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    bool open(std::string& error)
    {
        if (!Bench::prepareEffect(*effect, Bench::Setup::Benchmark, kHostBlock, error))
            return false;
        editor = dynamic_cast<CMBCEditor*>(effect->effect().getMBCEditor());
        if (editor == nullptr || !editor->open(&hostWindowToken)) {
            error = "the editor did not open";
            return false;
        }
        frame = editor->getFrame();
        window = static_cast<PlatWindow*>(frame->getPlatformFrame()->getSystemWindow());
        return window != nullptr;
    }

    // [untimed] The process calls of the next tick's 25 ms: the demo material while playing, silence once stopped.
    void feed()
    {
        const auto& material = Bench::material();
        const long length = static_cast<long>(material.frames());
        const long due = static_cast<long>(static_cast<double>(ticks + 1) * kFramesPerTick);
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        for (; played + kHostBlock <= due; played += kHostBlock) {
            Host::HostTransport transport = Bench::transportAt(playing ? played : stoppedAt);
            transport.playing = playing;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kHostBlock; ++i)
                    in[c][static_cast<size_t>(i)] =
                        playing ? material.channels[c][static_cast<size_t>((played + i) % length)] : 0.0f;
            effect->process(inputs, outputs, kHostBlock, transport);
        }
        ++ticks;
    }
    void stop()
    {
        playing = false;
        stoppedAt = played;
    }

    // The host's idle call: due timers, then the windows' paint.
    static void tick()
    {
        g_clockMs += kTickMs;
        plat_timer_pump();
        plat_window_pump();
    }
    void run(double seconds)
    {
        for (int t = 0; t < static_cast<int>(seconds * 1000.0 / kTickMs); ++t) {
            feed();
            tick();
        }
    }

    // [untimed] kCountedTicks ticks with their counts as counters (per tick).
    void count(benchmark::State& state)
    {
        const PlatSurface& surface = window->getSurface();
        const size_t bytes = static_cast<size_t>(surface.stride) * static_cast<size_t>(surface.height);
        std::vector<unsigned char> before(surface.pixels, surface.pixels + bytes);
        double allocations = 0.0, drawn = 0.0, copied = 0.0, changed = 0.0;
        for (int t = 0; t < kCountedTicks; ++t) {
            feed();
            AllocationCounter counter;
            // The idle pass's first steps here rather than in the tick: the views take what the feed left and queue
            // what changed, and the marks other threads left become rectangles. The tick then finds the display
            // frame empty and no mark left, and draws the same rectangles, which can be counted first.
            editor->showDisplayFrame();
            frame->invalidateDirtyViews();
            if (frame->isDirty()) {
                drawn += frame->getViewSize().getWidth() * frame->getViewSize().getHeight();
            } else {
                for (int32_t i = 0; i < frame->getPendingRectCount(); ++i)
                    drawn += frame->getPendingRect(i).getWidth() * frame->getPendingRect(i).getHeight();
            }
            g_clockMs += kTickMs;
            plat_timer_pump();
            copied += static_cast<double>(window->getInvalidRects().area());
            plat_window_pump();
            allocations += static_cast<double>(counter.count());
            for (int y = 0; y < surface.height; ++y) {
                const size_t row = static_cast<size_t>(y) * static_cast<size_t>(surface.stride);
                const uint32_t* now = reinterpret_cast<const uint32_t*>(surface.pixels + row);
                const uint32_t* old = reinterpret_cast<const uint32_t*>(before.data() + row);
                for (int x = 0; x < surface.width; ++x)
                    changed += now[x] != old[x] ? 1.0 : 0.0;
            }
            std::memcpy(before.data(), surface.pixels, bytes);
        }
        state.counters["allocs_per_tick"] = allocations / kCountedTicks;
        state.counters["drawn_px_per_tick"] = drawn / kCountedTicks;
        state.counters["copied_px_per_tick"] = copied / kCountedTicks;
        state.counters["changed_px_per_tick"] = changed / kCountedTicks;
    }

    std::unique_ptr<Host::CInProcessMBCEffect> effect;
    CMBCEditor* editor = nullptr;
    CFrame* frame = nullptr;
    PlatWindow* window = nullptr;

private:
    TestSupport::RegistrySandbox sandbox;
    MBCEditorFactory oldFactory;
    int hostWindowToken = 0;
    std::vector<float> in[2], out[2];
    long played = 0, stoppedAt = 0, ticks = 0;
    bool playing = true;
};

// The calling thread's processor time: unlike the wall clock, it leaves out the time other processes of a busy
// machine took the processor.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void editorTick(benchmark::State& state, bool playing)
{
    OpenEditor open;
    std::string error;
    if (!open.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (playing) {
        open.run(4.0);
    } else {
        open.run(2.0);
        open.stop();
        open.run(6.0);
    }
    open.count(state);
    std::vector<double> times, cpuTimes;
    times.reserve(kTimedTicks);
    cpuTimes.reserve(kTimedTicks);
    for (auto _ : state) {
        open.feed();
        const double cpuStart = threadSeconds();
        const auto start = Clock::now();
        OpenEditor::tick();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpuTimes.push_back(threadSeconds() - cpuStart);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    state.counters["tick_median_us"] = median(times) * 1e6;
    state.counters["tick_cpu_median_us"] = median(cpuTimes) * 1e6;
}

double minimum(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void BM_EditorTickWhilePlaying(benchmark::State& state)
{
    editorTick(state, true);
}
BENCHMARK(BM_EditorTickWhilePlaying)
    ->Iterations(kTimedTicks)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minimum);

void BM_EditorTickIdle(benchmark::State& state)
{
    editorTick(state, false);
}
BENCHMARK(BM_EditorTickIdle)
    ->Iterations(kTimedTicks)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minimum);

} // namespace
