// Draw costs of the views that move with the audio, per frame, with the editor's own images: the band scope in
// envelope mode with its glow (a redraw of the cached image with a stack blur of radius 15 over 179 x 88) and in
// eco mode, the envelope image only blended (no new point), the gain-reduction history, one stereo LED meter with
// every segment lit, the DPC pattern editor, a band's three LED meters and clip light; then all four bands' views
// as one 25 ms idle tick redraws them (every scope with a new point and its glow: the dearest case). Also the
// audio side: one 512-sample block pushed into a scope and a stereo meter.
//
// The views draw straight onto a draw context of their own (no frame: the frame's background under the dirty
// rectangles is the toolkit's cost, measured by its own benchmark).
#include "editor/bands/CAHRDisplay.h"
#include "editor/common/EditorLayout.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "engine/dynamics/CDpcPattern.h"
#include "framework/CProperty.h"
#include "framework/CStereoBuffer.h"
#include "support/MeterViewsSupport.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace MeterTest;

// One band's scope with its parameters and a column's worth of a test signal.
struct BandScope {
    explicit BandScope(int band, float type, bool glowOff, CPngBitmap* bitmap)
    {
        eco->setValue(glowOff ? 1.0f : 0.0f);
        this->type->setValue(type);
        Vesto_MultiScope::CInfo info;
        info.rect = at(EditorLayout::kScope, EditorLayout::kScopeArea.left + band * EditorLayout::kBandColumnWidth,
                       EditorLayout::kScopeArea.top);
        info.zoomProperty = window.get();
        info.displayTypeProperty = this->type.get();
        info.ecoModeProperty = eco.get();
        info.historyBitmap = bitmap;
        scope.reset(static_cast<Vesto_MultiScope*>(info.create()));
        signal.resize(1 << 16);
        gain.resize(signal.size());
        for (size_t i = 0; i < signal.size(); ++i) {
            const double t = static_cast<double>(i) / 44100.0;
            const double envelope = std::exp(-std::fmod(t, 0.4) / 0.1);
            signal[i] = static_cast<float>(envelope * std::sin(2.0 * 3.14159265 * 220.0 * t));
            gain[i] = static_cast<float>(1.0 / (1.0 + 2.0 * envelope));
        }
    }
    // A whole history of points, then the first draws (sizing, first image).
    void fill(CPaintContext* context)
    {
        scope->draw(context);
        for (int i = 0; i < 200; ++i)
            pushColumn();
        scope->draw(context);
    }
    // One column's worth of samples: the next draw has a new point.
    void pushColumn()
    {
        const int n = scope->getEnvelopeHistory().getSamplesPerPoint();
        const size_t start = static_cast<size_t>(next % (signal.size() - static_cast<size_t>(n)));
        scope->pushSignals(signal.data() + start, signal.data() + start, n);
        scope->pushGain(gain.data() + start, n);
        next += static_cast<size_t>(n);
    }

    std::unique_ptr<Norix::CProperty> window = makeProperty(10.0f, 50000.0f, 2300.0f);
    std::unique_ptr<Norix::CProperty> type = makeProperty(0.0f, 3.0f, 0.0f);
    std::unique_ptr<Norix::CProperty> eco = makeProperty(0.0f, 1.0f, 0.0f);
    std::unique_ptr<Vesto_MultiScope> scope;
    std::vector<float> signal, gain;
    size_t next = 0;
};

// A band's three LED meters and clip light, lit.
struct BandMeters {
    BandMeters(int band, CPngBitmap* level, CPngBitmap* comp, CPngBitmap* limiter, CPngBitmap* clip)
    {
        using namespace EditorLayout;
        const double x = kBandColumnWidth * band, y = kBandPanel.top;
        levelMeter = std::make_unique<Vesto_SimpleLED_VU>(at(kLevelMeter, x, y), 2, 1, 4, 6, 6, level);
        compMeter = std::make_unique<Vesto_SimpleLED_VU>(at(kCompMeter, x, y), 1, 3, 4, 7, 5, comp);
        compMeter->setRange(48.0f);
        limiterMeter = std::make_unique<Vesto_SimpleLED_VU>(at(kLimiterMeter, x, y), 1, 2, 5, 7, 7, limiter);
        limiterMeter->setRange(12.0f);
        clipLight = std::make_unique<Vesto_ClipLED>(at(kClipLight, x, y), clip);
        const float levels[2] = {0.6f, 0.55f};
        const float reduction = 0.3f;
        levelMeter->setValues(levels, 2);
        compMeter->setValues(&reduction, 1);
        limiterMeter->setValues(&reduction, 1);
        clipLight->setLevels(1.5f, 0.0f);
    }
    void draw(CPaintContext* context)
    {
        levelMeter->draw(context);
        compMeter->draw(context);
        limiterMeter->draw(context);
        clipLight->draw(context);
    }
    std::unique_ptr<Vesto_SimpleLED_VU> levelMeter, compMeter, limiterMeter;
    std::unique_ptr<Vesto_ClipLED> clipLight;
};

MeterImages& images()
{
    static MeterImages all;
    return all;
}

void scopeRedraw(benchmark::State& state, bool glowOff)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    BandScope band(0, 0.0f, glowOff, images().scope.get());
    band.fill(&context);
    for (auto _ : state) {
        band.pushColumn();
        band.scope->draw(&context);
    }
}

void BM_MeterViewsScopeNewPointGlow(benchmark::State& state)
{
    scopeRedraw(state, false);
}
BENCHMARK(BM_MeterViewsScopeNewPointGlow)->Unit(benchmark::kMicrosecond);

void BM_MeterViewsScopeNewPointEco(benchmark::State& state)
{
    scopeRedraw(state, true);
}
BENCHMARK(BM_MeterViewsScopeNewPointEco)->Unit(benchmark::kMicrosecond);

void BM_MeterViewsScopeCachedImage(benchmark::State& state)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    BandScope band(0, 0.0f, false, images().scope.get());
    band.fill(&context);
    for (auto _ : state)
        band.scope->draw(&context);
}
BENCHMARK(BM_MeterViewsScopeCachedImage)->Unit(benchmark::kMicrosecond);

void BM_MeterViewsScopeGainReduction(benchmark::State& state)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    BandScope band(0, 1.0f, false, images().scope.get());
    band.fill(&context);
    for (auto _ : state) {
        band.pushColumn();
        band.scope->draw(&context);
    }
}
BENCHMARK(BM_MeterViewsScopeGainReduction)->Unit(benchmark::kMicrosecond);

void BM_MeterViewsStereoLedMeter(benchmark::State& state)
{
    using namespace EditorLayout;
    CPaintContext context(nullptr, nullptr, nullptr);
    CDualLEDVU meter(at(kInputMeter), at(kInputMeterLeft), at(kInputMeterRight), images().leftVu.get(),
                     images().rightVu.get(), kLedVu.segments, kLedVu.pitch, kLedVu.firstOffset, kLedVu.spare);
    meter.setLevels(2.0f, 2.0f);
    for (auto _ : state)
        meter.draw(&context);
}
BENCHMARK(BM_MeterViewsStereoLedMeter)->Unit(benchmark::kMicrosecond);

void BM_MeterViewsDpcEditor(benchmark::State& state)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    DSP::CDpcPattern pattern;
    for (int k = 0; k < 4; ++k)
        pattern.setStep(k, k % 2 ? 0.7f : -0.3f, 8.0f * static_cast<float>(k - 2), k % 2 ? -0.5f : 0.9f);
    auto flip = makeProperty(0.0f, 1.0f, 0.0f);
    CAHRDisplay::CInfo info;
    info.rect = at(EditorLayout::kDpcPatternEditor, EditorLayout::kScopeArea.left, EditorLayout::kScopeArea.top);
    info.flipProperty = flip.get();
    info.pattern = &pattern;
    info.handleBitmap = images().handles.get();
    std::unique_ptr<CAHRDisplay> editor(static_cast<CAHRDisplay*>(info.create()));
    float position = 0.0f;
    for (auto _ : state) {
        position = std::fmod(position + 0.01f, 1.0f);
        editor->setPlayPosition(position);
        editor->draw(&context);
    }
}
BENCHMARK(BM_MeterViewsDpcEditor)->Unit(benchmark::kMicrosecond);

void BM_MeterViewsBandMetersAndClip(benchmark::State& state)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    MeterImages& i = images();
    BandMeters meters(0, i.level.get(), i.comp.get(), i.limiter.get(), i.clip.get());
    for (auto _ : state)
        meters.draw(&context);
}
BENCHMARK(BM_MeterViewsBandMetersAndClip)->Unit(benchmark::kMicrosecond);

// All four bands' views in one idle tick: each scope with a new point and its glow, each band's meters lit.
void BM_MeterViewsFourBandsPerTick(benchmark::State& state)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    MeterImages& i = images();
    std::vector<std::unique_ptr<BandScope>> scopes;
    std::vector<std::unique_ptr<BandMeters>> meters;
    for (int band = 0; band < 4; ++band) {
        scopes.push_back(std::make_unique<BandScope>(band, 0.0f, false, i.scope.get()));
        scopes.back()->fill(&context);
        meters.push_back(std::make_unique<BandMeters>(band, i.level.get(), i.comp.get(), i.limiter.get(),
                                                      i.clip.get()));
    }
    for (auto _ : state) {
        for (int band = 0; band < 4; ++band) {
            scopes[static_cast<size_t>(band)]->pushColumn();
            scopes[static_cast<size_t>(band)]->scope->draw(&context);
            meters[static_cast<size_t>(band)]->draw(&context);
        }
    }
}
BENCHMARK(BM_MeterViewsFourBandsPerTick)->Unit(benchmark::kMicrosecond);

// The audio side: one 512-sample block into a scope (both histories) and a stereo meter.
void BM_MeterViewsAudioPushPerBlock(benchmark::State& state)
{
    using namespace EditorLayout;
    CPaintContext context(nullptr, nullptr, nullptr);
    BandScope band(0, 0.0f, false, images().scope.get());
    band.fill(&context);
    CDualLEDVU meter(at(kInputMeter), at(kInputMeterLeft), at(kInputMeterRight), images().leftVu.get(),
                     images().rightVu.get(), kLedVu.segments, kLedVu.pitch, kLedVu.firstOffset, kLedVu.spare);
    Norix::CStereoBuffer block;
    block.allocate(512);
    for (int s = 0; s < 512; ++s) {
        block.left()[s] = band.signal[static_cast<size_t>(s)];
        block.right()[s] = -band.signal[static_cast<size_t>(s)];
    }
    for (auto _ : state) {
        band.scope->pushSignals(band.signal.data(), band.signal.data(), 512);
        band.scope->pushGain(band.gain.data(), 512);
        meter.pushSamples(block, 512);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MeterViewsAudioPushPerBlock)->Unit(benchmark::kMicrosecond);

} // namespace
