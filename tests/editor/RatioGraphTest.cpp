// The transfer curve of a band panel, made from its record in the open headless editor and bound to the effect's
// band parameters: its slopes, knee and range, the soft knee, a graph without a threshold, changes from another
// thread, the copy, and the curve by pixels (with a sheet of curves written to transfer-curves.png).
#include "editor/bands/Vesto_RatioGraph.h"
#include "editor/common/EditorLayout.h"
#include "editor/common/GuiColours.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/IFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace EditorTest;

namespace {

constexpr int kRatio = MBCParam::bandId(0, MBCParam::kRatio);
constexpr int kThreshold = MBCParam::bandId(0, MBCParam::kThreshold);
constexpr int kSoftKnee = MBCParam::bandId(0, MBCParam::kSoftKnee);

class RatioGraphTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(editor()->open(ToolkitTest::hostWindow()));
    }
    void TearDown() override
    {
        editor()->close();
        ToolkitTest::pumpUi();
        EditorFixture::TearDown();
    }
    Vesto_RatioGraph* make(const CViewRect& r, Norix::CProperty* ratio, Norix::CProperty* threshold,
                           Norix::CProperty* knee)
    {
        Vesto_RatioGraph::CInfo info;
        info.rect = r;
        info.ratioProperty = ratio;
        info.thresholdProperty = threshold;
        info.softKneeProperty = knee;
        editor()->createView(&info, nullptr);
        return static_cast<Vesto_RatioGraph*>(info.result);
    }
    Vesto_RatioGraph* bandGraph()
    {
        const EditorLayout::Rect& r = EditorLayout::kTransferCurve;
        return make(CViewRect(r.left, r.top, r.right, r.bottom), effect->getParameter(kRatio),
                    effect->getParameter(kThreshold), effect->getParameter(kSoftKnee));
    }
    static double slope(const CViewPoint& a, const CViewPoint& b) { return (a.y - b.y) / (b.x - a.x); }
    // A property of the test (it outlives the graphs, which go when the editor closes).
    Norix::CProperty* property(float min, float max, float value)
    {
        owned.push_back(std::make_unique<Norix::CProperty>());
        owned.back()->setMin(min);
        owned.back()->setMax(max);
        owned.back()->setValue(value);
        return owned.back().get();
    }

    std::vector<std::unique_ptr<Norix::CProperty>> owned;

    ToolkitTest::SteppedClock clock;
};

} // namespace

// The editor's 38 x 38 graph: before the knee the line rises about 1:1, after it with the slope 1 / ratio; ratios
// of 10 and above all draw 1/100; a threshold of 0 dB is one straight diagonal; the threshold at its minimum puts
// the knee 10 dB of the axis above and to the right of the bottom-left end.
TEST_F(RatioGraphTest, SlopesAndKnee)
{
    setParam(*effect, kSoftKnee, 0.0f);
    Vesto_RatioGraph* g = bandGraph();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isTypeOf("Vesto_RatioGraph"));
    EXPECT_TRUE(g->isTypeOf("CControl"));
    EXPECT_EQ(g->getCurveColor(), CRgba(161, 163, 193, 255));
    EXPECT_EQ(g->getRange(), 58.0f);

    Norix::CProperty* ratioProperty = property(1.0f, 100.0f, 1.0f);
    Vesto_RatioGraph* wide = make(CViewRect(0, 0, 38, 38), ratioProperty, effect->getParameter(kThreshold), nullptr);
    const struct {
        float ratio;
        float inverse;
    } ratios[] = {{1.0f, 1.0f}, {2.0f, 0.5f}, {4.0f, 0.25f}, {9.5f, 1.0f / 9.5f}, {10.0f, 0.01f}, {20.0f, 0.01f},
                  {50.0f, 0.01f}};
    setParam(*effect, kThreshold, -20.0f);
    for (const auto& r : ratios) {
        ratioProperty->setValue(r.ratio);
        EXPECT_FLOAT_EQ(wide->getInverseRatio(), r.inverse) << r.ratio;
        const Vesto_RatioGraph::Geometry geo = wide->getGeometry();
        EXPECT_NEAR(slope(geo.knee, geo.end), r.inverse, 1e-4) << r.ratio;
        EXPECT_NEAR(slope(geo.start, geo.knee), 1.0, 0.1) << r.ratio;
    }
    // Ratio 4 on the band's own graph: the line after the knee rises a quarter as fast as the one before.
    setParam(*effect, kRatio, 4.0f);
    Vesto_RatioGraph::Geometry geo = g->getGeometry();
    EXPECT_NEAR(slope(geo.knee, geo.end), 0.25, 1e-4);
    EXPECT_NEAR(slope(geo.knee, geo.end) / slope(geo.start, geo.knee), 0.25, 0.03);
    EXPECT_EQ(geo.start, CViewPoint(50.5, 182));
    EXPECT_EQ(geo.end.x, 86.5);

    setParam(*effect, kThreshold, 0.0f);
    geo = g->getGeometry();
    EXPECT_EQ(geo.knee.x, 86.5);
    EXPECT_EQ(geo.knee.y, 144.0);
    EXPECT_EQ(geo.end.y, 144.0);

    setParam(*effect, kThreshold, -48.0f);
    EXPECT_EQ(g->getThresholdDepth(), 48.0f);
    geo = g->getGeometry();
    EXPECT_NEAR(geo.knee.x, 50.5 + 36.0 * 10.0 / 58.0, 1e-3);
    EXPECT_NEAR(geo.knee.y, 144.0 + 36.0 * 48.0 / 58.0, 1e-3);
}

// The soft knee rounds the corner over the last 20 pixels before it, never left of the left edge nor below the
// bottom; without it the corner is sharp.
TEST_F(RatioGraphTest, SoftKnee)
{
    Vesto_RatioGraph* g = bandGraph();
    setParam(*effect, kRatio, 4.0f);
    setParam(*effect, kSoftKnee, 0.0f);
    EXPECT_FALSE(g->getSoftKnee());
    Vesto_RatioGraph::Geometry geo = g->getGeometry();
    EXPECT_EQ(geo.kneeLeave, geo.knee);
    setParam(*effect, kSoftKnee, 1.0f);
    const struct {
        float threshold;
    } cases[] = {{-10.0f}, {-30.0f}, {-48.0f}, {0.0f}};
    for (const auto& c : cases) {
        setParam(*effect, kThreshold, c.threshold);
        geo = g->getGeometry();
        EXPECT_EQ(geo.kneeLeave.x, std::max(50.5, geo.knee.x - 20)) << c.threshold;
        EXPECT_EQ(geo.kneeLeave.y, std::min(182.0, geo.knee.y + 20)) << c.threshold;
        EXPECT_GE(geo.kneeLeave.x, 50.5);
        EXPECT_LE(geo.kneeLeave.y, 182.0);
    }
}

// Without a threshold property the range is defined from the start (58 dB) and the curve is finite; a missing
// property keeps its start values (10:1, 49 dB, soft knee on).
TEST_F(RatioGraphTest, WithoutProperties)
{
    Vesto_RatioGraph* g = make(CViewRect(0, 0, 38, 38), nullptr, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getRange(), 58.0f);
    EXPECT_EQ(g->getInverseRatio(), 0.1f);
    EXPECT_EQ(g->getThresholdDepth(), 49.0f);
    EXPECT_TRUE(g->getSoftKnee());
    const Vesto_RatioGraph::Geometry geo = g->getGeometry();
    for (double v : {geo.knee.x, geo.knee.y, geo.end.x, geo.end.y, geo.kneeLeave.x, geo.kneeLeave.y})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(geo.knee.y, 0.0);
    EXPECT_LT(geo.knee.y, 38.0);
    g->setDirty(true);
    ToolkitTest::pumpUi();
}

// A change made on another thread (a host's automation) reaches the graph at the next idle pass; a copy carries
// the values and follows nothing.
TEST_F(RatioGraphTest, OtherThreadsAndCopies)
{
    Vesto_RatioGraph* g = bandGraph();
    setParam(*effect, kRatio, 2.0f);
    std::thread host([&] { setParam(*effect, kRatio, 4.0f); });
    host.join();
    EXPECT_EQ(g->getInverseRatio(), 0.5f);
    ToolkitTest::pumpUi();
    EXPECT_EQ(g->getInverseRatio(), 0.25f);

    Vesto::CView* copy = g->newCopy();
    auto* c = static_cast<Vesto_RatioGraph*>(copy);
    EXPECT_EQ(c->getInverseRatio(), 0.25f);
    EXPECT_EQ(c->getRange(), g->getRange());
    setParam(*effect, kRatio, 2.0f);
    EXPECT_EQ(c->getInverseRatio(), 0.25f);
    copy->forget();
}

// By pixels: the thick line passes through the middle of each straight segment; a sheet of curves goes to
// transfer-curves.png.
TEST_F(RatioGraphTest, CurvesByPixels)
{
    CFrame* frame = editor()->getFrame();
    std::vector<Vesto_RatioGraph*> graphs;
    const float ratios[] = {1.5f, 2.0f, 4.0f, 10.0f};
    const float thresholds[] = {-6.0f, -24.0f, -40.0f};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 8; ++col) {
            // On the empty, dark middle of the editor (the display's place), so the curves stand out.
            const double x = 130 + col * 72.0, y = 75 + row * 72.0;
            graphs.push_back(make(CViewRect(x + 0.5, y, x + 38.5, y + 38), property(1, 10, ratios[col % 4]),
                                  property(-48, 0, thresholds[row]), property(0, 1, col < 4 ? 0.0f : 1.0f)));
        }
    frame->setDirty(true);
    ToolkitTest::pumpUi();
    ToolkitTest::pumpUi();
    PlatWindow* window = static_cast<PlatWindow*>(frame->getPlatformFrame()->getSystemWindow());
    const PlatSurface& surface = window->getSurface();
    std::printf("sheet: %s\n", ToolkitTest::saveSurface(surface, "transfer-curves.png").c_str());

    for (Vesto_RatioGraph* g : graphs) {
        const Vesto_RatioGraph::Geometry geo = g->getGeometry();
        const CViewPoint before((geo.start.x + geo.kneeLeave.x) / 2, (geo.start.y + geo.kneeLeave.y) / 2);
        // After the knee: the middle of the straight segment, or a point of the rounded curve near its end (a cubic
        // from kneeLeave with the knee as its second control point).
        CViewPoint after((geo.knee.x + geo.end.x) / 2, (geo.knee.y + geo.end.y) / 2);
        if (g->getSoftKnee()) {
            const double t = 0.85, u = 1 - t;
            after = CViewPoint((u * u * u + 3 * u * u * t) * geo.kneeLeave.x + 3 * u * t * t * geo.knee.x +
                                   t * t * t * geo.end.x,
                               (u * u * u + 3 * u * u * t) * geo.kneeLeave.y + 3 * u * t * t * geo.knee.y +
                                   t * t * t * geo.end.y);
        }
        for (const CViewPoint& pt : {before, after}) {
            if (pt.x <= geo.start.x + 1)
                continue;
            const CRgba c = ToolkitTest::surfacePixel(surface, static_cast<int>(pt.x), static_cast<int>(pt.y));
            EXPECT_GT(c.blue, 150) << pt.x << "," << pt.y;
        }
    }
}
