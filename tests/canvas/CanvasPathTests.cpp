// Path building (commands read back from the path), shapes, drawPath's modes and the render step: solid, comp-op,
// gradients and the pattern fill.
#include <algorithm>
#include <cmath>
#include <random>

#include "canvas/CanvasImpl.h"
#include "tests/canvas/CanvasFixture.h"

namespace {

struct Entry {
    unsigned cmd;
    double x, y;
};

std::vector<Entry> pathOf(const VectorCanvas& canvas)
{
    std::vector<Entry> out;
    for (unsigned i = 0; i < canvas.getPathVertexCount(); ++i) {
        Entry e{};
        e.cmd = canvas.getPathVertex(i, &e.x, &e.y);
        out.push_back(e);
    }
    return out;
}

constexpr unsigned kEndClose = kPathEndPoly | kPathFlagClose;

TEST(CanvasPath, CloseAndSmoothCurveOnlyAfterAVertex)
{
    CanvasOn c(10, 10);
    VectorCanvas& v = c.canvas;
    v.closePolygon();
    v.smoothCubicCurveTo(1, 1, 2, 2);
    EXPECT_EQ(v.getPathVertexCount(), 0u);
    v.arcTo(5, 5, 0, false, true, 3, 4);  // no current point: a move-to at the end point
    ASSERT_EQ(v.getPathVertexCount(), 1u);
    double x, y;
    EXPECT_EQ(v.getPathVertex(0, &x, &y), (unsigned)kPathMoveTo);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    v.closePolygon();  // after a lone move-to: appended
    v.closePolygon();  // twice in a row: once
    EXPECT_EQ(v.getPathVertexCount(), 2u);
    EXPECT_EQ(v.getPathVertex(1, nullptr, nullptr), kEndClose);
    v.smoothCubicCurveTo(1, 1, 2, 2);  // last command end-poly: nothing
    EXPECT_EQ(v.getPathVertexCount(), 2u);
    EXPECT_EQ(v.getPathVertex(99, &x, &y), (unsigned)kPathStop);
}

TEST(CanvasPath, SmoothCubicMirrorsThePreviousControlPoint)
{
    CanvasOn c(10, 10);
    VectorCanvas& v = c.canvas;
    v.moveTo(0, 0);
    v.lineTo(10, 0);
    v.smoothCubicCurveTo(20, 10, 30, 0);  // first control = current point
    v.smoothCubicCurveTo(50, 10, 60, 0);  // first control = mirror of (20, 10) about (30, 0) = (40, -10)
    const std::vector<Entry> p = pathOf(v);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[2].cmd, (unsigned)kPathCurve4);
    EXPECT_EQ(p[2].x, 10);
    EXPECT_EQ(p[2].y, 0);
    EXPECT_EQ(p[5].x, 40);
    EXPECT_EQ(p[5].y, -10);
    EXPECT_EQ(p[7].x, 60);
}

TEST(CanvasPath, PolygonPolylineAndStarOutlines)
{
    CanvasOn c(10, 10);
    VectorCanvas& v = c.canvas;
    v.drawPolygon(nullptr, 0);
    ASSERT_EQ(v.getPathVertexCount(), 1u);
    EXPECT_EQ(v.getPathVertex(0, nullptr, nullptr), kEndClose);
    v.drawPolyline(nullptr, 0);
    EXPECT_EQ(v.getPathVertexCount(), 0u);
    const double xy[] = {1, 1, 8, 1, 4, 8};
    v.drawPolygon(xy, 3);
    v.closePolygon();  // already closed: unchanged
    EXPECT_EQ(v.getPathVertexCount(), 4u);
    v.drawStar(0, 0, 10, 20, 0, 0);
    EXPECT_EQ(v.getPathVertexCount(), 0u);
    v.drawStar(0, 0, 10, 20, 0, -3);
    EXPECT_EQ(v.getPathVertexCount(), 0u);
    v.drawStar(0, 0, 10, 20, 0, 5);
    const std::vector<Entry> p = pathOf(v);
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p[0].cmd, (unsigned)kPathMoveTo);
    EXPECT_EQ(p[0].x, 20);
    EXPECT_EQ(p[0].y, 0);
    EXPECT_NEAR(p[1].x, 10 * std::cos(0.6283185307179586), 1e-12);
    EXPECT_NEAR(p[1].y, 10 * std::sin(0.6283185307179586), 1e-12);
    EXPECT_EQ(p[10].cmd, kEndClose);
}

TEST(CanvasPath, ArcsEllipsesAndRings)
{
    CanvasOn c(10, 10);
    VectorCanvas& v = c.canvas;
    v.noFill();
    v.drawArc(50, 50, 10, 10, 0, 0);  // sweep 0: two coincident points
    std::vector<Entry> p = pathOf(v);
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p.front().x, p.back().x);
    EXPECT_NE(p.back().cmd, kEndClose);  // open
    v.drawEllipse(0, 0, 10, 5);
    p = pathOf(v);
    EXPECT_EQ(p.front().cmd, (unsigned)kPathMoveTo);
    EXPECT_EQ(p.front().x, 10);
    EXPECT_EQ(p.back().cmd, kEndClose);
    // addEllipse appends a contour after what is there.
    v.resetPath();
    v.moveTo(1, 1);
    v.lineTo(2, 2);
    v.addEllipse(5, 5, 2, 2, 1);
    p = pathOf(v);
    EXPECT_EQ(p[2].cmd, (unsigned)kPathMoveTo);
    EXPECT_EQ(p.back().cmd, kEndClose);
    // A ring with equal radii traces the arc there and back, closed.
    v.drawRingSegment(0, 0, 10, 10, 10, 10, 0, 1.0);
    p = pathOf(v);
    EXPECT_EQ(p.back().cmd, kEndClose);
    EXPECT_NEAR(p.front().x, p[p.size() - 2].x, 1e-9);
    EXPECT_NEAR(p.front().y, p[p.size() - 2].y, 1e-9);
}

TEST(CanvasPath, NestedEllipsesOfOppositeDirectionLeaveAHole)
{
    CanvasOn c(40, 40);
    c.canvas.setFillColor(CanvasColor{255, 255, 255, 255});
    c.canvas.addEllipse(20, 20, 15, 15, 1);
    c.canvas.addEllipse(20, 20, 6, 6, 0);
    c.canvas.drawPath(0);
    EXPECT_EQ(c.at(20, 20).a, 0);
    EXPECT_EQ(c.at(20, 10), (Bgra{255, 255, 255, 255}));
    // Same direction: no hole.
    CanvasOn d(40, 40);
    d.canvas.addEllipse(20, 20, 15, 15, 1);
    d.canvas.addEllipse(20, 20, 6, 6, 1);
    d.canvas.drawPath(0);
    EXPECT_EQ(d.at(20, 20), (Bgra{255, 255, 255, 255}));
}

TEST(CanvasPath, RoundedRectanglesOrderCornersAndNormaliseRadii)
{
    CanvasOn c(10, 10);
    VectorCanvas& v = c.canvas;
    v.drawRoundedRect(0, 0, 20, 10, 3);
    const std::vector<Entry> a = pathOf(v);
    v.drawRoundedRect(20, 10, 0, 0, 3);
    const std::vector<Entry> b = pathOf(v);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
    // A radius larger than the rectangle allows is scaled down: the outline stays inside it.
    v.drawRoundedRectCorners(0, 0, 20, 10, 50, 0, 0, 0);
    for (const Entry& e : pathOf(v)) {
        if ((e.cmd & kPathCommandMask) != kPathEndPoly) {
            EXPECT_GE(e.x, -1e-9);
            EXPECT_LE(e.y, 10 + 1e-9);
        }
    }
    // The arc step follows the transform: a magnified rectangle gets more points.
    v.drawRoundedRect(0, 0, 20, 10, 5);
    const size_t plain = v.getPathVertexCount();
    v.setTransform(CanvasTransform::scaling(8, 8));
    v.drawRoundedRect(0, 0, 20, 10, 5);
    EXPECT_GT(v.getPathVertexCount(), plain);
    // drawRoundedRectXY keeps the arc scale 1 whatever the transform.
    v.drawRoundedRectXY(0, 0, 20, 10, 5, 5);
    const size_t magnifiedXY = v.getPathVertexCount();
    v.setTransform(CanvasTransform{});
    v.drawRoundedRectXY(0, 0, 20, 10, 5, 5);
    EXPECT_EQ(v.getPathVertexCount(), magnifiedXY);
    EXPECT_LT(magnifiedXY, plain);  // identity: the siblings' scale is 2
}

TEST(CanvasPath, RoundedQuadWalksItsFourCorners)
{
    CanvasOn c(60, 60);
    VectorCanvas& v = c.canvas;
    v.noLine();
    v.setFillColor(CanvasColor{255, 255, 255, 255});
    v.drawRoundedQuad(10, 10, 50, 10, 50, 50, 10, 50, 0, 0, 0, 0);
    const std::vector<Entry> p = pathOf(v);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front().cmd, (unsigned)kPathMoveTo);
    EXPECT_EQ(p.back().cmd, (unsigned)(kEndClose | kPathFlagCcw));
    // Square corners: the whole square is filled.
    EXPECT_EQ(c.at(10, 10), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(c.at(49, 49), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(c.at(50, 50).a, 0);
}

// drawPath's modes over a triangle whose chord from (0, 10) to (0, 0) is left open.
TEST(CanvasPath, DrawPathModes)
{
    struct Case {
        int mode;
        bool fillVisible, lineVisible;
        double width;
        bool expectFillInside, expectLineOnEdge;
        int insideRed;  // red of the interior pixel when it is painted
    };
    const Case cases[] = {
        {0, true, true, 1, true, false, 255},  {0, false, true, 1, false, false, 0},
        {1, true, true, 1, false, true, 0},    {1, true, true, 0, false, false, 0},
        {2, true, false, 1, true, false, 255}, {2, true, true, 1, true, true, 255},
        {3, true, true, 1, true, false, 0},    {4, true, true, 1, false, false, 0},
    };
    for (const Case& k : cases) {
        CanvasOn c(40, 40);
        VectorCanvas& v = c.canvas;
        if (k.fillVisible) {
            v.setFillColor(CanvasColor{255, 0, 0, 255});
        } else {
            v.noFill();
        }
        if (k.lineVisible) {
            v.setLineColor(CanvasColor{0, 0, 255, 255});
        } else {
            v.noLine();
        }
        v.setLineWidth(k.width);
        v.moveTo(5, 5);
        v.lineTo(35, 5);
        v.lineTo(5, 35);
        v.drawPath(k.mode);
        EXPECT_EQ(v.getPathVertexCount(), 3u);  // the path is never changed by drawing
        const Bgra inside = c.at(12, 12);
        EXPECT_EQ(inside.a != 0, k.expectFillInside) << "mode " << k.mode;
        if (k.expectFillInside) {
            EXPECT_EQ(inside.r, k.insideRed) << "mode " << k.mode;
        }
        // The top edge lies on y = 5: its stroke covers rows 4 and 5 half each.
        EXPECT_EQ(c.at(20, 4).a != 0, k.expectLineOnEdge) << "mode " << k.mode;
        // The open chord x = 5 is never stroked.
        EXPECT_EQ(c.at(4, 20).a, 0) << "mode " << k.mode;
    }
}

TEST(CanvasPath, PixelAlignedFillsAreExact)
{
    CanvasOn c(20, 20, 0xFF000000);
    c.canvas.noLine();
    c.canvas.setFillColor(CanvasColor{10, 200, 30, 255});
    c.canvas.drawRectangle(2, 3, 12, 9);
    for (unsigned y = 0; y < 20; ++y) {
        for (unsigned x = 0; x < 20; ++x) {
            const bool in = x >= 2 && x < 12 && y >= 3 && y < 9;
            ASSERT_EQ(c.at(x, y), in ? (Bgra{30, 200, 10, 255}) : (Bgra{0, 0, 0, 255})) << x << "," << y;
        }
    }
    // Swapped corners: the same rectangle with the opposite winding.
    CanvasOn d(20, 20, 0xFF000000);
    d.canvas.noLine();
    d.canvas.setFillColor(CanvasColor{10, 200, 30, 255});
    d.canvas.drawRectangle(12, 9, 2, 3);
    EXPECT_EQ(d.pixels.words, c.pixels.words);
}

TEST(CanvasPath, ScalingTransformScalesTheStroke)
{
    CanvasOn c(40, 40);
    c.canvas.setTransform(CanvasTransform::scaling(2, 2));
    c.canvas.setLineColor(CanvasColor{255, 255, 255, 255});
    c.canvas.setLineWidth(1);
    c.canvas.drawLine(2, 5, 15, 5);  // device y 10, 2 px thick: rows 9 and 10
    EXPECT_EQ(c.at(15, 9), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(c.at(15, 10), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(c.at(15, 8).a, 0);
    EXPECT_EQ(c.at(15, 11).a, 0);
}

TEST(CanvasPath, PlusAddsWhilePlainAlphaReplaces)
{
    for (int mode : {12, 28}) {
        CanvasOn c(10, 10, 0xFF000000);
        c.canvas.setBlendMode(mode);
        c.canvas.noLine();
        c.canvas.setFillColor(CanvasColor{100, 0, 0, 255});
        c.canvas.drawRectangle(0, 0, 10, 10);
        c.canvas.drawRectangle(0, 0, 10, 10);
        EXPECT_EQ(c.at(5, 5), (Bgra{0, 0, mode == 12 ? 200 : 100, 255})) << mode;
    }
}

TEST(CanvasPath, LinearGradientIsConstantBeyondItsEnds)
{
    CanvasOn c(200, 4);
    c.canvas.setTransform(CanvasTransform::translation(50, 0));
    c.canvas.noLine();
    const CanvasColor c1{255, 0, 0, 255}, c2{0, 0, 255, 255};
    c.canvas.setFillLinearGradient(0, 0, 100, 0, c1, c2, 1.0);
    c.canvas.drawRectangle(-50, 0, 150, 4);
    for (unsigned x = 0; x < 50; ++x) {
        ASSERT_EQ(c.at(x, 2), (Bgra{0, 0, 255, 255})) << x;
    }
    for (unsigned x = 151; x < 200; ++x) {
        ASSERT_EQ(c.at(x, 2), (Bgra{255, 0, 0, 255})) << x;
    }
    // In between the colours ramp monotonically.
    EXPECT_GT(c.at(100, 2).r, c.at(120, 2).r);
    // A later solid colour ends the gradient.
    c.canvas.setFillColor(CanvasColor{0, 255, 0, 255});
    c.canvas.drawRectangle(-50, 0, 150, 4);
    EXPECT_EQ(c.at(10, 2), (Bgra{0, 255, 0, 255}));
}

// A linear gradient's fill blends what AGG's own gradient span blends, byte for byte, whether a span is taken as
// one colour (the gradient runs across it) or per pixel: random polygons over a random background, gradients at
// every kind of angle (exactly vertical and horizontal, nearly so, diagonal, scaled), translucent and opaque
// tables, the plain and the comp-op pixel formats, clip boxes cutting the spans.
TEST(CanvasPath, LinearGradientSpansBlendWhatTheGradientSpanBlends)
{
    using namespace CanvasDetail;
    std::mt19937 random(7);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double angles[] = {0.0, M_PI / 2, -M_PI / 2, M_PI, 1e-9, M_PI / 2 + 1e-7, 0.3, 2.2};
    constexpr unsigned kW = 97, kH = 61;
    for (int round = 0; round < 160; ++round) {
        Paint paint;
        paint.gradientKind = 1;
        const bool opaque = round % 4 == 0;
        for (unsigned i = 0; i < GradientTable::size(); ++i) {
            paint.table.entries[i] = agg::rgba8(random() & 255, random() & 255, random() & 255,
                                                opaque ? 255 : (round % 4 == 1 ? 0 : random() & 255));
        }
        agg::trans_affine m;
        m *= agg::trans_affine_rotation(angles[round % 8]);
        m *= agg::trans_affine_translation(uniform(-20, 120), uniform(-20, 80));
        m *= agg::trans_affine_scaling(uniform(0.5, 2.0));
        m.invert();
        paint.matrix = m;
        paint.d1 = round % 3 == 0 ? uniform(-10, 10) : 0.0;
        paint.d2 = uniform(0.5, 90);

        PixelBuffer background(kW, kH);
        for (uint32_t& w : background.words) {
            w = (uint32_t)random();
        }
        PixelBuffer ours = background, theirs = background;
        agg::rasterizer_scanline_aa<> rasterizer;
        agg::path_storage path;
        path.move_to(uniform(-10, kW + 10), uniform(-10, kH + 10));
        for (int v = 0; v < 6; ++v) {
            path.line_to(uniform(-10, kW + 10), uniform(-10, kH + 10));
        }
        path.close_polygon();
        const int x1 = round % 5 == 0 ? (int)uniform(0, 40) : 0, y1 = round % 5 == 0 ? (int)uniform(0, 30) : 0;
        auto draw = [&](PixelBuffer& target, bool reference) {
            agg::rendering_buffer rows(target.bytes(), kW, kH, (int)kW * 4);
            PixFmt plain(rows);
            agg::pixfmt_bgra32 aggPlain(rows); // the reference blends with AGG's own pixel format
            PixFmtComp comp(rows, round % 2 == 0 ? kCompSrcOver : kCompPlus);
            RenBase plainBase(plain);
            agg::renderer_base<agg::pixfmt_bgra32> aggPlainBase(aggPlain);
            RenBaseComp compBase(comp);
            plainBase.clip_box(x1, y1, kW - 1 - x1 / 2, kH - 1 - y1 / 2);
            aggPlainBase.clip_box(x1, y1, kW - 1 - x1 / 2, kH - 1 - y1 / 2);
            compBase.clip_box(x1, y1, kW - 1 - x1 / 2, kH - 1 - y1 / 2);
            rasterizer.reset();
            rasterizer.add_path(path);
            agg::scanline_u8 scanline;
            SpanAllocator spans;
            const bool useComp = round % 3 == 1;
            if (reference) {
                Interpolator interpolator(paint.matrix);
                agg::gradient_x function;
                agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_x, GradientTable> span(
                    interpolator, function, paint.table, paint.d1, paint.d2);
                if (useComp) {
                    agg::render_scanlines_aa(rasterizer, scanline, compBase, spans, span);
                } else {
                    agg::render_scanlines_aa(rasterizer, scanline, aggPlainBase, spans, span);
                }
            } else if (useComp) {
                CompSolidRen solid(compBase);
                renderWithPaint(rasterizer, scanline, compBase, solid, paint, spans);
            } else {
                SolidRen solid(plainBase);
                renderWithPaint(rasterizer, scanline, plainBase, solid, paint, spans);
            }
        };
        draw(ours, false);
        draw(theirs, true);
        ASSERT_EQ(ours.words, theirs.words) << "round " << round;
        if (round % 4 != 1) {
            ASSERT_NE(ours.words, background.words) << "round " << round;
        }
    }
}

TEST(CanvasPath, RadialGradientByDistanceFromTheCentre)
{
    CanvasOn c(60, 60);
    c.canvas.noLine();
    c.canvas.setFillRadialGradient(30, 30, 20, CanvasColor{255, 255, 255, 255}, CanvasColor{0, 0, 0, 255}, 1.0);
    c.canvas.drawRectangle(0, 0, 60, 60);
    EXPECT_GT(c.at(30, 30).r, 200);
    EXPECT_EQ(c.at(0, 0), (Bgra{0, 0, 0, 255}));
    // Pixel centres 39.5 and 20.5 lie 9.5 from the centre either side.
    EXPECT_EQ(c.at(39, 29), c.at(20, 29));
    EXPECT_EQ(c.at(29, 39), c.at(29, 20));
}

TEST(CanvasPath, PatternFillRepeatsReflectsAndRefusesEmptyPatterns)
{
    // A 2 x 1 pattern: premultiplied red then blue.
    PixelBuffer tile(2, 1);
    tile.set(0, 0, Bgra{0, 0, 255, 255});
    tile.set(1, 0, Bgra{255, 0, 0, 255});
    struct Case {
        int wrapX, wrapY, offsetX;
        std::vector<int> reds;  // red of columns 0..5
    };
    const Case cases[] = {
        {0, 0, 0, {255, 0, 255, 0, 255, 0}},
        {0, 0, 1, {0, 255, 0, 255, 0, 255}},
        {1, 0, 0, {255, 0, 0, 255, 255, 0}},  // reflect: 0 1 1 0 0 1
        {1, 1, 0, {0, 0, 0, 0, 0, 0}},        // reflect both ways: not drawn
    };
    for (const Case& k : cases) {
        CanvasOn c(6, 2);
        CanvasPattern pattern;
        pattern.image = tile.image();
        pattern.wrapX = k.wrapX;
        pattern.wrapY = k.wrapY;
        pattern.offsetX = k.offsetX;
        c.canvas.setPattern(pattern);
        c.canvas.setPatternEnabled(true);
        c.canvas.noLine();
        c.canvas.drawRectangle(0, 0, 6, 2);
        for (unsigned x = 0; x < 6; ++x) {
            EXPECT_EQ(c.at(x, 1).r, k.reds[x]) << k.wrapX << k.wrapY << k.offsetX << " x " << x;
        }
    }
    CanvasOn c(6, 2);
    CanvasPattern empty;
    empty.image = CanvasImage::make(tile.bytes(), 0, 1, 8);
    c.canvas.setPattern(empty);
    c.canvas.setPatternEnabled(true);
    c.canvas.drawRectangle(0, 0, 6, 2);
    EXPECT_EQ(c.at(2, 1).a, 0);
}

}  // namespace

// A curve of one vertex per column with level stretches (as the spectra draw them) gives the same pixels whether
// the stretches' inner vertices are left out (lineToColumns) or not, filled with a gradient and stroked or only
// stroked, for several line widths, transforms that keep y apart from x, and rows at pixel centres or anywhere;
// under a rotation every vertex is kept.
TEST(CanvasPath, LevelStretchesLeftOutChangeNoPixel)
{
    constexpr unsigned kW = 180, kH = 90;
    Random random(2024);
    const CanvasTransform transforms[] = {
        CanvasTransform{},
        CanvasTransform::translation(0.3, -0.6),
        CanvasTransform::scaling(0.7, 1.3).then(CanvasTransform::translation(4.0, 2.5)),
        CanvasTransform::rotation(0.2),
    };
    const double widths[] = {1.0, 0.75, 2.5, 7.0};
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Stretches of 1 to 40 columns, at rows that jump or stay near.
        const bool centred = round % 2 == 0;
        std::vector<double> rows;
        while (rows.size() < 160) {
            double row = rows.empty() ? 40.0 : rows.back() + random.between(-12.0, 12.0);
            row = std::clamp(row, 3.0, 80.0);
            row = centred ? std::floor(row) + 0.5 : row;
            for (int n = 1 + random.below(40); n > 0 && rows.size() < 160; --n)
                rows.push_back(row);
        }
        const int count = (int)rows.size();
        const double x0 = centred ? 8.5 : 8.0 + random.between(0.0, 1.0);
        const CanvasTransform& transform = transforms[round % 4];
        const double width = widths[(round / 4) % 4];
        const bool filled = round % 3 != 2;
        PixelBuffer pictures[2] = {PixelBuffer(kW, kH, 0xFF203040u), PixelBuffer(kW, kH, 0xFF203040u)};
        unsigned vertices[2] = {};
        for (int k = 0; k < 2; ++k) {
            VectorCanvas canvas;
            canvas.attach(pictures[k].bytes(), kW, kH, (int)kW * 4);
            canvas.setTransform(transform);
            canvas.resetPath();
            canvas.moveTo(x0 - 3.0, 84.0);
            if (k == 0) {
                canvas.lineToColumns(x0, rows.data(), count);
            } else {
                for (int i = 0; i < count; ++i)
                    canvas.lineTo(x0 + i, rows[(size_t)i]);
            }
            if (filled) {
                canvas.lineTo(x0 + count + 2.0, 84.0);
                canvas.closePolygon();
            }
            vertices[k] = canvas.getPathVertexCount();
            canvas.setLineWidth(width);
            canvas.setLineColor(CanvasColor{161, 163, 193, 200});
            canvas.setFillLinearGradient(0, 2, 0, 84, CanvasColor{193, 161, 163, 160}, CanvasColor{193, 161, 163, 30},
                                         0.7);
            canvas.drawPath(filled ? 2 : 1);
        }
        if (transform.shy != 0.0)
            EXPECT_EQ(vertices[0], vertices[1]);
        else
            EXPECT_LT(vertices[0], vertices[1]) << "level stretches left out";
        for (unsigned y = 0; y < kH; ++y)
            for (unsigned x = 0; x < kW; ++x)
                ASSERT_EQ(pictures[0].at(x, y), pictures[1].at(x, y)) << "pixel " << x << ", " << y;
    }
}
