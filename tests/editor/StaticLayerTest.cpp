// Static layers kept and copied instead of drawn: the main display's grid over what lies under it and the band
// scope's background with its time marks. A view that copies its layer draws, byte for byte, what the same view
// draws with the layer dropped (both drawn over the same pixels), draw after draw while the pictures move, and again
// after each change that must draw the layer anew (the rate, the view's place, the scope's window); a layer is kept
// only from a draw that drew all of the view, over a background that covers it opaquely.
#include "editor/common/StaticLayer.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "engine/effect/MBCParamTable.h"
#include "support/MeterViewsSupport.h"
#include "tests/editor/MultibandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace EditorTest;

namespace {

// The canvas's target, byte for byte.
std::vector<unsigned char> pixelsOf(CPaintContext& context)
{
    CanvasImage image;
    context.getCanvas()->getTargetImage(&image);
    std::vector<unsigned char> bytes;
    for (int y = 0; y < image.height; ++y)
        bytes.insert(bytes.end(), image.row(y), image.row(y) + 4 * image.width);
    return bytes;
}

// What lies under the views: the same pixels on every draw, varying across the canvas (some translucent).
void paintUnder(CPaintContext& context)
{
    VectorCanvas* canvas = context.getCanvas();
    canvas->setClipBox(0, 0, 999, 999);
    canvas->clearAll(CanvasColor{20, 30, 40, 255});
    canvas->setLineWidth(0.0);
    for (int k = 0; k < 12; ++k) {
        canvas->setFillColor(CanvasColor{static_cast<uint8_t>(40 + 17 * k), static_cast<uint8_t>(200 - 13 * k), 90,
                                         static_cast<uint8_t>(k % 3 == 0 ? 120 : 255)});
        canvas->drawEllipse(60.0 + 53.0 * k, 40.0 + 23.0 * k, 70.0, 35.0);
    }
}

// A context of its own, the view's parent placed at offset, the clip the given rectangle.
void prepare(CPaintContext& context, const CViewPoint& offset, const CViewRect& clip)
{
    context.setOffset(CViewPoint());
    context.resetClipRect();
    paintUnder(context);
    context.setOffset(offset);
    context.setClipRect(clip);
}

std::vector<float> tone(int count, double frequency, double rate, double amplitude)
{
    std::vector<float> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
    return s;
}

class MainDisplayLayerTest : public MultibandFixture {
protected:
    using Display = CMultibandDisplay_MainDisplay;

    // Two copies of the editor's display: the same state, analysers included.
    void SetUp() override
    {
        MultibandFixture::SetUp();
        // Both spectra shown.
        setParam(*effect, MBCParam::kInputFft, 1.0f);
        ToolkitTest::pumpUi();
        cached.reset(static_cast<Display*>(mainDisplay()->newCopy()));
        uncached.reset(static_cast<Display*>(mainDisplay()->newCopy()));
    }
    void TearDown() override
    {
        cached.reset();
        uncached.reset();
        MultibandFixture::TearDown();
    }
    // Both displays fed the same block and drawn, the uncached one with its layer dropped; their pixels compared.
    void feedAndDraw(const std::vector<float>& block, const CViewPoint& offset)
    {
        for (Display* d : {cached.get(), uncached.get()}) {
            d->getOutputAnalyser().pushSamples(block.data(), block.data(), static_cast<int>(block.size()), 0, nullptr);
            d->getInputAnalyser().pushSamples(block.data(), nullptr, static_cast<int>(block.size()), 0, nullptr);
            d->takeLevel(1, 0.5f);
            d->takePeak(1, 1.2f);
        }
        const CViewRect clip = cached->getViewSize();
        prepare(contextA, offset, clip);
        prepare(contextB, offset, clip);
        cached->draw(&contextA);
        uncached->dropLayers();
        uncached->draw(&contextB);
    }

    std::unique_ptr<Display> cached;
    std::unique_ptr<Display> uncached;
    CPaintContext contextA{nullptr, nullptr, nullptr};
    CPaintContext contextB{nullptr, nullptr, nullptr};
};

} // namespace

TEST_F(MainDisplayLayerTest, CopiedGridEqualsTheDrawnGrid)
{
    ASSERT_TRUE(cached->isInputSpectrumShown());
    const CViewPoint here(30, 17);
    struct Step {
        float rate;        // the effect's sample rate before the draws
        CViewPoint offset; // where the view's parent lies on the canvas
    };
    const Step steps[] = {{44100.0f, here}, {48000.0f, here}, {48000.0f, CViewPoint(12, 140)}, {96000.0f, here}};
    int block = 0;
    for (const Step& step : steps) {
        effect->setSampleRate(step.rate);
        for (int draw = 0; draw < 4; ++draw, ++block) {
            const std::vector<float> samples =
                tone(SpectrumView::kFftSize, 300.0 + 450.0 * block, step.rate, 0.2 + 0.05 * (block % 5));
            feedAndDraw(samples, step.offset);
            ASSERT_TRUE(cached->hasGridLayer()) << step.rate << " draw " << draw;
            ASSERT_EQ(pixelsOf(contextA), pixelsOf(contextB)) << step.rate << " draw " << draw;
        }
    }
}

TEST_F(MainDisplayLayerTest, KeptOnlyFromADrawOfTheWholeView)
{
    const CViewRect whole = cached->getViewSize();
    CViewRect part = whole;
    part.right = (whole.left + whole.right) / 2;
    prepare(contextA, CViewPoint(5, 5), part);
    EXPECT_FALSE(cached->paintsOpaque(&contextA)) << "a first draw draws the grid over what lies under it";
    cached->draw(&contextA);
    EXPECT_FALSE(cached->hasGridLayer()) << "the pixels outside the clip are old ones";
    // The far column and row of the clip belong to the neighbours: a clip without them still draws all.
    CViewRect inner = whole;
    inner.right -= 1;
    inner.bottom -= 1;
    prepare(contextA, CViewPoint(5, 5), inner);
    cached->draw(&contextA);
    EXPECT_TRUE(cached->hasGridLayer());
    // From now on a draw at that place copies over the whole view; at another place it draws the grid again.
    EXPECT_TRUE(cached->paintsOpaque(&contextA));
    prepare(contextA, CViewPoint(6, 5), inner);
    EXPECT_FALSE(cached->paintsOpaque(&contextA));
    // A place off the whole pixels keeps nothing.
    prepare(contextA, CViewPoint(5.5, 5), whole);
    cached->draw(&contextA);
    EXPECT_FALSE(cached->hasGridLayer());
}

// ---- The band scope ----

namespace {

struct ScopeParameters {
    std::unique_ptr<Norix::CProperty> window = MeterTest::makeProperty(10.0f, 50000.0f, 2300.0f);
    std::unique_ptr<Norix::CProperty> type = MeterTest::makeProperty(0.0f, 3.0f, 0.0f);
    std::unique_ptr<Norix::CProperty> eco = MeterTest::makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
};

std::unique_ptr<Vesto_MultiScope> makeScope(ScopeParameters& p, CPngBitmap* background)
{
    Vesto_MultiScope::CInfo info;
    info.rect = CViewRect(100, 100, 279, 188);
    info.zoomProperty = p.window.get();
    info.displayTypeProperty = p.type.get();
    info.ecoModeProperty = p.eco.get();
    info.historyBitmap = background;
    info.background = background;
    info.create();
    return std::unique_ptr<Vesto_MultiScope>(static_cast<Vesto_MultiScope*>(info.result));
}

} // namespace

TEST(ScopeLayerTest, CopiedBackgroundAndMarksEqualTheDrawnOnes)
{
    MeterTest::BitmapRef background = MeterTest::archiveBitmap("GainReductionScope.png");
    ASSERT_TRUE(background->isLoaded());
    ASSERT_TRUE(background->isOpaque()) << "the scope's artwork is opaque";
    ScopeParameters parameters;
    std::unique_ptr<Vesto_MultiScope> cached = makeScope(parameters, background.get());
    std::unique_ptr<Vesto_MultiScope> uncached = makeScope(parameters, background.get());
    CPaintContext contextA(nullptr, nullptr, nullptr), contextB(nullptr, nullptr, nullptr);
    struct Step {
        float windowMs;
        float rate;
        CViewPoint offset;
    };
    const Step steps[] = {{2300.0f, 44100.0f, CViewPoint(0, 0)},
                          {150.0f, 44100.0f, CViewPoint(0, 0)},
                          {150.0f, 96000.0f, CViewPoint(0, 0)},
                          {150.0f, 96000.0f, CViewPoint(-40, 31)}};
    int block = 0;
    for (const Step& step : steps) {
        parameters.window->setValue(step.windowMs);
        for (Vesto_MultiScope* s : {cached.get(), uncached.get()})
            s->setSampleRate(step.rate);
        for (int draw = 0; draw < 4; ++draw, ++block) {
            const std::vector<float> a = tone(4096, 80.0 + 40.0 * block, step.rate, 0.1 * (block % 9));
            const std::vector<float> b = tone(4096, 200.0, step.rate, 0.5);
            for (Vesto_MultiScope* s : {cached.get(), uncached.get()})
                s->pushSignals(a.data(), b.data(), 4096);
            prepare(contextA, step.offset, CViewRect(0, 0, 999, 999));
            prepare(contextB, step.offset, CViewRect(0, 0, 999, 999));
            cached->draw(&contextA);
            uncached->getEnvelopeHistory().dropMarksLayer();
            uncached->draw(&contextB);
            ASSERT_TRUE(cached->getEnvelopeHistory().hasMarksLayer()) << step.windowMs << " draw " << draw;
            ASSERT_EQ(pixelsOf(contextA), pixelsOf(contextB)) << step.windowMs << " draw " << draw;
        }
    }
}

TEST(ScopeLayerTest, KeptOnlyOverAnOpaqueBackgroundThatCoversTheView)
{
    struct Case {
        const char* what;
        MeterTest::BitmapRef background;
        bool kept;
    };
    const Case cases[] = {
        {"decoded and opaque", MeterTest::archiveBitmap("GainReductionScope.png"), true},
        {"made, not decoded: not known opaque", MeterTest::solidBitmap(179, 88, CRgba(30, 30, 30, 255)), false},
        {"no background", MeterTest::BitmapRef(), false},
    };
    for (const Case& c : cases) {
        ScopeParameters parameters;
        std::unique_ptr<Vesto_MultiScope> scope = makeScope(parameters, c.background.get());
        CPaintContext context(nullptr, nullptr, nullptr);
        prepare(context, CViewPoint(), CViewRect(0, 0, 999, 999));
        scope->draw(&context);
        EXPECT_EQ(scope->getEnvelopeHistory().hasMarksLayer(), c.kept) << c.what;
        // Over an opaque background that covers it, every draw sets all of the view's pixels.
        EXPECT_EQ(scope->paintsOpaque(&context), c.kept) << c.what;
    }
    // A background narrower than the view leaves what lies under it uncovered.
    MeterTest::BitmapRef narrow = MeterTest::archiveBitmap("GainReductionScope.png");
    ScopeParameters parameters;
    Vesto_MultiScope::CInfo info;
    info.rect = CViewRect(100, 100, 300, 188);
    info.zoomProperty = parameters.window.get();
    info.background = narrow.get();
    info.create();
    std::unique_ptr<Vesto_MultiScope> wide(static_cast<Vesto_MultiScope*>(info.result));
    CPaintContext context(nullptr, nullptr, nullptr);
    prepare(context, CViewPoint(), CViewRect(0, 0, 999, 999));
    wide->draw(&context);
    EXPECT_FALSE(wide->getEnvelopeHistory().hasMarksLayer());
    EXPECT_FALSE(wide->paintsOpaque(&context));
}
