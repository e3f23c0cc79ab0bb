// The control base: its value fields and dirty cycle, the construction forms, the edit bracket and the reset
// gesture as they reach the effect, the visibility and active parameters, and the hint text.
#include "tests/toolkit/ControlTestSupport.h"

#include "toolkit/views/VestoInfoRecords.h"
#include "toolkit/text/Vesto_ParamDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ToolkitTest;
using Norix::CProperty;

namespace {

// A control that logs the properties it is told about on the UI thread.
class ApplyLoggingControl : public TestControl {
public:
    using TestControl::TestControl;
    std::vector<CProperty*> applied;

protected:
    // Records the property and then passes it on, so the base still does its usual work and a test
    // can tell applying from registering.
    void applyParameterChange(CProperty* changed) override
    {
        applied.push_back(changed);
        TestControl::applyParameterChange(changed);
    }
};

// Expected hints come from the formatter itself, so the tests pin which switches the control
// passes and not the wording of the text.
std::string formatted(CProperty* p, bool noNamePrefix, bool unit, bool decimals)
{
    char text[256] = {};
    Norix::formatPropertyDisplay(p, text, sizeof(text), noNamePrefix, unit, decimals);
    return text;
}

} // namespace

// ---- Fields, dirtiness, construction ----

TEST(ControlTest, NewControlIsDirtyWithTheDefaults)
{
    Log log;
    LoggingControlListener listener(log);
    Vesto::CRef<TestControl> control = Vesto::CRef<TestControl>::adopt(new TestControl(rect(0, 0, 10, 10), &listener, 5));
    // Dirtiness is the comparison of old value and value: -1 against 0 counts as not drawn yet.
    EXPECT_TRUE(control->isDirty());
    EXPECT_EQ(control->getOldValue(), -1.0f);
    EXPECT_EQ(control->getValue(), 0.0f);
    EXPECT_EQ(control->getDefaultValue(), 0.5f);
    EXPECT_EQ(control->getMin(), 0.0f);
    EXPECT_EQ(control->getMax(), 1.0f);
    EXPECT_FLOAT_EQ(control->getWheelInc(), 0.1f);
    EXPECT_EQ(control->getTag(), 5);
    EXPECT_EQ(control->getListener(), &listener);
    EXPECT_TRUE(control->getMouseEnabled());
    EXPECT_FALSE(control->getTransparency());
    EXPECT_TRUE(control->isTypeOf("CControl"));
    EXPECT_TRUE(control->isTypeOf("CView"));
    EXPECT_FALSE(control->isTypeOf("CParamDisplay"));
    // The class name and the type chain are separate: the name here is CView although isTypeOf
    // accepts CControl.
    EXPECT_STREQ(control->getClassName(), "CView");
}

TEST(ControlTest, DirtyCycleKeepsOldValueApartFromValue)
{
    struct Case {
        double value;
        float oldAfterTrue;
    };
    // setDirty(true) puts -1 in the old value so that it differs from the value. A value of -1
    // would equal that marker, so there the old value becomes 0 instead.
    for (const Case c : {Case{-1.0, 0.0f}, Case{0.3, -1.0f}, Case{0.0, -1.0f}}) {
        SCOPED_TRACE(c.value);
        auto* control = new TestControl(rect(0, 0, 10, 10));
        control->setValue(static_cast<float>(c.value));
        control->setDirty(true);
        EXPECT_EQ(control->getOldValue(), c.oldAfterTrue);
        EXPECT_TRUE(control->isDirty());
        // Clearing the mark copies the value into the old value, which makes the two equal until
        // the next change.
        control->setDirty(false);
        EXPECT_EQ(control->getOldValue(), static_cast<float>(c.value));
        EXPECT_FALSE(control->isDirty());
        control->setValue(static_cast<float>(c.value) + 0.25f);
        EXPECT_TRUE(control->isDirty()) << "a value that was not drawn is dirty by itself";
        control->forget();
    }
}

TEST(ControlTest, SettersStoreOnlyAndBounceClampsToTheRange)
{
    struct Case {
        float min, max, value, bounced;
    };
    // setValue keeps 1.5 in a range of 0 to 1 until bounceValue brings it to the nearest end; 0.3
    // is inside and passes unchanged. The 0.2 to 0.8 cases show that the limits are the control's
    // own and not a fixed 0 and 1.
    for (const Case c : {Case{0, 1, 1.5f, 1}, Case{0, 1, -0.2f, 0}, Case{0, 1, 0.3f, 0.3f}, Case{0.2f, 0.8f, 0.9f, 0.8f},
                         Case{0.2f, 0.8f, 0.1f, 0.2f}}) {
        auto* control = new TestControl(rect(0, 0, 10, 10));
        control->setMin(c.min);
        control->setMax(c.max);
        control->setValue(c.value);
        EXPECT_EQ(control->getValue(), c.value) << "setValue does not clamp";
        control->bounceValue();
        EXPECT_FLOAT_EQ(control->getValue(), c.bounced);
        control->forget();
    }
}

TEST(ControlTest, RecordConstructorStoresBindingsWithoutRegistering)
{
    auto visible = makeProperty(1, "Visible", CProperty::kTypeOnOff, 0, 1, 0);
    auto active = makeProperty(2, "Active", CProperty::kTypeOnOff, 0, 1, 0);
    auto value = makeProperty(3, "Value", CProperty::kTypePercent, 0, 1, 0.5f);
    int user = 0;
    Vesto_ObjectConstructorInfoBase info;
    EXPECT_EQ(info.kind, 110u);
    info.rect = rect(5, 6, 25, 16);
    info.tag = 42;
    info.userData = &user;
    // The visibility parameter is 0 and would hide the control if it were applied, which is how
    // storing is told apart from applying.
    info.visibilityParameter = visible.get();
    info.activeParameter = active.get();
    info.parameter = value.get();
    {
        auto* control = new TestControl(info);
        EXPECT_EQ(control->getViewSize(), rect(5, 6, 25, 16));
        EXPECT_EQ(control->getTag(), 42);
        // The record form starts the old value at 1, the other constructor at -1; both differ from
        // the value 0, so either way the first draw is due.
        EXPECT_EQ(control->getOldValue(), 1.0f);
        EXPECT_TRUE(control->isDirty()) << "oldValue 1 differs from value 0";
        EXPECT_EQ(control->getUserData(), &user);
        EXPECT_EQ(control->getVisibilityParameter(), visible.get());
        EXPECT_EQ(control->getActiveParameter(), active.get());
        EXPECT_EQ(control->getParameter(), nullptr) << "the value parameter is the derived class's";
        EXPECT_EQ(control->getListener(), nullptr);
        EXPECT_EQ(visible->getListenerCount(), 0);
        EXPECT_EQ(active->getListenerCount(), 0);
        EXPECT_TRUE(control->isVisible()) << "nothing applied: the parameters were not asked";
        control->forget(); // leaving parameters it never joined is harmless
    }
    EXPECT_EQ(visible->getListenerCount(), 0);
}

TEST(ControlTest, CopyTakesTheValuesButNoBindings)
{
    auto visible = makeProperty(1, "Visible", CProperty::kTypeOnOff, 0, 1, 1);
    Log log;
    LoggingControlListener listener(log);
    auto* control = new TestControl(rect(0, 0, 10, 10), &listener, 9);
    control->setValue(0.7f);
    control->setMin(0.1f);
    control->setMax(0.9f);
    control->setDefaultValue(0.4f);
    control->setWheelInc(0.05f);
    control->setBackOffset(CViewPoint(3, 4));
    // Unlike the record, this setter registers the control, so the parameter's count is 1 here and
    // must still be 1 after the copy.
    control->setVisibilityParameter(visible.get());
    auto* copy = static_cast<TestControl*>(control->newCopy());
    EXPECT_EQ(copy->getValue(), 0.7f);
    EXPECT_EQ(copy->getMin(), 0.1f);
    EXPECT_EQ(copy->getMax(), 0.9f);
    EXPECT_EQ(copy->getDefaultValue(), 0.4f);
    EXPECT_EQ(copy->getWheelInc(), 0.05f);
    EXPECT_EQ(copy->getOldValue(), control->getOldValue());
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getListener(), &listener);
    EXPECT_EQ(copy->getBackOffset(), CViewPoint());
    EXPECT_EQ(copy->getVisibilityParameter(), nullptr);
    EXPECT_EQ(visible->getListenerCount(), 1);
    copy->forget();
    control->forget();
    EXPECT_EQ(visible->getListenerCount(), 0) << "the destructor leaves the visibility parameter";
}

TEST(ControlTest, SetParameterAppliesAtOnceWithoutRegistering)
{
    auto p = makeProperty(3, "Value", CProperty::kTypePercent, 0, 1, 0.5f);
    auto* control = new ApplyLoggingControl(rect(0, 0, 10, 10));
    // Binding applies the parameter once, which takes its value and default into the control;
    // following later changes needs a listener added separately.
    control->setParameter(p.get());
    ASSERT_EQ(control->applied.size(), 1u);
    EXPECT_EQ(control->applied[0], p.get());
    EXPECT_EQ(p->getListenerCount(), 0);
    EXPECT_EQ(control->getParameter(), p.get());
    EXPECT_EQ(control->getDefaultValue(), p->getDefaultNormalized());
    control->setParameter(nullptr);
    EXPECT_EQ(control->applied.size(), 1u);
    control->forget();
}

// ---- Parameters that show, hide, activate ----

TEST(ControlTest, VisibilityFollowsItsParameterUntilUnbound)
{
    auto show = makeProperty(1, "Show", CProperty::kTypeOnOff, 0, 1, 0);
    auto* control = new TestControl(rect(0, 0, 10, 10));
    control->setVisibilityParameter(show.get());
    EXPECT_FALSE(control->isVisible()) << "a false parameter hides the control at once";
    show->setValue(1);
    EXPECT_TRUE(control->isVisible());
    show->setValue(0.49f);
    EXPECT_FALSE(control->isVisible()) << "true from 0.5 up";
    control->setVisibilityParameter(nullptr);
    EXPECT_EQ(show->getListenerCount(), 0);
    show->setValue(1);
    EXPECT_FALSE(control->isVisible()) << "no longer followed; visibility left as it was";

    auto other = makeProperty(2, "Other", CProperty::kTypeOnOff, 0, 1, 1);
    control->setVisibilityParameter(show.get());
    // Replacing a binding must leave the first parameter as well as join the second; otherwise
    // Show would keep a pointer to the control after it is freed.
    control->setVisibilityParameter(other.get());
    EXPECT_EQ(show->getListenerCount(), 0) << "the old parameter is left";
    EXPECT_EQ(other->getListenerCount(), 1);
    control->forget();
}

TEST(ControlTest, ActiveParameterActivatesAndVisibilityWinsWhenBothAreOne)
{
    auto on = makeProperty(1, "On", CProperty::kTypeOnOff, 0, 1, 1);
    Vesto_ObjectConstructorInfoBase info;
    info.rect = rect(0, 0, 10, 10);
    info.activeParameter = on.get();
    auto* control = new TestControl(info);
    // The record constructor stores the parameter without joining it, so the test registers the
    // control by hand to have changes reach it. The control's destructor takes it off again, as
    // the count of 0 below shows.
    on->addListener(control, false);
    on->setValue(0);
    EXPECT_FALSE(control->isActive());
    EXPECT_TRUE(control->isVisible());
    on->setValue(1);
    EXPECT_TRUE(control->isActive());
    control->forget();
    EXPECT_EQ(on->getListenerCount(), 0);

    Vesto_ObjectConstructorInfoBase both;
    both.rect = rect(0, 0, 10, 10);
    // With one property in both roles, the change to 0 is used up by the visibility and the active
    // state stays as it was.
    both.visibilityParameter = on.get();
    both.activeParameter = on.get();
    control = new TestControl(both);
    on->addListener(control, false);
    on->setValue(0);
    EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(control->isActive()) << "a property that is both drives visibility only";
    control->forget();
}

// ---- Edits through the frame, the editor and the effect ----

class ControlEditTest : public ControlFixture {
protected:
    void SetUp() override
    {
        open();
        // The plain range is 0 to 10, so the value 8 is 0.8 normalized and the default 2.5 is
        // 0.25. The log shows plain values in set entries and normalized ones in perform entries.
        gain = makeProperty(7, "Gain", CProperty::kTypePercent, 0, 10, 8, 2);
        gain->setDefault(2.5f);
        gain->addListener(&parameterLog, false);
    }
    void TearDown() override
    {
        // gain is a member and outlives this call, but parameterLog is declared after it and is
        // destroyed first, so it has to leave the parameter here.
        gain->removeListener(&parameterLog);
        ControlFixture::TearDown();
    }

    std::unique_ptr<CProperty> gain;
    LoggingParameterListener parameterLog{log};
    LoggingControlListener listener{log};
};

TEST_F(ControlEditTest, ResetGestureOrderWithABoundParameter)
{
    auto* control = add(new TestControl(rect(10, 10, 40, 40), &listener));
    control->setParameter(gain.get());
    log.clear();
    EXPECT_TRUE(control->checkDefaultValue(Vesto::kMButton));
    // The listener's bracket encloses the host's: the write and the perform come before the
    // listener hears of the new value, and the host's edit ends before the listener's does. The
    // set and perform entries are one value, plain 2.5 and normalized 0.25.
    const Log expected = {"listenerBegin", "begin:7",     "set:7=2.500", "perform:7=0.250",
                          "valueChanged",  "end:7",       "listenerEnd"};
    EXPECT_EQ(log, expected);
    EXPECT_FLOAT_EQ(control->getValue(), 0.25f);
    EXPECT_EQ(frame()->getFocusView(), control);
}

TEST_F(ControlEditTest, ResetGestureOnlyForTheMiddleButtonOrControlLeft)
{
    struct Case {
        int buttons;
        bool reset;
    };
    // The button word has to match as a whole: middle alone or left with Control. Shift or a
    // double click added to the middle button cancels the gesture, and Control without a button is
    // not enough.
    for (const Case c : {Case{Vesto::kLButton, false}, Case{Vesto::kMButton, true},
                         Case{Vesto::kLButton | Vesto::kControl, true}, Case{Vesto::kMButton | Vesto::kShift, false},
                         Case{Vesto::kMButton | Vesto::kDoubleClick, false}, Case{Vesto::kControl, false},
                         Case{Vesto::kRButton, false}}) {
        SCOPED_TRACE(c.buttons);
        auto* control = add(new TestControl(rect(10, 10, 40, 40), &listener));
        control->setDefaultValue(0.75f);
        control->setValue(0.1f);
        log.clear();
        EXPECT_EQ(control->checkDefaultValue(c.buttons), c.reset);
        EXPECT_FLOAT_EQ(control->getValue(), c.reset ? 0.75f : 0.1f);
        // Without a parameter the frame sees no edit: only the listener hears of it.
        const Log expected = c.reset ? Log{"listenerBegin", "valueChanged", "listenerEnd"} : Log{};
        EXPECT_EQ(log, expected);
        frame()->removeView(control);
    }
}

TEST_F(ControlEditTest, ResetThroughTheMouseArrivesAsTheMiddleButton)
{
    // A control that resets on a press, as the knobs do.
    class ResettingControl : public TestControl {
    public:
        using TestControl::TestControl;
        int onMouseDown(const CViewPoint&, const int32_t& buttons) override
        {
            // Taking the press without follow means that the control gets no drag after a reset;
            // other presses are reported as not handled.
            return checkDefaultValue(buttons) ? Vesto::kMouseHandledNoFollow : Vesto::kMouseNotHandled;
        }
    };
    auto* control = add(new ResettingControl(rect(10, 10, 40, 40), &listener));
    control->setParameter(gain.get());
    log.clear();
    // The platform event is a left press with Control, so this covers the way through window and
    // frame down to checkDefaultValue, which the tests above call directly.
    press(editor->window(), 20, 20, kPlatButtonLeft, kPlatModControl);
    release(editor->window(), 20, 20, kPlatButtonLeft, kPlatModControl);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "listenerBegin");
    EXPECT_FLOAT_EQ(gain->getValue(), 2.5f);
}

TEST_F(ControlEditTest, EditFormsNeedAFrameAndAParameter)
{
    auto* control = add(new TestControl(rect(10, 10, 40, 40), &listener));
    log.clear();
    // A null parameter names nothing to edit, and performEdit without a bound parameter has
    // nothing to report, so all four calls stay silent.
    control->beginEdit(nullptr);
    control->performEdit(nullptr);
    control->endEdit(nullptr);
    control->performEdit();
    EXPECT_TRUE(log.empty());
    control->beginEdit();
    control->endEdit();
    EXPECT_EQ(log, (Log{"listenerBegin", "listenerEnd"}));

    log.clear();
    control->setParameter(gain.get());
    // The form with a parameter tells the host alone, hence no listenerBegin in the log; the
    // endEdit without one tells both the host and the listener. The perform entry is 8 / 10 = 0.8.
    control->beginEdit(gain.get());
    control->performEdit();
    control->endEdit();
    EXPECT_EQ(log, (Log{"begin:7", "perform:7=0.800", "end:7", "listenerEnd"})) << "frame end before listener end";

    // A detached control reaches only its listener.
    auto* loose = new TestControl(rect(0, 0, 5, 5), &listener);
    loose->setParameter(gain.get());
    log.clear();
    // Edits reach the host through the frame, so without one the bound parameter is not announced
    // and performEdit leaves no trace.
    loose->beginEdit();
    loose->performEdit();
    loose->endEdit();
    EXPECT_EQ(log, (Log{"listenerBegin", "listenerEnd"}));
    loose->forget();
}

TEST_F(ControlEditTest, ModifierClicksAskTheListenerFirst)
{
    auto* control = add(new TestControl(rect(10, 10, 40, 40), &listener));
    // With an answer of 1 the click ends at the listener: the log holds the question and no edit.
    listener.modifierAnswer = 1;
    log.clear();
    press(editor->window(), 20, 20, kPlatButtonLeft, kPlatModShift);
    release(editor->window(), 20, 20, kPlatButtonLeft, kPlatModShift);
    EXPECT_EQ(log, (Log{"modifier:18"}));
    EXPECT_EQ(control->modifierClicked(Vesto::kLButton | Vesto::kAlt), 1);
    control->setListener(nullptr);
    EXPECT_EQ(control->modifierClicked(Vesto::kLButton | Vesto::kAlt), 0);
}

// ---- Hints ----

TEST_F(ControlEditTest, HintsDescribeTheBoundParameter)
{
    char longText[300];
    // 299 characters are longer than a hint can be: the expected text is the first 127 of them.
    memset(longText, 'x', sizeof(longText) - 1);
    longText[sizeof(longText) - 1] = '\0';
    char shortText[] = "Band 2";
    // For a text parameter the hint is its user data read as a string, and null gives an empty
    // hint.
    auto text = makeProperty(11, "Readout", CProperty::kTypeText, 0, 1, 0);
    struct Case {
        CProperty* parameter;
        void* userData;
        std::string hint;
    };
    const Case cases[] = {
        {gain.get(), nullptr, formatted(gain.get(), false, true, true)},
        {text.get(), shortText, "Band 2"},
        {text.get(), longText, std::string(127, 'x')},
        {text.get(), nullptr, ""},
        {nullptr, nullptr, ""},
    };
    // Checks the expectation itself: it must start with the name, so a formatter that returned an
    // empty string could not make the first case pass unnoticed.
    EXPECT_EQ(cases[0].hint.rfind("Gain: ", 0), 0u) << cases[0].hint;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        text->setUserData(c.userData);
        auto* control = add(new TestControl(rect(10, 10, 40, 40)));
        control->setParameter(c.parameter);
        frame()->hints.clear();
        EXPECT_EQ(control->onMouseEntered(CViewPoint(20, 20), 0), Vesto::kMouseHandled);
        ASSERT_EQ(frame()->hints.size(), 1u);
        EXPECT_EQ(frame()->hints[0], c.hint);
        EXPECT_EQ(std::string(control->getHintText()), c.hint);
        frame()->removeView(control);
    }
}

TEST_F(ControlEditTest, HintsFollowTheMouseOnlyWhileActiveAndUnpressed)
{
    auto* control = add(new TestControl(rect(10, 10, 40, 40)));
    control->setParameter(gain.get());
    const std::string hint = formatted(gain.get(), false, true, true);
    HintFrame* f = frame();
    f->hints.clear();

    // Entering with a button held is still reported as handled, but the hint is left as it is.
    EXPECT_EQ(control->onMouseEntered(CViewPoint(20, 20), Vesto::kLButton), Vesto::kMouseHandled);
    EXPECT_TRUE(f->hints.empty()) << "entered with a button pressed";
    // The point (100, 100) is outside the control's rectangle, so the move is declined; the move
    // to (20, 20) is the first event here to send a hint.
    EXPECT_EQ(control->onMouseMoved(CViewPoint(100, 100), 0), Vesto::kMouseNotImplemented);
    EXPECT_TRUE(f->hints.empty()) << "moved outside the control";
    EXPECT_EQ(control->onMouseMoved(CViewPoint(20, 20), 0), Vesto::kMouseHandled);
    EXPECT_EQ(f->hints, (std::vector<std::string>{hint}));
    EXPECT_EQ(control->onMouseExited(CViewPoint(50, 50), Vesto::kLButton), Vesto::kMouseHandled);
    EXPECT_EQ(f->hints.size(), 1u) << "left with a button pressed";
    EXPECT_EQ(control->onMouseExited(CViewPoint(50, 50), 0), Vesto::kMouseHandled);
    EXPECT_EQ(f->hints, (std::vector<std::string>{hint, ""}));

    // The inactive state stops hints from being shown but not from being cleared, so a control
    // switched off under the mouse leaves no stale text behind.
    control->setActive(false);
    f->hints.clear();
    control->onMouseEntered(CViewPoint(20, 20), 0);
    control->onMouseMoved(CViewPoint(20, 20), 0);
    EXPECT_TRUE(f->hints.empty()) << "an inactive control sends no hint";
    control->onMouseExited(CViewPoint(50, 50), 0);
    EXPECT_EQ(f->hints, (std::vector<std::string>{""})) << "leaving any control clears the hint";
}

TEST_F(ControlEditTest, HintThroughTheWindow)
{
    auto* control = add(new TestControl(rect(10, 10, 40, 40)));
    control->setParameter(gain.get());
    frame()->hints.clear();
    move(editor->window(), 20, 20);
    ASSERT_FALSE(frame()->hints.empty());
    EXPECT_EQ(frame()->hints.back(), formatted(gain.get(), false, true, true));
    move(editor->window(), 100, 100);
    EXPECT_EQ(frame()->hints.back(), "");
}

TEST_F(ControlEditTest, DisplayWithTheMouseOffShowsNoHint)
{
    Vesto_TextObjectConstructorInfo info;
    info.kind = 100;
    info.rect = rect(10, 10, 60, 30);
    info.parameter = gain.get();
    editor->createView(&info, nullptr);
    ASSERT_NE(info.result, nullptr);
    frame()->hints.clear();
    // The display is tried both ways, through the window and by direct calls, so the silence
    // belongs to the view itself and not just to the routing of the mouse.
    move(editor->window(), 20, 20);
    info.result->onMouseEntered(CViewPoint(20, 20), 0);
    info.result->onMouseMoved(CViewPoint(20, 20), 0);
    EXPECT_TRUE(frame()->hints.empty());
    frame()->removeView(info.result);
}
