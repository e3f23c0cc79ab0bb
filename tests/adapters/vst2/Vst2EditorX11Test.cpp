// The built library's VST 2.4 editor in a host's X11 window, on an X server of the test's own: effEditOpen makes
// "NORIX_VST2" a mapped child of the host's window at the editor's size, drawn as the editor draws headless; the
// pointer moves a knob that reaches the host as begin, perform and end, each value reported once; the wheel turns a
// knob and keys reach a text field; "Rename Preset" opens the name field in a host that hands the keyboard focus on
// to "NORIX_VST2"; the system page's "Change" shows the desktop's folder dialog (or a box saying there is none); the
// editor closes and opens again, two instances show at once, a host that destroys its window first costs nothing,
// and closing leaves no window or X connection of the plug-in behind.
// effEditIdle is the editor's only clock here, as in a host, and it may come from another thread than the one
// that opens and closes the editor.
#include "engine/effect/CMBCPlugin.h"
#include "framework/PresetFolderSetting.h"
#include "framework/ProductIdentity.h"
#include "host/effects/Vst2Loader.h"
#include "platform/plat_filedialog.h"
#include "support/TempFolder.h"
#include "tests/adapters/EditorX11Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using EditorX11::EditorX11Test;
using EditorX11::idleFor;
using EditorX11::kEditorHeight;
using EditorX11::kEditorWidth;

std::unique_ptr<Host::Vst2Plugin> loadPlugin()
{
    std::string error;
    auto plugin = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

using Vst2EditorX11 = EditorX11Test;
using Gesture = Host::Vst2Plugin::Gesture;

// The editor's key code of Return (VST 2.4 shares the editor's numbering).
constexpr uint8_t kVirtualReturn = 4;

// The kinds of a run of gestures, as text ("BPE" for begin, perform, end).
std::string gestureKinds(const std::vector<Gesture>& gestures)
{
    std::string kinds;
    for (const Gesture& g : gestures)
        kinds += g.kind == Gesture::Begin ? 'B' : g.kind == Gesture::Perform ? 'P' : 'E';
    return kinds;
}

// True once the host has heard an edit end (the last gesture it heard is an end).
bool editEnded(const Host::Vst2Plugin& plugin)
{
    const std::vector<Gesture> gestures = plugin.gestures();
    return !gestures.empty() && gestures.back().kind == Gesture::End;
}

TEST_F(Vst2EditorX11, OpensDrawnInTheHostWindowTakesTheMouseAndClosesClean)
{
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->hasEditor());
    int width = 0;
    int height = 0;
    ASSERT_TRUE(plugin->editorSize(width, height));
    EXPECT_EQ(width, kEditorWidth);
    EXPECT_EQ(height, kEditorHeight);
    const auto idle = [&] { plugin->idleEditor(); };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(plugin->openEditor(host));
        ASSERT_TRUE(plugin->editorSize(width, height));
        EXPECT_EQ(width, kEditorWidth);
        EXPECT_EQ(height, kEditorHeight);
        idleFor(300, idle);
        const uint32_t child = waitForEditorChild(host, idle);
        ASSERT_NE(child, 0u);
        EXPECT_EQ(client.children(host).size(), 1u);
        EXPECT_EQ(client.name(child), "NORIX_VST2");
        TestX11::Geometry g;
        ASSERT_TRUE(client.geometry(child, g));
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
        if (round == 0)
            expectDrawnAsHeadless(child, idle, "vst2-editor-x11.png");
        plugin->closeEditor();
        expectNothingLeft(host);
    }
}

TEST_F(Vst2EditorX11, AKnobDraggedWithThePointerReachesTheHostAsBeginPerformEnd)
{
    if (EditorX11::firstKnob().tag < 0)
        GTEST_SKIP() << "the editor's views place no knob yet";
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    const auto idle = [&] { plugin->idleEditor(); };
    ASSERT_TRUE(plugin->openEditor(host));
    ASSERT_NE(waitForEditorChild(host, idle), 0u);
    plugin->clearGestures();
    ASSERT_NO_FATAL_FAILURE(dragKnob(host, idle, [&] { return editEnded(*plugin); }));
    const auto gestures = plugin->gestures();
    ASSERT_GE(gestures.size(), 3u);
    EXPECT_EQ(gestures.front().kind, Host::Vst2Plugin::Gesture::Begin);
    EXPECT_EQ(gestures.back().kind, Host::Vst2Plugin::Gesture::End);
    const int32_t index = gestures.front().index;
    int performs = 0;
    for (size_t i = 0; i < gestures.size(); ++i) {
        EXPECT_EQ(gestures[i].index, index);
        performs += gestures[i].kind == Host::Vst2Plugin::Gesture::Perform ? 1 : 0;
        // Each change reaches the host once: no report repeats the one before.
        if (i > 0 && gestures[i].kind == Gesture::Perform && gestures[i - 1].kind == Gesture::Perform) {
            EXPECT_NE(gestures[i].value, gestures[i - 1].value) << "reported twice, at " << i;
        }
    }
    EXPECT_GT(performs, 0);
    EXPECT_EQ(plugin->automations().size(), static_cast<size_t>(performs));
    EXPECT_FLOAT_EQ(plugin->getParameter(index), gestures[gestures.size() - 2].value);
    plugin->closeEditor();
}

// A wheel turn of the pointer over a knob (an X event on the editor's window), and the host's own wheel call with
// the pointer there, each reach the host as one edit: begin, one automation report with the knob's new value, end.
TEST_F(Vst2EditorX11, TheWheelOverAKnobReachesTheHostAsOneEdit)
{
    const EditorX11::KnobSpot knob = EditorX11::firstKnob();
    if (knob.tag < 0)
        GTEST_SKIP() << "the editor's views place no knob yet";
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    const auto idle = [&] { plugin->idleEditor(); };
    ASSERT_TRUE(plugin->openEditor(host));
    ASSERT_NE(waitForEditorChild(host, idle), 0u);
    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(host, hx, hy));
    client.movePointer(hx + knob.x, hy + knob.y);
    client.sync();
    idleFor(50, idle);
    const auto oneEditDone = [&] { return editEnded(*plugin); };

    plugin->clearGestures();
    plugin->clearAutomations();
    client.button(4, true); // one notch away from the user
    client.button(4, false);
    client.sync();
    ASSERT_TRUE(TestX11::waitUntil(oneEditDone, idle));
    std::vector<Gesture> gestures = plugin->gestures();
    ASSERT_EQ(gestureKinds(gestures), "BPE");
    const int32_t index = gestures[0].index;
    EXPECT_EQ(gestures[1].index, index);
    EXPECT_EQ(gestures[2].index, index);
    const float turnedUp = gestures[1].value;
    EXPECT_FLOAT_EQ(plugin->getParameter(index), turnedUp);
    EXPECT_EQ(plugin->automations().size(), 1u);

    plugin->clearGestures();
    EXPECT_EQ(plugin->editorWheel(-1.0f), 1);
    ASSERT_TRUE(TestX11::waitUntil(oneEditDone, idle));
    gestures = plugin->gestures();
    ASSERT_EQ(gestureKinds(gestures), "BPE");
    EXPECT_EQ(gestures[1].index, index);
    EXPECT_LT(gestures[1].value, turnedUp);
    EXPECT_FLOAT_EQ(plugin->getParameter(index), gestures[1].value);
    plugin->closeEditor();
}

// A double click on a value readout opens its text field, which takes the keyboard focus: the user's keys (X events
// on the field's window) type into it, and the host's Return (effEditKeyDown) ends editing with the typed value,
// which the host hears of once.
TEST_F(Vst2EditorX11, KeysReachAFocusedTextField)
{
    const EditorX11::ReadoutSpot readout = EditorX11::firstReadout();
    ASSERT_GE(readout.hostIndex, 0) << "the editor shows no value readout";
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    const auto idle = [&] { plugin->idleEditor(); };
    ASSERT_TRUE(plugin->openEditor(host));
    const uint32_t child = waitForEditorChild(host, idle);
    ASSERT_NE(child, 0u);
    // The editor's window inside "NORIX_VST2".
    const std::vector<uint32_t> inside = client.children(child);
    ASSERT_EQ(inside.size(), 1u);
    const uint32_t editor = inside[0];
    const float before = plugin->getParameter(readout.hostIndex);
    ASSERT_NE(before, readout.normalized) << "the typed value would change nothing";

    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(host, hx, hy));
    client.click(hx + readout.x, hy + readout.y);
    client.click(hx + readout.x, hy + readout.y);
    client.sync();
    // The field: a child window of the editor's, its text all selected.
    const uint32_t field = waitForSelectedField(editor, nullptr, idle);
    ASSERT_NE(field, 0u) << "no text field opened";
    ASSERT_TRUE(typeIntoField(field, readout.typed, idle)) << "the keys did not reach the text field";
    EXPECT_EQ(plugin->getParameter(readout.hostIndex), before) << "taken before Return";

    plugin->clearGestures();
    plugin->clearAutomations();
    EXPECT_EQ(plugin->editorKey(true, 0, kVirtualReturn, 0), 1);
    plugin->editorKey(false, 0, kVirtualReturn, 0);
    EXPECT_TRUE(TestX11::waitUntil([&] { return client.children(editor).empty(); }, idle))
        << "the text field stays open";
    EXPECT_NEAR(plugin->getParameter(readout.hostIndex), readout.normalized, 1e-6f);
    const std::vector<Host::Vst2Plugin::Automation> reports = plugin->automations();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].index, readout.hostIndex);
    EXPECT_NEAR(reports[0].value, readout.normalized, 1e-6f);
    EXPECT_EQ(gestureKinds(plugin->gestures()), "BPE");
    plugin->closeEditor();
    expectNothingLeft(host);
}

// With a preset current, PRESETS > Rename Preset and the preset browser's menu > Rename Preset each open the name
// field over the name in the editor's window (inside "NORIX_VST2"), its text all selected and holding the keyboard
// focus, and it stays open, in a host that hands the focus to "NORIX_VST2" whenever its window gets it back (as
// it does when the menu's keyboard grab ends).
TEST_F(Vst2EditorX11, RenamePresetOpensTheNameFieldSelected)
{
    ASSERT_TRUE(EditorX11::writeWholePreset("Rename Me"));
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    EditorX11::FocusingHost focusing(client, host);
    const auto idle = [&] {
        plugin->idleEditor();
        focusing.serve();
    };
    const EditorX11::EditorSpots& spots = EditorX11::editorSpots();
    for (const EditorX11::Spot menu : {spots.presetMenu, spots.browserMenu}) {
        SCOPED_TRACE(menu.x == spots.presetMenu.x ? "PRESETS" : "the browser's menu");
        ASSERT_TRUE(plugin->openEditor(host));
        const uint32_t child = waitForEditorChild(host, idle);
        ASSERT_NE(child, 0u);
        const std::vector<uint32_t> inside = client.children(child);
        ASSERT_EQ(inside.size(), 1u);
        expectRenameFieldOpens(inside[0], menu, focusing, idle);
        plugin->closeEditor();
        expectNothingLeft(host);
    }
}

// Environment variables set for the life of the object (the loaded plug-in reads the same environment).
class EnvironmentScope {
public:
    void set(const char* name, const std::string& value)
    {
        const char* old = getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The preset folder remembered for the user, put back as it was when the object goes.
class PresetFolderScope {
public:
    PresetFolderScope() : before_(CMBCPlugin::findPresetFolder()) {}
    ~PresetFolderScope() { Norix::writePresetFolder(kProductRegistryName, before_.c_str()); }
    const std::string& before() const { return before_; }

private:
    std::string before_;
};

std::string withSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The system page's "Change" in a host's window: the folder dialog, which the page asks for without an owner, comes
// up on the desktop beside the editor (here zenity, a script of the test's, with no file-chooser portal on the
// session bus), starting in the preset folder; the folder chosen becomes the preset folder and a box asks to close
// and reopen the editor. With no dialog program on the desktop a box says so, and the folder stays.
TEST_F(Vst2EditorX11, TheSystemPagesChangeShowsTheDesktopsFolderDialog)
{
    TestSupport::TempFolder folder;
    const std::string chosen = folder.file("New Presets");
    std::filesystem::create_directories(chosen);
    std::filesystem::create_directories(folder.file("bin"));
    std::filesystem::create_directories(folder.file("empty"));
    std::ofstream(folder.file("bin/zenity")) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << folder.file("args")
                                               << "'\necho '" << chosen << "'\n";
    std::filesystem::permissions(folder.file("bin/zenity"), std::filesystem::perms::owner_all);
    EnvironmentScope environment;
    environment.set("PATH", folder.file("bin") + ":/usr/bin:/bin");
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.file("no-bus"));
    const PresetFolderScope presetFolder;

    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    const auto idle = [&] { plugin->idleEditor(); };
    const EditorX11::EditorSpots& spots = EditorX11::editorSpots();
    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(host, hx, hy));
    ASSERT_TRUE(plugin->openEditor(host));
    ASSERT_NE(waitForEditorChild(host, idle), 0u);
    client.click(hx + spots.systemButton.x, hy + spots.systemButton.y);
    client.sync();
    idleFor(100, idle);

    PlatMsgBoxRequest reopen;
    reopen.caption = "Information";
    reopen.text = "You need to close and reopen the editor";
    reopen.icon = kPlatMsgBoxError;
    bool answered = false;
    clickAsUser(host, spots.changeFolder, [&] { answered = answerBox(reopen); }, idle);
    EXPECT_TRUE(answered) << "no box asked to reopen the editor";
    std::ifstream argsFile(folder.file("args"));
    std::vector<std::string> args;
    for (std::string line; std::getline(argsFile, line);)
        args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--title=Select a folder", "--directory",
                                              "--filename=" + withSlashes(presetFolder.before())}));
    EXPECT_EQ(withSlashes(CMBCPlugin::findPresetFolder()), chosen + "/");

    // No dialog program: the box says so, and nothing changes.
    environment.set("PATH", folder.file("empty"));
    std::filesystem::remove(folder.file("args"));
    PlatMsgBoxRequest none;
    none.caption = "Select a folder";
    none.text = kPlatNoFileDialogText;
    none.icon = kPlatMsgBoxWarning;
    answered = false;
    clickAsUser(host, spots.changeFolder, [&] { answered = answerBox(none); }, idle);
    EXPECT_TRUE(answered) << "no box said that there is no file dialog";
    EXPECT_FALSE(std::filesystem::exists(folder.file("args")));
    EXPECT_EQ(withSlashes(CMBCPlugin::findPresetFolder()), chosen + "/");
    plugin->closeEditor();
    expectNothingLeft(host);
}

TEST_F(Vst2EditorX11, TwoInstancesShowAtOnceAndAHostWindowDestroyedFirstCostsNothing)
{
    auto first = loadPlugin();
    auto second = loadPlugin();
    ASSERT_TRUE(first && second);
    const uint32_t otherHost = client.createTopLevel(100, 100, kEditorWidth, kEditorHeight);
    ASSERT_TRUE(first->openEditor(host));
    ASSERT_TRUE(second->openEditor(otherHost));
    const auto idle = [&] {
        first->idleEditor();
        second->idleEditor();
    };
    EXPECT_NE(waitForEditorChild(host, idle), 0u);
    EXPECT_NE(waitForEditorChild(otherHost, idle), 0u);

    // The second host destroys its window (and with it the plug-in's) before effEditClose.
    client.destroyWindow(otherHost);
    client.sync();
    idleFor(50, idle);
    second->closeEditor();
    // The first editor goes on as before.
    idleFor(50, idle);
    EXPECT_EQ(client.children(host).size(), 1u);
    first->closeEditor();
    expectNothingLeft(host);
}

// Faults mended: a null parent or a window that does not exist opens nothing and answers 0; an effect destroyed
// with its editor open takes the window and the connection with it.
TEST_F(Vst2EditorX11, RefusedParentsOpenNothingAndAnEffectClosedOpenLeavesNothing)
{
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, nullptr), 0);
    EXPECT_FALSE(plugin->openEditor(0x7FFFFFu)); // no such window on the server
    plugin->closeEditor();                       // close without open: nothing
    expectNothingLeft(0);

    ASSERT_TRUE(plugin->openEditor(host));
    EXPECT_NE(waitForEditorChild(host, [&] { plugin->idleEditor(); }), 0u);
    plugin.reset(); // no effEditClose
    expectNothingLeft(host);
}

// Without a display the editor does not open, and says so.
TEST(Vst2EditorNoDisplay, OpenAnswersFalse)
{
    const char* old = getenv("DISPLAY");
    const std::string saved = old != nullptr ? old : "";
    setenv("DISPLAY", ":98765", 1);
    {
        auto plugin = loadPlugin();
        ASSERT_TRUE(plugin);
        EXPECT_FALSE(plugin->openEditor(0x400001u));
        plugin->idleEditor();
    }
    if (old != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// Audio on a second thread while the editor idles in the host's window.
using ConcurrentVst2EditorX11 = EditorX11Test;

// effEditIdle from a thread of the host's own while the host opens, sets values and closes on its main thread (and
// idles there too while the editor opens): the editor draws on the idle thread as it draws headless, a value the
// host sets shows in the master Dry/Wet dial and its value, and the value set back shows as before.
// ThreadSanitizer finds no race.
TEST_F(ConcurrentVst2EditorX11, IdleFromAnotherThreadDrawsTheEditorAndTheHostsValues)
{
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    int dryWet = -1;
    for (int i = 0; i < plugin->effect()->numParams && dryWet < 0; ++i)
        if (plugin->parameterName(i) == "Master Dry / Wet Mix")
            dryWet = i;
    ASSERT_GE(dryWet, 0);
    std::atomic<bool> stop{false};
    std::thread idler([&] {
        while (!stop.load(std::memory_order_acquire)) {
            plugin->idleEditor();
            TestX11::pauseMs(5); // the host's idle pace
        }
    });
    const auto both = [&] { plugin->idleEditor(); };
    const auto idleThreadAlone = [] {};
    ASSERT_TRUE(plugin->openEditor(host));
    const uint32_t child = waitForEditorChild(host, both);
    ASSERT_NE(child, 0u);
    expectDrawnAsHeadless(child, idleThreadAlone, "vst2-editor-x11-idle-thread.png");

    const EditorX11::Area dial = EditorX11::masterDryWetArea();
    const float initial = plugin->getParameter(dryWet);
    plugin->setParameter(dryWet, 0.25f);
    EXPECT_TRUE(TestX11::waitUntil(
        [&] {
            return EditorX11::differingPixels(client.pixels(child, kEditorWidth, kEditorHeight),
                                              EditorX11::headlessRendering(), dial) > 100;
        },
        idleThreadAlone))
        << "a value the host set does not show";
    plugin->setParameter(dryWet, initial);
    EXPECT_TRUE(TestX11::waitUntil(
        [&] {
            return EditorX11::differingPixels(client.pixels(child, kEditorWidth, kEditorHeight),
                                              EditorX11::headlessRendering(), dial) == 0;
        },
        idleThreadAlone))
        << "the value set back does not show as before";
    plugin->closeEditor();
    stop.store(true, std::memory_order_release);
    idler.join();
    expectNothingLeft(host);
}

TEST_F(ConcurrentVst2EditorX11, AudioRunsWhileTheEditorIdles)
{
    auto plugin = loadPlugin();
    ASSERT_TRUE(plugin);
    plugin->setSampleRate(48000.0f);
    plugin->setBlockSize(256);
    plugin->resume();
    ASSERT_TRUE(plugin->openEditor(host));

    constexpr int kBlocks = 400;
    std::atomic<int> done{0};
    std::thread audio([&] {
        std::vector<float> in[2], out[2];
        for (int ch = 0; ch < 2; ++ch) {
            in[ch].assign(256, 0.0f);
            out[ch].assign(256, 0.0f);
        }
        for (int b = 0; b < kBlocks; ++b) {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    in[ch][static_cast<size_t>(i)] = 0.5f * static_cast<float>(((b * 256 + i) % 97) - 48) / 48.0f;
            float* ins[2] = {in[0].data(), in[1].data()};
            float* outs[2] = {out[0].data(), out[1].data()};
            plugin->process(ins, outs, 256);
            done.fetch_add(1, std::memory_order_release);
        }
    });
    // The UI thread idles the editor until the audio thread is through.
    while (done.load(std::memory_order_acquire) < kBlocks)
        idleFor(10, [&] { plugin->idleEditor(); });
    audio.join();
    EXPECT_NE(waitForEditorChild(host, [&] { plugin->idleEditor(); }), 0u);
    plugin->closeEditor();
    plugin->suspend();
}

} // namespace
