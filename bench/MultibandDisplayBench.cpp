// The multiband display's costs: one spectrum analyser paint with a frame pending (window, 2048-point FFT, smoothing
// and the curve into the editor's 570 x 184 plot); the main display drawn with both analysers, each with a frame
// pending; the whole display (top bar, main display, Mute/Solo strip) redrawn as the editor's 25 ms meter update
// asks; and the analysers' feed at idle, pushSamples, per stereo sample. The draws run in an editor window at
// 838 x 727 over the effect, as the editor places the display.
#include "editor/common/EditorLayout.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/multiband/SpectrumView.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "framework/CStereoBuffer.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/CVestopiaEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int N = SpectrumView::kFftSize;

// A stereo signal with a busy spectrum: a few tones and a noise floor.
void fillSignal(float* left, float* right, int count, unsigned& seed)
{
    static long n = 0;
    for (int i = 0; i < count; ++i, ++n) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        const double t = static_cast<double>(n) / 44100.0;
        const float s = static_cast<float>(0.3 * std::sin(2 * M_PI * 110 * t) + 0.2 * std::sin(2 * M_PI * 1000 * t) +
                                           0.1 * std::sin(2 * M_PI * 7000 * t)) +
                        0.05f * noise;
        left[i] = s;
        right[i] = 0.8f * s + 0.02f * noise;
    }
}

int g_hostWindow = 0;

class DisplayEditor : public Vesto::CVestopiaEditor {
public:
    explicit DisplayEditor(CMBCPlugin* e) : CVestopiaEditor(e), effect(e)
    {
        setEditorSize(EditorLayout::kWindowWidth, EditorLayout::kWindowHeight);
    }
    void buildGUI(CFrame* f) override
    {
        const EditorLayout::Rect& r = EditorLayout::kMultibandDisplay;
        display = new CMultibandDisplay(CViewRect(r.left, r.top, r.right, r.bottom), f, effect);
        f->addView(display);
    }
    CMBCPlugin* effect;
    CMultibandDisplay* display = nullptr;
};

// The effect with the display open, the input spectrum on and every frame drawn once before timing starts.
struct OpenDisplay {
    OpenDisplay() : effect(std::make_unique<CMBCPlugin>(nullptr)), editor(effect.get())
    {
        effect->getParameter(MBCParam::kInputFft)->setValue(1.0f);
        editor.open(&g_hostWindow);
        in.allocate(N);
        out.allocate(N);
        const float levels[4] = {0.5f, 0.8f, 1.2f, 0.3f};
        editor.display->setBandLevels(levels);
        editor.display->setBandPeaks(levels);
        editor.getFrame()->setDirty(true);
        editor.getFrame()->idle();
    }
    ~OpenDisplay() { editor.close(); }
    // One frame into both analysers, as the feed hands them over.
    void feedFrame()
    {
        fillSignal(in.left(), in.right(), N, seed);
        fillSignal(out.left(), out.right(), N, seed);
        editor.display->feedSpectra(in, out, N);
    }

    std::unique_ptr<CMBCPlugin> effect;
    DisplayEditor editor;
    Norix::CStereoBuffer in, out;
    unsigned seed = 1;
};

void BM_SpectrumViewPaint(benchmark::State& state)
{
    SpectrumView view(22, 22050);
    CPaintContext context(nullptr, nullptr, nullptr);
    std::vector<float> left(N), right(N);
    unsigned seed = 1;
    const CViewRect plot(25, 26, 595, 210);
    for (auto _ : state) {
        state.PauseTiming();
        fillSignal(left.data(), right.data(), N, seed);
        view.pushSamples(left.data(), right.data(), N, 0, nullptr);
        state.ResumeTiming();
        view.paint(&context, plot);
    }
}
BENCHMARK(BM_SpectrumViewPaint)->Unit(benchmark::kMicrosecond);

// The main display alone (grid, both analysers, bands, bars), drawn into the frame's offscreen.
void BM_MainDisplayDraw(benchmark::State& state)
{
    OpenDisplay open;
    CFrame* frame = open.editor.getFrame();
    CMultibandDisplay_MainDisplay* main = open.editor.display->getMainDisplay();
    for (auto _ : state) {
        state.PauseTiming();
        open.feedFrame();
        state.ResumeTiming();
        main->setDirty(true);
        frame->idle();
    }
}
BENCHMARK(BM_MainDisplayDraw)->Unit(benchmark::kMicrosecond);

// The whole display as the meter update marks it every 25 ms, with a new frame for both analysers.
void BM_MultibandDisplayRedraw(benchmark::State& state)
{
    OpenDisplay open;
    CFrame* frame = open.editor.getFrame();
    for (auto _ : state) {
        state.PauseTiming();
        open.feedFrame();
        state.ResumeTiming();
        open.editor.display->setDirty(true);
        frame->idle();
    }
}
BENCHMARK(BM_MultibandDisplayRedraw)->Unit(benchmark::kMicrosecond);

// The feed at idle: pushSamples of stereo blocks of state.range(0) frames; the figure per stereo sample.
void BM_SpectrumPushSamples(benchmark::State& state)
{
    SpectrumView view(22, 22050);
    const int block = static_cast<int>(state.range(0));
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    unsigned seed = 1;
    fillSignal(left.data(), right.data(), block, seed);
    for (auto _ : state)
        view.pushSamples(left.data(), right.data(), block, 0, nullptr);
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_SpectrumPushSamples)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace
