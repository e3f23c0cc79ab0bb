// Controls bound to an effect's parameters behind the headless editor: the reset gesture reaching the host, and
// parameters changed on another thread, which only mark the controls until the UI thread's idle pass applies them.
#include "tests/testhost/RecordingCallback.h"
#include "tests/testhost/TestPlugin.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/toolkit/ControlTestSupport.h"

#include "toolkit/text/Vesto_Label.h"
#include "toolkit/text/Vesto_ParamDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace ToolkitTest;
using Norix::CProperty;
using TestHost::RecordingCallback;
using TestHost::TestPlugin;

namespace {

// Uses the same formatting flags as valueText with the unit on. It reads the property at the time
// of the call, so call it after the change whose text is expected.
std::string displayText(CProperty* p)
{
    char text[256] = {};
    Norix::formatPropertyDisplay(p, text, sizeof(text), true, true, true);
    return text;
}

// An editor open on the framework's test plug-in, whose host records what reaches it.
class EffectEditorFixture : public ::testing::Test {
protected:
    // The frame exists only once the editor is open, so open comes before getFrame. The frame
    // pointer is borrowed from the editor and must not be used after TearDown.
    void SetUp() override
    {
        editor = std::make_unique<TestEditor>(&plugin, 200, 150);
        editor->open(hostWindow());
        frame = editor->getFrame();
        frame->setBackgroundColor(kFrameBack);
        gain = plugin.getParameter(TestPlugin::kGain);
        mute = plugin.getParameter(TestPlugin::kMute);
        mix = plugin.getParameter(TestPlugin::kMix);
    }
    void TearDown() override
    {
        editor->close();
        editor.reset();
        pumpUi();
    }
    // The display is opaque and filled with kBack, so one pixel tells whether it is showing: kBack
    // when visible, kFrameBack when hidden. The frame takes over the new display, so the tests
    // never delete it.
    Vesto::Vesto_ParamDisplay* addDisplay(const CViewRect& r, CProperty* p)
    {
        auto* display = new Vesto::Vesto_ParamDisplay(r);
        display->setTransparency(false);
        display->setBackColor(kBack);
        display->setParameter(p);
        frame->addView(display);
        return display;
    }

    static constexpr CRgba kFrameBack{30, 30, 30, 255};
    static constexpr CRgba kBack{0, 0, 160, 255};
    SteppedClock clock;
    // Declared before plugin, which is given its address, and so destroyed after it. The editor,
    // declared later still, goes before both.
    RecordingCallback host;
    TestPlugin plugin{&host};
    std::unique_ptr<TestEditor> editor;
    CFrame* frame = nullptr;
    CProperty* gain = nullptr;
    CProperty* mute = nullptr;
    CProperty* mix = nullptr;
};

// The two-thread tests (the ThreadSanitizer build runs these).
class ConcurrentControls : public EffectEditorFixture {};

} // namespace

TEST_F(EffectEditorFixture, ResetReachesTheHostAsBeginPerformAndEnd)
{
    auto* display = addDisplay(CViewRect(10, 10, 110, 30), gain);
    // Moves gain off its default of 1.0, so the reset has something to change.
    gain->setValue(0.25f);
    EXPECT_EQ(std::string(display->getText()), displayText(gain)) << "the UI thread's change shows at once";
    auto* control = new TestControl(CViewRect(10, 40, 40, 70));
    frame->addView(control);
    control->setParameter(gain);
    // Drops whatever the setup steps recorded, so that the three calls counted below come from the
    // reset alone.
    host.clear();
    EXPECT_TRUE(control->checkDefaultValue(Vesto::kMButton));
    const auto calls = host.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, RecordingCallback::Kind::BeginEdit);
    EXPECT_EQ(calls[1].kind, RecordingCallback::Kind::Automate);
    EXPECT_EQ(calls[2].kind, RecordingCallback::Kind::EndEdit);
    for (const auto& call : calls)
        EXPECT_EQ(call.index, gain->getHostIndex());
    EXPECT_FLOAT_EQ(calls[1].value, gain->getDefaultNormalized()) << "the parameter holds the default when performed";
    EXPECT_FLOAT_EQ(gain->getValue(), 1.0f);
    EXPECT_EQ(std::string(display->getText()), displayText(gain));
}

TEST_F(ConcurrentControls, ChangeOnAnotherThreadShowsAtTheNextIdlePass)
{
    const CViewRect area(10, 10, 110, 30);
    auto* display = addDisplay(area, gain);
    display->setVisibilityParameter(mix); // shown while mix is 0.5 or more
    // Draws the new display first. The checks below need a clean starting point: its text on
    // record, its pixels in place and no dirty mark left from adding it.
    pumpUi();
    const std::string before = display->getText();
    ASSERT_EQ(before, displayText(gain));
    ASSERT_TRUE(display->isVisible());
    ASSERT_EQ(offscreenPixel(frame, 12, 12), kBack);

    // Both bindings change at once: gain alters the text, and mix at 0.0 falls below the 0.5 that
    // keeps the display visible. The gain value must differ from the starting one, or the later
    // comparison with the old text would fail.
    const size_t allocations = allocationsOnAnotherThread([&] {
        gain->setValue(0.5f);
        mix->setValue(0.0f);
    });
    EXPECT_EQ(allocations, 0u) << "the notifications allocate nothing on the changing thread";
    EXPECT_EQ(std::string(display->getText()), before) << "another thread's change only marks the display";
    EXPECT_TRUE(display->isVisible());
    EXPECT_FALSE(display->isDirty());

    pumpUi();
    EXPECT_EQ(std::string(display->getText()), displayText(gain)) << "the idle pass applied the new text";
    EXPECT_NE(std::string(display->getText()), before);
    EXPECT_FALSE(display->isVisible()) << "and the visibility";
    EXPECT_EQ(offscreenPixel(frame, 12, 12), kFrameBack) << "the hidden display's area was redrawn";

    std::thread show([&] { mix->setValue(1.0f); });
    // Joining first makes sure the change has been made before the idle pass looks for it.
    show.join();
    pumpUi();
    EXPECT_TRUE(display->isVisible());
    EXPECT_EQ(offscreenPixel(frame, 12, 12), kBack);
    // The area is inset by two pixels on each side, from 10..110 by 10..30 to 12..108 by 12..28,
    // so that its edges do not count. Inside it, whatever is not kBack must be the text.
    EXPECT_FALSE(inkIn(frame, CViewRect(12, 12, 108, 28), kBack).empty()) << "the value text is drawn";
}

TEST_F(ConcurrentControls, ParametersSetOnAnotherThreadWhileTheUiDraws)
{
    // Displays, a label and a control bound for value, visibility and activity to the plug-in's parameters.
    Vesto::Vesto_ParamDisplay* displays[3] = {
        addDisplay(CViewRect(10, 10, 90, 30), gain),
        addDisplay(CViewRect(10, 40, 90, 60), mix),
        addDisplay(CViewRect(10, 70, 90, 90), mute),
    };
    displays[0]->setVisibilityParameter(mix);
    auto* label = new Vesto::Vesto_Label(CViewRect(100, 10, 190, 30), "", nullptr, 0, gain);
    label->setVisibilityParameter(mute);
    frame->addView(label);
    Vesto_ObjectConstructorInfoBase info;
    info.rect = CViewRect(100, 40, 190, 90);
    info.activeParameter = mute;
    auto* control = new TestControl(info);
    frame->addView(control);
    // The test registers the control with mute itself, and so also removes it at the end, while
    // the control still exists.
    mute->addListener(control, true);
    control->setParameter(gain);

    constexpr int kPasses = 20;
    const int passes = automateWhileUiRuns(
        20000, kPasses,
        [&](int i) {
            // The values sweep so that each binding keeps switching: gain climbs from 0.00 to 1.99
            // and starts again, mix crosses the 0.5 visibility threshold, and mute alternates. At
            // i = 201, gain is 0.01, mix is 0.2 and mute is 1.
            gain->setValue(static_cast<float>(i % 200) / 100.0f);
            mix->setValue((i % 3) == 0 ? 0.2f : 0.8f);
            mute->setValue(static_cast<float>(i & 1));
        },
        [&] {
            // Known closing values for the checks below: mix at 0.9 shows the first display, while
            // mute at 0 hides the label and deactivates the control.
            gain->setValue(1.5f);
            mix->setValue(0.9f);
            mute->setValue(0.0f);
        });
    // Applies changes that arrived after the last concurrent pass; without it the texts could lag
    // behind the properties.
    pumpUi();
    EXPECT_GE(passes, kPasses);
    EXPECT_EQ(std::string(displays[0]->getText()), displayText(gain));
    EXPECT_EQ(std::string(displays[1]->getText()), displayText(mix));
    EXPECT_EQ(std::string(displays[2]->getText()), displayText(mute));
    EXPECT_TRUE(displays[0]->isVisible());
    EXPECT_FALSE(label->isVisible());
    EXPECT_STREQ(label->getText(), "Gain");
    EXPECT_FALSE(control->isActive());
    for (auto* d : displays)
        EXPECT_FALSE(d->isDirty()) << "drawn since";
    mute->removeListener(control);
}

namespace {

// A control that counts what it is told on the UI thread.
class CountingControl : public TestControl {
public:
    using TestControl::TestControl;
    int applied = 0;

protected:
    // Counts first, then passes the change on, so the control still updates its visibility as
    // usual.
    void applyParameterChange(CProperty* changed) override
    {
        ++applied;
        TestControl::applyParameterChange(changed);
    }
};

} // namespace

// Changes more properties between two idle passes than a control has slots to remember. With 8
// slots, for example, 10 extras and mix make 11 changes: 8 are applied from the slots, the rest
// only set the overflow, and re-reading the bindings adds one call for mix, giving 9.
TEST_F(ConcurrentControls, MoreChangedPropertiesThanSlotsReReadTheBindings)
{
    std::vector<std::unique_ptr<CProperty>> extra;
    auto* control = new CountingControl(CViewRect(10, 10, 40, 40));
    frame->addView(control);
    control->setVisibilityParameter(mix);
    for (int i = 0; i < Vesto::CControl::kPendingSlots + 2; ++i) {
        extra.push_back(makeProperty(100 + i, "Extra", CProperty::kTypePercent, 0, 1, 0));
        extra.back()->addListener(control, false);
    }
    pumpUi();
    // Discards calls caused by binding and attaching, so that only the thread's changes are
    // counted.
    control->applied = 0;
    std::thread changes([&] {
        for (auto& p : extra)
            p->setValue(1.0f);
        // Must come after the extras, since an earlier change would take a slot and the overflow
        // would go untested.
        mix->setValue(0.0f); // beyond the slots: only the overflow carries it
    });
    changes.join();
    EXPECT_TRUE(control->isVisible());
    pumpUi();
    EXPECT_FALSE(control->isVisible()) << "the bindings were read afresh";
    EXPECT_EQ(control->applied, Vesto::CControl::kPendingSlots + 1) << "the slots, then the one binding";
    // The extras die at the end of this body, before TearDown closes the editor, so the control is
    // detached from them here. Removing the view comes last because removeListener still needs the
    // control.
    for (auto& p : extra)
        p->removeListener(control);
    frame->removeView(control);
}

// The display belongs to no frame while the other thread changes its parameters, so it keeps its
// old visibility. Adding it to the frame applies the pending changes by itself, which is why no
// idle pass runs before the final checks.
TEST_F(ConcurrentControls, ChangesWhileDetachedApplyWhenAttached)
{
    auto* display = new Vesto::Vesto_ParamDisplay(CViewRect(10, 10, 110, 30));
    display->setParameter(gain);
    display->setVisibilityParameter(mix);
    std::thread changes([&] {
        gain->setValue(0.125f);
        mix->setValue(0.0f);
    });
    changes.join();
    EXPECT_TRUE(display->isVisible());
    frame->addView(display);
    EXPECT_FALSE(display->isVisible());
    EXPECT_EQ(std::string(display->getText()), displayText(gain));
}
