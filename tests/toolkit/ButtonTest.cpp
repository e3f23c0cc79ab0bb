// The action button in its two forms (the host told once, after the write; the listener form writes nothing), its
// button area, the 0.5 boundary, its fade against the stepped clock; the link button's states, clicks and fade; and
// copies of every control that holds bitmaps taking references of their own.
#include "tests/toolkit/BoundControlsSupport.h"

#include "toolkit/controls/CAnimKnob.h"
#include "toolkit/controls/CLinkButton.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/controls/Vesto_ButtonBar.h"
#include "toolkit/controls/Vesto_HorizontalSlider.h"
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CRef;

namespace {

constexpr int kId = 40;
constexpr int32_t kSystemTag = 0x53595350; // 'SYSP', the editor's system-page button
const CRgba kOffImage(60, 90, 120, 255);
const CRgba kOnImage(250, 230, 80, 255);

class ButtonTest : public BoundControlFixture {
protected:
    void SetUp() override
    {
        openBlack(200, 120);
        param = keep(makeProperty(kId, "Link", CProperty::kTypeOnOff, 0, 1, 0));
        // This registration lasts for the whole test, so a listener count of 1 on the parameter
        // means that no control is still attached.
        param->addListener(&paramLog, false);
        bitmap = CRef<CPngBitmap>::adopt(makeStack(30, 20, {kOffImage, kOnImage}));
    }
    void TearDown() override
    {
        param->removeListener(&paramLog);
        BoundControlFixture::TearDown();
    }
    // A 30 x 40 view whose bitmap holds two 20-pixel images: the button is its upper half.
    Vesto_ActionButton* addButton(bool fade = false, float speed = 1.0f)
    {
        // An image height of 0 makes the button take half the bitmap's 40 rows, so its area is y
        // 20 to 40 of a view that reaches down to 60.
        auto* button = add(new Vesto_ActionButton(CViewRect(20, 20, 50, 60), param, bitmap.get(), 0, fade, speed));
        pumpUi();
        clearLog();
        return button;
    }
    void click(int x = 30, int y = 30, unsigned button = kPlatButtonLeft, unsigned modifiers = 0)
    {
        press(window(), x, y, button, modifiers);
        release(window(), x, y, button, modifiers);
    }
    CRgba at(int x, int y) { return offscreenPixel(frame(), x, y); }

    CProperty* param = nullptr;
    LoggingParameterListener paramLog{log};
    CRef<CPngBitmap> bitmap;
};

} // namespace

TEST_F(ButtonTest, ParameterFormTellsTheHostOnceAfterTheWrite)
{
    Vesto_ActionButton* button = addButton();
    struct Case {
        unsigned button;
        bool on;
    };
    // The button is not reset between the cases: the presses take it on, off and on again, so left
    // and right are both seen to toggle from the state left by the one before.
    for (const Case c : {Case{kPlatButtonLeft, true}, Case{kPlatButtonRight, false}, Case{kPlatButtonLeft, true}}) {
        SCOPED_TRACE(c.on);
        clearLog();
        click(30, 30, c.button);
        const std::string v = c.on ? "1.000" : "0.000";
        // The order is the point here: the write stands between begin and perform, so a host that
        // reads the parameter when it is told of the edit gets the new value and not the one
        // before the click.
        const Log expected = {"begin:40", "set:40=" + v, "perform:40=" + v, "end:40"};
        EXPECT_EQ(all(), expected) << "the host reads the new value";
        EXPECT_EQ(button->getState(), c.on);
        EXPECT_EQ(button->getValue(), c.on ? 1.0f : 0.0f);
        idleNow();
        EXPECT_EQ(at(30, 30), c.on ? kOnImage : kOffImage);
    }
}

TEST_F(ButtonTest, ClicksOutsideTheButtonAreaDoNothing)
{
    Vesto_ActionButton* button = addButton();
    EXPECT_EQ(button->getImageHeight(), 20) << "0 means half the bitmap";
    EXPECT_EQ(button->getButtonRect(), CViewRect(20, 20, 50, 40));
    struct Case {
        int x, y;
        unsigned button;
    };
    // Row 40 is the first row outside, because the area's bottom edge is exclusive; row 55 is in
    // the view's lower half. The point (30, 30) would hit, so there it is the middle button that
    // is refused.
    for (const Case c : {Case{30, 40, kPlatButtonLeft}, Case{30, 55, kPlatButtonLeft}, Case{30, 30, kPlatButtonMiddle},
                         Case{49, 40, kPlatButtonRight}}) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        click(c.x, c.y, c.button);
        EXPECT_FALSE(button->getState());
        EXPECT_TRUE(all().empty()) << "no write and no edit at all, not even an end";
    }
    button->setViewSize(CViewRect(60, 20, 90, 60));
    EXPECT_EQ(button->getButtonRect(), CViewRect(60, 20, 90, 40)) << "the area follows the view";
}

TEST_F(ButtonTest, ListenerFormOnlyTellsTheListener)
{
    LoggingControlListener listener(log);
    // This form takes a listener and a tag in place of a parameter. The explicit image height of
    // 10 replaces the half-bitmap rule, and the click at y 25 still falls inside 20 to 30.
    auto* button = add(new Vesto_ActionButton(CViewRect(20, 20, 50, 60), &listener, kSystemTag, bitmap.get(), 10, true,
                                              2.0f));
    EXPECT_EQ(button->getTag(), kSystemTag);
    EXPECT_EQ(button->getButtonRect(), CViewRect(20, 20, 50, 30)) << "an image height of 10";
    click(30, 25);
    // The log is shared by the listener and the parameter's logger, so this one entry also rules
    // out a write, and there is no begin or end around the notice.
    EXPECT_EQ(all(), Log{"valueChanged"});
    EXPECT_TRUE(button->getState());
    EXPECT_EQ(param->getValue(), 0.0f);
}

TEST_F(ButtonTest, HalfIsOnFromTheParameterButOffFromSetValue)
{
    // The value is set before the button exists, so the state comes from the parameter and not
    // from a later setValue call. At exactly 0.5 the two routes disagree.
    param->setValue(0.5f);
    Vesto_ActionButton* button = addButton();
    EXPECT_TRUE(button->getState()) << "the parameter's bool value: 0.5 and up";
    button->setValue(0.5f);
    EXPECT_FALSE(button->getState()) << "setValue: above 0.5";
    button->setValue(0.51f);
    EXPECT_TRUE(button->getState());
}

TEST_F(ButtonTest, FadeTakes360MsOverTheSpeedAndKeepsTheButtonDirty)
{
    // A speed of 3 shortens the 360 ms fade to 120 ms, so 40 ms on the stepped clock are a third
    // of the way: 255 * 40 / 120 = 85.
    Vesto_ActionButton* button = addButton(true, 3.0f);
    EXPECT_EQ(button->getFadeLevel(), 0.0f);
    click();
    SteppedClock::advance(40);
    idleNow();
    EXPECT_NEAR(button->getFadeLevel(), 85.0f, 1e-3) << "40 / 360 of 255, three times as fast";
    EXPECT_TRUE(colourNear(at(30, 30), blendOver(kOffImage, kOnImage, 85), 1));
    EXPECT_TRUE(button->isDirty());
    int passes = 0;
    // From 85 each pass adds 255 * 25 / 120 = 53.125: 138.1, 191.3, 244.4, and the fourth is held
    // at 255. The limit of 20 ends the loop if the fade does not.
    while (button->isDirty() && passes < 20) {
        pumpUi();
        ++passes;
    }
    EXPECT_EQ(passes, 4) << "120 ms in all, on the 25 ms tick";
    EXPECT_EQ(button->getFadeLevel(), 255.0f);
    EXPECT_EQ(at(30, 30), kOnImage);
}

// ---- Link button ----

namespace {

class LinkButtonTest : public ButtonTest {
protected:
    // The link comes from the editor's createView, which leaves the new view in info.result and in
    // the frame; that is why a test takes it out with removeView and does not forget it.
    CLinkButton* addLink(CProperty* bound, bool fade)
    {
        CLinkButton::CInfo info;
        info.rect = CViewRect(20, 20, 50, 40);
        info.parameter = bound;
        info.bitmap = bitmap.get();
        info.fadeEnabled = fade;
        editor->createView(&info, nullptr);
        pumpUi();
        clearLog();
        return static_cast<CLinkButton*>(info.result);
    }
};

} // namespace

TEST_F(LinkButtonTest, StateFollowsTheParameterFromNinetyEightPercent)
{
    CProperty* level = keep(makeProperty(41, "Level", CProperty::kTypePercent, 0, 1, 0));
    CLinkButton* link = addLink(level, false);
    EXPECT_STREQ(link->getClassName(), "CLinkButton");
    EXPECT_TRUE(link->isTypeOf("CControl"));
    EXPECT_EQ(link->getImageHeight(), 20);
    struct Case {
        float value;
        int state;
    };
    for (const Case c : {Case{0.985f, 1}, Case{0.97f, 0}, Case{1.0f, 1}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.value);
        level->setValue(c.value);
        EXPECT_EQ(link->getState(), c.state);
        idleNow();
        EXPECT_EQ(at(30, 30), c.state == 1 ? kOnImage : kOffImage);
    }
}

TEST_F(LinkButtonTest, LeftClicksToggleWithoutAnEditBracket)
{
    CLinkButton* link = addLink(param, false);
    struct Case {
        unsigned button;
        unsigned modifiers;
        float after;
    };
    // The cases run in order on one link: the right button leaves it at 0, a shifted left click
    // works like a plain one and sets 1, and the next left click returns it to 0.
    for (const Case c : {Case{kPlatButtonRight, 0, 0.0f}, Case{kPlatButtonLeft, kPlatModShift, 1.0f},
                         Case{kPlatButtonLeft, 0, 0.0f}}) {
        click(30, 30, c.button, c.modifiers);
        EXPECT_EQ(param->getValue(), c.after);
        EXPECT_EQ(link->getState(), static_cast<int>(c.after));
    }
    EXPECT_TRUE(edits().empty());
    // The bound link has to go first, since the second one is built on the same rectangle and must
    // be the one that gets the click.
    frame()->removeView(link);
    CLinkButton* unbound = addLink(nullptr, false);
    click();
    EXPECT_EQ(unbound->getState(), 0) << "without a parameter a click changes nothing";
}

TEST_F(LinkButtonTest, FadeGivesEightyPerSixtyMillisecondsAndFinishesOnIdlePasses)
{
    CLinkButton* link = addLink(param, true);
    param->setValue(1.0f);
    SteppedClock::advance(60);
    idleNow();
    EXPECT_FLOAT_EQ(link->getFadeAlpha(), 80.0f);
    EXPECT_TRUE(colourNear(at(30, 30), blendOver(kOffImage, kOnImage, 80), 1));
    int passes = 0;
    // 80 in 60 ms is 33.3 in a 25 ms pass, so the level needs 175 more: five passes reach 246.7
    // and the sixth is held at 255.
    while (link->isDirty() && passes < 20) {
        pumpUi();
        ++passes;
    }
    EXPECT_EQ(link->getFadeAlpha(), 255.0f);
    EXPECT_EQ(passes, 6) << "33.3 per 25 ms pass";
    EXPECT_EQ(at(30, 30), kOnImage);
}

// ---- Copies ----

TEST_F(ButtonTest, CopiesHoldTheirOwnBitmapReferences)
{
    CRef<CPngBitmap> handle = CRef<CPngBitmap>::adopt(makeStack(10, 20, {kOnImage}));
    CRef<CPngBitmap> strip = CRef<CPngBitmap>::adopt(makeStrip(30, 20, 3));
    // make returns a new control with one reference that the test owns, and held is the bitmap
    // whose reference count is watched for it.
    struct Case {
        const char* name;
        std::function<Vesto::CView*()> make;
        CPngBitmap* held;
    };
    const Case cases[] = {
        {"action button",
         [&] { return new Vesto_ActionButton(CViewRect(20, 20, 50, 60), param, bitmap.get(), 0, true, 1.0f); },
         bitmap.get()},
        {"link button",
         [&] {
             CLinkButton::CInfo info;
             info.rect = CViewRect(20, 20, 50, 40);
             info.bitmap = bitmap.get();
             info.parameter = param;
             return info.create();
         },
         bitmap.get()},
        {"switch",
         [&] {
             Vestopia::Vesto_VectorOnOffSwitch::CInfo info;
             info.rect = CViewRect(20, 20, 50, 40);
             info.bitmap = bitmap.get();
             info.parameter = param;
             info.style = 3;
             return info.create();
         },
         bitmap.get()},
        {"button bar",
         [&] {
             Vesto_ButtonBar::CInfo info;
             info.rect = CViewRect(20, 20, 50, 40);
             info.bitmap = bitmap.get();
             info.imageHeight = 20;
             info.buttonCount = 2;
             info.parameter = param;
             return info.create();
         },
         bitmap.get()},
        {"slider",
         [&] {
             Vesto_HorizontalSlider::CInfo info;
             info.rect = CViewRect(20, 20, 80, 40);
             info.handleBitmap = handle.get();
             info.handleMaxX = 50;
             info.boundParameter = param;
             return info.create();
         },
         handle.get()},
        {"strip knob",
         [&] {
             auto* knob = new Vesto::Vesto_AnimKnob(CViewRect(20, 20, 50, 40), nullptr, 0, 3, 20.0, strip.get(),
                                                    CViewPoint(), param);
             knob->setOverlayBitmap(handle.get());
             return knob;
         },
         strip.get()},
        {"plain knob with a handle",
         [&] { return new Vesto::CKnob(CViewRect(20, 20, 50, 50), nullptr, 0, nullptr, handle.get()); }, handle.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a bitmap counted once before and one reference per control, the count goes from 1
        // to 2 for the original and to 3 with the copy; it is back at 2 when the original goes and
        // at 1 after the copy.
        const int before = c.held->getNbReference();
        Vesto::CView* original = c.make();
        const int held = c.held->getNbReference();
        // A control that took no reference would make the sum for the copy hold trivially, so this
        // has to be established first.
        EXPECT_GT(held, before);
        Vesto::CView* copy = original->newCopy();
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->getClassName(), original->getClassName());
        EXPECT_EQ(c.held->getNbReference(), held + (held - before)) << "the copy took references of its own";
        // The original goes before the copy is drawn, so the copy cannot be living on the
        // original's reference.
        original->forget();
        EXPECT_EQ(c.held->getNbReference(), held);
        // The copy still draws from its bitmap, and leaves no listener behind.
        frame()->addView(copy);
        pumpUi();
        // The frame holds the copy's last reference, so taking it out destroys the copy and
        // returns its bitmap references.
        frame()->removeView(copy);
        EXPECT_EQ(c.held->getNbReference(), before);
        EXPECT_EQ(param->getListenerCount(), 1) << "only the test's own listener";
    }
}
