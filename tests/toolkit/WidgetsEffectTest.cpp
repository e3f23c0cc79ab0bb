// The widgets behind an effect whose host records what reaches it: a scripted user drags a text edit, double-clicks
// it, types a value and presses Return, and the parameter takes the parsed value between a begin and an end edit;
// a scripted choice in a submenu reaches that submenu's parameter; parameters set on another thread only mark the
// text edits and menus until the UI thread's idle pass (ConcurrentWidgets, the ThreadSanitizer test).
#include "tests/testhost/RecordingCallback.h"
#include "tests/testhost/TestPlugin.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/toolkit/ControlTestSupport.h"

#include "platform/plat_popupmenu.h"
#include "platform/plat_textfield.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/text/Vesto_TextEdit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

using namespace ToolkitTest;
using Norix::CProperty;
using TestHost::RecordingCallback;
using TestHost::TestPlugin;
using Vesto::COptionMenu;
using Vesto::Vesto_TextEdit;

namespace {


// Notes, at each change of a parameter, the kind of the host's last call.
class HostStateAtChange : public Norix::ParameterChangeListener {
public:
    explicit HostStateAtChange(RecordingCallback& host) : host_(host) {}
    void parameterChanged(CProperty*) noexcept override
    {
        const auto calls = host_.calls();
        // Stores -1 when the host has not been called yet, so a change before the begin edit would
        // be visible as such.
        lastKinds.push_back(calls.empty() ? -1 : static_cast<int>(calls.back().kind));
    }
    std::vector<int> lastKinds;

private:
    RecordingCallback& host_;
};

// Opens an editor on a plugin with a recording host and leaves the widgets to each test. Two
// parameters are used throughout: gain for the text edit and mix for the submenu.
class WidgetsEffectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<TestEditor>(&plugin, 300, 200);
        editor->open(hostWindow());
        frame = editor->getFrame();
        gain = plugin.getParameter(TestPlugin::kGain);
        mix = plugin.getParameter(TestPlugin::kMix);
    }
    void TearDown() override
    {
        // The editor is closed and destroyed while the plugin it was built on still exists; the
        // last pump lets the UI thread finish what is pending.
        editor->close();
        editor.reset();
        pumpUi();
    }
    Vesto_TextEdit* addGainEdit()
    {
        Vesto_TextEdit::CInfo info;
        info.rect = CViewRect(10, 80, 110, 100);
        info.parameter = gain;
        info.mouseEnabled = true;
        info.textEditFlags = 1;
        editor->createView(&info, nullptr);
        // The created view comes back through the info block, and the cast relies on it being a
        // text edit.
        return static_cast<Vesto_TextEdit*>(info.result);
    }
    // "Mode" > [0 %, 100 %], the submenu bound to mix.
    COptionMenu* addMenus()
    {
        auto* top = new COptionMenu(CViewRect(150, 10, 250, 30));
        frame->addView(top);
        top->addEntry("Init");
        const char* titles[] = {"0 %", "100 %"};
        sub = new COptionMenu(CViewRect(0, 0, 0, 0), mix, titles, 2);
        top->addEntry(sub, "Mix");
        // The entry keeps its own reference to the submenu, so sub remains usable through the
        // pointer as long as the top menu holds it.
        sub->forget();
        return top;
    }

    SteppedClock clock;
    RecordingCallback host;
    // Members are built in order of declaration and destroyed in reverse, so the host must stand
    // before the plugin that receives its address. The same holds for menus and the scope below.
    TestPlugin plugin{&host};
    std::unique_ptr<TestEditor> editor;
    CFrame* frame = nullptr;
    CProperty* gain = nullptr;
    CProperty* mix = nullptr;
    COptionMenu* sub = nullptr;
    PlatScriptedMenus menus;
    PlatMenuPresenterScope scope{&menus};
};

// A suite name of its own lets the threaded test be selected separately by filter.
class ConcurrentWidgets : public WidgetsEffectFixture {};

} // namespace

TEST_F(WidgetsEffectFixture, ScriptedUserDragsDoubleClicksTypesAndPressesReturn)
{
    Vesto_TextEdit* edit = addGainEdit();
    PlatWindow* window = editor->window();
    const int gainIndex = gain->getHostIndex();

    // Drag 20 px up: gain 1 of 0 .. 2 is normalized 0.5, now 0.6.
    host.clear();
    press(window, 50, 90);
    move(window, 50, 70);
    release(window, 50, 70);
    auto calls = host.calls();
    // Exactly one value change inside one begin and end pair: the host can then record the drag as
    // a single gesture. From 0.5 to 0.6 over 20 pixels makes 0.005 per pixel.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, RecordingCallback::Kind::BeginEdit);
    EXPECT_EQ(calls[1].kind, RecordingCallback::Kind::Automate);
    EXPECT_NEAR(calls[1].value, 0.6f, 1e-5);
    EXPECT_EQ(calls[2].kind, RecordingCallback::Kind::EndEdit);
    for (const auto& call : calls)
        EXPECT_EQ(call.index, gainIndex);

    // Double click, type -6 (dB), Return.
    press(window, 50, 90);
    release(window, 50, 90);
    // The last argument marks the second press as a double click, which opens the text field. The
    // ordinary click before it is sent as well, as a real user would produce it.
    press(window, 50, 90, kPlatButtonLeft, 0, true);
    release(window, 50, 90);
    PlatTextField* field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), valueText(gain));
    HostStateAtChange state(host);
    gain->addListener(&state, false);
    // Discards whatever the clicks reported, so the calls counted below stem from typing and
    // Return alone.
    host.clear();
    field->type("-6");
    field->pressKey(kPlatKeyReturn);
    gain->removeListener(&state);
    // -6 dB is 10^(-6/20), about 0.501. Read as a plain number, -6 would lie below the parameter's
    // range of 0 to 2.
    EXPECT_NEAR(gain->getValue(), std::pow(10.0f, -6.0f / 20.0f), 1e-5) << "the text parsed as decibels";
    calls = host.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, RecordingCallback::Kind::BeginEdit);
    EXPECT_EQ(calls[1].kind, RecordingCallback::Kind::Automate) << "the typed value reaches the host";
    EXPECT_NEAR(calls[1].value, gain->getNormalizedValue(), 1e-6);
    EXPECT_EQ(calls.back().kind, RecordingCallback::Kind::EndEdit);
    for (const auto& call : calls)
        EXPECT_EQ(call.index, gainIndex);
    // The one entry shows that the value changed once, at a moment when the host had seen the
    // begin edit but not yet the new value.
    EXPECT_EQ(state.lastKinds, std::vector<int>{static_cast<int>(RecordingCallback::Kind::BeginEdit)})
        << "the value changed inside the bracket";
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(std::string(edit->getText()), valueText(gain));
}

TEST_F(WidgetsEffectFixture, ScriptedChoiceInASubmenuReachesItsParameter)
{
    addMenus();
    ASSERT_FLOAT_EQ(mix->getValue(), 1.0f);
    // The submenu takes its current entry from the parameter: 1.0 selects the second of its two
    // titles, 0.0 the first.
    EXPECT_EQ(sub->getCurrentIndex(), 1);
    // The answer must be in place before the press, because the scripted menu is asked while the
    // click is being handled.
    menus.answerPath({"Mix", "0 %"});
    press(editor->window(), 160, 20);
    release(editor->window(), 160, 20);
    EXPECT_FLOAT_EQ(mix->getValue(), 0.0f);
    EXPECT_EQ(sub->getCurrentIndex(), 0);
    ASSERT_EQ(menus.requests().size(), 1u);
    // Entry 0 is "Init" and entry 1 the submenu, so this checks that the request carried the
    // nested titles and not just the top level.
    EXPECT_EQ(menus.requests()[0].menu.items[1].submenu[1].title, "100 %");
}

TEST_F(ConcurrentWidgets, ParametersSetOnAnotherThreadOnlyMarkTheWidgets)
{
    Vesto_TextEdit* edit = addGainEdit();
    COptionMenu* top = addMenus();
    pumpUi();
    const std::string before = edit->getText();
    // A frame still dirty from opening would hide a wrong mark made by the other thread.
    ASSERT_FALSE(frame->isDirty());

    // Both changes notify the widgets on the changing thread, where audio processing may run.
    // There the widgets may just note that something changed; text and menu index are updated
    // later by the UI thread.
    const size_t allocations = allocationsOnAnotherThread([&] {
        gain->setValue(0.25f);
        mix->setValue(0.0f);
    });
    EXPECT_EQ(allocations, 0u) << "the notifications allocate nothing on the changing thread";
    EXPECT_EQ(std::string(edit->getText()), before) << "the text is the UI thread's";
    EXPECT_EQ(sub->getCurrentIndex(), 1) << "the menu's entry too";
    EXPECT_FALSE(frame->isDirty()) << "the whole frame is not marked from there";
    pumpUi();
    pumpUi();
    EXPECT_EQ(std::string(edit->getText()), valueText(gain)) << "the idle pass applied the change";
    EXPECT_EQ(sub->getCurrentIndex(), 0);

    // Both threads at once: automation on one, the UI drawing on the other.
    constexpr int kPasses = 20;
    const int passes = automateWhileUiRuns(
        5000, kPasses,
        [&](int i) {
            // Gain sweeps from 0 to 1.99 in steps of 0.01, within its range, and mix switches
            // between 0 and 1, so both widgets keep getting new values while the UI draws.
            gain->setValue(static_cast<float>(i % 200) / 100.0f);
            mix->setValue(static_cast<float>(i & 1));
        },
        [&] {
            // Fixed closing values make the result independent of how the threads interleaved. Mix
            // at 1.0 must end at index 1.
            gain->setValue(1.5f);
            mix->setValue(1.0f);
        });
    pumpUi();
    pumpUi();
    EXPECT_GE(passes, kPasses);
    EXPECT_EQ(std::string(edit->getText()), valueText(gain));
    EXPECT_EQ(sub->getCurrentIndex(), 1);
    // A mark set during the run must not be lost or left over: after the last pumps the text is
    // current and nothing waits to be drawn.
    EXPECT_FALSE(edit->isDirty()) << "drawn since";
    EXPECT_FALSE(top->isDirty());
}
