// The GUI toolkit's redraw costs on the 838 x 727 frame of the screenshot test (about 200 views: shapes, LCD
// strings, film-strip bitmaps, meters, a PNG background and a modal view): a whole-frame redraw into the
// offscreen, a redraw of 20 small dirty rectangles, the copy of the offscreen to the window, and the decoding of
// an 838 x 727 RGBA PNG.
#include "platform/plat_window.h"
#include "support/ToolkitScene.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/CVestopiaEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class SceneEditor : public Vesto::CVestopiaEditor {
public:
    SceneEditor() : CVestopiaEditor(nullptr) { setEditorSize(ToolkitTest::Scene::kWidth, ToolkitTest::Scene::kHeight); }
    void buildGUI(CFrame* f) override { scene = ToolkitTest::buildScene(f); }
    ToolkitTest::Scene scene;
};

int g_hostWindow = 0;

// An editor open on the scene for one benchmark.
struct OpenScene {
    OpenScene() { editor.open(&g_hostWindow); }
    ~OpenScene() { editor.close(); }
    SceneEditor editor;
};

void BM_ToolkitWholeFrameRedraw(benchmark::State& state)
{
    OpenScene open;
    CFrame* frame = open.editor.getFrame();
    for (auto _ : state) {
        frame->setDirty(true);
        frame->idle();
    }
    state.counters["views"] = open.editor.scene.viewCount;
}
BENCHMARK(BM_ToolkitWholeFrameRedraw)->Unit(benchmark::kMillisecond);

void BM_ToolkitTwentySmallRects(benchmark::State& state)
{
    OpenScene open;
    CFrame* frame = open.editor.getFrame();
    const auto& labels = open.editor.scene.tileLabels;
    size_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            labels[next]->setDirty(true);
            next = (next + 7) % labels.size();
        }
        frame->idle();
    }
}
BENCHMARK(BM_ToolkitTwentySmallRects)->Unit(benchmark::kMicrosecond);

void BM_ToolkitWindowCopy(benchmark::State& state)
{
    OpenScene open;
    CFrame* frame = open.editor.getFrame();
    for (auto _ : state) {
        frame->invalidRect(frame->getViewSize());
        plat_window_pump();
    }
}
BENCHMARK(BM_ToolkitWindowCopy)->Unit(benchmark::kMicrosecond);

void BM_ToolkitDecodePng(benchmark::State& state)
{
    const std::vector<unsigned char> png = ToolkitTest::makeBackgroundPng();
    CPngBitmap bitmap;
    for (auto _ : state) {
        ToolkitTest::BytesStream stream(png);
        benchmark::DoNotOptimize(bitmap.loadFromStream(&stream));
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_ToolkitDecodePng)->Unit(benchmark::kMillisecond);

} // namespace
