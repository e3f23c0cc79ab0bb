// The draw context: its own offscreen, clips and offsets, the style switch, draw modes, single pixels, fonts and
// text by measures, and the polygon path builder.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPathBuilder.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/drawing/CWin32Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ToolkitTest;

namespace {

// The shared default font's size is part of the toolkit's state: every test that changes it puts 12 back.
struct DefaultFontSize {
    ~DefaultFontSize()
    {
        Vesto::defaultFont->setSize(12.0);
        Vesto::defaultFont->setStyle(0);
    }
};

CRgba contextPixel(CPaintContext& context, int x, int y)
{
    return context.getPixel(x, y);
}

// Rows of the rectangle (caller coordinates of a context without offset) holding any non-black pixel, as runs.
std::vector<std::pair<int, int>> inkBands(CPaintContext& context, int left, int top, int right, int bottom)
{
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = top; y < bottom; ++y) {
        bool ink = false;
        for (int x = left; x < right && !ink; ++x) {
            const CRgba p = context.getPixel(x, y);
            ink = p.red > 40 || p.green > 40 || p.blue > 40;
        }
        if (ink && !inBand)
            bands.emplace_back(y, y);
        if (ink)
            bands.back().second = y;
        inBand = ink;
    }
    return bands;
}

// Leftmost and rightmost columns holding ink in rows top..bottom - 1.
std::pair<int, int> inkColumns(CPaintContext& context, int left, int top, int right, int bottom)
{
    int first = -1, last = -1;
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            const CRgba p = context.getPixel(x, y);
            if (p.red > 40 || p.green > 40 || p.blue > 40) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

void clearBlack(CPaintContext& context)
{
    context.getCanvas()->clearAll(0, 0, 0, 255);
}

} // namespace

TEST(PaintContextTest, WithoutAFrameItDrawsOnItsOwnThousandPixelOffscreen)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    ASSERT_NE(context.getCanvas(), nullptr);
    ASSERT_NE(context.getOffscreen(), nullptr);
    EXPECT_EQ(context.getOffscreen()->getWidth(), 1000);
    EXPECT_EQ(context.getOffscreen()->getHeight(), 1000);
    CViewRect clip;
    EXPECT_EQ(context.getClipRect(clip), rect(0, 0, 1000, 1000));
    EXPECT_EQ(context.getLineColor(), Vesto::whiteColor);
    EXPECT_EQ(context.getFillColor(), Vesto::blackColor);
    EXPECT_EQ(context.getFont(), Vesto::defaultFont);
    context.setFillColor(CRgba(1, 2, 3, 255));
    context.drawRect(rect(10, 10, 20, 20), 1);
    EXPECT_EQ(contextPixel(context, 10, 10), CRgba(1, 2, 3, 255));
    EXPECT_EQ(contextPixel(context, 19, 19), CRgba(1, 2, 3, 255));
    EXPECT_EQ(contextPixel(context, 20, 20), CRgba(0, 0, 0, 0));
    // The offscreen's rows lie bottom-up: image row 10 is memory row 989.
    const unsigned char* p = context.getOffscreen()->getPixels() + 989 * 4000 + 40;
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[2], 1);
}

TEST(PaintContextTest, GetPixelOutsideTheBufferIsTransparentBlack)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    context.getCanvas()->clearAll(9, 9, 9, 255);
    EXPECT_EQ(context.getPixel(999, 999), CRgba(9, 9, 9, 255));
    EXPECT_EQ(context.getPixel(1000, 0), CRgba(0, 0, 0, 0));
    EXPECT_EQ(context.getPixel(0, 1000), CRgba(0, 0, 0, 0));
    EXPECT_EQ(context.getPixel(-1, 5), CRgba(0, 0, 0, 0));
    EXPECT_EQ(context.getPixel(1e300, 5), CRgba(0, 0, 0, 0));
    context.setCanvas(nullptr);
    EXPECT_EQ(context.getPixel(1, 1), CRgba(0, 0, 0, 0));
}

TEST(PaintContextTest, StyleSwitchStaysInForceOnTheCanvas)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setLineColor(Vesto::whiteColor);
    context.setFillColor(Vesto::redColor);
    context.drawRect(rect(10, 10, 30, 30), 1); // fill only: the canvas line colour is now transparent
    context.drawLine(5, 50, 60, 50);
    EXPECT_EQ(contextPixel(context, 30, 50), CRgba(0, 0, 0, 255)) << "no line without a new line colour";
    context.setLineColor(Vesto::greenColor);
    context.drawLine(5, 50.5, 60, 50.5);
    EXPECT_EQ(contextPixel(context, 30, 50), CRgba(0, 255, 0, 255));
    // Stroke only leaves the inside alone.
    context.drawEllipse(rect(100, 100, 140, 140), 0);
    EXPECT_EQ(contextPixel(context, 120, 120), CRgba(0, 0, 0, 255));
    EXPECT_GT(contextPixel(context, 120, 100).green, 60);
    context.drawEllipse(rect(200, 100, 240, 140), 2);
    EXPECT_EQ(contextPixel(context, 220, 120), CRgba(255, 0, 0, 255));
}

TEST(PaintContextTest, DrawModeFourIsAdditive)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    context.setDrawMode(4);
    EXPECT_EQ(context.getCanvas()->getBlendMode(), kCompPlus);
    context.setDrawMode(3);
    EXPECT_EQ(context.getCanvas()->getBlendMode(), kBlendAlpha);
    clearBlack(context);
    context.setFillColor(CRgba(100, 0, 0, 255));
    context.drawRect(rect(0, 0, 10, 10), 1);
    context.setDrawMode(4);
    context.drawRect(rect(0, 0, 10, 10), 1);
    EXPECT_EQ(contextPixel(context, 5, 5).red, 200);
}

TEST(PaintContextTest, ClipIsInclusiveForPixelsAndEndsShapesAtItsEdge)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setClipRect(rect(0, 0, 10, 10));
    context.setFillColor(Vesto::whiteColor);
    context.drawRect(rect(0, 0, 20, 20), 1);
    EXPECT_EQ(contextPixel(context, 9, 9), CRgba(255, 255, 255, 255));
    EXPECT_EQ(contextPixel(context, 10, 5), CRgba(0, 0, 0, 255)) << "the fill ends at the half-open edge";
    context.blendPixel(10, 6, Vesto::redColor);
    EXPECT_EQ(contextPixel(context, 10, 5), CRgba(255, 0, 0, 255)) << "a single pixel reaches column 10";
    context.blendPixel(11, 6, Vesto::redColor);
    EXPECT_EQ(contextPixel(context, 11, 5), CRgba(0, 0, 0, 255));
}

TEST(PaintContextTest, BlendPixelLandsOneRowUp)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setOffset(CViewPoint(10, 20));
    context.blendPixel(5, 5, Vesto::whiteColor);
    EXPECT_EQ(contextPixel(context, 15, 24), CRgba(255, 255, 255, 255));
    EXPECT_EQ(contextPixel(context, 15, 25), CRgba(0, 0, 0, 255));
}

TEST(PaintContextTest, ShapesAndClipsFollowTheOffset)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setOffset(CViewPoint(100, 50));
    context.setClipRect(rect(0, 0, 20, 20));
    CViewRect clip;
    EXPECT_EQ(context.getClipRect(clip), rect(0, 0, 20, 20));
    double x1, y1, x2, y2;
    context.getCanvas()->getClipBox(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(y2, 70);
    context.setFillColor(Vesto::whiteColor);
    context.drawRect(rect(-10, -10, 40, 40), 1);
    EXPECT_EQ(contextPixel(context, 100, 50), CRgba(255, 255, 255, 255));
    EXPECT_EQ(contextPixel(context, 119, 69), CRgba(255, 255, 255, 255));
    EXPECT_EQ(contextPixel(context, 120, 60), CRgba(0, 0, 0, 255));
    EXPECT_EQ(contextPixel(context, 99, 60), CRgba(0, 0, 0, 255));
}

TEST(PaintContextTest, DrawStringRestoresTheClipAndDrawsNothingInOnePixel)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setOffset(CViewPoint(3, 4));
    context.setClipRect(rect(0, 0, 300, 200));
    context.drawString("Hg", rect(10, 10, 100, 11), true, 0);
    EXPECT_TRUE(inkBands(context, 0, 0, 200, 100).empty());
    CViewRect clip;
    EXPECT_EQ(context.getClipRect(clip), rect(0, 0, 300, 200));
    double x1, y1, x2, y2;
    context.getCanvas()->getClipBox(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 3);
    EXPECT_EQ(y1, 4);
    EXPECT_EQ(x2, 303);
    EXPECT_EQ(y2, 204);
    // A rectangle outside the clip: nothing, the clip restored.
    context.drawString("Hg", rect(400, 10, 500, 40), true, 0);
    EXPECT_EQ(context.getClipRect(clip), rect(0, 0, 300, 200));
    // The text's clip is its rectangle with the bottom pulled in by one pixel: with the canvas's inclusive clip,
    // the text ends at the rectangle's last row (19 here), never below it.
    context.setFontColor(Vesto::whiteColor);
    context.drawString("Hgjq", rect(10, 10, 100, 20), true, 0);
    const auto bands = inkBands(context, 0, 0, 200, 100);
    ASSERT_FALSE(bands.empty());
    EXPECT_GE(bands.front().first, 10 + 4);
    EXPECT_EQ(bands.back().second, 19 + 4) << "the descenders are cut at the last row";
}

TEST(PaintContextTest, TextKeepsItsLastColumnAndEndsWhereABitmapInTheSameClipEnds)
{
    // The canvas clip box holds its far column. A string keeps the far column of its own rectangle, and the one
    // its rectangle only partly covers; the clip it is drawn in (a view, a redrawn area) ends it in the last
    // column that clip reaches into, where a bitmap drawn in the same clip ends too: a redraw of an area renews
    // (with the background bitmap) every column that text drawn there may ink, and no more.
    DefaultFontSize restore;
    CPaintContext context(nullptr, nullptr, nullptr);
    context.setFont(Vesto::defaultFont, 12.0);
    context.setFontColor(Vesto::whiteColor);
    context.setOffset(CViewPoint(5, 0));
    const char* text = "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH";
    auto inked = [&context](int x) { return inkColumns(context, 5 + x, 10, 5 + x + 1, 30).first >= 0; };
    // The edge column e: one that the uncut string inks, with the column before it (an H's bar).
    clearBlack(context);
    context.setClipRect(rect(0, 0, 300, 100));
    context.drawString(text, rect(10, 10, 300, 30), true, 0);
    int e = 60;
    while (e < 200 && !(inked(e - 1) && inked(e)))
        ++e;
    ASSERT_LT(e, 200);

    constexpr double kWide = 300.0; // a right edge far beyond the ink
    const struct {
        double rectRight; // relative to e, or kWide
        double clipRight;
        int lastColumn; // relative to e
        const char* what;
    } cases[] = {
        {0.0, kWide, 0, "the rectangle's far column, which the clip box holds"},
        {0.5, kWide, 0, "the column the rectangle partly covers"},
        {kWide, 0.5, 0, "the column the clip partly covers"},
        {kWide, 0.25, 0, "the column the clip partly covers"},
        {kWide, 0.0, -1, "the column at the clip's edge lies beyond it"},
        {0.5, 0.0, -1, "the column at the clip's edge lies beyond it"},
    };
    CPngBitmap white;
    ASSERT_TRUE(white.create(300, 40));
    white.getCanvas()->clearAll(255, 255, 255, 255);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double rectRight = c.rectRight == kWide ? kWide : e + c.rectRight;
        const double clipRight = c.clipRight == kWide ? kWide : e + c.clipRight;
        clearBlack(context);
        context.setClipRect(rect(0, 0, clipRight, 100));
        context.drawString(text, rect(10, 10, rectRight, 30), true, 0);
        EXPECT_EQ(inkColumns(context, 0, 10, 310, 30).second, 5 + e + c.lastColumn) << rectRight << " " << clipRight;
        if (c.clipRight == kWide)
            continue;
        // The background in the same clip: a bitmap wider than the clip ends in the same column.
        clearBlack(context);
        white.draw(&context, rect(0, 40, 300, 80), CViewPoint());
        EXPECT_EQ(inkColumns(context, 0, 40, 310, 80).second, 5 + e + c.lastColumn) << "bitmap, clip " << clipRight;
    }
}

TEST(PaintContextTest, TextAlignmentByMeasures)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    context.setFontColor(Vesto::whiteColor);
    const double width = context.getStringWidth("Level");
    ASSERT_GT(width, 15.0);
    const int top = 0, bottom = 30;
    for (int align = 0; align < 3; ++align) {
        clearBlack(context);
        context.drawString("Level", rect(100, top, 300, bottom), true, align);
        const auto [first, last] = inkColumns(context, 0, top, 400, bottom);
        ASSERT_GE(first, 0) << align;
        const double inkWidth = last - first + 1;
        EXPECT_NEAR(inkWidth, width, 3.0) << align;
        if (align == 0) {
            EXPECT_NEAR(first, 100, 2);
        } else if (align == 2) {
            EXPECT_NEAR(last + 1, 300, 2);
        } else {
            EXPECT_NEAR((first + last + 1) / 2.0, 200, 2);
        }
        const auto bands = inkBands(context, 0, top, 400, bottom);
        ASSERT_EQ(bands.size(), 1u);
        // The capital letters sit centred on the rectangle's middle row.
        EXPECT_NEAR((bands[0].first + bands[0].second + 1) / 2.0, 15, 2) << align;
    }
}

TEST(PaintContextTest, FontsShareTheirSizeAndStyleSelectsTheFace)
{
    DefaultFontSize restore;
    CPaintContext first(nullptr, nullptr, nullptr);
    first.setFont(Vesto::defaultFont, 10.0, 0);
    EXPECT_DOUBLE_EQ(first.getCanvas()->getFontHeight(), 10.0);
    CPaintContext second(nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(second.getFontSize(), 10.0) << "a new context starts from the shared size";
    second.setFont(Vesto::defaultFont, 0.0, 0);
    EXPECT_DOUBLE_EQ(second.getCanvas()->getFontHeight(), 10.0);
    const double regular = second.getStringWidth("Bold text");
    second.setFont(Vesto::defaultFont, 0.0, 1);
    EXPECT_STREQ(Vesto::defaultFont->getName(), "arialbd.ttf");
    EXPECT_DOUBLE_EQ(second.getFontSize(), 10.0);
    EXPECT_GT(second.getStringWidth("Bold text"), regular);
    Vesto::defaultFont->setStyle(7);
    EXPECT_STREQ(Vesto::defaultFont->getName(), "arial.ttf");
    second.setFont(Vesto::defaultFont, 20.0, 0);
    EXPECT_NEAR(second.getStringWidth("Bold text") / regular, 2.0, 0.15);
}

TEST(PaintContextTest, MultiLineStringsFitCentreOrStartAtTheTop)
{
    // The size is the font's shared one, which any test that draws text leaves where it drew: set it.
    DefaultFontSize restore;
    CPaintContext context(nullptr, nullptr, nullptr);
    context.setFont(Vesto::defaultFont, 12.0, 0);
    context.setFontColor(Vesto::whiteColor);
    const int h = static_cast<int>(context.getCanvas()->getFontHeight());
    ASSERT_EQ(h, 12);
    const char* text = "AAA\nBBB\nCCC";
    // Two line heights: the first two lines only, from the top.
    clearBlack(context);
    context.drawMultiLineString(text, rect(0, 100, 200, 100 + 2 * h), true, 0);
    auto bands = inkBands(context, 0, 90, 200, 150);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_GE(bands[0].first, 100);
    EXPECT_LE(bands[1].second, 100 + 2 * h);
    // Four line heights: all three, centred (pad half a line).
    clearBlack(context);
    context.drawMultiLineString(text, rect(0, 100, 200, 100 + 4 * h), true, 0);
    bands = inkBands(context, 0, 90, 200, 170);
    ASSERT_EQ(bands.size(), 3u);
    const double firstMiddle = (bands[0].first + bands[0].second + 1) / 2.0;
    EXPECT_NEAR(firstMiddle, 100 + h / 2.0 + (h + 2) / 2.0, 2.0);
    EXPECT_NEAR(bands[1].first - bands[0].first, h, 1);
    EXPECT_NEAR(bands[2].first - bands[1].first, h, 1);
    // A word and a line break: two lines, the second empty.
    clearBlack(context);
    context.drawMultiLineString("AAA\n", rect(0, 100, 200, 100 + 4 * h), true, 0);
    EXPECT_EQ(inkBands(context, 0, 90, 200, 170).size(), 1u);
}

TEST(PaintContextTest, MultiLineStringWithAFontUnderOnePixelDrawsNothing)
{
    DefaultFontSize restore;
    CPaintContext context(nullptr, nullptr, nullptr);
    context.setFont(Vesto::defaultFont, 0.5, 0);
    clearBlack(context);
    context.drawMultiLineString("A\nB", rect(0, 0, 100, 100), true, 0);
    EXPECT_TRUE(inkBands(context, 0, 0, 100, 100).empty());
    context.setFont(Vesto::defaultFont, 12.0, 0);
    context.drawMultiLineString("A\nB", rect(0, 0, 100, 0), true, 0); // a rectangle of no height
    EXPECT_TRUE(inkBands(context, 0, 0, 100, 100).empty());
}

TEST(PaintContextTest, CopyToScreenWritesTheOffscreenTopDown)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setFillColor(CRgba(0, 200, 0, 255));
    context.drawRect(rect(0, 0, 4, 2), 1);
    std::vector<unsigned char> pixels(8 * 6 * 4, 0xAA);
    PlatSurface surface;
    surface.pixels = pixels.data();
    surface.width = 8;
    surface.height = 6;
    surface.stride = 32;
    surface.clip = PlatRect{0, 0, 8, 6};
    context.copyToScreen(&surface);
    EXPECT_EQ(surfacePixel(surface, 0, 0), CRgba(0, 200, 0, 255));
    EXPECT_EQ(surfacePixel(surface, 3, 1), CRgba(0, 200, 0, 255));
    EXPECT_EQ(surfacePixel(surface, 4, 1), CRgba(0, 0, 0, 255));
    EXPECT_EQ(surfacePixel(surface, 0, 2), CRgba(0, 0, 0, 255));
    // Without a device and without a system context: nothing.
    std::vector<unsigned char> untouched = pixels;
    context.copyToScreen(nullptr);
    EXPECT_EQ(untouched, pixels);
}

TEST(PaintContextTest, PathBuilderIsOpaqueAndAddsTheOffset)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setOffset(CViewPoint(50, 60));
    CPathBuilder builder(&context);
    EXPECT_EQ(builder.getAlpha(), 255u);
    context.setFillColor(CRgba(0, 0, 250, 255));
    const CViewPoint triangle[3] = {CViewPoint(0, 0), CViewPoint(1, 0), CViewPoint(0, 1)};
    context.drawNormalizedPath(triangle, 3, rect(0, 0, 40, 40), 1);
    EXPECT_EQ(contextPixel(context, 52, 62), CRgba(0, 0, 250, 255));
    EXPECT_EQ(contextPixel(context, 85, 95), CRgba(0, 0, 0, 255));
    EXPECT_EQ(contextPixel(context, 48, 62), CRgba(0, 0, 0, 255));
    EXPECT_DOUBLE_EQ(context.getCanvas()->getMasterAlpha(), 1.0);
}

TEST(PaintContextTest, PolygonsAndPolylinesUseTheCanvasColours)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    clearBlack(context);
    context.setFillColor(CRgba(200, 100, 0, 255));
    context.drawRect(rect(0, 0, 1, 1), 1); // leaves fill set, line transparent
    const CViewPoint square[4] = {CViewPoint(10, 10), CViewPoint(30, 10), CViewPoint(30, 30), CViewPoint(10, 30)};
    context.drawPolygon(square, 4, 1, true, false);
    EXPECT_EQ(contextPixel(context, 20, 20), CRgba(200, 100, 0, 255));
    context.drawPolygon(square, 0, 1); // no points: nothing
    context.setLineColor(Vesto::whiteColor);
    const CViewPoint line[2] = {CViewPoint(0, 50.5), CViewPoint(40, 50.5)};
    context.drawPolyline(line, 2);
    EXPECT_EQ(contextPixel(context, 20, 50), CRgba(255, 255, 255, 255));
    context.moveTo(CViewPoint(0, 60.5));
    context.lineTo(CViewPoint(40, 60.5));
    EXPECT_EQ(contextPixel(context, 20, 60), CRgba(255, 255, 255, 255));
}

TEST(PaintContextTest, ResetClipStoresTheFrameSizeWithoutTheOffset)
{
    SteppedClock clock;
    TestEditor editor(nullptr, 200, 150);
    editor.open(hostWindow());
    CPaintContext* context = editor.getFrame()->createDrawContext();
    context->setOffset(CViewPoint(10, 20));
    context->setClipRect(rect(0, 0, 5, 5));
    context->resetClipRect();
    double x1, y1, x2, y2;
    context->getCanvas()->getClipBox(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 20);
    EXPECT_EQ(x2, 210);
    EXPECT_EQ(y2, 170);
    CViewRect clip;
    EXPECT_EQ(context->getClipRect(clip), rect(-10, -20, 190, 130));
    context->forget();
    editor.close();
    pumpUi();
}
