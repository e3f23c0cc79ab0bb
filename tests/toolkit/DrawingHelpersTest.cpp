// The drawing helpers by pixel probes (check boxes, knob pointers, the power symbol, shaped curves), the state they
// leave in the context, the colour arithmetic exactly, and the sample sheet toolkit-controls.png.
#include "tests/toolkit/ControlTestSupport.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/VestoDrawing.h"
#include "toolkit/text/CTextLabel.h"
#include "toolkit/text/Vesto_Label.h"
#include "toolkit/text/Vesto_ParamDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace ToolkitTest;
using Norix::CProperty;

namespace {

// The ground for every probe. Tests repaint it before each case, because inked counts whatever
// differs from it, leftovers included.
constexpr CRgba kBlack(0, 0, 0, 255);

// A colour blended over opaque black, as the canvas does it (straight alpha).
CRgba overBlack(CRgba c)
{
    // Rounds to nearest: a channel of 200 at alpha 128 gives 200 * 128 / 255 = 100.39, so 100.
    auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::lround(v * c.alpha / 255.0)); };
    return CRgba(ch(c.red), ch(c.green), ch(c.blue), 255);
}

// Compares channel by channel. The uint8_t values are promoted to int before the subtraction, so a
// negative difference does not wrap.
bool near(CRgba a, CRgba b, int tolerance)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

} // namespace

// ---- Colour arithmetic ----

TEST(ColourArithmeticTest, InterpolateClampsAndTruncates)
{
    // Red rises while the other channels fall, so both directions of the interpolation are
    // covered.
    const CRgba a(0, 100, 200, 255), b(255, 0, 100, 55);
    CRgba out;
    struct Case {
        float t;
        CRgba expected;
    };
    // A t outside 0 to 1 gives the nearer end, and NaN gives a. In between, fractions are dropped:
    // at 0.25 red is 255 * 0.25 = 63.75, expected as 63, and at 0.5 it is 127.5, expected as 127.
    for (const Case c : {Case{1.7f, b}, Case{1.0f, b}, Case{-0.2f, a}, Case{0.0f, a},
                         Case{std::numeric_limits<float>::quiet_NaN(), a}, Case{0.5f, CRgba(127, 50, 150, 155)},
                         Case{0.25f, CRgba(63, 75, 175, 205)}}) {
        SCOPED_TRACE(c.t);
        // The function returns its own out argument, not a copy, so the addresses must match.
        EXPECT_EQ(&interpolateColor(out, a, b, c.t), &out);
        EXPECT_EQ(out, c.expected);
    }
    CRgba alias = a;
    // Each channel has to be read before it is overwritten, or this result would differ from the
    // 0.5 case above.
    interpolateColor(alias, alias, b, 0.5f);
    EXPECT_EQ(alias, CRgba(127, 50, 150, 155)) << "out may be one of the inputs";
}

TEST(ColourArithmeticTest, CompositeOverBlackAndCopy)
{
    CRgba out;
    struct Case {
        CRgba in, expected;
    };
    // Each channel is scaled by alpha and the result is opaque. At alpha 128, 200 becomes 100.39
    // and ends as 100; at alpha 0 the colour vanishes into black; at alpha 1, 255 still leaves 1.
    for (const Case c : {Case{CRgba(200, 100, 50, 0), CRgba(0, 0, 0, 255)},
                         Case{CRgba(200, 100, 50, 255), CRgba(200, 100, 50, 255)},
                         Case{CRgba(200, 100, 50, 128), CRgba(100, 50, 25, 255)},
                         Case{CRgba(255, 255, 255, 1), CRgba(1, 1, 1, 255)}}) {
        EXPECT_EQ(compositeOverBlack(out, c.in), c.expected);
    }
    EXPECT_EQ(copyColor(out, CRgba(1, 2, 3, 4)), CRgba(1, 2, 3, 4));
}

// ---- Drawing, probed in the frame's offscreen ----

class DrawingHelpersTest : public ControlFixture {
protected:
    void SetUp() override
    {
        open(200, 150);
        // The frame exists only after open, so the context has to be made second.
        context = frame()->createDrawContext();
        context->setFillColor(kBlack);
        // Starts from a known black surface, so a test that does not repaint can still probe for
        // ink.
        context->drawRect(CViewRect(0, 0, 200, 150), 1);
        onOff = keep(makeProperty(1, "Bypass", CProperty::kTypeOnOff, 0, 1, 0));
        level = keep(makeProperty(2, "Level", CProperty::kTypePercent, 0, 1, 0));
    }
    void TearDown() override
    {
        // The context was made from the frame, so it is released before the fixture takes its own
        // things down.
        context->forget();
        ControlFixture::TearDown();
    }
    CRgba at(int x, int y) { return offscreenPixel(frame(), x, y); }
    // An exact comparison: a pixel only faintly shaded by the edge of a stroke counts as inked
    // too.
    bool inked(int x, int y) { return !(at(x, y) == kBlack); }

    CPaintContext* context = nullptr;
    CProperty* onOff = nullptr;
    CProperty* level = nullptr;
};

TEST_F(DrawingHelpersTest, CheckBoxIsFilledFromHalfOnAndOutlinedAlways)
{
    struct Case {
        float value;
        bool highlighted;
        bool filled;
    };
    // 0.5 and 0.49 sit on either side of the threshold. The highlighted cases, one on and one off,
    // show that highlighting changes the colours but not whether the box is filled.
    for (const Case c : {Case{0.5f, false, true}, Case{0.49f, false, false}, Case{1.0f, true, true},
                         Case{0.0f, true, false}}) {
        SCOPED_TRACE(c.value);
        // Wipes the previous case, otherwise the fill of an "on" box would still be there when an
        // "off" box is probed.
        context->setFillColor(kBlack);
        context->drawRect(CViewRect(0, 0, 200, 150), 1);
        onOff->setValue(c.value);
        // Any width other than 1 will do here; it makes the check for 1.0 below prove that the
        // helper sets the width itself.
        context->setLineWidth(4.0);
        drawParameterControl(CViewRect(20, 20, 40, 40), context, onOff, nullptr, c.highlighted);
        // Highlighting picks the line colour. The fill uses the same one, which is why the inside
        // is compared with it blended over black.
        const CRgba line = c.highlighted ? Vesto::kAccentColor200 : Vesto::kAccentColor60;
        EXPECT_EQ(context->getLineColor(), line);
        EXPECT_EQ(context->getFillColor(), line) << "the fill colour is left at the line colour";
        EXPECT_EQ(context->getLineWidth(), 1.0) << "and the line width at 1";
        EXPECT_EQ(context->getFontColor(), c.highlighted ? Vesto::kAccentColor200 : Vesto::kAccentColor120);
        // Inside: filled over (21, 21, 39, 39) or untouched.
        EXPECT_EQ(near(at(30, 30), overBlack(line), 1), c.filled) << int(at(30, 30).blue);
        EXPECT_EQ(at(30, 30) == kBlack, !c.filled);
        // The outline: a 1-pixel stroke on the box edge shades column 20.
        EXPECT_TRUE(inked(20, 30));
        // The box begins at x = 20 and its stroke is 1 pixel wide, so column 17 is well clear of
        // it.
        EXPECT_FALSE(inked(17, 30)) << "nothing outside the box";
    }
}

TEST_F(DrawingHelpersTest, KnobPointsAtItsValueAndKeepsTheLineWidth)
{
    // Box (40, 40, 80, 80): centre (60, 60), r = 20. The pointer ends at angle (5/6 - v) 3 pi / 2, y up.
    struct Case {
        float value;
        double degrees;
    };
    // The sweep is 270 degrees, clockwise on screen. In degrees the formula is (5/6 - v) * 270: 0
    // gives 225 (lower left), 0.25 gives 157.5, 0.5 gives 90 (straight up) and 1 gives -45 (lower
    // right).
    for (const Case c : {Case{0.0f, 225.0}, Case{0.5f, 90.0}, Case{1.0f, -45.0}, Case{0.25f, 157.5}}) {
        SCOPED_TRACE(c.value);
        context->setFillColor(kBlack);
        context->drawRect(CViewRect(0, 0, 200, 150), 1);
        level->setValue(c.value);
        // Unlike the check box, which leaves the width at 1, the knob has to give this value back.
        context->setLineWidth(3.0);
        drawParameterControl(CViewRect(40, 40, 80, 80), context, level, "", true);
        EXPECT_EQ(context->getLineWidth(), 3.0) << "the knob restores the line width";
        const double a = c.degrees * M_PI / 180.0;
        // Half way along the pointer is inked; the opposite side of the centre is not.
        const int px = static_cast<int>(std::lround(60.5 + 10.0 * std::cos(a)));
        // The sine is subtracted because pixel rows grow downwards while the angle is measured
        // with y up. For v = 0 (225 degrees) the probe is px = 53, py = 68, and the opposite point
        // is ox = 68, oy = 53.
        const int py = static_cast<int>(std::lround(60.5 - 10.0 * std::sin(a)));
        const int ox = static_cast<int>(std::lround(60.5 - 10.0 * std::cos(a)));
        const int oy = static_cast<int>(std::lround(60.5 + 10.0 * std::sin(a)));
        EXPECT_TRUE(inked(px, py)) << px << "," << py;
        EXPECT_FALSE(inked(ox, oy)) << ox << "," << oy;
        // The topmost point of the circle: centre row 60 minus the radius 20.
        EXPECT_TRUE(inked(60, 40)) << "the circle";
    }
}

TEST_F(DrawingHelpersTest, LabelsGoRightAndTheFontComesBack)
{
    // The fractional size makes the truncation visible: after a label has been drawn, 17.6 comes
    // back as 17.0.
    context->setFont(Vesto::grayFont, 17.6, 1);
    // With an empty label the helper does not touch the font at all, so even the fraction of the
    // size survives.
    drawParameterControl(CViewRect(20, 20, 32, 32), context, onOff, "", false);
    EXPECT_EQ(context->getFont(), Vesto::grayFont) << "an empty label leaves the font";
    EXPECT_EQ(context->getFontSize(), 17.6);
    drawParameterControl(CViewRect(20, 20, 32, 32), context, onOff, "Bypass", false);
    EXPECT_EQ(context->getFont(), Vesto::grayFont);
    EXPECT_EQ(context->getFontSize(), 17.0) << "set back at its truncated size";
    // The area starts at x = 34, to the right of the box that ends at 32, so the box outline is
    // not mistaken for text.
    const InkBox ink = inkIn(frame(), CViewRect(34, 15, 120, 40), kBlack);
    ASSERT_FALSE(ink.empty());
    // 35 is the left edge of the box, 20, plus 15. With a box 12 wide that leaves a gap of 3
    // pixels.
    EXPECT_GE(ink.left, 35) << "the label starts 15 pixels right of the box";
    // A generous upper bound: six letters at 12 pixels each.
    EXPECT_LE(ink.right, 35 + 12 * 6);
    // A null property must be accepted and draw neither box nor label. The row at y = 60 lies
    // below the earlier drawings, so the strip probed next starts out black.
    drawParameterControl(CViewRect(20, 60, 32, 72), context, nullptr, "None", true);
    EXPECT_TRUE(inkIn(frame(), CViewRect(0, 55, 200, 80), kBlack).empty()) << "nothing without a property";
}

TEST_F(DrawingHelpersTest, PowerIconHasItsGapAtTheTop)
{
    for (const float v : {0.0f, 1.0f}) {
        SCOPED_TRACE(v);
        context->setFillColor(kBlack);
        context->drawRect(CViewRect(0, 0, 200, 150), 1);
        onOff->setValue(v);
        drawParameterOnOffIcon(CViewRect(40, 40, 80, 80), context, onOff);
        EXPECT_EQ(context->getLineColor(), v > 0.5f ? Vesto::kAccentColor120 : Vesto::kAccentColor60);
        // The icon leaves its own width of 1.5 in the context; it does not restore the caller's as
        // the knob does.
        EXPECT_EQ(context->getLineWidth(), 1.5);
        // Arc of radius 19 about (60, 60) from 300 degrees clockwise to 240 (y down), and the stroke up.
        auto onArc = [&](double degrees) {
            // Here y grows downwards, so the sine is added: 0 degrees is the right side, 90 the
            // bottom and 210 the upper left. Flooring turns the point into the pixel that holds
            // it, for example (79, 60) at 0 degrees.
            const double a = degrees * M_PI / 180.0;
            return inked(static_cast<int>(std::floor(60.0 + 19.0 * std::cos(a))),
                         static_cast<int>(std::floor(60.0 + 19.0 * std::sin(a))));
        };
        EXPECT_TRUE(onArc(0.0));
        EXPECT_TRUE(onArc(90.0));
        EXPECT_TRUE(onArc(210.0));
        // 255 degrees lies between 240 and 300, the part of the circle the arc leaves out.
        EXPECT_FALSE(onArc(255.0)) << "the gap";
        // 15 pixels above the centre, on the vertical stroke that runs up through the gap.
        EXPECT_TRUE(inked(60, 45)) << "the stroke from the centre up";
        EXPECT_TRUE(inked(59, 45) || inked(60, 45));
    }
}

TEST_F(DrawingHelpersTest, ShapedCurvesFollowTheirCurvature)
{
    struct Case {
        float curvature;
        bool exponent;
        double yAtMiddle; // from (10, 10) to (110, 110): y at x = 60
    };
    // At x = 60 the curve is half way along. For curvature 0.8 the height is 10 + 100 * (1 -
    // 0.643) = 45.7 and for -0.8 it is 74.3, mirrored about 60. The exponent curve passes at a
    // quarter (35) and three quarters (85) of the height for 1 and -1. Zero curvature is the
    // straight line in both.
    const Case cases[] = {
        {0.0f, false, 60.0},
        {0.8f, false, 10.0 + 100.0 * (1.0 - 0.5 * 1.8 / 1.4)},
        {-0.8f, false, 10.0 + 100.0 * (1.8 * 0.5 / 1.4)},
        {1.0f, true, 35.0},
        {-1.0f, true, 85.0},
        {0.0f, true, 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curvature);
        context->setFillColor(kBlack);
        context->drawRect(CViewRect(0, 0, 200, 150), 1);
        // The curve helpers take no colour or width of their own, so both are set in the context
        // first.
        context->setLineColor(CRgba(255, 255, 255, 255));
        context->setLineWidth(2.0);
        if (c.exponent)
            drawExponentCurve(context, CViewPoint(10, 10), CViewPoint(110, 110), c.curvature);
        else
            drawShapedCurve(context, CViewPoint(10, 10), CViewPoint(110, 110), c.curvature);
        // Flooring picks the pixel row, for example 45 for 45.7. The probes 6 rows above and below
        // must stay black, which pins the curve to that row and rules out a filled shape.
        const int y = static_cast<int>(std::floor(c.yAtMiddle));
        EXPECT_TRUE(inked(60, y)) << y;
        EXPECT_FALSE(inked(60, y - 6));
        EXPECT_FALSE(inked(60, y + 6));
        EXPECT_TRUE(inked(10, 10) || inked(11, 11)) << "starts at from";
        EXPECT_TRUE(inked(109, 109) || inked(110, 110)) << "ends at to";
    }
    // No horizontal extent: nothing.
    context->setFillColor(kBlack);
    // Wipes the last curve, because the whole surface is checked for ink after the next three
    // calls.
    context->drawRect(CViewRect(0, 0, 200, 150), 1);
    // Three ways to have no usable width: equal x, an end to the left of the start, and a NaN
    // coordinate. Each must return without drawing.
    drawShapedCurve(context, CViewPoint(10, 0), CViewPoint(10, 50), 0.3f);
    drawShapedCurve(context, CViewPoint(50, 0), CViewPoint(10, 50), 0.3f);
    drawShapedCurve(context, CViewPoint(std::nan(""), 0), CViewPoint(10, 50), 0.3f);
    EXPECT_TRUE(inkIn(frame(), CViewRect(0, 0, 200, 150), kBlack).empty());
    // Five points from (0, 0) to (4, 4): a straight diagonal.
    context->setLineColor(CRgba(255, 255, 255, 255));
    context->setLineWidth(1.0);
    drawShapedCurve(context, CViewPoint(20, 20), CViewPoint(24, 24), 0.0f);
    EXPECT_TRUE(inked(22, 22));
    // Two rows below the diagonal, so a line that strays or is too thick shows up here.
    EXPECT_FALSE(inked(22, 24));
}

// ---- The sample sheet ----

namespace {

// Draws the helper sketches: check boxes and knobs plain and highlighted, power icons, shaped curves.
class HelperSheet : public Vesto::CView {
public:
    // Keeps plain pointers and neither retains nor releases the properties, so they have to
    // outlive the view.
    HelperSheet(const CViewRect& size, CProperty* onOff, CProperty* level) : CView(size), onOff_(onOff), level_(level)
    {
    }
    void draw(CPaintContext* context) override
    {
        // Everything is placed relative to the view's own corner, so the sheet can sit anywhere in
        // the frame.
        const double x0 = size.left, y0 = size.top;
        const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
        // Row 0 is plain and row 1 highlighted. Columns are 62 apart, so the last knob ends at x0
        // + 282, clear of the icons that start at x0 + 330.
        for (int h = 0; h < 2; ++h) {
            for (int i = 0; i < 5; ++i) {
                const double x = x0 + 10 + i * 62, y = y0 + 10 + h * 60;
                // The helpers read the value while they draw, so one property can serve all five
                // columns if it is set just before each call.
                onOff_->setValue(values[i]);
                drawParameterControl(CViewRect(x, y, x + 12, y + 12), context, onOff_, h ? "Hi" : "Box", h == 1);
                level_->setValue(values[i]);
                drawParameterControl(CViewRect(x, y + 24, x + 24, y + 48), context, level_, nullptr, h == 1);
            }
        }
        for (int i = 0; i < 2; ++i) {
            onOff_->setValue(static_cast<float>(i));
            const double x = x0 + 330 + i * 40;
            drawParameterOnOffIcon(CViewRect(x, y0 + 10, x + 28, y0 + 38), context, onOff_);
        }
        // The controls above leave their own width behind, so the curves have to set theirs after
        // them.
        context->setLineWidth(1.5);
        for (int i = 0; i <= 8; ++i) {
            // Nine curvatures from -0.8 to 0.8 in steps of 0.2, with the straight line in the
            // middle at i = 4. The colour moves along with i / 8, from 0 to 1.
            const float c = -0.8f + 0.2f * static_cast<float>(i);
            interpolateColor(colour_, CRgba(255, 120, 60, 255), CRgba(90, 200, 255, 255), i / 8.0f);
            context->setLineColor(colour_);
            drawShapedCurve(context, CViewPoint(x0 + 330, y0 + 130), CViewPoint(x0 + 430, y0 + 50), c);
        }
        // An overridden draw has to clear the dirty flag itself, or the view would still count as
        // needing a redraw.
        setDirty(false);
    }

private:
    CProperty* onOff_;
    CProperty* level_;
    CRgba colour_;
};

} // namespace

TEST_F(ControlFixture, SampleSheetToolkitControlsPng)
{
    open(640, 360);
    frame()->setBackgroundColor(CRgba(24, 26, 34, 255));
    CProperty* threshold = keep(makeProperty(1, "Threshold", CProperty::kTypeDb, -60, 0, -18.5f));
    CProperty* onOff = keep(makeProperty(2, "Limiter", CProperty::kTypeOnOff, 0, 1, 1));

    struct Sample {
        int style;
        const char* text;
    };
    const Sample samples[] = {{0, "Plain"},     {0x4, "Shadow"},   {0x80, "Bevel out"},
                              {0x100, "Bevel in"}, {0x4000, "No frame"}, {0x800, "No text"}};
    // Six displays 22 high, 30 apart: the last one ends at y = 182, above the sheet that starts at
    // 190.
    for (int i = 0; i < 6; ++i) {
        const double y = 10 + i * 30;
        auto* display = add(new Vesto::CTextLabel(CViewRect(10, y, 110, y + 22), samples[i].text, nullptr,
                                                  samples[i].style));
        display->setTransparency(false);
        display->setBackColor(CRgba(50, 60, 90, 255));
        display->setFrameColor(CRgba(200, 200, 220, 255));
        display->setShadowColor(CRgba(255, 70, 70, 255));
        display->setTextTransparency(false);
        display->setFont(Vesto::defaultFont, 12);
    }
    auto* value = add(new Vesto::Vesto_ParamDisplay(CViewRect(120, 10, 200, 40)));
    value->setTransparency(false);
    value->setBackColor(CRgba(20, 40, 30, 255));
    value->setParameter(threshold);
    auto* twoLines = add(new Vesto::Vesto_ParamDisplay(CViewRect(120, 50, 200, 90)));
    twoLines->setTransparency(false);
    twoLines->setBackColor(CRgba(20, 40, 30, 255));
    twoLines->setFontColor(CRgba(255, 220, 120, 255));
    twoLines->setTwoLines(true);
    twoLines->setParameter(threshold);
    // Created with an empty text; the name of the property, "Limiter", is what it must show, as
    // checked below.
    auto* label = add(new Vesto::Vesto_Label(CViewRect(120, 100, 220, 116), "", nullptr, 0, onOff));
    label->setFontColor(CRgba(161, 163, 193, 255));
    label->setTransparency(true);
    auto* plain = add(new Vesto::CTextLabel(CViewRect(120, 120, 220, 136), "Text label", nullptr, 0));
    plain->setHoriAlign(2);
    plain->setTransparency(true);
    // The sheet sets its own properties while it draws, so nothing bound above hears of it.
    CProperty* sheetOnOff = keep(makeProperty(4, "Sheet on", CProperty::kTypeOnOff, 0, 1, 0));
    CProperty* sheetLevel = keep(makeProperty(5, "Sheet level", CProperty::kTypePercent, 0, 1, 0));
    add(new HelperSheet(CViewRect(10, 190, 640, 360), sheetOnOff, sheetLevel));
    // The views are painted during this pass, so it has to come before the pixel probes and the
    // saved image.
    pumpUi();

    // Spot checks: a display's back colour, the label's text from its parameter, something drawn in the sheet.
    EXPECT_EQ(offscreenPixel(frame(), 60, 12), CRgba(50, 60, 90, 255));
    EXPECT_STREQ(label->getText(), "Limiter");
    EXPECT_FALSE(inkIn(frame(), CViewRect(10, 190, 640, 360), CRgba(24, 26, 34, 255)).empty());
    const std::string path = saveSurface(editor->window()->getSurface(), "toolkit-controls.png");
    // Prints the path so that the picture can be found and looked at; no check compares the image
    // itself.
    printf("wrote %s\n", path.c_str());
}
