// The redraw of the editor's strip knobs: 64 knobs of 48 x 48 pixels on 93-frame strips, each between two frames
// (so each draw cross-fades two frames in the knob's own canvas and blends the result into the frame's), redrawn
// all at once by one idle pass.
#include "framework/CProperty.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/CVestopiaEditor.h"
#include "toolkit/controls/Vesto_AnimKnob.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kKnobs = 64;
constexpr int kSide = 48;
constexpr int kFrames = 93;

class KnobEditor : public Vesto::CVestopiaEditor {
public:
    KnobEditor() : CVestopiaEditor(nullptr)
    {
        setEditorSize(8 * (kSide + 4), 8 * (kSide + 4));
        strip = new CPngBitmap();
        strip->create(kSide, kSide * kFrames);
        const CanvasImage& image = strip->getImage();
        for (int y = 0; y < image.height; ++y) {
            unsigned char* p = image.row(y);
            for (uint32_t x = 0; x < image.width; ++x, p += 4) {
                p[0] = static_cast<unsigned char>(y / kSide);
                p[1] = static_cast<unsigned char>(x * 5);
                p[2] = static_cast<unsigned char>(y);
                p[3] = 255;
            }
        }
        for (int i = 0; i < kKnobs; ++i) {
            parameters.push_back(std::make_unique<Norix::CProperty>());
            parameters.back()->setValue((i + 0.5f) / kKnobs);
        }
    }
    ~KnobEditor() override
    {
        close();
        strip->forget();
    }
    void buildGUI(CFrame* f) override
    {
        knobs.clear();
        for (int i = 0; i < kKnobs; ++i) {
            const double x = 2 + (i % 8) * (kSide + 4);
            const double y = 2 + (i / 8) * (kSide + 4);
            auto* knob = new Vesto::Vesto_AnimKnob(CViewRect(x, y, x + kSide, y + kSide), nullptr, 0, kFrames,
                                                   kSide, strip, CViewPoint(), parameters[i].get());
            f->addView(knob);
            knobs.push_back(knob);
        }
    }

    CPngBitmap* strip = nullptr;
    std::vector<std::unique_ptr<Norix::CProperty>> parameters; // outlive the knobs (closed in the destructor)
    std::vector<Vesto::Vesto_AnimKnob*> knobs;
};

int g_hostWindow = 0;

void BM_ToolkitStripKnobRedraws(benchmark::State& state)
{
    KnobEditor editor;
    editor.open(&g_hostWindow);
    CFrame* frame = editor.getFrame();
    for (auto _ : state) {
        for (Vesto::Vesto_AnimKnob* knob : editor.knobs)
            knob->setDirty(true);
        frame->idle();
    }
    state.counters["knobs"] = kKnobs;
}
BENCHMARK(BM_ToolkitStripKnobRedraws)->Unit(benchmark::kMicrosecond);

} // namespace
