// The button bar: selection by the click's position (a new button is one edit the host sees), a click on the selected
// button restarting the fade, the additive cross-fade read from pixels against the stepped clock, the image index
// kept to the bitmap, outside changes without a fade, and the record's visibility and active parameters ignored.
#include "tests/toolkit/BoundControlsSupport.h"

#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/controls/Vesto_ButtonBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CRef;

namespace {

constexpr int kId = 20;
constexpr int kLeft = 20;
constexpr int kY = 30;
const CRgba kImages[4] = {CRgba(200, 40, 40, 255), CRgba(40, 180, 60, 255), CRgba(50, 80, 220, 255),
                          CRgba(210, 200, 60, 255)};

class ButtonBarTest : public BoundControlFixture {
protected:
    void SetUp() override
    {
        openBlack(320, 200);
        param = keep(makeProperty(kId, "Display Type", CProperty::kTypeInteger, 0, 4, 0));
        param->addListener(&paramLog, false);
    }
    void TearDown() override
    {
        param->removeListener(&paramLog);
        BoundControlFixture::TearDown();
    }
    // N buttons over 200 pixels, one image of the bitmap per button.
    Vesto_ButtonBar* addBar(int buttons, bool fade, CProperty* bound)
    {
        bitmap = CRef<CPngBitmap>::adopt(
            buttons == 3 ? makeStack(200, 20, {kImages[0], kImages[1], kImages[2]})
                         : makeStack(200, 20, {kImages[0], kImages[1], kImages[2], kImages[3]}));
        Vesto_ButtonBar::CInfo info;
        info.rect = CViewRect(kLeft, 20, kLeft + 200, 40);
        info.parameter = bound;
        info.imageHeight = 20.0;
        info.bitmap = bitmap.get();
        info.buttonCount = buttons;
        info.fadeEnabled = fade;
        editor->createView(&info, nullptr);
        pumpUi();
        clearLog();
        return static_cast<Vesto_ButtonBar*>(info.result);
    }
    CRgba shown() { return offscreenPixel(frame(), 100, kY); }

    CProperty* param = nullptr;
    LoggingParameterListener paramLog{log};
    CRef<CPngBitmap> bitmap;
};

} // namespace

TEST_F(ButtonBarTest, ClickSelectsTheButtonUnderTheMouseInsideAnEditBracket)
{
    struct Case {
        int x; // from the bar's left edge
        int button;
    };
    // Four buttons over 200 pixels: (1 + 200) / 4 = 50.25 pixels each.
    for (const Case c : {Case{120, 2}, Case{0, 0}, Case{50, 0}, Case{51, 1}, Case{150, 2}, Case{151, 3},
                         Case{199, 3}, Case{200, 3}}) {
        SCOPED_TRACE(c.x);
        param->setValue(0.0f);
        Vesto_ButtonBar* bar = addBar(4, false, param);
        press(window(), kLeft + c.x, kY);
        release(window(), kLeft + c.x, kY);
        EXPECT_EQ(bar->getSelectedIndex(), c.button);
        if (c.button != 0) {
            // The bar writes the button's number and 0.01; a whole-number parameter holds the number. The write is
            // one edit: begun before it, performed with the new value and ended.
            EXPECT_EQ(param->getValue(), static_cast<float>(c.button)) << "the plain value of the button";
            char set[32];
            char perform[32];
            snprintf(set, sizeof set, "set:%d=%.3f", kId, static_cast<double>(c.button));
            snprintf(perform, sizeof perform, "perform:%d=%.3f", kId, c.button / 4.0);
            const std::vector<std::string> expected = {"begin:" + std::to_string(kId), set, perform,
                                                       "end:" + std::to_string(kId)};
            EXPECT_EQ(all(), expected) << "one write inside one edit";
        } else {
            EXPECT_TRUE(all().empty()) << "the selected button: nothing written";
            EXPECT_TRUE(edits().empty()) << "the selected button: no begin, perform or end";
        }
        idleNow();
        EXPECT_EQ(shown(), kImages[c.button]);
        frame()->removeView(bar);
    }
}

TEST_F(ButtonBarTest, AnyButtonSelectsAndTheSelectedOneRestartsTheFade)
{
    param->setValue(1.0f);
    Vesto_ButtonBar* bar = addBar(4, true, param);
    EXPECT_EQ(bar->getFadeLevel(), 255.0f);
    press(window(), kLeft + 60, kY, kPlatButtonRight);
    release(window(), kLeft + 60, kY, kPlatButtonRight);
    EXPECT_TRUE(all().empty()) << "button 1 is selected already";
    EXPECT_EQ(bar->getFadeLevel(), 0.0f) << "the same image fades into itself";
    press(window(), kLeft + 160, kY, kPlatButtonMiddle);
    EXPECT_EQ(param->getValue(), 3.0f);
}

TEST_F(ButtonBarTest, CrossFadeAddsBothImagesAgainstTheClock)
{
    Vesto_ButtonBar* bar = addBar(4, true, param);
    ASSERT_EQ(shown(), kImages[0]);
    press(window(), kLeft + 120, kY); // button 2
    release(window(), kLeft + 120, kY);
    idleNow(); // no time has passed: the level rises by the least step, 1
    EXPECT_FLOAT_EQ(bar->getFadeLevel(), 1.0f);
    EXPECT_TRUE(colourNear(shown(), addScaled(kImages[0], 254, kImages[2], 1), 1));
    SteppedClock::advance(30); // half a step of 60 ms: 50 more
    idleNow();
    EXPECT_FLOAT_EQ(bar->getFadeLevel(), 51.0f);
    EXPECT_TRUE(colourNear(shown(), addScaled(kImages[0], 204, kImages[2], 51), 1));
    SteppedClock::advance(90);
    idleNow();
    EXPECT_FLOAT_EQ(bar->getFadeLevel(), 201.0f);
    EXPECT_TRUE(colourNear(shown(), addScaled(kImages[0], 54, kImages[2], 201), 1));
    EXPECT_TRUE(bar->isDirty()) << "a running fade asks for the next redraw itself";
    // The idle passes alone finish it.
    int passes = 0;
    while (bar->isDirty() && passes < 10) {
        pumpUi();
        ++passes;
    }
    EXPECT_EQ(bar->getFadeLevel(), 255.0f);
    EXPECT_LE(passes, 3);
    EXPECT_EQ(shown(), kImages[2]);
}

TEST_F(ButtonBarTest, ImageIndexStaysInsideTheBitmap)
{
    // Three buttons on a 0..3 parameter, as the display type: 3 is a value a host or a preset can set.
    CProperty* type = keep(makeProperty(21, "B1 DisplayType", CProperty::kTypeInteger, 0, 3, 0));
    Vesto_ButtonBar* bar = addBar(3, false, type);
    struct Case {
        float plain;
        int image;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}}) {
        SCOPED_TRACE(c.plain);
        type->setValue(c.plain);
        idleNow();
        EXPECT_EQ(bar->imageIndexFor(bar->getValue()), c.image);
        EXPECT_EQ(shown(), kImages[c.image]) << "the last image, not the rows below the bitmap";
    }
    EXPECT_EQ(bar->getSelectedIndex(), 4) << "the selection itself is the bar's own arithmetic";
}

TEST_F(ButtonBarTest, ChangeFromElsewhereShowsTheImageWithoutAFade)
{
    Vesto_ButtonBar* bar = addBar(4, true, param);
    param->setValue(2.0f);
    EXPECT_EQ(bar->getSelectedIndex(), 2);
    EXPECT_EQ(bar->getFadeLevel(), 255.0f);
    idleNow();
    EXPECT_EQ(shown(), kImages[2]);
    EXPECT_FALSE(bar->isDirty());
}

TEST_F(ButtonBarTest, RecordVisibilityAndActiveParametersDoNotHideOrDisableTheBar)
{
    CProperty* hidden = keep(makeProperty(22, "Hidden", CProperty::kTypeOnOff, 0, 1, 0));
    bitmap = CRef<CPngBitmap>::adopt(makeStack(200, 20, {kImages[0], kImages[1], kImages[2], kImages[3]}));
    for (uint32_t kind : {109u, 110u}) {
        SCOPED_TRACE(kind);
        Vesto_ButtonBar::CInfo info;
        info.kind = kind;
        info.rect = CViewRect(kLeft, 20, kLeft + 200, 40);
        info.tag = 77;
        info.parameter = param;
        info.visibilityParameter = hidden;
        info.activeParameter = hidden;
        info.imageHeight = 20.9; // truncated to 20
        info.bitmap = bitmap.get();
        info.buttonCount = 4;
        editor->createView(&info, nullptr);
        auto* bar = static_cast<Vesto_ButtonBar*>(info.result);
        ASSERT_NE(bar, nullptr);
        EXPECT_STREQ(bar->getClassName(), "Vesto_ButtonBar");
        EXPECT_TRUE(bar->isTypeOf("Vesto_ButtonBar"));
        EXPECT_EQ(bar->getTag(), 77);
        EXPECT_EQ(bar->getImageHeight(), 20);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(bar->isActive());
        hidden->setValue(1.0f);
        hidden->setValue(0.0f);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(bar->isActive());
        press(window(), kLeft + 160, kY);
        release(window(), kLeft + 160, kY);
        EXPECT_EQ(param->getValue(), 3.0f);
        frame()->removeView(bar);
        param->setValue(0.0f);
    }
    EXPECT_EQ(hidden->getListenerCount(), 0);
}
