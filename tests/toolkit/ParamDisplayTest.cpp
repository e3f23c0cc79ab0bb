// Parameter displays: the value texts (converters, "%2.2f", parameter texts by the display's flags, text
// parameters), the drawing by style bits (pixels in the frame's offscreen), two lines, the records they are built
// from and the editor's view factory.
#include "tests/toolkit/ControlTestSupport.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/text/CTextLabel.h"
#include "toolkit/text/Vesto_Label.h"
#include "toolkit/text/Vesto_ParamDisplay.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CParamDisplay;
using Vesto::Vesto_ParamDisplay;

namespace {

// Exposes the display's value text.
class ValueTextProbe : public CParamDisplay {
public:
    using CParamDisplay::CParamDisplay;
    // Runs the display's own formatting and copies the result out of the local buffer up to its
    // terminator, so the string stays valid after the call.
    std::string textOf(float x) const
    {
        // Left uninitialised: formatValue has to write a terminator itself, even after a converter
        // that writes none.
        char text[kTextSize];
        formatValue(x, text);
        return text;
    }
};

// Builds the expected text with the property formatter itself, so the tests check which flags a
// display passes on and do not depend on the exact wording of the result.
std::string formatted(CProperty* p, bool noNamePrefix, bool unit, bool decimals)
{
    // Zeroed, so the result is an empty string if the formatter writes nothing.
    char text[256] = {};
    Norix::formatPropertyDisplay(p, text, sizeof(text), noNamePrefix, unit, decimals);
    return text;
}

// The word "plain" in the result tells which of the two converter kinds ran.
void plainConvert(float value, char* text, size_t capacity)
{
    snprintf(text, capacity, "plain %.1f", static_cast<double>(value));
}

// The user data is read as a C string and put before the value, so whoever registers this must
// pass a terminated string that lives as long as the converter is set.
void userConvert(float value, char* text, size_t capacity, void* userData)
{
    snprintf(text, capacity, "%s %.1f", static_cast<const char*>(userData), static_cast<double>(value));
}

// Fills the whole buffer it is given and leaves no terminator.
void floodConvert(float, char* text, size_t capacity)
{
    memset(text, 'y', capacity);
}

// The three colours can be told apart by one channel: the red is 30 in the frame's ground, 0 in
// the back colour and 220 in the frame colour. The drawing tests use a limit of 60 to find the
// frame colour, even where a line covers just half a pixel.
constexpr CRgba kFrameBack(30, 30, 30, 255);
constexpr CRgba kBack(0, 0, 200, 255);
constexpr CRgba kFrameColour(220, 0, 0, 255);

} // namespace

// ---- Value texts ----

TEST(ParamDisplayTest, ValueTextsByConverter)
{
    ValueTextProbe display(rect(0, 0, 10, 10));
    display.remember();
    EXPECT_EQ(display.textOf(0.5f), "0.50");
    // The float nearest to 12.345 lies slightly above it (about 12.3450003), so two decimals round
    // up to 12.35.
    EXPECT_EQ(display.textOf(12.345f), "12.35");
    display.setStringConvert(&plainConvert);
    EXPECT_EQ(display.textOf(0.5f), "plain 0.5");
    // A writable array, because the user data parameter is a pointer to non-const; static, so it
    // outlives the display.
    static char unit[] = "dB";
    // The plain converter stays set beside this one, so the next check shows which of the two
    // wins.
    display.setStringConvert(&userConvert, unit);
    EXPECT_EQ(display.textOf(-3.0f), "dB -3.0") << "the converter with user data comes first";
    // The converter with user data has to go first: while it is set it would hide the one set
    // next.
    display.setStringConvert(nullptr, nullptr);
    display.setStringConvert(&floodConvert);
    // The converter fills the whole buffer, and the display gives up the last byte for the
    // terminator: kTextSize - 1 characters remain.
    EXPECT_EQ(display.textOf(1.0f), std::string(CParamDisplay::kTextSize - 1, 'y')) << "cut to the buffer";
}

TEST(ParamDisplayTest, DefaultsSettersAndCopies)
{
    auto* display = new CParamDisplay(rect(0, 0, 40, 20));
    EXPECT_EQ(display->getFont(), Vesto::defaultFont);
    EXPECT_EQ(display->getFontSize(), 10);
    EXPECT_EQ(display->getFontColor(), Vesto::whiteColor);
    EXPECT_EQ(display->getBackColor(), Vesto::blackColor);
    EXPECT_EQ(display->getFrameColor(), Vesto::blackColor);
    EXPECT_EQ(display->getShadowColor(), Vesto::redColor);
    EXPECT_EQ(display->getHoriAlign(), 1);
    EXPECT_TRUE(display->getTextTransparency());
    EXPECT_TRUE(display->getAntialias());
    EXPECT_STREQ(display->getClassName(), "CParamDisplay");
    EXPECT_TRUE(display->isTypeOf("CParamDisplay") && display->isTypeOf("CControl") && display->isTypeOf("CView"));

    // The colour, alignment, style and face setters mark dirty only on a change.
    display->setDirty(false);
    // These four calls pass the values the display already has, so none of them may ask for a
    // redraw.
    display->setFontColor(Vesto::whiteColor);
    display->setHoriAlign(1);
    display->setStyle(0);
    display->setTxtFace(0);
    EXPECT_FALSE(display->isDirty());
    display->setBackColor(kBack);
    EXPECT_TRUE(display->isDirty());
    display->setDirty(false);
    display->setFont(Vesto::grayFont, 14);
    EXPECT_TRUE(display->isDirty()) << "setFont always marks";
    display->setDirty(false);
    // Both values really change here (true to false) and the display still stays clean: a caller
    // that wants the change on screen at once has to mark the display dirty itself.
    display->setAntialias(false);
    display->setTextTransparency(false);
    EXPECT_FALSE(display->isDirty());

    // The copy takes over the font, the back colour and the text transparency, but not the size:
    // the original was set to 14 and the copy reports 10. The copy is a reference of its own,
    // which the caller has to forget.
    auto* copy = static_cast<CParamDisplay*>(display->newCopy());
    EXPECT_EQ(copy->getFont(), Vesto::grayFont);
    EXPECT_EQ(copy->getFontSize(), 10) << "a copy's font size is 10";
    EXPECT_EQ(copy->getBackColor(), kBack);
    EXPECT_FALSE(copy->getTextTransparency());
    copy->forget();
    display->forget();

    auto* silent = new CParamDisplay(rect(0, 0, 40, 20), nullptr, CParamDisplay::kNoDrawStyle);
    EXPECT_FALSE(silent->isDirty()) << "style 0x1000 starts clean";
    silent->forget();
}

TEST(ParamDisplayTest, ParameterTextsFollowTheFlags)
{
    // The fraction in -12.25 gives the decimals flag something to show or drop.
    auto gain = makeProperty(4, "Threshold", CProperty::kTypeDb, -60, 0, -12.25f);
    struct Case {
        bool showUnit, twoLines, withDecimals;
        bool unitShown;
    };
    // The unit belongs to the value text just when showUnit is on and twoLines is off. The third
    // case has both on and expects no unit, since two-line drawing puts the unit on a line of its
    // own.
    for (const Case c : {Case{true, false, true, true}, Case{false, false, true, false}, Case{true, true, true, false},
                         Case{true, false, false, true}}) {
        auto* display = new Vesto_ParamDisplay(rect(0, 0, 60, 20));
        // The flags are set before the parameter is bound, so the text made on binding must
        // already follow them.
        display->setShowUnit(c.showUnit);
        display->setTwoLines(c.twoLines);
        display->setWithDecimals(c.withDecimals);
        EXPECT_STREQ(display->getText(), "") << "empty until bound";
        display->setParameter(gain.get());
        EXPECT_EQ(std::string(display->getText()), formatted(gain.get(), true, c.unitShown, c.withDecimals));
        display->forget();
    }
    // A display has to leave its property's listener list when it is destroyed; otherwise the next
    // change of the value would notify a deleted object.
    EXPECT_EQ(gain->getListenerCount(), 0) << "every display left its parameter";
    auto* display = new Vesto_ParamDisplay(rect(0, 0, 60, 20));
    display->setParameter(gain.get());
    // Looks for the literal unit, because a comparison with formatted() alone would also hold if
    // the formatter left the unit out on both sides.
    EXPECT_NE(std::string(display->getText()).find("dB"), std::string::npos) << display->getText();
    display->setDirty(false);
    // The change reaches the display through its listener registration: the text is renewed and
    // the display marked dirty without any drawing in between. The expected flags are the
    // display's defaults: unit and decimals on, one line.
    gain->setValue(-30);
    EXPECT_EQ(std::string(display->getText()), formatted(gain.get(), true, true, true));
    EXPECT_TRUE(display->isDirty());
    display->forget();
}

TEST(ParamDisplayTest, TextParametersShowTheirOwnTextCut)
{
    char longText[400];
    // 399 characters and a terminator, of which the display keeps the first 255.
    memset(longText, 'z', sizeof(longText) - 1);
    longText[sizeof(longText) - 1] = '\0';
    auto name = makeProperty(11, "Preset", CProperty::kTypeText, 0, 1, 0);
    name->setUserData(longText);
    auto* display = new Vesto_ParamDisplay(rect(0, 0, 60, 20));
    display->setParameter(name.get());
    EXPECT_EQ(std::string(display->getText()), std::string(255, 'z'));
    name->setUserData(nullptr);
    // Sent by hand, so that the display fetches its text again after the user data has changed.
    name->notifyListeners(nullptr);
    EXPECT_STREQ(display->getText(), "") << "a text parameter without text shows nothing";
    display->forget();
}

TEST(ParamDisplayTest, BindingsSwitchAndSharedRolesKeepTheRegistration)
{
    auto a = makeProperty(1, "A", CProperty::kTypeOnOff, 0, 1, 1);
    auto b = makeProperty(2, "B", CProperty::kTypeOnOff, 0, 1, 0);
    auto* display = new Vesto_ParamDisplay(rect(0, 0, 60, 20));
    display->setParameter(a.get());
    // Binding b must also end the registration with a; a display listening to both would still be
    // called by the property it no longer shows.
    display->setParameter(b.get());
    EXPECT_EQ(a->getListenerCount(), 0);
    EXPECT_EQ(b->getListenerCount(), 1);
    EXPECT_EQ(std::string(display->getText()), formatted(b.get(), true, true, true));
    // The same property as value and visibility parameter: dropping one role keeps the other.
    display->setVisibilityParameter(b.get());
    EXPECT_TRUE(display->isVisible()) << "b (off) is the value parameter first: it gives the text, not the visibility";
    // One registration serves both roles, so giving up the visibility role may not remove it while
    // the value role still needs it. The count stays 1, and the change of value that follows shows
    // that notifications still arrive.
    display->setVisibilityParameter(nullptr);
    EXPECT_EQ(b->getListenerCount(), 1);
    b->setValue(1);
    EXPECT_EQ(std::string(display->getText()), formatted(b.get(), true, true, true));

    // A copy keeps the text it was copied with but is not bound: it has no parameter, does not
    // register with b, and so does not follow later changes.
    auto* copy = static_cast<Vesto_ParamDisplay*>(display->newCopy());
    EXPECT_STREQ(copy->getText(), display->getText());
    EXPECT_EQ(copy->getParameter(), nullptr);
    EXPECT_EQ(b->getListenerCount(), 1);
    copy->forget();
    display->forget();
    EXPECT_EQ(b->getListenerCount(), 0);
}

// ---- Drawing, by pixels of the frame's offscreen ----

class DisplayDrawTest : public ControlFixture {
protected:
    // The frame exists once the editor is open, so open() has to come before the background colour
    // is set. That colour is the ground inkIn() compares with outside a display.
    void SetUp() override
    {
        open(200, 150);
        frame()->setBackgroundColor(kFrameBack);
    }
    // Builds a text label when a text is given and a plain display otherwise; both take the same
    // setters. The display is made opaque, so its back colour is a known ground against which text
    // and lines can be found.
    CParamDisplay* addDisplay(const CViewRect& r, int style, const char* text = nullptr)
    {
        auto* display = text != nullptr ? new Vesto::CTextLabel(r, text, nullptr, style)
                                        : new CParamDisplay(r, nullptr, style);
        display->setBackColor(kBack);
        display->setFrameColor(kFrameColour);
        display->setTransparency(false);
        return add(display);
    }
    CRgba at(int x, int y) { return offscreenPixel(frame(), x, y); }
};

TEST_F(DisplayDrawTest, BackgroundFrameAndTextByStyle)
{
    const CViewRect r(20, 20, 100, 44);
    struct Case {
        int style;
        bool filled, frameLine, text;
    };
    // Each style bit takes away one part: the text, the frame or, with kNoDrawStyle, everything.
    // In the fourth case kNoFrame wins over both bevel bits, so no frame colour is expected at the
    // edge.
    const Case cases[] = {
        {0, true, true, true},
        {CParamDisplay::kNoTextStyle, true, true, false},
        {CParamDisplay::kNoFrame, true, false, true},
        {CParamDisplay::kNoFrame | CParamDisplay::kBevelIn | CParamDisplay::kBevelOut, true, false, true},
        {CParamDisplay::kNoDrawStyle, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CParamDisplay* display = addDisplay(r, c.style, "Wide text");
        // The whole frame is redrawn, not just the new display. The last case expects the frame's
        // ground at (60, 22), where the displays before it left their back colour.
        frame()->setDirty(true);
        pumpUi();
        EXPECT_EQ(at(60, 22) == kBack, c.filled) << "inside, above the text";
        // The plain frame is a 1-pixel stroke on the rectangle's edge: its inner half shades column 20.
        const CRgba edge = at(20, 22);
        // Half a pixel of the frame colour over a red of 0 gives about 110, well over the limit.
        // Without a frame line the pixel is back colour (0) or frame ground (30), both under it.
        EXPECT_EQ(edge.red > 60, c.frameLine) << int(edge.red);
        // The searched area is pulled in from the rectangle's edges, so the frame line is not
        // taken for text. The ground to compare with depends on whether the display filled itself.
        const InkBox ink = inkIn(frame(), CViewRect(22, 24, 98, 41), c.filled ? kBack : kFrameBack);
        EXPECT_EQ(!ink.empty(), c.text);
        if (!c.filled) {
            EXPECT_EQ(at(60, 22), kFrameBack) << "style 0x1000 draws nothing";
        }
        // Taken out again, so that the next case does not draw on top of this display.
        frame()->removeView(display);
    }
}

TEST_F(DisplayDrawTest, BevelsTakeTheirColoursFromTheStyle)
{
    const CViewRect r(20, 20, 100, 44);
    // Style 0x80: back colour on the left and top, frame colour on the right and bottom; 0x100 the other way.
    for (const int style : {CParamDisplay::kBevelOut, CParamDisplay::kBevelIn}) {
        SCOPED_TRACE(style);
        // Without text, so that the pixels looked at hold nothing but fill and bevel.
        CParamDisplay* display = addDisplay(r, style | CParamDisplay::kNoTextStyle);
        frame()->setDirty(true);
        pumpUi();
        const bool out = style == CParamDisplay::kBevelOut;
        // The top line runs along y = top + 1 and shades row 21; the right one along x = right - 1, column 98.
        const CRgba top = at(60, 21), right = at(98, 30);
        // The red channel tells the two sides apart: a bevel line in the back colour adds no red,
        // one in the frame colour about half of 220. The top and the right edge must therefore
        // give opposite answers in each style.
        EXPECT_EQ(top.red > 60, !out) << int(top.red);
        EXPECT_EQ(right.red > 60, out) << int(right.red);
        EXPECT_EQ(at(60, 30), kBack) << "the inside is the back colour";
        frame()->removeView(display);
    }
}

TEST_F(DisplayDrawTest, ShadowTextIsOffsetAndTextStaysInsideTheView)
{
    CParamDisplay* display = addDisplay(CViewRect(20, 20, 60, 40),
                                        CParamDisplay::kShadowText | CParamDisplay::kNoFrame,
                                        "A very long text that does not fit");
    display->setTextTransparency(false);
    // Green occurs in neither the back colour nor the frame's ground to any strength, which lets
    // the pixel count below find the shadow.
    display->setShadowColor(CRgba(0, 255, 0, 255));
    pumpUi();
    const InkBox inside = inkIn(frame(), CViewRect(20, 20, 60, 40), kBack);
    // Without ink inside the view, the check for an empty area to its right would prove nothing.
    ASSERT_FALSE(inside.empty());
    // The canvas clip box is inclusive; the view's clip ends the string in its last column (59) and the string
    // pulls its bottom row in, so neither a glyph nor the LCD filter's spill reaches column 60, right of the view.
    EXPECT_TRUE(inkIn(frame(), CViewRect(60, 18, 120, 42), kFrameBack).empty()) << "clipped at the right edge";
    int green = 0;
    // The white text is strong in green too, so a pixel counts as shadow when its green is high
    // and its red low.
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 60; ++x)
            green += at(x, y).green > 150 && at(x, y).red < 100 ? 1 : 0;
    EXPECT_GT(green, 0) << "the shadow shows in its colour";
}

TEST_F(DisplayDrawTest, ParamDisplayFillsFromPixelCentresAndIgnoresTheStyle)
{
    CProperty* unit = keep(makeProperty(3, "Ratio", CProperty::kTypeDb, -60, 0, -6));
    auto bitmap = Vesto::CRef<CPngBitmap>::adopt(new CPngBitmap());
    ASSERT_TRUE(bitmap->create(100, 40));
    // Solid green, so a single pixel of this background bitmap on screen would break the limit of
    // 200 in the scan below.
    bitmap->getCanvas()->clearAll(0, 255, 0, 255);
    // The edges lie between pixels, and each moves to the centre of the pixel it falls in: 10.3
    // and 10.7 both become 10.5, 50.2 becomes 50.5 and 30.9 becomes 30.5.
    auto* display = add(new Vesto_ParamDisplay(CViewRect(10.3, 10.7, 50.2, 30.9), bitmap.get(),
                                               CParamDisplay::kBevelOut | CParamDisplay::kShadowText));
    display->setBackColor(kBack);
    display->setFrameColor(kFrameColour);
    // Red and green stay at 120: the default white text would itself break the scan's limit of
    // 200.
    display->setFontColor(CRgba(120, 120, 255, 255));
    display->setTransparency(false);
    display->setShowUnit(false);
    display->setParameter(unit);
    pumpUi();
    // Filled over (10.5, 10.5, 50.5, 30.5): whole pixels 11..49 x 11..29, half pixels on the edges.
    EXPECT_EQ(at(11, 11), kBack);
    EXPECT_EQ(at(49, 29), kBack);
    // The fill starts at x = 10.5 and covers half of column 10, which mixes the blue of the fill
    // and of the ground: (200 + 30) / 2 = 115.
    EXPECT_NEAR(at(10, 20).blue, (200 + 30) / 2, 2);
    EXPECT_EQ(at(51, 20), kFrameBack);
    // The scan reaches past the rectangle on all sides, so a shadow or bitmap drawn beyond the
    // fill would be found as well.
    for (int y = 9; y < 33; ++y)
        for (int x = 9; x < 53; ++x)
            ASSERT_TRUE(at(x, y).green < 200 && at(x, y).red < 200) << "no bitmap, bevel or frame at " << x << "," << y;
    EXPECT_FALSE(inkIn(frame(), CViewRect(12, 12, 49, 29), kBack).empty()) << "the value text";
}

TEST_F(DisplayDrawTest, TwoLinesPutValueAboveAndUnitBelowTheCentre)
{
    CProperty* threshold = keep(makeProperty(3, "Threshold", CProperty::kTypeDb, -60, 0, -6));
    const CViewRect r(20, 20, 120, 80); // centre y = 50
    auto* display = add(new Vesto_ParamDisplay(r));
    display->setTransparency(false);
    display->setBackColor(kBack);
    display->setTwoLines(true);
    display->setParameter(threshold);
    ASSERT_EQ(std::string(display->getText()).find("dB"), std::string::npos) << "no unit in the value text";
    pumpUi();
    // The fill starts at pixel centres: the edge rows and columns are half shaded and left out.
    const InkBox value = inkIn(frame(), CViewRect(22, 22, 118, 50), kBack);
    const InkBox unit = inkIn(frame(), CViewRect(22, 50, 118, 78), kBack);
    ASSERT_FALSE(value.empty());
    ASSERT_FALSE(unit.empty());
    // The box's bottom is its last inked row, hence the + 1: ink in rows 42 to 47 has its middle
    // at (42 + 47 + 1) / 2 = 45.
    EXPECT_NEAR((value.top + value.bottom + 1) / 2.0, 45.0, 1.5) << "5 pixels above the centre";
    EXPECT_NEAR((unit.top + unit.bottom + 1) / 2.0, 55.0, 1.5) << "5 pixels below the centre";

    display->setTwoLines(false);
    // Marked by hand, so that the redraw does not depend on whether setTwoLines() marks the
    // display.
    display->setDirty(true);
    pumpUi();
    const InkBox one = inkIn(frame(), CViewRect(22, 22, 118, 78), kBack);
    EXPECT_NEAR((one.top + one.bottom + 1) / 2.0, 50.0, 1.5);
}

// ---- Records and the view factory ----

TEST(ParamDisplayRecordTest, TextRecordDefaults)
{
    Vesto_TextObjectConstructorInfo info;
    EXPECT_EQ(info.kind, 110u);
    EXPECT_EQ(info.background, nullptr);
    EXPECT_FALSE(info.mouseEnabled);
    EXPECT_EQ(info.style, 0);
    EXPECT_EQ(info.fontColor, CRgba(255, 255, 255, 255));
    EXPECT_EQ(info.backColor, CRgba(0, 0, 0, 255));
    EXPECT_TRUE(info.transparent);
    EXPECT_EQ(info.font, Vesto::defaultFont);
    EXPECT_EQ(info.horiAlign, 1);
    // One less than the size 10 of a display built without a record.
    EXPECT_EQ(info.fontSize, 9);
    EXPECT_TRUE(info.showUnit);
    EXPECT_FALSE(info.twoLines);
    EXPECT_TRUE(info.withDecimals);
    EXPECT_EQ(info.maxTextLength, 200);
    EXPECT_EQ(info.textEditValue, 9);
    EXPECT_EQ(info.textEditFlags, 0);
    // The text record builds no view of its own. A record of kind 109 or 110, and 110 is the
    // default, has to override create() to get one.
    EXPECT_EQ(info.create(), nullptr);
}

TEST(ParamDisplayRecordTest, DisplayFromARecord)
{
    auto gain = makeProperty(5, "Gain", CProperty::kTypeDb, -24, 24, 6);
    auto shown = makeProperty(6, "Shown", CProperty::kTypeOnOff, 0, 1, 0);
    Vesto_TextObjectConstructorInfo info;
    info.kind = 107;
    info.rect = rect(5, 5, 65, 25);
    // Not zero, so that the tag of 0 below shows the record's value being ignored.
    info.tag = 3;
    info.parameter = gain.get();
    info.visibilityParameter = shown.get();
    info.fontColor = CRgba(10, 20, 30, 255);
    info.backColor = CRgba(40, 50, 60, 255);
    info.transparent = false;
    info.font = Vesto::grayFont;
    info.fontSize = 13;
    info.horiAlign = 2;
    info.showUnit = false;
    info.withDecimals = false;
    auto* display = new Vesto_ParamDisplay(info);
    EXPECT_EQ(display->getTag(), 0) << "displays take no tag";
    EXPECT_EQ(display->getFont(), Vesto::grayFont);
    EXPECT_EQ(display->getFontSize(), 13);
    EXPECT_EQ(display->getFontColor(), info.fontColor);
    EXPECT_EQ(display->getBackColor(), info.backColor);
    EXPECT_FALSE(display->getTransparency());
    EXPECT_EQ(display->getHoriAlign(), 2);
    EXPECT_EQ(std::string(display->getText()), formatted(gain.get(), true, false, false));
    EXPECT_FALSE(display->isVisible()) << "the visibility parameter is followed at once";
    EXPECT_FALSE(display->getMouseEnabled());
    EXPECT_EQ(display->getMouseableArea(), CViewRect()) << "mouse off empties the mouseable area";
    EXPECT_EQ(gain->getListenerCount(), 1);
    EXPECT_EQ(shown->getListenerCount(), 1);
    display->forget();
    EXPECT_EQ(gain->getListenerCount(), 0);
    EXPECT_EQ(shown->getListenerCount(), 0);

    // The same record builds a second display: constructing a view does not use it up.
    info.mouseEnabled = true;
    info.style = CParamDisplay::kNoDrawStyle;
    display = new Vesto_ParamDisplay(info);
    EXPECT_TRUE(display->getMouseEnabled());
    EXPECT_EQ(display->getMouseableArea(), info.rect);
    // The record still names a parameter, so binding it during construction must not mark the
    // display either.
    EXPECT_FALSE(display->isDirty()) << "style 0x1000 starts clean";
    display->forget();
}

namespace {

// A record whose view counts its own destruction.
class CountedControl : public TestControl {
public:
    // The counter belongs to the caller and must outlive the view, since the destructor writes to
    // it.
    CountedControl(const Vesto_ObjectConstructorInfoBase& info, int* gone) : TestControl(info), gone_(gone) {}
    ~CountedControl() override { ++*gone_; }

private:
    int* gone_;
};

// Counts how often the factory asks for a view and how many of these views have been destroyed.
// The views write into the record's counter, so the record has to live longer than they do.
struct CountedInfo : Vesto_ObjectConstructorInfoBase {
    Vesto::CView* create() override
    {
        ++creates;
        result = new CountedControl(*this, &gone);
        return result;
    }
    int creates = 0;
    int gone = 0;
};

} // namespace

class ViewFactoryTest : public ControlFixture {
protected:
    void SetUp() override { open(); }
};

TEST_F(ViewFactoryTest, KindsDecideWhatIsBuilt)
{
    CProperty* gain = keep(makeProperty(5, "Gain", CProperty::kTypeDb, -24, 24, 6));
    // For these kinds the factory makes the display itself and does not need create(), which
    // returns null in this record. With no container given, the view goes into the frame.
    for (uint32_t kind : {100u, 101u, 103u, 104u, 105u, 106u, 107u}) {
        SCOPED_TRACE(kind);
        Vesto_TextObjectConstructorInfo info;
        info.kind = kind;
        info.rect = rect(0, 0, 40, 20);
        info.parameter = gain;
        const int before = frame()->getNbViews();
        editor->createView(&info, nullptr);
        ASSERT_NE(info.result, nullptr);
        EXPECT_STREQ(info.result->getClassName(), "Vesto_ParamDisplay");
        EXPECT_EQ(frame()->getNbViews(), before + 1);
        EXPECT_TRUE(frame()->isChild(info.result));
        EXPECT_EQ(info.frame, frame()) << "the record's frame is filled in";
        // Removed in each round, so that the next count starts from the same number of children.
        frame()->removeView(info.result);
    }
    // Kinds outside the two groups must leave the record's create() uncalled and the frame
    // unchanged, and clear whatever pointer the result held.
    for (uint32_t kind : {102u, 108u, 0u, 99u, 111u}) {
        SCOPED_TRACE(kind);
        CountedInfo info;
        info.kind = kind;
        info.result = reinterpret_cast<Vesto::CView*>(&info); // anything: it must come back null
        const int before = frame()->getNbViews();
        editor->createView(&info, nullptr);
        EXPECT_EQ(info.result, nullptr);
        EXPECT_EQ(info.creates, 0);
        EXPECT_EQ(frame()->getNbViews(), before);
    }
    // A display kind with a record that has no text part builds nothing.
    Vesto_ObjectConstructorInfoBase plain;
    // The kind alone does not say that the text fields are there: the factory has to look at the
    // record's type before it reads them.
    plain.kind = 100;
    editor->createView(&plain, nullptr);
    EXPECT_EQ(plain.result, nullptr);
    // A null record is accepted and does nothing.
    editor->createView(nullptr, nullptr);
}

TEST_F(ViewFactoryTest, CreateKindsBuildTheRecordsViewIntoTheGivenContainer)
{
    auto* panel = add(new Vesto::CViewContainer(rect(10, 10, 110, 110), frame()));
    for (uint32_t kind : {109u, 110u}) {
        SCOPED_TRACE(kind);
        // This record brings its own create(), so the factory adds what the record builds, here a
        // label, and not a parameter display.
        Vesto::Vesto_Label::CInfo info;
        info.kind = kind;
        info.rect = rect(0, 0, 50, 12);
        info.text = "Label";
        editor->createView(&info, panel);
        ASSERT_NE(info.result, nullptr);
        EXPECT_STREQ(info.result->getClassName(), "Vesto_Label");
        EXPECT_TRUE(panel->isChild(info.result)) << "a child of the container";
        EXPECT_FALSE(frame()->isChild(info.result)) << "not of the frame";
    }
    // A record that names its frame keeps it.
    CountedInfo info;
    // An address used for comparison, which nothing may read through as a frame. The factory fills
    // in a record's frame just when it is null, so this one has to come back unchanged.
    info.frame = reinterpret_cast<CFrame*>(&info);
    info.kind = 110;
    info.rect = rect(0, 0, 5, 5);
    editor->createView(&info, panel);
    EXPECT_EQ(info.frame, reinterpret_cast<CFrame*>(&info));
    EXPECT_EQ(info.creates, 1);
    panel->removeView(info.result);
    // The container held the last reference, so removing the view also destroyed it.
    EXPECT_EQ(info.gone, 1);
}

TEST(ViewFactoryUnattachedTest, AViewWithNowhereToGoIsReleased)
{
    // This editor is never opened and so has no frame, and no container is passed either: the new
    // view finds no parent.
    Vesto::CVestopiaEditor closed(nullptr);
    CountedInfo info;
    info.kind = 110;
    closed.createView(&info, nullptr);
    EXPECT_EQ(info.creates, 1);
    EXPECT_EQ(info.gone, 1) << "released, not leaked";
    // Cleared after the release, so the record does not keep a pointer to a destroyed view.
    EXPECT_EQ(info.result, nullptr);
    EXPECT_EQ(info.frame, nullptr);
}
