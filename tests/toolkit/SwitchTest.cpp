// The vector on/off switch: which clicks toggle it, the frame-only bracket the host sees around the write, the
// 0.98 rule, the step button's wrap, the record's style, the vector looks by pixel probes, and the bitmap fades
// against the stepped clock (finished by idle passes alone, a quarter of the level while inactive, the step
// button's flash).
#include "tests/toolkit/BoundControlsSupport.h"

#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CRef;
using Vestopia::Vesto_VectorOnOffSwitch;

namespace {

// The toggle test also spells this id out in its expected "set:30=" entries, so the two have to
// change together.
constexpr int kId = 30;
// The first pair colours the vector looks, the second the bitmap's two images, so a probe also
// tells which way of drawing was used.
const CRgba kOn(0, 200, 0, 255);
const CRgba kOff(200, 0, 0, 255);
const CRgba kOffImage(70, 70, 80, 255);
const CRgba kOnImage(240, 130, 30, 255);

// Has one on/off parameter, with a logging listener of its own, and a bitmap with the two images.
// The listener puts the parameter's writes into the same log as the frame's bracket, which is how
// a test can check their order.
class SwitchTest : public BoundControlFixture {
protected:
    void SetUp() override
    {
        openBlack(200, 120);
        param = keep(makeProperty(kId, "Power", CProperty::kTypeOnOff, 0, 1, 0));
        param->addListener(&paramLog, false);
        // The image for off comes first in the stack and the one for on second. Each is 40 x 20,
        // the size of the switch in record().
        bitmap = CRef<CPngBitmap>::adopt(makeStack(40, 20, {kOffImage, kOnImage}));
    }
    void TearDown() override
    {
        // Taken off before the base class tears down, so that param isn't used after that.
        param->removeListener(&paramLog);
        BoundControlFixture::TearDown();
    }
    Vesto_VectorOnOffSwitch::CInfo record(int style, CProperty* bound, bool withBitmap, bool fade) const
    {
        Vesto_VectorOnOffSwitch::CInfo info;
        info.rect = CViewRect(20, 20, 60, 40);
        info.parameter = bound;
        info.style = style;
        info.bitmap = withBitmap ? bitmap.get() : nullptr;
        info.fadeEnabled = fade;
        info.onColor = kOn;
        info.offColor = kOff;
        info.label = "ON";
        return info;
    }
    // One pass after creation gives the switch its first drawing, then the log is cleared so that
    // setup leaves no entries. The parameter's value at the time of the call decides the state the
    // switch starts in.
    Vesto_VectorOnOffSwitch* addSwitch(int style, CProperty* bound, bool withBitmap = false, bool fade = false)
    {
        Vesto_VectorOnOffSwitch::CInfo info = record(style, bound, withBitmap, fade);
        editor->createView(&info, nullptr);
        pumpUi();
        clearLog();
        return static_cast<Vesto_VectorOnOffSwitch*>(info.result);
    }
    void click(unsigned button = kPlatButtonLeft, unsigned modifiers = 0)
    {
        press(window(), 30, 30, button, modifiers);
        release(window(), 30, 30, button, modifiers);
    }
    CRgba at(int x, int y) { return offscreenPixel(frame(), x, y); }

    CProperty* param = nullptr;
    LoggingParameterListener paramLog{log};
    CRef<CPngBitmap> bitmap;
    const std::string kBegin = "begin:" + std::to_string(kId);
    const std::string kEnd = "end:" + std::to_string(kId);
};

} // namespace

TEST_F(SwitchTest, LeftClicksToggleInsideTheFramesBracket)
{
    Vesto_VectorOnOffSwitch* sw = addSwitch(0, param);
    struct Case {
        const char* name;
        unsigned button;
        unsigned modifiers;
        float after;
    };
    // The cases run in order on one switch, each starting from the state the one before it left.
    // The refused buttons come first, while the switch is off.
    const Case cases[] = {
        {"right button: nothing", kPlatButtonRight, 0, 0.0f},
        {"middle button: nothing", kPlatButtonMiddle, 0, 0.0f},
        {"Control-click arrives as the middle word: nothing", kPlatButtonLeft, kPlatModControl, 0.0f},
        {"left: on", kPlatButtonLeft, 0, 1.0f},
        {"left with Shift: off", kPlatButtonLeft, kPlatModShift, 0.0f},
        {"left: on again", kPlatButtonLeft, 0, 1.0f},
    };
    float before = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        click(c.button, c.modifiers);
        EXPECT_EQ(param->getValue(), c.after);
        EXPECT_EQ(sw->getState(), static_cast<int>(c.after));
        // A click that changes nothing must leave the log quite empty, without even a begin and
        // end pair.
        if (c.after != before) {
            const Log expected = {kBegin, "set:30=" + std::string(c.after == 1.0f ? "1.000" : "0.000"), kEnd};
            EXPECT_EQ(all(), expected) << "begin, the write and end; no perform";
        } else {
            EXPECT_TRUE(all().empty());
        }
        before = c.after;
    }
}

TEST_F(SwitchTest, ParameterFromNinetyEightPercentCountsAsOn)
{
    CProperty* level = keep(makeProperty(31, "Level", CProperty::kTypePercent, 0, 1, 0));
    Vesto_VectorOnOffSwitch* sw = addSwitch(0, level);
    struct Case {
        float value;
        int state;
    };
    // The limit itself counts as on: 0.98 gives state 1 and 0.979 gives 0. The values go up and
    // down, so the state has to follow in both directions.
    for (const Case c : {Case{0.98f, 1}, Case{0.979f, 0}, Case{1.0f, 1}, Case{0.5f, 0}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.value);
        level->setValue(c.value);
        EXPECT_EQ(sw->getState(), c.state);
    }
}

TEST_F(SwitchTest, StepButtonAddsOneAndWrapsToTheMinimum)
{
    CProperty* speed = keep(makeProperty(32, "Speed", CProperty::kTypeInteger, 0, 3, 0));
    Vesto_VectorOnOffSwitch* sw = addSwitch(5, speed, true, true);
    struct Case {
        float from, to;
    };
    // The range is 0 to 3, so 3 + 1 runs past the maximum and gives 0. The start value is set anew
    // for each case, so the order of the cases doesn't matter.
    for (const Case c : {Case{3, 0}, Case{1, 2}, Case{0, 1}, Case{2, 3}}) {
        SCOPED_TRACE(c.from);
        speed->setValue(c.from);
        clearLog();
        click();
        EXPECT_EQ(speed->getValue(), c.to);
        // The value is stepped inside the frame's bracket without a perform, just as when
        // toggling.
        EXPECT_EQ(edits(), (std::vector<std::string>{"begin:32", "end:32"}));
    }
    EXPECT_EQ(sw->getStyle(), 5);
}

TEST_F(SwitchTest, RecordStyleOutsideTheRangeLeavesStyleZero)
{
    struct Case {
        int style;
        int expected;
    };
    // Styles 0 to 5 are accepted. For 7, -1 and 6 the switch stays at style 0 instead of moving to
    // the nearest valid one.
    for (const Case c : {Case{7, 0}, Case{-1, 0}, Case{6, 0}, Case{5, 5}, Case{3, 3}, Case{0, 0}}) {
        SCOPED_TRACE(c.style);
        Vesto_VectorOnOffSwitch::CInfo info = record(c.style, param, true, false);
        // The record's default kind is 110, so this shows that 109 builds the switch as well.
        info.kind = 109;
        editor->createView(&info, nullptr);
        auto* sw = static_cast<Vesto_VectorOnOffSwitch*>(info.result);
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->getStyle(), c.expected);
        EXPECT_STREQ(sw->getClassName(), "Vesto_VectorOnOffSwitch");
        EXPECT_TRUE(sw->isTypeOf("Vesto_VectorOnOffSwitch"));
        // The tag stays 0 although the bound parameter's id is 30, so the switch can't be found by
        // that id through its tag.
        EXPECT_EQ(sw->getTag(), 0);
        EXPECT_EQ(sw->getSwitchRect(), CViewRect(20, 20, 60, 40)) << "the bitmap's upper half";
        // An invalid style leaves the current one alone here; it doesn't reset it to 0. For the
        // record with style 5 the switch stays at 5.
        sw->setSwitchStyle(6);
        EXPECT_EQ(sw->getStyle(), c.expected) << "setSwitchStyle ignores 6";
        sw->setSwitchStyle(2);
        EXPECT_EQ(sw->getStyle(), 2);
        frame()->removeView(sw);
    }
    EXPECT_EQ(param->getListenerCount(), 1) << "only the test's own listener is left";
}

TEST_F(SwitchTest, RecordDefaultsAndBindings)
{
    Vesto_VectorOnOffSwitch::CInfo defaults;
    EXPECT_EQ(defaults.kind, 110u);
    EXPECT_TRUE(defaults.fadeEnabled);
    EXPECT_EQ(defaults.onColor, CRgba(56, 56, 17, 255));
    EXPECT_EQ(defaults.offColor, CRgba(0, 0, 0, 255));
    CProperty* active = keep(makeProperty(33, "Active", CProperty::kTypeOnOff, 0, 1, 0));
    int user = 0;
    Vesto_VectorOnOffSwitch::CInfo info = record(1, param, false, false);
    info.activeParameter = active;
    info.switchUserData = &user;
    info.mouseableArea = CViewRect(10, 10, 70, 50);
    // On before the switch exists, so it must start with state 1 and the full fade level of 255,
    // with no change to trigger them.
    param->setValue(1.0f);
    editor->createView(&info, nullptr);
    auto* sw = static_cast<Vesto_VectorOnOffSwitch*>(info.result);
    EXPECT_EQ(sw->getState(), 1) << "taken from the parameter at once";
    EXPECT_EQ(sw->getFadeLevel(), 255.0f);
    EXPECT_FALSE(sw->isActive());
    active->setValue(1.0f);
    EXPECT_TRUE(sw->isActive());
    EXPECT_EQ(sw->getUserData(), &user);
    EXPECT_EQ(sw->getMouseableArea(), CViewRect(10, 10, 70, 50));
    frame()->removeView(sw);
    // Removing the view must also end its registration with the active parameter, not just the one
    // with its main parameter.
    EXPECT_EQ(active->getListenerCount(), 0);
}

TEST_F(SwitchTest, VectorLooksByPixels)
{
    struct Case {
        int style;
        int x, y;         // a pixel the look fills when on
        CRgba whenOff;    // its colour while off
    };
    // Box: filled 1.5 px inside; labelled box: filled 1 px inside (the probe misses the label); power symbol: the
    // stroke from the centre up, in the off or the on colour.
    const Case cases[] = {{0, 40, 30, kBack}, {2, 22, 22, kBack}, {1, 40, 25, kOff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Vesto_VectorOnOffSwitch* sw = addSwitch(c.style, param);
        param->setValue(0.0f);
        idleNow();
        EXPECT_EQ(at(c.x, c.y), c.whenOff);
        param->setValue(1.0f);
        idleNow();
        EXPECT_EQ(at(c.x, c.y), kOn);
        // With no bitmap and no fade, one pass is enough to show the new state, and the switch
        // doesn't ask for another.
        EXPECT_FALSE(sw->isDirty());
        frame()->removeView(sw);
        // The parameter must be off again after the last case, because the outline probe below
        // expects the off colour.
        param->setValue(0.0f);
        idleNow();
    }
    Vesto_VectorOnOffSwitch* box = addSwitch(0, param);
    EXPECT_TRUE(colourNear(at(20, 30), blendOver(kBack, kOff, 128), 1)) << "the outline, half on the view's edge";
    EXPECT_EQ(at(19, 30), kBack);
    frame()->removeView(box);
}

TEST_F(SwitchTest, FadeRunsAgainstTheClockAndFinishesOnIdlePasses)
{
    Vesto_VectorOnOffSwitch* sw = addSwitch(3, param, true, true);
    EXPECT_EQ(at(30, 30), kOffImage);
    param->setValue(1.0f); // the fade clock starts here
    SteppedClock::advance(32);
    idleNow();
    // The level follows from the time since the change: 32 ms x 2 = 64.
    EXPECT_FLOAT_EQ(sw->getFadeLevel(), 64.0f) << "2 per millisecond";
    EXPECT_TRUE(colourNear(at(30, 30), blendOver(kOffImage, kOnImage, 64), 1));
    SteppedClock::advance(32);
    idleNow();
    EXPECT_FLOAT_EQ(sw->getFadeLevel(), 128.0f);
    EXPECT_TRUE(sw->isDirty()) << "the fade asks for its next frame";
    // Brings the total to 128 ms. Twice that is 256, which is held at 255, the highest level.
    SteppedClock::advance(64);
    idleNow();
    EXPECT_FLOAT_EQ(sw->getFadeLevel(), 255.0f) << "full 128 ms after the change";
    EXPECT_EQ(at(30, 30), kOnImage);
    EXPECT_FALSE(sw->isDirty());

    // Off again: nothing but idle passes on the 25 ms tick carries the fade to its end.
    param->setValue(0.0f);
    // A pass of 25 ms takes 50 off the level: 255, 205, 155, 105, 55, 5, and the sixth pass stops
    // at 0 instead of going below it.
    int passes = 0;
    while (sw->getFadeLevel() > 0.0f && passes < 20) {
        pumpUi();
        ++passes;
    }
    EXPECT_EQ(sw->getFadeLevel(), 0.0f);
    EXPECT_EQ(passes, 6) << "50 per pass";
    EXPECT_FALSE(sw->isDirty());
    EXPECT_EQ(at(30, 30), kOffImage);
}

TEST_F(SwitchTest, InactiveBitmapSwitchDrawsAtAlpha60AndTheOnImageAtAQuarter)
{
    // Set before the switch is made, so it starts at the full level and there is no fade to wait
    // for.
    param->setValue(1.0f);
    Vesto_VectorOnOffSwitch* sw = addSwitch(3, param, true, true);
    ASSERT_EQ(sw->getFadeLevel(), 255.0f);
    EXPECT_EQ(at(30, 30), kOnImage);
    sw->setActive(false);
    idleNow();
    // Two layers: the off image at alpha 60 over the background, then the on image at 63, a
    // quarter of 255 rounded down. Two blends can each round differently, hence the tolerance of
    // 2.
    EXPECT_TRUE(colourNear(at(30, 30), blendOver(blendOver(kBack, kOffImage, 60), kOnImage, 63), 2));
    // Without a fade the labelled bitmap style draws the state's image at alpha 60.
    sw->setSwitchStyle(4);
    Vesto_VectorOnOffSwitch::CInfo info = record(4, param, true, false);
    // Placed beside the first switch, which is still in the frame, so the two don't draw over each
    // other.
    info.rect = CViewRect(100, 20, 140, 40);
    editor->createView(&info, nullptr);
    auto* plain = static_cast<Vesto_VectorOnOffSwitch*>(info.result);
    plain->setActive(false);
    idleNow();
    EXPECT_TRUE(colourNear(at(110, 22), blendOver(kBack, kOnImage, 60), 1));
}

TEST_F(SwitchTest, StepButtonFlashesWhileHeldAndFadesOutAfterwards)
{
    CProperty* speed = keep(makeProperty(32, "Speed", CProperty::kTypeInteger, 0, 3, 0));
    Vesto_VectorOnOffSwitch* sw = addSwitch(5, speed, true, true);
    press(window(), 30, 30);
    EXPECT_TRUE(sw->isPressed());
    // Eight passes of 25 ms are 200 ms, more than the 128 ms the flash needs to reach full, so the
    // checks below also show that it stays there and stops asking for redraws.
    for (int i = 0; i < 8; ++i)
        pumpUi();
    EXPECT_EQ(sw->getState(), 1) << "full while the mouse holds it";
    EXPECT_EQ(sw->getFadeLevel(), 255.0f);
    EXPECT_FALSE(sw->isDirty());
    release(window(), 30, 30);
    int passes = 0;
    // Waits for the state as well as the level. The limit of 20 passes turns an endless flash into
    // a failed check.
    while ((sw->getState() != 0 || sw->getFadeLevel() > 0.0f) && passes < 20) {
        pumpUi();
        ++passes;
    }
    // The state of a step button stands for the flash, not for the parameter: it returns to 0
    // while the value stays at 1.
    EXPECT_EQ(sw->getState(), 0);
    EXPECT_EQ(sw->getFadeLevel(), 0.0f);
    // Six passes at 50 each bring 255 down to 0, which leaves one pass to spare.
    EXPECT_LE(passes, 7);
    EXPECT_EQ(speed->getValue(), 1.0f);
    // Looks for pixels that differ from the plain off image, in an area slightly inside the
    // button's edges.
    EXPECT_FALSE(inkIn(frame(), CViewRect(21, 21, 59, 37), kOffImage).empty()) << "the value text";
}
