// The built bundle's VST 3 editor view in a host's X11 window, on an X server of the test's own. The host's plug
// frame offers a run loop (as Linux hosts do): the view registers an event handler on its X connection and a
// timer, and the editor runs from them alone. attached with "X11EmbedWindowID" makes the editor a mapped child of
// the host's window at 838 x 727, drawn as the editor draws headless; removed, or a host that releases the view
// or destroys its window first, leaves no window, run-loop registration or X connection behind. A run loop on a
// thread of the host's own drives the editor as well as one on the thread that attached it; the pointer's wheel,
// the host's wheel and keys reach the editor's knobs and text fields; "Rename Preset" opens the name field in a
// host that hands the keyboard focus on to the editor's window; without a display the view refuses. A preset picked
// while the editor shows reaches a host that holds its own lock around the pick at a tick of its run loop.
#include "adapters/vst3/Norix_VST3_EditorView.h"
#include "tests/adapters/EditorX11Support.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using Steinberg::Vst::IEditController;
using Steinberg::Vst::ParamID;

namespace {

using EditorX11::EditorX11Test;
using EditorX11::idleFor;
using EditorX11::kEditorHeight;
using EditorX11::kEditorWidth;

// The key codes of the host's key calls that the tests send (the editor's own numbering, which VST 3 shares).
constexpr int16 kKeyCodeReturn = 4;

using Edit = Host::Vst3ComponentHandler::Edit;

// The kinds of a run of edits, as text ("BPE" for begin, perform, end), and whether all name id.
std::string editKinds(const std::vector<Edit>& edits)
{
    std::string kinds;
    for (const Edit& e : edits)
        kinds += e.kind == Edit::Begin ? 'B' : e.kind == Edit::Perform ? 'P' : 'E';
    return kinds;
}
bool allOf(const std::vector<Edit>& edits, ParamID id)
{
    for (const Edit& e : edits)
        if (e.id != id)
            return false;
    return true;
}
// True once the host has heard an edit end (the last edit it heard is an end).
bool editEnded(const Host::Vst3ComponentHandler& handler)
{
    const std::vector<Edit> edits = handler.edits();
    return !edits.empty() && edits.back().kind == Edit::End;
}

class Vst3EditorX11 : public EditorX11Test {
protected:
    void SetUp() override
    {
        EditorX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(bundle.open(48000.0, 256));
    }
    void TearDown() override { bundle.plugin.reset(); }

    std::unique_ptr<Host::Vst3EditorView> makeView(bool offersRunLoop = true)
    {
        std::string error;
        auto view = Host::Vst3EditorView::create(*bundle.plugin, error, offersRunLoop);
        EXPECT_NE(view, nullptr) << error;
        return view;
    }

    Vst3Test::BundlePlugin bundle;
};

TEST_F(Vst3EditorX11, AttachedDrawnInTheHostWindowRemovedClean)
{
    EXPECT_EQ(bundle.plugin->controller()->createView("Editor"), nullptr);
    EXPECT_EQ(bundle.plugin->controller()->createView(nullptr), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto view = makeView();
        ASSERT_TRUE(view);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(view->size(width, height));
        EXPECT_EQ(width, kEditorWidth);
        EXPECT_EQ(height, kEditorHeight);
        EXPECT_EQ(view->view()->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultOk);
        EXPECT_EQ(view->view()->isPlatformTypeSupported("HWND"), kResultFalse);
        EXPECT_EQ(view->view()->canResize(), kResultFalse);
        ViewRect stored{0, 0, 100, 50};
        EXPECT_EQ(view->view()->checkSizeConstraint(&stored), kResultFalse);
        EXPECT_EQ(view->view()->onFocus(1), kResultFalse);

        ASSERT_EQ(view->attach(host), kResultOk);
        EXPECT_EQ(view->frame().eventHandlerCount(), 1u);
        EXPECT_EQ(view->frame().timerCount(), 1u);
        ASSERT_TRUE(view->size(width, height));
        EXPECT_EQ(width, kEditorWidth);
        EXPECT_EQ(height, kEditorHeight);
        // Only the host's run loop drives the editor.
        const auto loop = [&] { view->frame().runOnce(5); };
        idleFor(300, loop);
        const uint32_t child = waitForEditorChild(host, loop);
        ASSERT_NE(child, 0u);
        EXPECT_EQ(client.children(host).size(), 1u);
        if (round == 0) {
            expectDrawnAsHeadless(child, loop, "vst3-editor-x11.png");
            // onSize stores the host's rectangle; the window keeps its size.
            ViewRect other{0, 0, 400, 300};
            EXPECT_EQ(view->view()->onSize(&other), kResultOk);
            idleFor(30, loop);
            TestX11::Geometry g;
            ASSERT_TRUE(client.geometry(child, g));
            EXPECT_EQ(g.width, kEditorWidth);
            EXPECT_EQ(g.height, kEditorHeight);
        }
        EXPECT_EQ(view->remove(), kResultOk);
        EXPECT_EQ(view->frame().eventHandlerCount(), 0u);
        EXPECT_EQ(view->frame().timerCount(), 0u);
        expectNothingLeft(host);
    }
}

TEST_F(Vst3EditorX11, AKnobDraggedWithThePointerReachesTheHostAsBeginPerformEnd)
{
    if (EditorX11::firstKnob().tag < 0)
        GTEST_SKIP() << "the editor's views place no knob yet";
    auto view = makeView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->attach(host), kResultOk);
    const auto loop = [&] { view->frame().runOnce(5); };
    ASSERT_NE(waitForEditorChild(host, loop), 0u);
    bundle.plugin->handler().clear();
    ASSERT_NO_FATAL_FAILURE(dragKnob(host, loop, [&] { return editEnded(bundle.plugin->handler()); }));
    const auto edits = bundle.plugin->handler().edits();
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, Host::Vst3ComponentHandler::Edit::Begin);
    EXPECT_EQ(edits.back().kind, Host::Vst3ComponentHandler::Edit::End);
    int performs = 0;
    for (const auto& edit : edits) {
        EXPECT_EQ(edit.id, edits.front().id);
        performs += edit.kind == Host::Vst3ComponentHandler::Edit::Perform ? 1 : 0;
    }
    EXPECT_GT(performs, 0);
    EXPECT_EQ(view->remove(), kResultOk);
}

// The effect's value of every parameter but the program, by id, as the controller gives it.
std::vector<std::pair<ParamID, double>> controllerValues(Host::Vst3Plugin& plugin)
{
    std::vector<std::pair<ParamID, double>> values;
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        Steinberg::Vst::ParameterInfo info{};
        if (plugin.parameterInfo(i, info) && (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) == 0)
            values.push_back({info.id, plugin.controller()->getParamNormalized(info.id)});
    }
    return values;
}

// Every value within the single-precision round trip of the expected one.
void expectSameValues(const std::vector<std::pair<ParamID, double>>& actual,
                      const std::vector<std::pair<ParamID, double>>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t j = 0; j < actual.size(); ++j) {
        EXPECT_EQ(actual[j].first, expected[j].first) << what;
        EXPECT_NEAR(actual[j].second, expected[j].second, 1e-5) << what << ": id " << actual[j].first;
    }
}

// Ardour's plug-in window with its preset menu: a preset picked while the editor shows. The host holds a lock of
// its own, not recursive, around setState and setComponentState, and its component handler takes that lock. Both
// calls return without calling the host; the request to read every value again comes at the next tick of the
// host's run loop, and the host, having read them, holds the effect's values, also after the next block.
TEST_F(Vst3EditorX11, APresetPickedWhileTheEditorShowsReachesTheHostAtATickOfItsRunLoop)
{
    // The preset: a state saved after the host moved some values (the mid split, set to 115 Hz, moves the low
    // split aside).
    Vst3Test::BundlePlugin saving;
    ASSERT_TRUE(saving.open(48000.0, 256));
    for (const auto& [id, value] : {std::pair<ParamID, double>{1, 0.05}, {3, 0.1}, {22, 0.2}, {61, 0.9}})
        saving.changes.add(id, 0, value);
    ASSERT_EQ(saving.block(256), kResultOk);
    std::vector<uint8_t> preset;
    ASSERT_TRUE(saving.plugin->getState(preset));
    const auto truth = controllerValues(*saving.plugin);

    bundle.useLockingHandler();
    auto view = makeView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->attach(host), kResultOk);
    const auto loop = [&] { view->frame().runOnce(5); };
    ASSERT_NE(waitForEditorChild(host, loop), 0u);
    // The host's copy of the values, as it has them before the pick.
    auto copy = controllerValues(*bundle.plugin);
    ASSERT_EQ(copy.size(), truth.size());
    int unlike = 0;
    for (size_t j = 0; j < copy.size(); ++j)
        unlike += std::fabs(copy[j].second - truth[j].second) > 1e-5 ? 1 : 0;
    ASSERT_GE(unlike, 4) << "the preset must differ from the values the host has";
    Vst3Test::LockingComponentHandler& handler = bundle.lockingHandler;
    handler.clear();
    {
        Vst3Test::HostLock::Held held(bundle.hostLock);
        EXPECT_EQ(bundle.plugin->setComponentOnlyState(preset), kResultOk);
        EXPECT_EQ(bundle.plugin->setControllerComponentState(preset), kResultOk);
    }
    EXPECT_EQ(bundle.hostLock.deadlocks(), std::vector<std::string>{});
    EXPECT_TRUE(handler.restarts().empty()); // nothing inside the calls

    const auto askedToRead = [&] {
        for (const int32 flags : handler.restarts())
            if ((flags & Steinberg::Vst::kParamValuesChanged) != 0)
                return true;
        return false;
    };
    ASSERT_TRUE(TestX11::waitUntil(askedToRead, loop));
    copy = controllerValues(*bundle.plugin); // the host's answer
    expectSameValues(copy, truth, "the host's copy after the tick");

    // The next block has nothing to tell that the host did not read.
    Host::Vst3ParameterChanges outputs;
    float* ins[2] = {bundle.inL.data(), bundle.inR.data()};
    float* outs[2] = {bundle.outL.data(), bundle.outR.data()};
    ASSERT_EQ(bundle.plugin->process(ins, 1, outs, 1, 256, nullptr, nullptr, &bundle.context, &outputs), kResultOk);
    for (const auto& [reported, value] : Vst3Test::lastPoints(outputs))
        for (auto& [id, held] : copy)
            if (id == reported)
                held = value;
    expectSameValues(copy, truth, "the host's copy after a block");
    expectSameValues(controllerValues(*bundle.plugin), truth, "the values the host reads");
    EXPECT_EQ(bundle.hostLock.deadlocks(), std::vector<std::string>{});
    EXPECT_EQ(view->remove(), kResultOk);
}

// Faults mended: a platform type the view does not take, a null parent, a window that does not exist and a host
// without a run loop open nothing and answer kResultFalse; a host that destroys its window first, or releases the
// view (or the plug-in) without removing it, leaves nothing behind.
TEST_F(Vst3EditorX11, RefusedAttachesOpenNothingAndCarelessHostsLeaveNothing)
{
    {
        auto view = makeView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->attach(host, "HWND"), kResultFalse);
        EXPECT_EQ(view->attach(0), kResultFalse);
        EXPECT_EQ(view->attach(0x7FFFFFu), kResultFalse);
        EXPECT_EQ(view->frame().eventHandlerCount() + view->frame().timerCount(), 0u);
        // Keys without an open editor are not taken.
        EXPECT_EQ(view->view()->onKeyDown(0, 145, 0), kResultFalse);
    }
    {
        auto view = makeView(false);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->attach(host), kResultFalse);
    }
    expectNothingLeft(host);

    // The host destroys its window before removed.
    {
        auto view = makeView();
        ASSERT_TRUE(view);
        ASSERT_EQ(view->attach(host), kResultOk);
        const auto loop = [&] { view->frame().runOnce(5); };
        ASSERT_NE(waitForEditorChild(host, loop), 0u);
        client.destroyWindow(host);
        client.sync();
        idleFor(50, loop);
        EXPECT_EQ(view->remove(), kResultOk);
        EXPECT_EQ(view->frame().eventHandlerCount() + view->frame().timerCount(), 0u);
    }
    expectNothingLeft(0);

    // The host releases the view without removing it.
    host = client.createTopLevel(0, 0, kEditorWidth, kEditorHeight);
    {
        std::string error;
        IPlugView* raw = bundle.plugin->controller()->createView("editor");
        ASSERT_NE(raw, nullptr);
        Host::Vst3PlugFrame frame;
        raw->setFrame(&frame);
        ASSERT_EQ(raw->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(host)),
                                kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        EXPECT_NE(waitForEditorChild(host, [&] { frame.runOnce(5); }), 0u);
        raw->release();
        EXPECT_EQ(frame.eventHandlerCount() + frame.timerCount(), 0u);
    }
    expectNothingLeft(host);

    // Two instances open at once, then each plug-in goes without a removed (terminate closes the editors of
    // its living views).
    const uint32_t otherHost = client.createTopLevel(100, 100, kEditorWidth, kEditorHeight);
    {
        Vst3Test::BundlePlugin other;
        ASSERT_TRUE(other.open(48000.0, 256));
        std::string error;
        auto first = makeView();
        auto second = Host::Vst3EditorView::create(*other.plugin, error);
        ASSERT_TRUE(first && second) << error;
        ASSERT_EQ(first->attach(host), kResultOk);
        ASSERT_EQ(second->attach(otherHost), kResultOk);
        const auto loop = [&] {
            first->frame().runOnce(2);
            second->frame().runOnce(2);
        };
        EXPECT_NE(waitForEditorChild(host, loop), 0u);
        EXPECT_NE(waitForEditorChild(otherHost, loop), 0u);
        bundle.plugin.reset();
        other.plugin.reset();
        expectNothingLeft(host);
        expectNothingLeft(otherHost);
        EXPECT_EQ(first->frame().eventHandlerCount() + first->frame().timerCount(), 0u);
        EXPECT_EQ(second->frame().eventHandlerCount() + second->frame().timerCount(), 0u);
    }
}

// A wheel turn of the pointer over a knob (an X event on the editor's window), and the host's own wheel call with the
// pointer there, each reach the host as one edit: begin, perform with the knob's new value, end. The host's value
// follows.
TEST_F(Vst3EditorX11, TheWheelOverAKnobReachesTheHostAsOneEdit)
{
    const EditorX11::KnobSpot knob = EditorX11::firstKnob();
    if (knob.tag < 0)
        GTEST_SKIP() << "the editor's views place no knob yet";
    auto view = makeView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->attach(host), kResultOk);
    const auto loop = [&] { view->frame().runOnce(5); };
    ASSERT_NE(waitForEditorChild(host, loop), 0u);
    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(host, hx, hy));
    client.movePointer(hx + knob.x, hy + knob.y);
    client.sync();
    idleFor(50, loop);
    auto& handler = bundle.plugin->handler();
    const auto oneEditDone = [&] { return editEnded(handler); };

    handler.clear();
    client.button(4, true); // one notch away from the user
    client.button(4, false);
    client.sync();
    ASSERT_TRUE(TestX11::waitUntil(oneEditDone, loop));
    std::vector<Edit> edits = handler.edits();
    ASSERT_EQ(editKinds(edits), "BPE");
    const ParamID id = edits[0].id;
    EXPECT_TRUE(allOf(edits, id));
    const double turnedUp = edits[1].value;
    EXPECT_DOUBLE_EQ(bundle.plugin->controller()->getParamNormalized(id), turnedUp);

    handler.clear();
    EXPECT_EQ(view->view()->onWheel(-1.0f), kResultOk);
    ASSERT_TRUE(TestX11::waitUntil(oneEditDone, loop));
    edits = handler.edits();
    ASSERT_EQ(editKinds(edits), "BPE");
    EXPECT_TRUE(allOf(edits, id));
    EXPECT_LT(edits[1].value, turnedUp);
    EXPECT_DOUBLE_EQ(bundle.plugin->controller()->getParamNormalized(id), edits[1].value);
    EXPECT_EQ(view->remove(), kResultOk);
}

// A double click on a value readout opens its text field, which takes the keyboard focus: the user's keys (X
// events) type into it, and the host's Return (onKeyDown) ends editing with the typed value, which reaches the
// host.
TEST_F(Vst3EditorX11, KeysReachAFocusedTextField)
{
    const EditorX11::ReadoutSpot readout = EditorX11::firstReadout();
    ASSERT_GE(readout.hostIndex, 0) << "the editor shows no value readout";
    auto view = makeView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->attach(host), kResultOk);
    const auto loop = [&] { view->frame().runOnce(5); };
    const uint32_t editor = waitForEditorChild(host, loop);
    ASSERT_NE(editor, 0u);
    const ParamID id = static_cast<ParamID>(readout.hostIndex);
    const double before = bundle.plugin->controller()->getParamNormalized(id);
    ASSERT_NE(before, readout.normalized) << "the typed value would change nothing";

    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(host, hx, hy));
    client.click(hx + readout.x, hy + readout.y);
    client.click(hx + readout.x, hy + readout.y);
    client.sync();
    // The field: a child window of the editor's, its text all selected.
    const uint32_t field = waitForSelectedField(editor, nullptr, loop);
    ASSERT_NE(field, 0u) << "no text field opened";
    ASSERT_TRUE(typeIntoField(field, readout.typed, loop)) << "the keys did not reach the text field";
    EXPECT_EQ(bundle.plugin->controller()->getParamNormalized(id), before) << "taken before Return";

    bundle.plugin->handler().clear();
    EXPECT_EQ(view->view()->onKeyDown(0, kKeyCodeReturn, 0), kResultOk);
    view->view()->onKeyUp(0, kKeyCodeReturn, 0);
    EXPECT_TRUE(TestX11::waitUntil([&] { return client.children(editor).empty(); }, loop))
        << "the text field stays open";
    EXPECT_NEAR(bundle.plugin->controller()->getParamNormalized(id), readout.normalized, 1e-6);
    const std::vector<Edit> edits = bundle.plugin->handler().edits();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.front().kind, Edit::Begin);
    EXPECT_EQ(edits.back().kind, Edit::End);
    EXPECT_TRUE(allOf(edits, id));
    EXPECT_EQ(view->remove(), kResultOk);
    expectNothingLeft(host);
}

// With a preset current, PRESETS > Rename Preset and the preset browser's menu > Rename Preset each open the name
// field over the name in the editor's window, its text all selected and holding the keyboard focus, and it stays
// open, in a host that hands the focus to the editor's window whenever its window gets it back (as it does when
// the menu's keyboard grab ends).
TEST_F(Vst3EditorX11, RenamePresetOpensTheNameFieldSelected)
{
    ASSERT_TRUE(EditorX11::writeWholePreset("Rename Me"));
    EditorX11::FocusingHost focusing(client, host);
    const EditorX11::EditorSpots& spots = EditorX11::editorSpots();
    for (const EditorX11::Spot menu : {spots.presetMenu, spots.browserMenu}) {
        SCOPED_TRACE(menu.x == spots.presetMenu.x ? "PRESETS" : "the browser's menu");
        auto view = makeView();
        ASSERT_TRUE(view);
        ASSERT_EQ(view->attach(host), kResultOk);
        const auto loop = [&] {
            view->frame().runOnce(5);
            focusing.serve();
        };
        const uint32_t editor = waitForEditorChild(host, loop);
        ASSERT_NE(editor, 0u);
        expectRenameFieldOpens(editor, menu, focusing, loop);
        EXPECT_EQ(view->remove(), kResultOk);
        expectNothingLeft(host);
    }
}

// Without a display the view does not attach, and says so, as the VST 2.4 editor does not open: nothing is
// registered with the host's run loop.
TEST(Vst3EditorNoDisplay, AttachAnswersFalse)
{
    const char* old = getenv("DISPLAY");
    const std::string saved = old != nullptr ? old : "";
    setenv("DISPLAY", ":98765", 1);
    {
        Vst3Test::BundlePlugin bundle;
        ASSERT_TRUE(bundle.open(48000.0, 256));
        std::string error;
        auto view = Host::Vst3EditorView::create(*bundle.plugin, error);
        ASSERT_NE(view, nullptr) << error;
        EXPECT_EQ(view->attach(0x400001u), kResultFalse);
        EXPECT_EQ(view->frame().eventHandlerCount() + view->frame().timerCount(), 0u);
        EXPECT_EQ(view->view()->onKeyDown(0, kKeyCodeReturn, 0), kResultFalse);
        view->frame().runOnce(0);
    }
    if (old != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// The key record the editor gets from a host's key (no X server needed).
TEST(Vst3EditorViewKeys, KeysReachTheEditorInItsOwnNumbering)
{
    const struct {
        char16 key;
        int16 keyCode;
        int16 modifiers;
        int32_t character, virtualKey, mapped;
    } cases[] = {
        {0, 128 + 17, 0, 'A', 145, 0},       // a virtual key from 128 on stands for an ASCII character
        {u'a', 0, 1, 'a', 0, 1},             // shift
        {u'a', 0, 2, 'a', 0, 2},             // alternate
        {u'a', 0, 4, 'a', 0, 8},             // command: the toolkit's control
        {u'a', 0, 8, 'a', 0, 4},             // control
        {u'\u00e9', 0, 0, 0, 0, 0},          // two bytes of UTF-8: no character
        {u'\u20ac', 0x0102, 0, 0, 2, 0},     // three bytes; the key code's low byte
        {0, 2, 15, 0, 2, 15},                // tab with every modifier
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        const Norix::EditorKey record = Norix_VST3_EditorView::keyRecord(c.key, c.keyCode, c.modifiers);
        EXPECT_EQ(record.character, c.character);
        EXPECT_EQ(record.virtualKey, c.virtualKey);
        EXPECT_EQ(record.modifiers, c.mapped);
    }
}

using ConcurrentVst3EditorX11 = Vst3EditorX11;

// The host's run loop on a thread of its own (as some hosts run it), while the host's main thread attaches and
// removes, and turns the loop too while the view shows; the host's audio thread sets values. The editor draws and
// ticks on the run loop's thread: it shows as it draws headless, a value the host sets shows in the master Dry/Wet
// dial and its value, and the value set back shows as before. ThreadSanitizer finds no race between the threads.
TEST_F(ConcurrentVst3EditorX11, ARunLoopOnAnotherThreadDrawsTheEditorAndTheHostsValues)
{
    const long dryWet = bundle.findParameter("Master Dry / Wet Mix");
    ASSERT_GE(dryWet, 0);
    auto view = makeView();
    ASSERT_TRUE(view);
    std::atomic<bool> stop{false};
    std::thread runLoop([&] {
        while (!stop.load(std::memory_order_acquire)) {
            view->frame().runOnce(5);
            TestX11::pauseMs(1); // the loop's pace while nothing is registered
        }
    });
    const auto bothTurn = [&] { view->frame().runOnce(1); };
    const auto runLoopAlone = [] {};
    // The host sets a value as VST 3 hosts do: in a block's parameter changes, on its audio thread.
    const auto hostSets = [&](double value) {
        std::thread audio([&] {
            bundle.changes.add(static_cast<ParamID>(dryWet), 0, value);
            bundle.block(256);
        });
        audio.join();
    };

    ASSERT_EQ(view->attach(host), kResultOk);
    const uint32_t child = waitForEditorChild(host, bothTurn);
    ASSERT_NE(child, 0u);
    expectDrawnAsHeadless(child, runLoopAlone, "vst3-editor-x11-run-loop-thread.png");

    const EditorX11::Area dial = EditorX11::masterDryWetArea();
    const double initial = bundle.plugin->controller()->getParamNormalized(static_cast<ParamID>(dryWet));
    hostSets(0.25);
    std::vector<uint32_t> shown;
    EXPECT_TRUE(TestX11::waitUntil(
        [&] {
            shown = client.pixels(child, kEditorWidth, kEditorHeight);
            return EditorX11::differingPixels(shown, EditorX11::headlessRendering(), dial) > 100;
        },
        runLoopAlone))
        << "a value the host set does not show";
    EXPECT_TRUE(TestX11::savePng("vst3-editor-x11-host-value.png", shown, kEditorWidth, kEditorHeight));
    hostSets(initial);
    EXPECT_TRUE(TestX11::waitUntil(
        [&] {
            return EditorX11::differingPixels(client.pixels(child, kEditorWidth, kEditorHeight),
                                              EditorX11::headlessRendering(), dial) == 0;
        },
        runLoopAlone))
        << "the value set back does not show as before";

    // Removed while the run loop's thread turns; attached and removed again.
    EXPECT_EQ(view->remove(), kResultOk);
    EXPECT_EQ(view->frame().eventHandlerCount() + view->frame().timerCount(), 0u);
    ASSERT_EQ(view->attach(host), kResultOk);
    EXPECT_NE(waitForEditorChild(host, bothTurn), 0u);
    EXPECT_EQ(view->remove(), kResultOk);
    stop.store(true, std::memory_order_release);
    runLoop.join();
    expectNothingLeft(host);
}

// Audio on a second thread while the host's run loop drives the editor.
TEST_F(ConcurrentVst3EditorX11, AudioRunsWhileTheRunLoopDrivesTheEditor)
{
    auto view = makeView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->attach(host), kResultOk);
    constexpr int kBlocks = 400;
    std::atomic<int> done{0};
    std::thread audio([&] {
        for (int b = 0; b < kBlocks; ++b) {
            for (size_t i = 0; i < bundle.inL.size(); ++i) {
                bundle.inL[i] = 0.5f * static_cast<float>(static_cast<int>((b * 256 + static_cast<int>(i)) % 97) - 48) / 48.0f;
                bundle.inR[i] = bundle.inL[i];
            }
            bundle.block(256);
            done.fetch_add(1, std::memory_order_release);
        }
    });
    while (done.load(std::memory_order_acquire) < kBlocks)
        view->frame().runOnce(5);
    audio.join();
    EXPECT_NE(waitForEditorChild(host, [&] { view->frame().runOnce(5); }), 0u);
    EXPECT_EQ(view->remove(), kResultOk);
}

} // namespace
