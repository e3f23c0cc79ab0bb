// The knobs: drags by injected mouse events (distance, fine mode, Shift mid-drag, detent, steps, pinned ends), the
// wheel, the reset gestures, the circular hit area, arrow keys, spring to default and the edit gestures the host
// receives; the frame a strip knob draws and the cross-fade between frames read from pixels; the record form built
// through the view factory; the angle map of the plain knob.
#include "tests/toolkit/BoundControlsSupport.h"

#include "toolkit/controls/CAnimKnob.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/controls/Vesto_AnimKnob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CRef;
using Vesto::Vesto_AnimKnob;

namespace {

// The id shows up in each line of the edit log, such as "begin:7", and a knob bound to the
// parameter must report it as its tag.
constexpr int kId = 7;
// The rectangle is 40 by 40, as large as one frame of the strip. Its centre is therefore (120,
// 270) and half its width, 20, is the hit radius the circular test expects.
const CViewRect kKnobRect(100, 250, 140, 290);
constexpr int kCx = 120; // the knob's centre in the window
constexpr int kCy = 270;

class KnobTest : public BoundControlFixture {
protected:
    // The parameter runs from 0 to 1, so its plain value and the knob's value are the same number.
    // The default of 0.25 differs from the values the reset and spring tests start from, so going
    // back to it is visible.
    void SetUp() override
    {
        openBlack(320, 400);
        param = keep(makeProperty(kId, "Drive", CProperty::kTypePercent, 0, 1, 0));
        param->setDefault(0.25f);
        strip = CRef<CPngBitmap>::adopt(makeStrip(40, 40, 11));
    }
    // A knob of the editor's direct form on the strip, bound to param at value.
    Vesto_AnimKnob* addKnob(float value)
    {
        // The value is written before the knob exists, so the knob starts from it and has nothing
        // to ease toward. The log is cleared last: whatever edits() returns afterwards was caused
        // by the test's own input.
        param->setValue(value);
        auto* knob = add(new Vesto_AnimKnob(kKnobRect, nullptr, 0, 11, 40.0, strip.get(), CViewPoint(), param));
        pumpUi(); // drawn once, so the drawn value is the value
        clearLog();
        return knob;
    }
    // Formats the value with three decimals, so perform(0.7f) gives "perform:7=0.700". Log entries
    // are thus compared as text to a thousandth, while the parameter itself is checked to 1e-5.
    std::string perform(float v) const
    {
        char text[64];
        snprintf(text, sizeof(text), "perform:%d=%.3f", kId, static_cast<double>(v));
        return text;
    }
    // Together with end() this spells the bracket expected around the perform lines: begin:7,
    // perform:7=..., end:7.
    std::string begin() const { return "begin:" + std::to_string(kId); }
    std::string end() const { return "end:" + std::to_string(kId); }

    CProperty* param = nullptr;
    CRef<CPngBitmap> strip;
};

} // namespace

// Runs one drag per case on a fresh knob, then compares the parameter, the knob and the log of
// edits. The three must agree, since the host is told through the log while the drawing follows
// the knob.
TEST_F(KnobTest, VerticalDragsMoveTheParameterByDistanceAndFineMode)
{
    // dx and dy are offsets from the press point in window pixels. Window y grows downward, so a
    // negative dy is a drag upward and raises the value.
    struct Case {
        const char* name;
        float start;
        unsigned button;
        unsigned modifiers;
        int dx, dy;
        float expected;
    };
    // The coarse speed is 200 px for the whole range: 0.2 + 100/200 = 0.7 and 0.8 - 40/200 = 0.6.
    // The fine speed needs 2000 px, so 200 px give 0.1. The pinned cases overshoot on purpose: 0.3
    // - 0.5 = -0.2 ends at 0 and 0.9 + 0.5 = 1.4 ends at 1.
    const Case cases[] = {
        {"200 px up is the whole range", 0.0f, kPlatButtonLeft, 0, 0, -200, 1.0f},
        {"100 px up is half of it", 0.2f, kPlatButtonLeft, 0, 0, -100, 0.7f},
        {"down lowers", 0.8f, kPlatButtonLeft, 0, 0, 40, 0.6f},
        {"Shift drags 10 times finer", 0.0f, kPlatButtonLeft, kPlatModShift, 0, -200, 0.1f},
        {"so does the right button", 0.0f, kPlatButtonRight, 0, 0, -200, 0.1f},
        {"horizontal motion changes nothing", 0.3f, kPlatButtonLeft, 0, 150, 0, 0.3f},
        {"pinned at 0", 0.3f, kPlatButtonLeft, 0, 0, 100, 0.0f},
        {"pinned at 1", 0.9f, kPlatButtonLeft, 0, 10, -100, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vesto_AnimKnob* knob = addKnob(c.start);
        dragBy(kCx, kCy, {CViewPoint(c.dx, c.dy)}, c.button, c.modifiers);
        EXPECT_NEAR(param->getValue(), c.expected, 1e-5);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-5);
        const std::vector<std::string> e = edits();
        // This has to be an ASSERT: front() and back() on an empty vector are undefined, so the
        // test must stop here if nothing was logged.
        ASSERT_GE(e.size(), 2u);
        EXPECT_EQ(e.front(), begin());
        EXPECT_EQ(e.back(), end());
        // The one move performs once (the press drew the focus to the knob, so it counts as changed even when the
        // value stayed), and the host reads the value the parameter holds.
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e[1], perform(c.expected));
        EXPECT_FALSE(knob->isTracking());
        // The next case puts its knob in the same rectangle on the same parameter. If this one
        // stayed, two knobs would follow the parameter and overlap under the mouse.
        frame()->removeView(knob);
    }
}

// Drives press, moves and release one by one instead of through dragBy, because the modifier has
// to change between moves of the same gesture. Each expected value builds on the one before it, so
// an early error shows up in all later lines.
TEST_F(KnobTest, ShiftPressedOrLetGoMidDragChangesTheSpeedWithoutAJump)
{
    addKnob(0.0f);
    press(window(), kCx, kCy);
    move(window(), kCx, kCy - 100);
    EXPECT_NEAR(param->getValue(), 0.5f, 1e-5);
    move(window(), kCx, kCy - 100, kPlatModShift); // the same point: nothing moves
    EXPECT_NEAR(param->getValue(), 0.5f, 1e-5);
    // The speed changes at the first move with Shift: that pixel still counts at the old speed, so nothing jumps.
    move(window(), kCx, kCy - 101, kPlatModShift);
    // One pixel at the coarse speed is 1/200 = 0.005, which takes 0.5 to 0.505. Had the fine speed
    // applied at once, the result would be 0.5005.
    EXPECT_NEAR(param->getValue(), 0.505f, 1e-5);
    // From here Shift counts: 20 px / 2000 = 0.01 on top of 0.505.
    move(window(), kCx, kCy - 121, kPlatModShift);
    EXPECT_NEAR(param->getValue(), 0.515f, 1e-5) << "20 px fine";
    // The same rule holds the other way. The first move without Shift is still fine, 1/2000 =
    // 0.0005, and the coarse speed starts with the move after it.
    move(window(), kCx, kCy - 122);
    EXPECT_NEAR(param->getValue(), 0.5155f, 1e-5) << "Shift let go: no jump";
    move(window(), kCx, kCy - 142);
    EXPECT_NEAR(param->getValue(), 0.6155f, 1e-5) << "20 px coarse";
    // The pointer goes 40 px down at the coarse speed: 0.6155 - 40/200 = 0.4155. The way back is
    // measured from the last change of speed, not from the press.
    move(window(), kCx, kCy - 102);
    EXPECT_NEAR(param->getValue(), 0.4155f, 1e-5) << "and back down";
    release(window(), kCx, kCy - 102);
    const std::vector<std::string> e = edits();
    EXPECT_EQ(e.front(), begin());
    EXPECT_EQ(e.back(), end());
    // Changing the speed must not close and reopen the edit, or the host would see several
    // gestures for one drag.
    EXPECT_EQ(std::count(e.begin(), e.end(), begin()), 1) << "one gesture";
}

// The expected values fit a hidden position that the detent widens by 0.03 on both sides of 0.5.
// Positions from 0.47 to 0.53 read as 0.5, those above lose 0.03 and those below gain it. A knob
// at 0.3 starts at 0.27, so 54 px up reach 0.27 + 0.27 = 0.54 and read 0.51. A knob at 0.7 starts
// at 0.73, so 45 px down reach 0.505 and stay at 0.5.
TEST_F(KnobTest, DetentHoldsTheCentreAndShiftsTheRest)
{
    struct Case {
        float start;
        int up;
        float expected;
    };
    // Starting exactly on 0.5 means starting in the middle of the detent, so 0.03 of travel is
    // used up in either direction before the value leaves the centre. The values in the notes
    // below are hidden positions, not results.
    const Case cases[] = {
        {0.5f, 10, 0.52f},  // 0.5 + 0.05 - 0.03
        {0.5f, -5, 0.5f},   // 0.475 lies in the detent
        {0.3f, 40, 0.5f},   // would give 0.47
        {0.3f, 46, 0.5f},   // 0.50
        {0.3f, 52, 0.5f},   // 0.53
        {0.3f, 54, 0.51f},  // 0.54 - 0.03
        {0.3f, 10, 0.35f},  // below the detent the knob moves 1:1 from where it stands
        {0.7f, -20, 0.6f},  // and above it
        {0.7f, -39, 0.505f}, // 0.535 - 0.03: just above the detent
        {0.7f, -45, 0.5f},   // 0.505 lies in it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " moved " << c.up << " px up");
        Vesto_AnimKnob* knob = addKnob(c.start);
        knob->setDetentEnabled(true);
        // The table counts pixels upward while window y grows downward, hence the minus sign.
        dragBy(kCx, kCy, {CViewPoint(0, -c.up)});
        EXPECT_NEAR(param->getValue(), c.expected, 1e-5);
        frame()->removeView(knob);
    }
}

// Five steps leave four gaps of 0.25, or 50 px of drag each, and the knob takes the nearest step.
// A drag of 20 px is 0.4 of a gap and stays at step 0; 30 px is 0.6 of a gap and goes to step 1,
// so 0.25 on the knob and 10 + 1 = 11 in the parameter. 400 px is twice the range and stops at the
// last step.
TEST_F(KnobTest, SteppedKnobSettlesOnStepsAndWritesPlainSteps)
{
    CProperty* steps = keep(makeProperty(8, "Mode", CProperty::kTypeInteger, 10, 14, 10));
    struct Case {
        int up;
        float knobValue;
        float plain;
    };
    const Case cases[] = {{0, 0.0f, 10}, {20, 0.0f, 10}, {30, 0.25f, 11}, {60, 0.25f, 11},
                          {90, 0.5f, 12}, {140, 0.75f, 13}, {180, 1.0f, 14}, {400, 1.0f, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        // The case before left the parameter on another step, and the table assumes that each drag
        // starts from 10.
        steps->setValue(10);
        // Built by hand because addKnob binds to param, whose range of 0 to 1 could not show the
        // difference between the knob's value and the plain value.
        auto* knob = add(new Vesto_AnimKnob(kKnobRect, nullptr, 0, 11, 40.0, strip.get(), CViewPoint(), steps));
        knob->setStepped(true);
        knob->setStepCount(5);
        pumpUi();
        dragBy(kCx, kCy, {CViewPoint(0, -c.up)});
        // Compared exactly: the parameter must hold a whole number, and a float represents these
        // without rounding.
        EXPECT_EQ(steps->getValue(), c.plain) << "min + a whole step";
        EXPECT_FLOAT_EQ(knob->getValue(), c.knobValue);
        frame()->removeView(knob);
    }
}

// A knob with n steps has n - 1 gaps between them, so a count of 1 would mean dividing by zero,
// and 0 or less gives a negative number of gaps. Such counts must switch stepping off even though
// setStepped(true) was called.
TEST_F(KnobTest, StepCountBelowTwoMeansNotStepped)
{
    for (int count : {-3, 0, 1}) {
        SCOPED_TRACE(count);
        Vesto_AnimKnob* knob = addKnob(0.0f);
        knob->setStepped(true);
        knob->setStepCount(count);
        EXPECT_FALSE(knob->isStepped());
        dragBy(kCx, kCy, {CViewPoint(0, -60)});
        EXPECT_NEAR(param->getValue(), 0.3f, 1e-5) << "an unstepped drag, no division by zero";
        // The drag above tested the way from knob to parameter. This change comes from the
        // parameter's side, where the value must also get through without being rounded to a step.
        param->setValue(0.8f);
        EXPECT_NEAR(knob->getValue(), 0.8f, 1e-6) << "the parameter's value, not NaN";
        pumpUi();
        EXPECT_FALSE(std::isnan(knob->getShownValue()));
        frame()->removeView(knob);
    }
}

// A wheel delta of 120 is one notch and moves the value by 0.1, or by 0.01 with Shift. Larger
// deltas scale: 360 is three notches, 0.2 + 0.3 = 0.5, and -240 from 0.05 would give -0.15 and
// stops at 0.
TEST_F(KnobTest, WheelStepsByTheIncrementInItsOwnEditBracket)
{
    struct Case {
        float start;
        int delta;
        unsigned modifiers;
        float expected;
    };
    const Case cases[] = {{0.5f, 120, 0, 0.6f},   {0.5f, -120, 0, 0.4f},  {0.5f, 120, kPlatModShift, 0.51f},
                          {0.95f, 120, 0, 1.0f},  {0.05f, -240, 0, 0.0f}, {0.2f, 360, 0, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " by " << c.delta);
        Vesto_AnimKnob* knob = addKnob(c.start);
        // With the detent applied, one notch up from 0.5 would come out as 0.57, and the Shift
        // notch to 0.51 would be swallowed altogether.
        knob->setDetentEnabled(true); // the wheel ignores the detent
        EXPECT_TRUE(wheel(window(), kCx, kCy, c.delta, c.modifiers));
        EXPECT_NEAR(param->getValue(), c.expected, 1e-5);
        EXPECT_NEAR(knob->getShownValue(), c.expected, 1e-5) << "drawn at once, not eased";
        // The whole log is compared, so a delta of several notches must still arrive as one
        // perform inside one bracket.
        const std::vector<std::string> expected = {begin(), perform(c.expected), end()};
        EXPECT_EQ(edits(), expected);
        frame()->removeView(knob);
    }
}

// Sends input through the window first, then calls the knob directly. The window route could be
// stopped on the way, so the direct call shows that the refusal is in the knob as well.
TEST_F(KnobTest, InactiveKnobIgnoresTheWheelAndTheMouse)
{
    Vesto_AnimKnob* knob = addKnob(0.5f);
    knob->setActive(false);
    wheel(window(), kCx, kCy, 120);
    dragBy(kCx, kCy, {CViewPoint(0, -50)});
    EXPECT_FLOAT_EQ(param->getValue(), 0.5f);
    EXPECT_TRUE(edits().empty());
    const float d = 1.0f;
    const int32_t none = 0;
    EXPECT_FALSE(knob->onWheel(CViewPoint(kCx, kCy), d, none)) << "the knob itself refuses too";
}

TEST_F(KnobTest, MiddleClickAndControlClickResetToTheDefaultWithoutADrag)
{
    struct Case {
        const char* name;
        unsigned button;
        unsigned modifiers;
    };
    const Case resets[] = {{"middle", kPlatButtonMiddle, 0}, {"Control-click", kPlatButtonLeft, kPlatModControl}};
    for (const Case& c : resets) {
        SCOPED_TRACE(c.name);
        Vesto_AnimKnob* knob = addKnob(0.8f);
        // Only the press is sent before the checks, so the reset has to happen on the press and
        // not on the release.
        press(window(), kCx, kCy, c.button, c.modifiers);
        EXPECT_FLOAT_EQ(param->getValue(), 0.25f);
        EXPECT_FALSE(knob->isTracking());
        EXPECT_FALSE(window()->hasCapture()) << "answered 3: no moves or release follow";
        // 80 px up would add 0.4 if a drag had started. The value staying at 0.25 and the log
        // holding one perform show that the reset ended the gesture.
        move(window(), kCx, kCy - 80, c.modifiers);
        release(window(), kCx, kCy - 80, c.button, c.modifiers);
        EXPECT_FLOAT_EQ(param->getValue(), 0.25f) << "no drag follows the reset";
        const std::vector<std::string> expected = {begin(), perform(0.25f), end()};
        EXPECT_EQ(edits(), expected);
        EXPECT_FLOAT_EQ(knob->getShownValue(), 0.25f);
        frame()->removeView(knob);
    }
    // Passes the button and modifier bits straight to the knob, without the window's translation,
    // to check the answer code that keeps a capture from starting.
    const int32_t word = Vesto::kLButton | Vesto::kControl;
    Vesto_AnimKnob* knob = addKnob(0.8f);
    EXPECT_EQ(knob->onMouseDown(CViewPoint(kCx, kCy), word), Vesto::kMouseHandledNoFollow) << "the raw word 34";
    EXPECT_FLOAT_EQ(param->getValue(), 0.25f);
}

// The circle is centred on (120, 270) with radius 20, and its edge belongs to it: (120, 250) is
// exactly 20 away and hits. (101, 251) is 19 off on both axes, about 26.9 away, so it lies in the
// square only. The square includes its far corner (140, 290).
TEST_F(KnobTest, CircularHitAreaLeavesTheCornersOut)
{
    Vesto_AnimKnob* knob = addKnob(0.5f);
    EXPECT_EQ(knob->getHitRadius(), 20);
    struct Case {
        double x, y;
        bool circular, square;
    };
    const Case cases[] = {
        {120, 270, true, true},   {120, 251, true, true}, {139, 270, true, true}, {120, 250, true, true},
        {101, 251, false, true},  {138, 288, false, true}, {100, 250, false, true}, {140, 290, false, true},
        {141, 270, false, false}, {120, 291, false, false},
    };
    // All bits of the button word are set, so the hit test is tried with no particular button in
    // mind.
    const int32_t any = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        // Both settings are tried on the same knob and point, so the flag must take effect on the
        // next hit test.
        knob->setCircularHitArea(true);
        EXPECT_EQ(knob->hitTest(CViewPoint(c.x, c.y), any), c.circular);
        knob->setCircularHitArea(false);
        EXPECT_EQ(knob->hitTest(CViewPoint(c.x, c.y), any), c.square);
    }
    // The loop ended with the square area, so the circle has to be switched on again. A press that
    // did reach the knob would raise it by 60/200 to 0.8.
    knob->setCircularHitArea(true);
    dragBy(101, 251, {CViewPoint(0, -60)});
    EXPECT_FLOAT_EQ(param->getValue(), 0.5f) << "a press in the corner does not reach the knob";
    EXPECT_TRUE(edits().empty());
}

TEST_F(KnobTest, ArrowKeysWriteTheParameterInAnEditBracket)
{
    struct Case {
        int key;
        unsigned modifiers;
        float expected;
    };
    const Case cases[] = {{kPlatKeyUp, 0, 0.6f},   {kPlatKeyRight, 0, 0.6f},
                          {kPlatKeyDown, 0, 0.4f}, {kPlatKeyLeft, 0, 0.4f},
                          {kPlatKeyUp, kPlatModShift, 0.51f}, {kPlatKeyDown, kPlatModShift, 0.49f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key);
        Vesto_AnimKnob* knob = addKnob(0.5f);
        press(window(), kCx, kCy); // the click gives the knob the focus
        release(window(), kCx, kCy);
        ASSERT_EQ(frame()->getFocusView(), knob);
        // The click that gave the focus has written its own edit entries; without clearing, they
        // would be counted with those of the key.
        clearLog();
        EXPECT_TRUE(key(window(), c.key, true, c.modifiers));
        EXPECT_NEAR(param->getValue(), c.expected, 1e-5);
        const std::vector<std::string> expected = {begin(), perform(c.expected), end()};
        EXPECT_EQ(edits(), expected);
        frame()->removeView(knob);
    }
    // Keys pass by a knob without the focus; one at its end changes nothing and tells nobody.
    Vesto_AnimKnob* knob = addKnob(1.0f);
    frame()->setFocusView(nullptr);
    EXPECT_FALSE(key(window(), kPlatKeyDown));
    EXPECT_FLOAT_EQ(param->getValue(), 1.0f);
    frame()->setFocusView(knob);
    // The key is taken even though the knob is already at 1, so it does not travel on to something
    // else. No edit is opened for a change that would not happen.
    EXPECT_TRUE(key(window(), kPlatKeyUp));
    EXPECT_FLOAT_EQ(param->getValue(), 1.0f);
    EXPECT_TRUE(edits().empty());
    EXPECT_FALSE(key(window(), kPlatKeyHome)) << "other keys are not the knob's";
}

// 40 px up give 0.5 + 0.2 = 0.7, and the release then writes the default. Both writes must lie in
// the same bracket, so the host sees one gesture that ends at 0.25.
TEST_F(KnobTest, SpringToDefaultResetsOnRelease)
{
    Vesto_AnimKnob* knob = addKnob(0.5f);
    knob->setSpringToDefault(true);
    dragBy(kCx, kCy, {CViewPoint(0, -40)});
    EXPECT_FLOAT_EQ(param->getValue(), 0.25f);
    const std::vector<std::string> expected = {begin(), perform(0.7f), perform(0.25f), end()};
    EXPECT_EQ(edits(), expected);
}

TEST_F(KnobTest, HoverSendsTheParameterAsHint)
{
    addKnob(0.5f);
    frame()->hints.clear();
    move(window(), kCx, kCy);
    char text[256] = {};
    // The expected text comes from the same formatter rather than a literal, so the test checks
    // which parameter is sent and not how numbers are written.
    Norix::formatPropertyDisplay(param, text, sizeof(text), false, true, true);
    ASSERT_FALSE(frame()->hints.empty());
    EXPECT_EQ(frame()->hints.back(), text) << "the parameter's name and value";
}

// ---- Drawing ----

namespace {

// These knobs have no parameter: setValue drives them directly and the result is read from the
// offscreen pixels.
class KnobDrawTest : public BoundControlFixture {
protected:
    void SetUp() override
    {
        openBlack(120, 120);
        // Twenty extra rows follow the five frames, giving 5 * 40 + 20 = 220 rows. The frame count
        // must round 220/40 = 5.5 down to 5, or the last value would draw from rows that are no
        // frame.
        strip = CRef<CPngBitmap>::adopt(makeStrip(40, 40, kFrames, 20));
    }
    Vesto_AnimKnob* addKnob()
    {
        auto* knob = add(new Vesto_AnimKnob(CViewRect(20, 20, 60, 60), nullptr, 0, kFrames, 40.0, strip.get(),
                                            CViewPoint(), nullptr));
        return knob;
    }
    // The knob covers 20 to 60 on both axes, so (40, 40) is its middle.
    CRgba centre() { return offscreenPixel(frame(), 40, 40); }

    static constexpr int kFrames = 5;
    const CRgba kTrap{255, 0, 255, 255};
    CRef<CPngBitmap> strip;
};

} // namespace

// The value times the frame count less one gives a position in the strip: 0.375 * 4 = 1.5 is half
// of frame 1 and half of frame 2, and 0.5625 * 4 = 2.25 is a quarter of the way to frame 3. Whole
// positions must give the frame's exact colour. Truncating the two alphas loses up to one unit in
// their sum, which the tolerance of 2 allows for.
TEST_F(KnobDrawTest, ValuePicksTheFrameAndCrossFadesToTheNext)
{
    Vesto_AnimKnob* knob = addKnob();
    EXPECT_EQ(knob->getNumSubPixmaps(), kFrames) << "counted from the strip: the rows below the frames are not one";
    struct Case {
        float value;
        CRgba expected;
        int tolerance;
    };
    const Case cases[] = {
        {0.0f, frameColour(0), 0},
        {0.25f, frameColour(1), 0},
        {0.5f, frameColour(2), 0},
        {1.0f, frameColour(4), 0},
        // Halfway between frames 1 and 2: both at alpha 127.
        {0.375f, addScaled(frameColour(1), 127, frameColour(2), 127), 2},
        // A quarter of the way from 2 to 3: 255 - 63.75 and 63.75, truncated.
        {0.5625f, addScaled(frameColour(2), 191, frameColour(3), 63), 2},
        // Past the end: the last frame, never the rows below it.
        {1.1f, frameColour(4), 0},
        {-0.2f, frameColour(0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob->setValue(c.value);
        idleNow();
        EXPECT_TRUE(colourNear(centre(), c.expected, c.tolerance));
        EXPECT_NE(centre(), kTrap);
    }
    EXPECT_EQ(offscreenPixel(frame(), 19, 40), kBack) << "the knob draws inside its view";
    EXPECT_EQ(offscreenPixel(frame(), 60, 40), kBack);
}

// Goes active, inactive and active again, so the dimming must also be undone. Nothing but
// setActive happens between the redraws, so it has to ask for the redraw itself.
TEST_F(KnobDrawTest, InactiveKnobDrawsAtAlpha60)
{
    Vesto_AnimKnob* knob = addKnob();
    knob->setValue(0.5f);
    for (bool active : {true, false, true}) {
        knob->setActive(active);
        idleNow();
        EXPECT_TRUE(colourNear(centre(), active ? frameColour(2) : blendOver(kBack, frameColour(2), 60), 1));
    }
}

// Each redraw covers 40 percent of the remaining distance: 0.4, then 0.4 + 0.4 * 0.6 = 0.64. As a
// redraw moves only part of the way, the knob must stay dirty until it arrives, or it would stop
// halfway.
TEST_F(KnobDrawTest, SmoothingEasesFortyPercentPerRedrawAndKeepsItselfDirty)
{
    Vesto_AnimKnob* knob = addKnob();
    knob->setSmoothing(true);
    pumpUi();
    knob->setValue(1.0f);
    idleNow();
    EXPECT_NEAR(knob->getShownValue(), 0.4f, 1e-6);
    idleNow();
    EXPECT_NEAR(knob->getShownValue(), 0.64f, 1e-6) << "40 % of what was left";
    // Idle passes alone carry it home: 0.6^n < 0.001 after 14 redraws.
    int passes = 2;
    // The limit of 40 ends the loop if the knob never arrives. The count starts at 2 for the two
    // redraws above.
    while (knob->getShownValue() != 1.0f && passes < 40) {
        idleNow();
        ++passes;
    }
    // Exact on purpose: easing alone only comes close to the target, so the knob must jump the
    // last bit. After 14 redraws 0.6^14, about 0.0008, is left, and the fifteenth lands on 1.
    EXPECT_EQ(knob->getShownValue(), 1.0f);
    EXPECT_EQ(passes, 15);
    // Once arrived the knob has to stop asking for redraws, or it would repaint on every idle
    // pass.
    EXPECT_FALSE(knob->isDirty());
    EXPECT_EQ(centre(), frameColour(4));
}

TEST_F(KnobDrawTest, AnimKnobPastItsLastFrameDrawsTheLastFrame)
{
    // The plain strip knob: frames as high as the view, counted from the strip.
    auto* knob = add(new Vesto::CAnimKnob(CViewRect(20, 20, 60, 60), nullptr, 0, strip.get()));
    EXPECT_EQ(knob->getNumSubPixmaps(), kFrames);
    EXPECT_DOUBLE_EQ(knob->getHeightOfOneImage(), 40.0);
    struct Case {
        float value;
        int frame;
    };
    // This knob does not blend; it truncates value * 4 to a frame: 0.74 gives 2.96 and frame 2,
    // 0.75 gives frame 3. 1.2 would give frame 4.8 and 7.0 frame 28, both held at frame 4.
    for (const Case c : {Case{0.0f, 0}, Case{0.3f, 1}, Case{0.74f, 2}, Case{0.75f, 3}, Case{1.0f, 4}, Case{1.2f, 4},
                         Case{7.0f, 4}, Case{-0.5f, 0}}) {
        SCOPED_TRACE(c.value);
        knob->setValue(c.value);
        // Forces the redraw, so the pixel read below comes from this case whatever setValue
        // decided about repainting.
        knob->setDirty(true);
        idleNow();
        // y = 58 is row 38 of the 40 rows. A frame offset that is slightly too large would show
        // the next frame, or the rows after the last one, here first.
        EXPECT_EQ(offscreenPixel(frame(), 40, 58), frameColour(c.frame)) << "the frame's bottom rows too";
        EXPECT_FALSE(knob->isDirty());
    }
}

// ---- Construction ----

TEST_F(KnobTest, RecordBuildsTheKnobThroughTheViewFactory)
{
    // Starts at 0, so the knob has to come up inactive. The same parameter is given for
    // visibility, where 0 must not hide the knob.
    CProperty* active = keep(makeProperty(30, "On", CProperty::kTypeOnOff, 0, 1, 0));
    CProperty* watched = keep(makeProperty(31, "Zoom", CProperty::kTypePercent, 0, 1, 0));
    param->setValue(0.5f);
    // Both kinds must produce the same knob, so the whole body runs once for each.
    for (uint32_t kind : {109u, 110u}) {
        SCOPED_TRACE(kind);
        Vesto_AnimKnob::CInfo info;
        info.kind = kind;
        info.rect = kKnobRect;
        // The tag 99 and the frame count 93 below are deliberately wrong: the parameter's id and
        // the strip's own size must win over them.
        info.tag = 99;
        info.parameter = param;
        info.activeParameter = active;
        info.visibilityParameter = active; // not used by the knob
        info.subPixmaps = 93;              // counted again from the strip
        info.heightOfOneImage = 40.0;
        info.stripBitmap = strip.get();
        info.zoomFactor = 4.0f;
        // The fraction is cut off, not rounded: 15.5 must give 15, where rounding up would give
        // 16.
        info.hitRadius = 15.5f;
        info.watchedParameter = watched;
        editor->createView(&info, nullptr);
        auto* knob = static_cast<Vesto_AnimKnob*>(info.result);
        // Stops the test here if the factory made nothing, because the lines below call the knob
        // through this pointer.
        ASSERT_NE(knob, nullptr);
        EXPECT_TRUE(knob->isTypeOf("Vesto_AnimKnob"));
        EXPECT_TRUE(knob->isTypeOf("CAnimKnob"));
        EXPECT_TRUE(knob->isTypeOf("CKnob"));
        EXPECT_TRUE(knob->isTypeOf("CControl"));
        EXPECT_STREQ(knob->getClassName(), "Vesto_AnimKnob");
        EXPECT_EQ(knob->getParentView(), frame());
        EXPECT_EQ(knob->getTag(), kId) << "the parameter's id";
        EXPECT_EQ(knob->getNumSubPixmaps(), 11);
        EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
        EXPECT_EQ(knob->getHitRadius(), 15);
        EXPECT_FLOAT_EQ(knob->getZoomFactor(), 4.0f);
        EXPECT_FALSE(knob->isActive()) << "following its active parameter";
        EXPECT_TRUE(knob->isVisible()) << "not its visibility parameter";
        active->setValue(1.0f);
        EXPECT_TRUE(knob->isActive());
        // Activating the knob may have made it dirty. It is drawn clean first, so that only the
        // watched parameter can explain the dirty flag below.
        pumpUi();
        EXPECT_FALSE(knob->isDirty());
        watched->setValue(0.7f);
        EXPECT_TRUE(knob->isDirty()) << "the watched parameter repaints";
        EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
        dragBy(kCx, kCy, {CViewPoint(0, -20)});
        EXPECT_NEAR(param->getValue(), 0.6f, 1e-5) << "zoom 4 does not touch the coarse drag";
        // The zoom stretches the fine drag from the coarse 200 px to 200 * 4 = 800 px, so 80 px
        // add 0.1 to the 0.6 just reached.
        dragBy(kCx, kCy, {CViewPoint(0, -80)}, kPlatButtonRight);
        EXPECT_NEAR(param->getValue(), 0.7f, 1e-5) << "fine: 800 px for the range";
        frame()->removeView(knob);
        // The second kind expects an inactive knob at 0.5 again, so both parameters are put back.
        active->setValue(0.0f);
        param->setValue(0.5f);
    }
    // A listener left behind would be notified by its parameter after its view was removed.
    EXPECT_EQ(param->getListenerCount(), 0) << "removed knobs leave their parameters";
    EXPECT_EQ(watched->getListenerCount(), 0);
    EXPECT_EQ(active->getListenerCount(), 0);
}

// The arc starts at 5/4 pi, 225 degrees, and runs 270 degrees clockwise to the lower right,
// leaving a gap of 90 degrees at the bottom. Value 0.5 therefore points straight up.
TEST(KnobAngleTest, ValueMapsOntoTheArcAndBack)
{
    auto* knob = new Vesto::CKnob(CViewRect(0, 0, 40, 40), nullptr, 0, nullptr);
    EXPECT_EQ(knob->getInsetValue(), 3);
    EXPECT_FLOAT_EQ(knob->getStartAngle(), 5.0f * std::numbers::pi_v<float> / 4.0f);
    EXPECT_FLOAT_EQ(knob->getRangeAngle(), -1.5f * std::numbers::pi_v<float>);
    struct Case {
        float value;
        double x, y;
    };
    // The radius is half of 40 less the inset of 3, so 17. At the ends the handle sits on a
    // diagonal, 17 * sqrt(0.5), about 12.02, from the centre on both axes: value 0 is at about
    // (8.48, 32.52). The centre reads 20.5 because valueToPoint adds half a pixel.
    const double r = 17.0 * std::sqrt(0.5);
    for (const Case c : {Case{0.0f, 20.5 - r, 20.5 + r}, Case{0.5f, 20.5, 3.5}, Case{1.0f, 20.5 + r, 20.5 + r}}) {
        SCOPED_TRACE(c.value);
        knob->setValue(c.value);
        CViewPoint p;
        knob->valueToPoint(p);
        EXPECT_NEAR(p.x, c.x, 1e-4);
        EXPECT_NEAR(p.y, c.y, 1e-4);
    }
    for (float v : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
        knob->setValue(v);
        CViewPoint p;
        knob->valueToPoint(p);
        // valueFromPoint measures from 20 and not 20.5, so the half pixel has to come off before
        // the value is read back.
        p.x -= 0.5;
        p.y -= 0.5;
        EXPECT_NEAR(knob->valueFromPoint(p), v, 1e-4);
    }
    // The dead gap at the bottom: left of straight down holds the start, right of it the end.
    CViewPoint below(19.0, 38.0), belowRight(21.5, 38.0);
    EXPECT_EQ(knob->valueFromPoint(below), 0.0f);
    EXPECT_EQ(knob->valueFromPoint(belowRight), 1.0f);
    EXPECT_TRUE(knob->wantsFocus());
    // This knob was never added to a frame, so the test gives up its own reference.
    knob->forget();
}

TEST_F(KnobTest, PlainKnobFollowsTheMouseAroundItsCentreWithoutJumpingTheGap)
{
    auto* knob = add(new Vesto::CKnob(CViewRect(100, 250, 140, 290), nullptr, 0, nullptr));
    pumpUi();
    // Window points on the handle's circle for a value (the knob's centre is (120, 270) there).
    const auto pointFor = [&](float v) {
        // Asking for a point moves the knob, which is why the value is set back to 0.9 below
        // before the press.
        knob->setValue(v);
        CViewPoint p;
        knob->valueToPoint(p);
        // valueToPoint answers in the view's own coordinates, so the view's corner (100, 250) is
        // added and the half pixel removed.
        return CViewPoint(100 + p.x - 0.5, 250 + p.y - 0.5);
    };
    const CViewPoint start = pointFor(0.9f), later = pointFor(0.95f);
    knob->setValue(0.9f);
    press(window(), static_cast<int>(start.x), static_cast<int>(start.y));
    move(window(), static_cast<int>(later.x), static_cast<int>(later.y));
    // The tolerance is wide because the window takes whole pixels, and cutting off the fractions
    // turns the angle slightly.
    EXPECT_NEAR(knob->getValue(), 0.95f, 0.02f);
    move(window(), 118, 288); // just left of straight down: the start of the arc, across the gap
    // Read on its own, this point is value 0. In a drag that was near the end, the knob must hold
    // 1 rather than swing through the whole range.
    EXPECT_EQ(knob->getValue(), 1.0f) << "held at the end it came from";
    release(window(), 118, 288);
    // With Alt the drag is linear: up and right both raise the value, 200 px for the range.
    knob->setValue(0.2f);
    press(window(), kCx, kCy, kPlatButtonLeft, kPlatModAlt);
    // 10 px right and 30 px up add to 40 px, and 40/200 = 0.2 on top of 0.2 gives 0.4.
    move(window(), kCx + 10, kCy - 30, kPlatModAlt);
    EXPECT_NEAR(knob->getValue(), 0.4f, 1e-5);
    release(window(), kCx + 10, kCy - 30, kPlatButtonLeft, kPlatModAlt);
    EXPECT_TRUE(edits().empty()) << "the plain knob has no parameter";
}
