// The built library's VST 2.4 editor in a host's X11 window, on an X server of the test's own: effEditOpen makes
// "NORIX_VST2" a mapped child of the host's window at the editor's size, drawn as the editor draws headless; the
// pointer moves a knob that reaches the host as begin, perform and end; the editor closes and opens again, two
// instances show at once, a host that destroys its window first costs nothing, and closing leaves no window or X
// connection of the plug-in behind. effEditIdle is the editor's only clock here, as in a host.
#include "host/Vst2Loader.h"
#include "tests/adapters/EditorX11Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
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
    dragKnob(host, idle);
    const auto gestures = plugin->gestures();
    ASSERT_GE(gestures.size(), 3u);
    EXPECT_EQ(gestures.front().kind, Host::Vst2Plugin::Gesture::Begin);
    EXPECT_EQ(gestures.back().kind, Host::Vst2Plugin::Gesture::End);
    const int32_t index = gestures.front().index;
    int performs = 0;
    for (const auto& gesture : gestures) {
        EXPECT_EQ(gesture.index, index);
        performs += gesture.kind == Host::Vst2Plugin::Gesture::Perform ? 1 : 0;
    }
    EXPECT_GT(performs, 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(index), gestures[gestures.size() - 2].value);
    plugin->closeEditor();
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
