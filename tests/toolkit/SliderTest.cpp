// The horizontal slider through injected events: which clicks it takes, grabbing the handle and clicking the bar
// (the handle's centre jumps there), pinned ends, the inverted wheel, the frame-only edit bracket the host sees, a
// slider without travel; its handle drawn where the arithmetic puts it, eased after outside changes and at alpha
// 60 while inactive.
#include "tests/toolkit/BoundControlsSupport.h"

#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/controls/Vesto_HorizontalSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CRef;

namespace {

constexpr int kId = 12;
constexpr int kLeft = 20;       // the slider's left edge
constexpr int kY = 60;          // a row through the slider
constexpr int kMinX = 5;        // the handle's left edge at 0, from the slider's left edge
constexpr int kTravel = 180;    // pixels from 0 to 1
constexpr int kHandleWidth = 10;
// Two plain opaque colours, so a single pixel tells whether the handle or the bar lies at a spot.
const CRgba kHandle(250, 210, 40, 255);
const CRgba kBar(30, 60, 90, 255);

// Holds one parameter with the range 0 to 1 and the two bitmaps that the sliders under test share.
// Sliders are made per test through addSlider, so a test can choose the start value and the
// travel.
class SliderTest : public BoundControlFixture {
protected:
    void SetUp() override
    {
        openBlack(320, 200);
        param = keep(makeProperty(kId, "Threshold", CProperty::kTypePercent, 0, 1, 0));
        // The record passes plain pointers taken with get(), so these references keep the bitmaps
        // alive while a slider is being tested.
        handle = CRef<CPngBitmap>::adopt(makeStack(kHandleWidth, 20, {kHandle}));
        bar = CRef<CPngBitmap>::adopt(makeStack(200, 20, {kBar}));
    }
    // The default right stop is 5 + 180 = 185, which gives the full travel. A stop at or below
    // kMinX gives a travel of 0 or less.
    Vesto_HorizontalSlider::CInfo record(int handleMaxX = kMinX + kTravel) const
    {
        Vesto_HorizontalSlider::CInfo info;
        info.rect = CViewRect(kLeft, 50, kLeft + 200, 70);
        info.handleBitmap = handle.get();
        info.background = bar.get();
        info.handleMinX = kMinX;
        info.handleMaxX = handleMaxX;
        info.boundParameter = param;
        return info;
    }
    Vesto_HorizontalSlider* addSlider(float value, int handleMaxX = kMinX + kTravel)
    {
        // Written before the view exists, so the slider has to pick up its start value from the
        // parameter.
        param->setValue(value);
        Vesto_HorizontalSlider::CInfo info = record(handleMaxX);
        // createView hands the new view back in info.result, which is why the record is a local
        // copy that can be changed.
        editor->createView(&info, nullptr);
        auto* slider = static_cast<Vesto_HorizontalSlider*>(info.result);
        // A new slider's handle glides in from 0 like any change from elsewhere.
        for (int i = 0; i < 30 && slider->isDirty(); ++i)
            pumpUi();
        // Drops whatever setup has logged, so a test sees only the edits it causes itself.
        clearLog();
        return slider;
    }
    // The handle's left edge in the window at value v.
    static int handleLeft(float v) { return kLeft + kMinX + static_cast<int>(kTravel * v); }
    // Three decimals, as in the log's own entries: 110 / 180 is expected as "perform:12=0.611".
    std::string perform(float v) const
    {
        char text[64];
        snprintf(text, sizeof(text), "perform:%d=%.3f", kId, static_cast<double>(v));
        return text;
    }

    CProperty* param = nullptr;
    CRef<CPngBitmap> handle;
    CRef<CPngBitmap> bar;
    const std::string kBegin = "begin:" + std::to_string(kId);
    const std::string kEnd = "end:" + std::to_string(kId);
};

} // namespace

TEST_F(SliderTest, OnlyAPlainLeftClickInsideTakesTheSlider)
{
    Vesto_HorizontalSlider* slider = addSlider(0.0f);
    struct Case {
        const char* name;
        unsigned button;
        unsigned modifiers;
        bool doubleClick;
    };
    const Case refused[] = {
        {"Shift", kPlatButtonLeft, kPlatModShift, false}, {"Alt", kPlatButtonLeft, kPlatModAlt, false},
        {"Control", kPlatButtonLeft, kPlatModControl, false}, {"right", kPlatButtonRight, 0, false},
        {"middle", kPlatButtonMiddle, 0, false}, {"double click", kPlatButtonLeft, 0, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // x = 120 lies on the bar, where an accepted click would set 0.5. A value still at 0
        // therefore shows that the press was refused, and the empty log that no bracket was opened
        // either.
        press(window(), 120, kY, c.button, c.modifiers, c.doubleClick);
        move(window(), 160, kY, c.modifiers);
        release(window(), 160, kY, c.button, c.modifiers);
        EXPECT_EQ(param->getValue(), 0.0f);
        EXPECT_TRUE(all().empty());
        EXPECT_FALSE(slider->isTracking());
    }
    const int32_t plain = Vesto::kLButton;
    // These calls go straight to the slider, so a point outside it still reaches its handler. x =
    // 19 is one pixel too far left, while (220, 70), the right and bottom edge of the rectangle,
    // counts as inside.
    EXPECT_EQ(slider->onMouseDown(CViewPoint(kLeft - 1, kY), plain), Vesto::kMouseNotHandled) << "outside the view";
    EXPECT_EQ(slider->onMouseDown(CViewPoint(kLeft + 200, 70), plain), Vesto::kMouseHandled) << "edges inside";
    // Ends the edit begun by the accepted press just above. The return value can't be used to tell
    // whether a release was processed; isTracking can.
    EXPECT_EQ(slider->onMouseUp(CViewPoint(kLeft + 200, 70), plain), Vesto::kMouseNotHandled)
        << "the release ends the edit yet answers 2";
    EXPECT_FALSE(slider->isTracking());
}

TEST_F(SliderTest, ClickOnTheBarCentresTheHandleThereAndDrags)
{
    addSlider(0.0f);
    // The handle's centre goes to x = 120: its left edge to 115, (115 - 25) / 180 = 0.5.
    press(window(), 120, kY);
    EXPECT_FLOAT_EQ(param->getValue(), 0.5f);
    move(window(), 140, kY);
    // The drag keeps the centre under the pointer: at x = 140 the left edge is 135, and (135 - 25)
    // / 180 = 110 / 180.
    EXPECT_FLOAT_EQ(param->getValue(), 110.0f / 180.0f);
    release(window(), 140, kY);
    // One bracket spans press, drag and release. The release at the same x as the last move adds
    // no perform of its own.
    const std::vector<std::string> expected = {kBegin, perform(0.5f), perform(110.0f / 180.0f), kEnd};
    EXPECT_EQ(edits(), expected) << "the frame's bracket; each step performed after the write";
}

TEST_F(SliderTest, EditsGoToTheFrameAloneNotToTheListenerOrTheFocus)
{
    Vesto_HorizontalSlider* slider = addSlider(0.0f);
    LoggingControlListener listener(log);
    slider->setListener(&listener);
    // Cleared first, so a press or wheel step that took the focus would show up in the check
    // below.
    frame()->setFocusView(nullptr);
    press(window(), 120, kY);
    release(window(), 120, kY);
    wheel(window(), 120, kY, 120);
    EXPECT_EQ(frame()->getFocusView(), nullptr);
    // Goes through the whole log and not just edits(), looking for entries that begin with
    // "listener" or read "valueChanged".
    for (const std::string& entry : all())
        EXPECT_TRUE(entry.rfind("listener", 0) != 0 && entry != "valueChanged") << entry;
    // The wheel step is an edit of its own: it starts from the 0.5 left by the click, goes down by
    // 0.1 and has its own begin and end.
    const std::vector<std::string> expected = {kBegin, perform(0.5f), kEnd, kBegin, perform(0.4f), kEnd};
    EXPECT_EQ(edits(), expected);
}

TEST_F(SliderTest, GrabbedHandleMovesWithTheMouseWithoutAJump)
{
    Vesto_HorizontalSlider* slider = addSlider(0.25f);
    ASSERT_EQ(static_cast<int>(slider->getHandleRect().left), handleLeft(0.25f));
    // The handle's left edge is at 20 + 5 + 45 = 70, so the grab is at 73, off the centre at 75.
    // Centring the handle here would change the value to 43 / 180, about 0.239; grabbing must
    // leave 0.25.
    const int grab = handleLeft(0.25f) + 3;
    press(window(), grab, kY);
    EXPECT_FLOAT_EQ(param->getValue(), 0.25f);
    move(window(), grab + 18, kY);
    // 18 pixels of 180 add 0.1.
    EXPECT_FLOAT_EQ(param->getValue(), 0.35f);
    struct Case {
        int x;
        float expected;
    };
    // The value is (x - 3 - 25) / 180: 0 at x = 28, 1 at x = 208, pinned beyond.
    for (const Case c : {Case{-50, 0.0f}, Case{28, 0.0f}, Case{29, 1.0f / 180.0f}, Case{400, 1.0f}, Case{208, 1.0f},
                         Case{207, 179.0f / 180.0f}}) {
        SCOPED_TRACE(c.x);
        // The steps overshoot an end and then come back. Each value follows from the pointer's
        // position alone, so after x = 400 a move to 207 gives 179 / 180 at once, with no
        // overshoot to work off first.
        move(window(), c.x, kY + 30); // the pointer may leave the slider; the handle stays on its track
        EXPECT_NEAR(param->getValue(), c.expected, 1e-6);
        EXPECT_NEAR(slider->getShownValue(), c.expected, 1e-6) << "drawn right under the mouse";
    }
    release(window(), 400, kY);
    EXPECT_EQ(edits().front(), kBegin);
    EXPECT_EQ(edits().back(), kEnd);
}

TEST_F(SliderTest, WheelIsInvertedAndBracketed)
{
    struct Case {
        float start;
        int delta;
        unsigned modifiers;
        float expected;
    };
    // A delta of 120 is worth 0.1, or 0.01 with Shift, and a positive delta lowers the value. The
    // last two cases would reach -0.05 and 1.15 and are pinned to 0 and 1.
    const Case cases[] = {{0.5f, 120, 0, 0.4f},  {0.5f, -120, 0, 0.6f},  {0.5f, 120, kPlatModShift, 0.49f},
                          {0.05f, 120, 0, 0.0f}, {0.95f, -240, 0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " by " << c.delta);
        Vesto_HorizontalSlider* slider = addSlider(c.start);
        EXPECT_TRUE(wheel(window(), 120, kY, c.delta, c.modifiers));
        EXPECT_NEAR(param->getValue(), c.expected, 1e-5);
        EXPECT_NEAR(slider->getValue(), c.expected, 1e-5);
        EXPECT_NEAR(slider->getShownValue(), c.expected, 1e-5) << "no easing";
        // The value performed is the one after pinning, and a wheel event gives a single perform
        // even for a delta of -240.
        const std::vector<std::string> expected = {kBegin, perform(c.expected), kEnd};
        EXPECT_EQ(edits(), expected);
        // Removed before the next case, so that the next wheel event finds only the new slider at
        // this spot.
        frame()->removeView(slider);
    }
}

TEST_F(SliderTest, SliderWithoutTravelMovesNothing)
{
    // The two stops give a travel of 0 and of -10.
    for (int maxX : {kMinX, kMinX - 10}) {
        SCOPED_TRACE(maxX);
        Vesto_HorizontalSlider* slider = addSlider(0.3f, maxX);
        EXPECT_LE(slider->getHandleTravel(), 0);
        press(window(), 150, kY);
        move(window(), 170, kY);
        release(window(), 170, kY);
        EXPECT_FLOAT_EQ(param->getValue(), 0.3f) << "no division by a travel of 0 or less";
        // The press is still taken and bracketed, but without travel there is no value to perform.
        const std::vector<std::string> expected = {kBegin, kEnd};
        EXPECT_EQ(edits(), expected);
        frame()->removeView(slider);
    }
}

TEST_F(SliderTest, HandleIsDrawnAtItsValueEasedAndDimmedWhileInactive)
{
    Vesto_HorizontalSlider* slider = addSlider(0.5f);
    const int left = handleLeft(0.5f); // 115
    // The handle covers the ten columns 115 to 124. The probes take its first and last column and
    // the neighbour on either side.
    EXPECT_EQ(offscreenPixel(frame(), left - 1, kY), kBar);
    EXPECT_EQ(offscreenPixel(frame(), left, kY), kHandle);
    EXPECT_EQ(offscreenPixel(frame(), left + kHandleWidth - 1, kY), kHandle);
    EXPECT_EQ(offscreenPixel(frame(), left + kHandleWidth, kY), kBar);

    slider->setActive(false);
    idleNow();
    EXPECT_TRUE(colourNear(offscreenPixel(frame(), left, kY), blendOver(kBar, kHandle, 60), 1));
    slider->setActive(true);

    // A change from elsewhere: the handle glides 40 % of the way per redraw and keeps itself dirty until there.
    param->setValue(1.0f);
    idleNow();
    // 40 % of the distance from 0.5 to 1.0 is 0.2, so the first redraw shows 0.7.
    EXPECT_FLOAT_EQ(slider->getShownValue(), 0.7f);
    EXPECT_EQ(offscreenPixel(frame(), handleLeft(0.7f), kY), kHandle);
    EXPECT_EQ(offscreenPixel(frame(), handleLeft(0.7f) - 1, kY), kBar);
    // Steps of 40 % alone would only come close to the target, so the exact comparison also checks
    // that the glide lands on it. The limit stops the test from hanging if it never does.
    for (int i = 0; i < 20 && slider->getShownValue() != 1.0f; ++i)
        idleNow();
    EXPECT_EQ(slider->getShownValue(), 1.0f);
    EXPECT_FALSE(slider->isDirty());
    // The handle now starts at 205, and bar colour at 204 shows that the glide left no trace of
    // earlier positions.
    EXPECT_EQ(offscreenPixel(frame(), handleLeft(1.0f), kY), kHandle);
    EXPECT_EQ(offscreenPixel(frame(), handleLeft(1.0f) - 1, kY), kBar);
}

TEST_F(SliderTest, RecordBuildsTheSliderBoundToItsParameter)
{
    CProperty* active = keep(makeProperty(40, "Band on", CProperty::kTypeOnOff, 0, 1, 0));
    param->setValue(0.75f);
    // Both record kinds must build the same class with the same bindings.
    for (uint32_t kind : {109u, 110u}) {
        SCOPED_TRACE(kind);
        Vesto_HorizontalSlider::CInfo info = record();
        info.kind = kind;
        // Deliberately unlike kId, to show that the bound parameter's id wins over the record's
        // tag.
        info.tag = 5;
        info.activeParameter = active;
        // Reaches five pixels above and below the slider's rectangle, so the hit test at y = 46
        // succeeds only if this area is used.
        info.mouseableArea = CViewRect(kLeft, 45, kLeft + 200, 75);
        editor->createView(&info, nullptr);
        auto* slider = static_cast<Vesto_HorizontalSlider*>(info.result);
        ASSERT_NE(slider, nullptr);
        EXPECT_TRUE(slider->isTypeOf("Vesto_HorizontalSlider"));
        EXPECT_TRUE(slider->isTypeOf("CControl"));
        EXPECT_STREQ(slider->getClassName(), "Vesto_HorizontalSlider");
        EXPECT_EQ(slider->getTag(), kId) << "the parameter's id";
        EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
        EXPECT_EQ(slider->getListener(), nullptr);
        EXPECT_EQ(slider->getHandleTravel(), kTravel);
        // The active parameter starts at 0, and the slider takes that over when it is created,
        // before any change is announced.
        EXPECT_FALSE(slider->isActive());
        active->setValue(1.0f);
        EXPECT_TRUE(slider->isActive());
        const int32_t any = 0;
        EXPECT_TRUE(slider->hitTest(CViewPoint(100, 46), any)) << "the record's mouseable area";
        frame()->removeView(slider);
        // Back to 0, so the second kind starts out inactive too.
        active->setValue(0.0f);
    }
    // Both sliders are gone by now, so a count above 0 would mean that a removed view is still
    // registered with a parameter.
    EXPECT_EQ(param->getListenerCount(), 0);
    EXPECT_EQ(active->getListenerCount(), 0);
}
