// The widgets' sample sheet toolkit-widgets.png: text edits (a value; a value with its unit on a second line; the
// generic entry with a frame), option menus showing their current entry with and without background bitmaps (and
// one drawn with its clicked background while it is the focus view). Checked by pixel probes where the toolkit
// computes the pixels and by the extent of the text.
#include "tests/toolkit/ControlTestSupport.h"

#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/text/CTextEdit.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/views/CViewContainer.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace ToolkitTest;
using Norix::CProperty;

namespace {

constexpr CRgba kFrameBack(24, 26, 34, 255);
constexpr CRgba kPanel(38, 44, 58, 255);
constexpr CRgba kButton(64, 78, 110, 255);
constexpr CRgba kButtonPressed(150, 96, 40, 255);

// A button face: a filled rounded body with a lighter top edge.
CPngBitmap* makeButton(int width, int height, CRgba body)
{
    auto* bitmap = new CPngBitmap();
    bitmap->create(width, height);
    CPaintContext* context = bitmap->getDrawContext();
    context->setFillColor(body);
    context->drawRect(CViewRect(0, 0, width, height), 1);
    context->setLineWidth(1.0);
    context->setLineColor(CRgba(200, 210, 230, 255));
    context->drawLine(1, 0.5, width - 1, 0.5);
    context->setLineColor(CRgba(10, 12, 16, 255));
    context->drawLine(1, height - 0.5, width - 1, height - 0.5);
    return bitmap;
}

} // namespace

TEST_F(ControlFixture, SampleSheetToolkitWidgetsPng)
{
    open(480, 220);
    frame()->setBackgroundColor(kFrameBack);
    CProperty* threshold = keep(makeProperty(1, "Threshold", CProperty::kTypeDb, -60, 0, -18.5f));
    CProperty* gain = keep(makeProperty(2, "Gain", CProperty::kTypeGainDb, 0, 2, 0.5f));

    // Text edits on a panel (they draw no background of their own).
    auto* panel = add(new Vesto::CViewContainer(CViewRect(10, 10, 230, 120), nullptr));
    panel->setBackgroundColor(kPanel);
    Vesto::Vesto_TextEdit::CInfo info;
    info.rect = CViewRect(10, 10, 210, 34);
    info.parameter = threshold;
    info.fontSize = 14;
    info.fontColor = CRgba(255, 220, 120, 255);
    editor->createView(&info, panel);
    auto* value = static_cast<Vesto::Vesto_TextEdit*>(info.result);
    info.rect = CViewRect(10, 44, 210, 100);
    info.parameter = gain;
    info.twoLines = true;
    info.fontColor = CRgba(150, 220, 255, 255);
    editor->createView(&info, panel);
    auto* twoLines = static_cast<Vesto::Vesto_TextEdit*>(info.result);
    auto* plain = add(new Vesto::CTextEdit(CViewRect(10, 130, 230, 156), 0, "Generic text entry"));
    plain->setBackColor(CRgba(20, 40, 30, 255));
    plain->setFrameColor(CRgba(120, 200, 150, 255));
    plain->setFont(Vesto::defaultFont, 13);

    // Option menus.
    CPngBitmap* button = makeButton(200, 26, kButton);
    CPngBitmap* pressed = makeButton(200, 26, kButtonPressed);
    const char* modes[] = {"Soft knee", "-", "Hard knee", "Brickwall"};
    auto* colourMenu = add(new Vesto::COptionMenu(CViewRect(260, 10, 460, 36)));
    colourMenu->setBackColor(CRgba(50, 60, 90, 255));
    colourMenu->setFrameColor(CRgba(200, 200, 220, 255));
    colourMenu->setFont(Vesto::defaultFont, 13);
    for (const char* m : modes)
        colourMenu->addEntry(m);
    colourMenu->setCurrent(2);
    auto* bitmapMenu = add(new Vesto::COptionMenu(CViewRect(260, 50, 460, 76), nullptr, 0, button, pressed));
    bitmapMenu->setFont(Vesto::defaultFont, 13);
    for (const char* m : modes)
        bitmapMenu->addEntry(m);
    bitmapMenu->setCurrent(3);
    auto* focused = add(new Vesto::COptionMenu(CViewRect(260, 90, 460, 116), nullptr, 0, button, pressed));
    focused->setFont(Vesto::defaultFont, 13);
    focused->setFontColor(CRgba(255, 240, 220, 255));
    for (const char* m : modes)
        focused->addEntry(m);
    frame()->setFocusView(focused); // drawn with its clicked background
    button->forget();
    pressed->forget();
    pumpUi();

    // Backgrounds, exactly: the panel behind the transparent text edits, the menus' colour, bitmap and clicked
    // bitmap (inside the faces' one-pixel edges).
    EXPECT_EQ(offscreenPixel(frame(), 22, 22), kPanel);
    EXPECT_EQ(offscreenPixel(frame(), 263, 14), CRgba(50, 60, 90, 255));
    EXPECT_EQ(offscreenPixel(frame(), 263, 54), kButton);
    EXPECT_EQ(offscreenPixel(frame(), 263, 94), kButtonPressed);
    EXPECT_EQ(offscreenPixel(frame(), 455, 135), kFrameBack);
    // Texts by their extent: the one-line value inside its row, the two-line value above and its unit below the
    // middle of its rectangle (14 px font: 7 px up and down).
    const InkBox one = inkIn(frame(), CViewRect(20, 20, 220, 44), kPanel);
    ASSERT_FALSE(one.empty());
    EXPECT_GE(one.top, 20);
    const InkBox upper = inkIn(frame(), CViewRect(20, 54, 220, 82), kPanel);
    const InkBox lower = inkIn(frame(), CViewRect(20, 82, 220, 110), kPanel);
    ASSERT_FALSE(upper.empty());
    ASSERT_FALSE(lower.empty());
    EXPECT_LT(upper.top, 75) << "the value sits above the middle (82)";
    EXPECT_GT(lower.bottom, 85) << "the unit below it";
    EXPECT_LT(lower.right - lower.left, upper.right - upper.left) << "\"dB\" is narrower than the value";
    EXPECT_FALSE(inkIn(frame(), CViewRect(262, 12, 458, 34), CRgba(50, 60, 90, 255)).empty()) << "a title";
    EXPECT_FALSE(inkIn(frame(), CViewRect(262, 52, 458, 74), kButton).empty());
    EXPECT_FALSE(inkIn(frame(), CViewRect(262, 92, 458, 114), kButtonPressed).empty());
    EXPECT_STREQ(value->getText(), "-18.5dB");
    EXPECT_EQ(std::string(twoLines->getText()).find("dB"), std::string::npos);

    const std::string path = saveSurface(editor->window()->getSurface(), "toolkit-widgets.png");
    printf("wrote %s\n", path.c_str());
}
