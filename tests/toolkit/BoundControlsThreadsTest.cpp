// Bound controls and other threads: a parameter set on another thread only marks the knob, slider and switch, and
// the UI thread's idle pass applies the value; a second thread automates all three (and a button) while the UI
// thread idles and draws (the ThreadSanitizer build runs these).
#include "support/alloc/AllocationCounter.h"
#include "tests/toolkit/BoundControlsSupport.h"

#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/controls/Vesto_HorizontalSlider.h"
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CRef;

namespace {

// Four controls on three properties: power is bound to both the switch and the button, so one
// change has to reach two views. The properties start at 0, and SetUp settles the controls so that
// a test begins without pending redraws.
class ConcurrentBoundControls : public BoundControlFixture {
protected:
    void SetUp() override
    {
        openBlack(320, 200);
        drive = keep(makeProperty(1, "Drive", CProperty::kTypePercent, 0, 1, 0));
        threshold = keep(makeProperty(2, "Threshold", CProperty::kTypePercent, 0, 1, 0));
        power = keep(makeProperty(3, "Power", CProperty::kTypeOnOff, 0, 1, 0));
        strip = CRef<CPngBitmap>::adopt(makeStrip(40, 40, 21));
        images = CRef<CPngBitmap>::adopt(makeStack(40, 20, {CRgba(60, 60, 60, 255), CRgba(40, 220, 90, 255)}));
        handle = CRef<CPngBitmap>::adopt(makeStack(10, 20, {CRgba(250, 200, 60, 255)}));

        knob = add(new Vesto::Vesto_AnimKnob(CViewRect(20, 20, 60, 60), nullptr, 0, 21, 40.0, strip.get(),
                                             CViewPoint(), drive));
        Vesto_HorizontalSlider::CInfo sliderInfo;
        sliderInfo.rect = CViewRect(80, 30, 280, 50);
        sliderInfo.handleBitmap = handle.get();
        sliderInfo.handleMinX = 0;
        // The 200 pixel wide slider less its 10 pixel wide handle leaves 190 pixels of travel.
        sliderInfo.handleMaxX = 190;
        sliderInfo.boundParameter = threshold;
        editor->createView(&sliderInfo, nullptr);
        // createView hands the new view back through the info's result field, so the pointer can
        // be read only after that call.
        slider = static_cast<Vesto_HorizontalSlider*>(sliderInfo.result);
        Vestopia::Vesto_VectorOnOffSwitch::CInfo switchInfo;
        switchInfo.rect = CViewRect(20, 100, 60, 120);
        switchInfo.parameter = power;
        switchInfo.bitmap = images.get();
        switchInfo.style = 3;
        switchInfo.fadeEnabled = true;
        editor->createView(&switchInfo, nullptr);
        onOff = static_cast<Vestopia::Vesto_VectorOnOffSwitch*>(switchInfo.result);
        button = add(new Vesto_ActionButton(CViewRect(80, 100, 120, 140), power, images.get(), 0, true, 2.0f));
        settle();
    }
    // One idle pass (which applies what other threads left), then more until nothing is dirty (eased handles and
    // fades come home).
    void settle()
    {
        pumpUi();
        // The limit of 40 passes keeps a control that stays dirty from hanging the test; the
        // checks that follow then report the state it was left in.
        for (int i = 0; i < 40 && (knob->isDirty() || slider->isDirty() || onOff->isDirty() || button->isDirty()); ++i)
            pumpUi();
    }

    CProperty* drive = nullptr;
    CProperty* threshold = nullptr;
    CProperty* power = nullptr;
    CRef<CPngBitmap> strip, images, handle;
    Vesto::Vesto_AnimKnob* knob = nullptr;
    Vesto_HorizontalSlider* slider = nullptr;
    Vestopia::Vesto_VectorOnOffSwitch* onOff = nullptr;
    Vesto_ActionButton* button = nullptr;
};

} // namespace

TEST_F(ConcurrentBoundControls, AnotherThreadOnlyMarksAndTheIdlePassApplies)
{
    const size_t allocations = allocationsOnAnotherThread([&] {
        drive->setValue(0.5f);
        threshold->setValue(0.25f);
        power->setValue(1.0f);
    });
    EXPECT_EQ(allocations, 0u) << "the notifications allocate nothing on the changing thread";
    // These reads come before any pump on the UI thread. If a notification applied its value
    // directly, the controls would already show the new values here.
    EXPECT_EQ(knob->getValue(), 0.0f) << "not applied off the UI thread";
    EXPECT_EQ(slider->getValue(), 0.0f);
    EXPECT_EQ(onOff->getState(), 0);
    EXPECT_FALSE(button->getState());
    pumpUi();
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_EQ(onOff->getState(), 1);
    EXPECT_TRUE(button->getState());
    // The point (40, 40) is the middle of the knob. With 21 frames, the value 0.5 selects frame
    // 0.5 * 20 = 10.
    EXPECT_EQ(offscreenPixel(frame(), 40, 40), frameColour(10)) << "drawn in the same pass";
    // Values and states are in place after one pass, but the switch's fade and the slider's
    // gliding handle take several, so their end positions are checked after settling.
    settle();
    EXPECT_EQ(onOff->getFadeLevel(), 255.0f);
    EXPECT_FLOAT_EQ(slider->getShownValue(), 0.25f);
}

TEST_F(ConcurrentBoundControls, AutomationWhileTheUiIdlesAndDraws)
{
    constexpr int kPasses = 20;
    const int passes = automateWhileUiRuns(
        20000, kPasses,
        [&](int i) {
            drive->setValue(static_cast<float>(i % 101) / 100.0f);
            // 7 and 101 share no factor, so threshold also runs through all 101 steps from 0 to 1,
            // but in another order than drive: at i = 15, drive is 0.15 and threshold 0.04.
            threshold->setValue(static_cast<float>((i * 7) % 101) / 100.0f);
            power->setValue(static_cast<float>(i & 1));
        },
        [&] {
            // These fixed values are what the checks below expect, whatever point the loop above
            // had reached; they must be the last ones written.
            drive->setValue(0.25f);
            threshold->setValue(0.8f);
            power->setValue(1.0f);
        });
    settle();
    EXPECT_GE(passes, kPasses);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(knob->getShownValue(), 0.25f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);
    EXPECT_FLOAT_EQ(slider->getShownValue(), 0.8f);
    EXPECT_EQ(onOff->getState(), 1);
    EXPECT_EQ(onOff->getFadeLevel(), 255.0f);
    EXPECT_TRUE(button->getState());
    // Value 0.25 on 21 frames is frame 0.25 * 20 = 5, so the pixel shows that the last value was
    // drawn and not just stored.
    EXPECT_EQ(offscreenPixel(frame(), 40, 40), frameColour(5)) << "a quarter of 20 frames";
    EXPECT_FALSE(knob->isDirty());
    EXPECT_FALSE(slider->isDirty());
    EXPECT_FALSE(onOff->isDirty());
}

namespace {

// Adds nothing to the fixture. TEST_F takes the suite name from the class, so the allocation test
// can be selected apart from the threaded ones.
class BoundControlsRedraw : public ConcurrentBoundControls {};

} // namespace

TEST_F(BoundControlsRedraw, RedrawsAllocateNothing)
{
    drive->setValue(0.55f);
    threshold->setValue(0.6f);
    power->setValue(1.0f);
    size_t allocations = 0;
    for (int i = 0; i < 20; ++i) {
        // The clock moves by 25 before each pass, 500 in all, so that fades and glides advance
        // during the counted draws.
        SteppedClock::advance(25);
        {
            // The counter lives only around the idle pass, so allocations made by the window pump
            // below are not charged to the controls.
            AllocationCounter counter; // the frame's idle pass, in which the views draw
            frame()->idle();
            allocations += counter.count();
        }
        plat_window_pump();
    }
    EXPECT_EQ(allocations, 0u) << "knob, slider, switch and button redraws, fades and glides included";
    // Reaching the end positions shows that the animations ran during the counted passes; without
    // this, a count of 0 could also mean that nothing moved.
    EXPECT_FLOAT_EQ(slider->getShownValue(), 0.6f);
    EXPECT_EQ(onOff->getFadeLevel(), 255.0f);
}
