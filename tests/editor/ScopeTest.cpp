// The band scope: samples per column at the effect's rate and window, the window change at the next completed
// point, the shaping curve, the envelopes (first draw sizes, then they appear; the glow and eco mode), the gain
// columns (0.5 drawn a third deep, -48 dB and below at full depth and never past the bottom, 1.0 not at all), the
// scale lines, visibility emptying both histories, display types that draw nothing while collecting, resizing,
// the rate followed from the effect behind the frame, and copies that share nothing.
#include "editor/common/EditorLayout.h"
#include "editor/scopes/ScopeCommon.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "support/MeterViewsSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace MeterTest;

namespace {

const CViewRect kScopeRect(0, 0, 179, 88);
// The scope's own place on the test surface, away from its edges.
const CViewRect kPlaced(100, 100, 279, 188);

// The band's three parameters, as the effect has them.
struct ScopeParameters {
    std::unique_ptr<Norix::CProperty> window = makeProperty(10.0f, 50000.0f, 2300.0f);
    std::unique_ptr<Norix::CProperty> type = makeProperty(0.0f, 3.0f, 0.0f);
    std::unique_ptr<Norix::CProperty> eco = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
};

std::unique_ptr<Vesto_MultiScope> makeScope(ScopeParameters& p, CPngBitmap* bitmap, const CViewRect& rect = kPlaced)
{
    Vesto_MultiScope::CInfo info;
    info.rect = rect;
    info.zoomProperty = p.window.get();
    info.displayTypeProperty = p.type.get();
    info.ecoModeProperty = p.eco.get();
    info.historyBitmap = bitmap;
    info.create();
    return std::unique_ptr<Vesto_MultiScope>(static_cast<Vesto_MultiScope*>(info.result));
}

// The scope image's column source at x = 179 in an orange that nothing else uses; the rest dark grey.
BitmapRef columnBitmap()
{
    return paintedBitmap(180, 88, [](int x, int) {
        return x == ScopeGainHistory::kColumnSourceX ? CRgba(240, 80, 20, 255) : CRgba(30, 30, 30, 255);
    });
}

std::vector<float> constant(int count, float value)
{
    return std::vector<float>(static_cast<size_t>(count), value);
}

void pushGain(Vesto_MultiScope& scope, int count, float gain)
{
    const std::vector<float> block = constant(count, gain);
    scope.pushGain(block.data(), count);
}

} // namespace

TEST(ScopeShapingTest, ShapeAndGainDepth)
{
    const struct {
        float v, shaped;
    } shapes[] = {{0.0f, 0.0f}, {0.5f, 0.875f}, {1.0f, 1.0f}, {-0.5f, -0.875f}, {-1.0f, -1.0f}, {0.25f, 0.578125f}};
    for (const auto& c : shapes)
        EXPECT_FLOAT_EQ(ScopeCommon::shape(c.v), c.shaped) << c.v;
    EXPECT_EQ(ScopeCommon::shape(1e-30f), 0.0f); // a subnormal result is 0

    const struct {
        float gain, depth;
    } depths[] = {
        {1.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 0.0f}, {-0.5f, 0.0f}, {std::nanf(""), 0.0f},
        {0.5f, 0.33107f},                             // 6.02 dB: s(0.1254)
        {std::pow(10.0f, -48.0f / 20.0f), 1.0f},      // the bottom
        {1e-6f, 1.0f}, {1e-30f, 1.0f},                // further down: still the bottom, never past it
    };
    for (const auto& c : depths)
        EXPECT_NEAR(ScopeCommon::gainDepth(c.gain), c.depth, 1e-4) << c.gain;
}

TEST(ScopeHistoryTest, SamplesPerColumnFollowWindowRateAndWidth)
{
    const struct {
        float rate, window;
        int width, samples, capacity;
    } cases[] = {
        {44100.0f, 2300.0f, 179, 566, 12318},  // the editor's default at 44.1 kHz
        {48000.0f, 2300.0f, 179, 616, 13407},
        {96000.0f, 2300.0f, 179, 1233, 26815},
        {44100.0f, 10.0f, 179, 2, 12318},
        {44100.0f, 50000.0f, 179, 12318, 12318}, // the widest window fills the accumulators exactly
        {44100.0f, 90000.0f, 179, 12318, 12318}, // beyond it: the widest
        {44100.0f, 2300.0f, 1, 101430, 2205000},
    };
    for (const auto& c : cases) {
        Surface surface;
        ScopeEnvelopeHistory envelopes;
        envelopes.setSampleRate(c.rate);
        envelopes.setWindow(c.window);
        envelopes.draw(surface.context(), CViewRect(0, 0, c.width, 88));
        EXPECT_EQ(envelopes.getPoints(), c.width);
        EXPECT_EQ(envelopes.getSamplesPerPoint(), c.samples) << c.rate << " Hz, " << c.window << " ms";
        EXPECT_EQ(envelopes.getCapacity(), c.capacity);

        ScopeGainHistory gains;
        gains.setSampleRate(c.rate);
        gains.setWindow(c.window);
        gains.draw(surface.context(), CViewRect(0, 0, c.width, 88));
        EXPECT_EQ(gains.getPoints(), c.width);
        EXPECT_EQ(gains.getSamplesPerPoint(), c.samples);
        EXPECT_EQ(gains.getCapacity(), c.capacity);
    }
}

TEST(ScopeHistoryTest, AWindowChangeTakesEffectAtTheNextCompletedPoint)
{
    Surface surface;
    ScopeEnvelopeHistory envelopes;
    envelopes.setWindow(2300.0f);
    envelopes.draw(surface.context(), kScopeRect);
    ASSERT_EQ(envelopes.getSamplesPerPoint(), 566);
    const std::vector<float> block = constant(600, 0.25f);
    envelopes.push(block.data(), block.data(), 100);
    envelopes.setWindow(10.0f);
    EXPECT_EQ(envelopes.getSamplesPerPoint(), 566);
    envelopes.push(block.data(), block.data(), 465);
    EXPECT_EQ(envelopes.getSamplesPerPoint(), 566);
    EXPECT_EQ(envelopes.getCollected(), 565);
    envelopes.push(block.data(), block.data(), 1);
    EXPECT_EQ(envelopes.getSamplesPerPoint(), 2);
    EXPECT_EQ(envelopes.getCollected(), 0);
    EXPECT_FLOAT_EQ(envelopes.getPoint(178).highA, ScopeCommon::shape(0.25f));

    ScopeGainHistory gains; // 200 points at 5 s from construction
    gains.setWindow(10.0f);
    const std::vector<float> half = constant(2000, 0.5f);
    gains.push(half.data(), 1101);
    EXPECT_EQ(gains.getSamplesPerPoint(), 1102);
    gains.push(half.data(), 1);
    EXPECT_EQ(gains.getSamplesPerPoint(), 2); // 10 ms at 44.1 kHz over 200 points
    EXPECT_FLOAT_EQ(gains.getGainPoint(199), 0.5f);
}

TEST(ScopeHistoryTest, EnvelopesCollectOnlyOnceSizedAndIgnoreNullBlocks)
{
    ScopeEnvelopeHistory envelopes;
    const std::vector<float> block = constant(1000, 0.5f);
    envelopes.push(block.data(), block.data(), 1000);
    EXPECT_EQ(envelopes.getPoints(), 0);
    EXPECT_EQ(envelopes.getCollected(), 0);
    Surface surface;
    envelopes.draw(surface.context(), kScopeRect);
    envelopes.push(block.data(), nullptr, 1000);
    envelopes.push(nullptr, block.data(), 1000);
    EXPECT_EQ(envelopes.getCollected(), 0);
    envelopes.push(block.data(), block.data(), 10);
    EXPECT_EQ(envelopes.getCollected(), 10);
}

TEST(ScopeHistoryTest, SineOfHalfScaleFillsTheEnvelopeToPointEightSevenFive)
{
    ScopeEnvelopeHistory envelopes;
    envelopes.setWindow(10.0f); // 2 samples per column
    Surface surface;
    envelopes.draw(surface.context(), kScopeRect);
    std::vector<float> a(2 * 179 * 2), b(a.size(), 0.0f);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = (i % 2 == 0) ? 0.5f : -0.5f; // the peaks of a half-scale sine
    envelopes.push(a.data(), b.data(), static_cast<int>(a.size()));
    for (int i = 0; i < 179; ++i) {
        const ScopeEnvelopeHistory::Point p = envelopes.getPoint(i);
        EXPECT_FLOAT_EQ(p.lowA, -0.875f);
        EXPECT_FLOAT_EQ(p.highA, 0.875f);
        EXPECT_EQ(p.lowB, 0.0f);
    }
    envelopes.draw(surface.context(), kScopeRect);
    const double h = 44.0, c = 44.0;
    const std::vector<double>& polygon = envelopes.getPolygonA();
    ASSERT_EQ(polygon.size(), 4u * 179u);
    EXPECT_DOUBLE_EQ(polygon[0], 0.0);
    EXPECT_NEAR(polygon[1], c - 0.875 * 0.9 * h, 1e-6);                 // low A of the oldest point
    EXPECT_NEAR(polygon[4 * 179 - 1], c + 0.875 * 0.9 * h, 1e-6);       // its high A, closing the polygon
    const std::vector<double>& overlap = envelopes.getOverlap();
    EXPECT_NEAR(overlap[1], c, 1e-6);                                  // the larger low y: B's flat line
    // Samples beyond full scale are clamped before shaping.
    std::vector<float> loud = constant(4, 3.0f);
    envelopes.push(loud.data(), loud.data(), 4);
    EXPECT_FLOAT_EQ(envelopes.getPoint(178).highA, 1.0f);
    EXPECT_FLOAT_EQ(envelopes.getPoint(178).lowA, 1.0f);
}

TEST(ScopeHistoryTest, FirstDrawOnlySizesThenEnvelopesAppear)
{
    Surface surface;
    ScopeEnvelopeHistory envelopes;
    envelopes.draw(surface.context(), kPlaced);
    // Only the time marks: nothing on the centre line away from them.
    EXPECT_EQ(surface.pixel(120, 144).alpha, 0);
    EXPECT_EQ(surface.countInside(CViewRect(100, 100, 140, 180)), 0);
    envelopes.draw(surface.context(), kPlaced);
    // The empty history is a flat line on the centre.
    EXPECT_NE(surface.pixel(120, 144).alpha, 0);
}

TEST(ScopeHistoryTest, EcoModeSkipsTheGlow)
{
    for (bool glowOff : {false, true}) {
        Surface surface;
        ScopeEnvelopeHistory envelopes;
        envelopes.setGlowOff(glowOff);
        envelopes.setWindow(10.0f);
        envelopes.draw(surface.context(), kPlaced);
        std::vector<float> a(2 * 179), b(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = (i % 2 == 0) ? 0.25f : -0.25f;
            b[i] = 0.0f;
        }
        envelopes.push(a.data(), b.data(), static_cast<int>(a.size()));
        envelopes.draw(surface.context(), kPlaced);
        // 0.25 shapes to 0.578: the envelope ends 22.9 pixels from the centre; 8 pixels beyond it only the glow.
        const int y = 144 - 23 - 8;
        EXPECT_EQ(surface.pixel(180, y).alpha != 0, !glowOff) << (glowOff ? "eco" : "glow");
        EXPECT_NE(surface.pixel(180, 144 - 20).alpha, 0);
    }
}

TEST(ScopeTest, GainColumnsAreCutFromTheBitmapAsDeepAsTheReduction)
{
    BitmapRef bitmap = columnBitmap();
    const double height = kPlaced.getHeight();
    const struct {
        float gain;
        int lastLitRow; // rows from the top, -1 for none
    } cases[] = {
        {0.5f, static_cast<int>(ScopeCommon::gainDepth(0.5f) * height - 0.5)}, // 29.1 rows: 0.33 of the height
        {1.0f, -1},
        {1e-6f, 87}, // -120 dB: the full height and not a row further
    };
    for (const auto& c : cases) {
        ScopeParameters p;
        p.type->setValue(1.0f);
        p.window->setValue(10.0f);
        auto scope = makeScope(p, bitmap.get());
        Surface surface;
        scope->draw(surface.context()); // sizes the gain history to the view
        pushGain(*scope, 2 * 179, c.gain);
        surface.context()->clear();
        scope->draw(surface.context());
        EXPECT_EQ(surface.countOutside(kPlaced), 0) << c.gain;
        const int x = 110; // away from the time marks and the labels
        for (int row = 0; row < 88; ++row) {
            if (row == 29 || row == 50 || row == 66 || row == 77 || row == 87)
                continue; // the scale lines
            const CRgba px = surface.pixel(x, 100 + row);
            if (row <= c.lastLitRow) {
                EXPECT_NEAR(px.red, 240 * 128 / 255, 1) << c.gain << " row " << row << " " << describe(px);
                EXPECT_NEAR(px.alpha, 128, 1);
            } else {
                EXPECT_EQ(px.alpha, 0) << c.gain << " row " << row << " " << describe(px);
            }
        }
        // The newest point is not drawn.
        EXPECT_EQ(surface.pixel(278, 101).alpha, 0);
    }
}

TEST(ScopeTest, ScaleLinesLieOnTheShapingCurveWithMinus48OnTheLastRow)
{
    EXPECT_DOUBLE_EQ(ScopeGainHistory::scaleLineY(-6, kScopeRect), 29.5);   // about a third of the height
    EXPECT_DOUBLE_EQ(ScopeGainHistory::scaleLineY(-12, kScopeRect), 50.5);
    EXPECT_DOUBLE_EQ(ScopeGainHistory::scaleLineY(-18, kScopeRect), 66.5);
    EXPECT_DOUBLE_EQ(ScopeGainHistory::scaleLineY(-24, kScopeRect), 77.5);
    EXPECT_DOUBLE_EQ(ScopeGainHistory::scaleLineY(-48, kScopeRect), 87.5);  // the bottom edge, inside the view

    ScopeParameters p;
    p.type->setValue(1.0f);
    auto scope = makeScope(p, nullptr);
    Surface surface;
    scope->draw(surface.context());
    EXPECT_NE(surface.pixel(150, 187).alpha, 0);
    EXPECT_NE(surface.pixel(150, 129).alpha, 0);
    EXPECT_EQ(surface.pixel(150, 131).alpha, 0);
    EXPECT_EQ(surface.countOutside(kPlaced), 0);
}

TEST(ScopeTest, ShowingOrHidingEmptiesBothHistories)
{
    ScopeParameters p;
    p.window->setValue(10.0f);
    auto scope = makeScope(p, nullptr);
    Surface surface;
    scope->draw(surface.context()); // sizes the envelope history
    std::vector<float> a = constant(2 * 179, 0.5f);
    scope->pushSignals(a.data(), a.data(), static_cast<int>(a.size()));
    pushGain(*scope, 2000, 0.5f); // 1102 samples to the first point (5 s over 200 points), then 2 each
    ASSERT_NE(scope->getEnvelopeHistory().getPoint(178).highA, 0.0f);
    ASSERT_EQ(scope->getGainHistory().getGainPoint(199), 0.5f);

    scope->setVisible(false);
    EXPECT_FALSE(scope->isVisible());
    EXPECT_EQ(scope->getEnvelopeHistory().getPoint(178).highA, 0.0f);
    EXPECT_EQ(scope->getGainHistory().getGainPoint(199), 0.0f);
    // Hiding a hidden scope changes nothing.
    pushGain(*scope, 2 * 200, 0.5f);
    scope->setVisible(false);
    EXPECT_EQ(scope->getGainHistory().getGainPoint(199), 0.5f);
    scope->setVisible(true);
    EXPECT_TRUE(scope->isVisible());
    EXPECT_EQ(scope->getGainHistory().getGainPoint(199), 0.0f);
}

TEST(ScopeTest, DisplayTypesTwoAndThreeDrawNothingButKeepCollecting)
{
    for (float type : {2.0f, 3.0f}) {
        ScopeParameters p;
        p.type->setValue(type);
        auto scope = makeScope(p, columnBitmap().get());
        EXPECT_EQ(scope->getDisplayType(), static_cast<int>(type));
        Surface surface;
        scope->draw(surface.context());
        pushGain(*scope, 20000, 0.25f);
        scope->draw(surface.context());
        EXPECT_EQ(surface.countInside(kPlaced), 0);
        EXPECT_EQ(surface.countOutside(kPlaced), 0);
        EXPECT_EQ(scope->getGainHistory().getGainPoint(199), 0.25f);
    }
}

TEST(ScopeTest, ParametersDriveWindowTypeAndGlow)
{
    ScopeParameters p;
    auto scope = makeScope(p, nullptr);
    EXPECT_FLOAT_EQ(scope->getEnvelopeHistory().getWindow(), 2300.0f);
    EXPECT_FLOAT_EQ(scope->getGainHistory().getWindow(), 2300.0f);
    p.window->setValue(700.0f);
    EXPECT_FLOAT_EQ(scope->getEnvelopeHistory().getWindow(), 700.0f);
    p.type->setValue(1.0f);
    EXPECT_EQ(scope->getDisplayType(), Vesto_MultiScope::kGainReduction);
    p.eco->setValue(1.0f);
    EXPECT_TRUE(scope->getEnvelopeHistory().isGlowOff());
    EXPECT_TRUE(scope->getEnvelopeHistory().hasNewData());
    scope.reset();
    EXPECT_EQ(p.window->getListenerCount(), 0);
    EXPECT_EQ(p.type->getListenerCount(), 0);
    EXPECT_EQ(p.eco->getListenerCount(), 0);
}

TEST(ScopeTest, ANewWidthSizesBothHistoriesAgain)
{
    ScopeParameters p;
    auto scope = makeScope(p, nullptr);
    Surface surface;
    scope->draw(surface.context());
    EXPECT_EQ(scope->getEnvelopeHistory().getPoints(), 179);
    scope->setViewSize(CViewRect(100, 100, 250, 160), false);
    scope->draw(surface.context());
    EXPECT_EQ(scope->getEnvelopeHistory().getPoints(), 150);
    EXPECT_EQ(scope->getEnvelopeHistory().getSamplesPerPoint(), 676); // 2300 ms at 44.1 kHz over 150
    surface.context()->clear();
    scope->draw(surface.context());
    EXPECT_EQ(scope->getEnvelopeHistory().getImage().width, 150u);
    EXPECT_EQ(scope->getEnvelopeHistory().getImage().height, 60);
    p.type->setValue(1.0f);
    scope->draw(surface.context());
    EXPECT_EQ(scope->getGainHistory().getPoints(), 150);
    EXPECT_EQ(surface.countOutside(CViewRect(100, 100, 250, 160)), 0);
}

TEST(ScopeTest, CopiesHaveHistoriesOfTheirOwn)
{
    ScopeParameters p;
    p.window->setValue(10.0f);
    BitmapRef bitmap = columnBitmap();
    auto scope = makeScope(p, bitmap.get());
    pushGain(*scope, 2000, 0.5f);
    std::unique_ptr<Vesto_MultiScope> copy(static_cast<Vesto_MultiScope*>(scope->newCopy()));
    EXPECT_STREQ(copy->getClassName(), "Vesto_MultiScope");
    EXPECT_TRUE(copy->isTypeOf("CControl"));
    EXPECT_EQ(copy->getGainHistory().getBitmap(), bitmap.get());
    EXPECT_EQ(copy->getGainHistory().getGainPoint(199), 0.0f);
    pushGain(*copy, 2000, 0.25f);
    EXPECT_EQ(scope->getGainHistory().getGainPoint(199), 0.5f);
    EXPECT_EQ(copy->getGainHistory().getGainPoint(199), 0.25f);
    EXPECT_EQ(p.window->getListenerCount(), 2);
    scope.reset();
    p.window->setValue(50.0f);
    EXPECT_FLOAT_EQ(copy->getGainHistory().getWindow(), 50.0f);
    copy.reset();
    EXPECT_EQ(p.window->getListenerCount(), 0);
}

// ---- In the editor frame: the rate of the effect behind it ----

namespace {

class ScopeInFrameTest : public ToolkitTest::EditorFixture {
protected:
    Vesto_MultiScope* openWithScope(float effectRate)
    {
        effect.setSampleRate(effectRate);
        Vesto_MultiScope* made = nullptr;
        open(300, 200, [&](CFrame* frame) {
            made = makeScope(parameters, nullptr, CViewRect(10, 10, 189, 98)).release();
            frame->addView(made);
        });
        ToolkitTest::pumpUi();
        return made;
    }
    ScopeParameters parameters;
};

} // namespace

TEST_F(ScopeInFrameTest, TimeBaseFollowsTheEffectsRate)
{
    const struct {
        float rate;
        int samples;
    } cases[] = {{44100.0f, 566}, {48000.0f, 616}, {96000.0f, 1233}};
    for (const auto& c : cases) {
        Vesto_MultiScope* scope = openWithScope(c.rate);
        ASSERT_NE(scope, nullptr);
        EXPECT_EQ(scope->getEnvelopeHistory().getSamplesPerPoint(), c.samples) << c.rate;
        EXPECT_FLOAT_EQ(scope->getGainHistory().getSampleRate(), c.rate);
        editor->close();
        editor.reset();
        ToolkitTest::pumpUi();
    }
}

TEST_F(ScopeInFrameTest, AnExplicitRateWinsAndAppliesAtTheNextDraw)
{
    Vesto_MultiScope* scope = openWithScope(44100.0f);
    scope->setSampleRate(96000.0f);
    EXPECT_EQ(scope->getEnvelopeHistory().getSamplesPerPoint(), 566);
    scope->setDirty(true);
    ToolkitTest::pumpUi();
    EXPECT_EQ(scope->getEnvelopeHistory().getSamplesPerPoint(), 1233);
    EXPECT_EQ(scope->getEnvelopeHistory().getCapacity(), 26815);
}
