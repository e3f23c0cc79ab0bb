// Each bound control on the framework's test plug-in, driven by injected events: the host's recording callback
// receives the edit gestures the control's design gives, in order (begin, automate ..., end; begin and end alone
// for the switch; nothing for the button bar), with the normalized values the parameters hold.
#include "tests/testhost/RecordingCallback.h"
#include "tests/testhost/TestPlugin.h"
#include "tests/toolkit/BoundControlsSupport.h"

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
using TestHost::RecordingCallback;
using TestHost::TestPlugin;
using Vesto::CRef;

namespace {

using Kind = RecordingCallback::Kind;

// One expected call. The number beside a BeginEdit or EndEdit in the table is not compared; the
// parameter index is checked against getHostIndex instead.
struct HostCall {
    Kind kind;
    float value; // Automate only
};

// Opens an editor on a fresh plug-in for the test and records what reaches the host. Members are
// built in declaration order, so host exists before plugin takes its address and outlives it on
// destruction.
class BoundControlsHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<TestEditor>(&plugin, 240, 160);
        editor->open(hostWindow());
        frame = editor->getFrame();
        // makeStrip and makeStack return an object with one reference; adopt takes that one over,
        // where the plain CRef constructor would add another and leak the bitmap.
        strip = CRef<CPngBitmap>::adopt(makeStrip(40, 40, 11));
        images = CRef<CPngBitmap>::adopt(makeStack(40, 20, {CRgba(60, 60, 60, 255), CRgba(40, 220, 90, 255)}));
    }
    void TearDown() override
    {
        // The editor is closed and destroyed here, while the plug-in it points to is still alive;
        // the pump afterwards handles what closing left in the queue.
        editor->close();
        editor.reset();
        pumpUi();
    }
    PlatWindow* window() const { return editor->window(); }

    SteppedClock clock;
    RecordingCallback host;
    TestPlugin plugin{&host};
    std::unique_ptr<TestEditor> editor;
    CFrame* frame = nullptr;
    CRef<CPngBitmap> strip, images;
};

} // namespace

TEST_F(BoundControlsHostTest, EachControlSendsTheHostItsGestures)
{
    CProperty* gain = plugin.getParameter(TestPlugin::kGain);
    CProperty* mute = plugin.getParameter(TestPlugin::kMute);
    CProperty* mix = plugin.getParameter(TestPlugin::kMix);
    struct Case {
        const char* name;
        CProperty* p;
        float start;
        std::function<Vesto::CView*()> make;
        std::function<void()> gesture;
        std::vector<HostCall> expected;
    };
    // Controls are made inside lambdas so that the loop can set the parameter's start value first.
    // Expected values are normalized: gain runs from 0 to 2, so a start of 1.0 is 0.5 to the host.
    const Case cases[] = {
        {"knob drag", gain, 1.0f,
         [&] { return new Vesto::Vesto_AnimKnob(CViewRect(20, 60, 60, 100), nullptr, 0, 11, 40.0, strip.get(),
                                                CViewPoint(), gain); },
         [&] {
             // From 0.5, each move of 20 pixels upwards adds 0.1, giving 0.6 and then 0.7. The
             // release adds no further Automate call.
             press(window(), 40, 80);
             move(window(), 40, 60);
             move(window(), 40, 40);
             release(window(), 40, 40);
         },
         {{Kind::BeginEdit, 0}, {Kind::Automate, 0.6f}, {Kind::Automate, 0.7f}, {Kind::EndEdit, 0}}},
        {"knob wheel", gain, 1.0f,
         [&] { return new Vesto::Vesto_AnimKnob(CViewRect(20, 60, 60, 100), nullptr, 0, 11, 40.0, strip.get(),
                                                CViewPoint(), gain); },
         [&] { wheel(window(), 40, 80, -120); },
         {{Kind::BeginEdit, 0}, {Kind::Automate, 0.4f}, {Kind::EndEdit, 0}}},
        {"knob reset", gain, 0.5f,
         [&] { return new Vesto::Vesto_AnimKnob(CViewRect(20, 60, 60, 100), nullptr, 0, 11, 40.0, strip.get(),
                                                CViewPoint(), gain); },
         [&] {
             // Gain starts at 0.5, which is 0.25 normalized; the middle button brings back the
             // default of 1.0, which is 0.5 normalized.
             press(window(), 40, 80, kPlatButtonMiddle);
             release(window(), 40, 80, kPlatButtonMiddle);
         },
         {{Kind::BeginEdit, 0}, {Kind::Automate, 0.5f}, {Kind::EndEdit, 0}}},
        {"slider", mix, 0.0f,
         [&] {
             Vesto_HorizontalSlider::CInfo info;
             info.rect = CViewRect(20, 60, 220, 80);
             info.handleBitmap = images.get();
             // The handle's travel is the 200 pixel wide rectangle less the 40 pixel wide handle
             // image.
             info.handleMaxX = 160;
             info.boundParameter = mix;
             return info.create();
         },
         [&] {
             press(window(), 60, 70); // the handle's centre to x = 60: (60 - 20 - 20) / 160
             // The second position is (100 - 20 - 20) / 160 = 0.375, reached while the button is
             // held.
             move(window(), 100, 70);
             release(window(), 100, 70);
         },
         {{Kind::BeginEdit, 2}, {Kind::Automate, 0.125f}, {Kind::Automate, 0.375f}, {Kind::EndEdit, 2}}},
        {"switch", mute, 0.0f,
         [&] {
             Vestopia::Vesto_VectorOnOffSwitch::CInfo info;
             info.rect = CViewRect(20, 60, 60, 80);
             info.parameter = mute;
             return info.create();
         },
         [&] {
             press(window(), 30, 70);
             release(window(), 30, 70);
         },
         {{Kind::BeginEdit, 1}, {Kind::EndEdit, 1}}},
        {"action button", mute, 0.0f,
         [&] { return new Vesto_ActionButton(CViewRect(20, 60, 60, 100), mute, images.get(), 0, false, 1.0f); },
         [&] {
             // Mute starts at 0, so the click turns it on and the one Automate call carries 1.0.
             press(window(), 30, 70);
             release(window(), 30, 70);
         },
         {{Kind::BeginEdit, 1}, {Kind::Automate, 1.0f}, {Kind::EndEdit, 1}}},
        {"button bar", mix, 0.0f,
         [&] {
             Vesto_ButtonBar::CInfo info;
             info.rect = CViewRect(20, 60, 60, 80);
             info.parameter = mix;
             info.bitmap = images.get();
             info.imageHeight = 20;
             info.buttonCount = 1;
             return info.create();
         },
         [&] {
             // The empty expected list is a real check: a single begin, automate or end from this
             // click makes the counts differ.
             press(window(), 30, 70);
             release(window(), 30, 70);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is set before the control exists, so the control is built on a parameter that
        // already holds its start value.
        c.p->setValue(c.start);
        Vesto::CView* view = c.make();
        frame->addView(view);
        pumpUi();
        // Clearing after the pump drops whatever the host recorded from setting the value and
        // adding the view, leaving the gesture's own calls.
        host.clear();
        c.gesture();
        std::vector<RecordingCallback::Call> calls;
        // Other kinds of host call are filtered out, so a case depends on the order of its edit
        // calls alone.
        for (const auto& call : host.calls()) {
            if (call.kind == Kind::BeginEdit || call.kind == Kind::Automate || call.kind == Kind::EndEdit)
                calls.push_back(call);
        }
        // This has to be fatal, because the loop below indexes expected by the position in calls.
        // A mismatch ends the whole test, including the cases after it.
        ASSERT_EQ(calls.size(), c.expected.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(calls[i].kind, c.expected[i].kind);
            EXPECT_EQ(calls[i].index, c.p->getHostIndex());
            if (c.expected[i].kind == Kind::Automate) {
                EXPECT_NEAR(calls[i].value, c.expected[i].value, 1e-5);
            }
        }
        // The controls of the different cases share the same area of the frame, so the old one
        // must go before the next is added, or two would lie under the same mouse position.
        frame->removeView(view);
    }
}
