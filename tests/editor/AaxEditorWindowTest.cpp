// The compressor's own editor opened the way an AAX host opens it, on an X server of the test's own: an instance
// made by the product's create procedure, its GUI object handed a native window container (the host's X11
// window), the editor's window a real child of the host's window, drawn, and shown by the server pixel for pixel
// as the frame's offscreen; the host's view sized once to the editor, the host's timer calls the editor's clock,
// and everything closed again when the container goes or the GUI object is released, leaving no window behind.
#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "editor/window/CMBCEditor.h"
#include "engine/effect/CMBCPlugin.h"
#include "platform/plat_ui.h"
#include "tests/adapters/aax/AaxFakeHost.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/x11/XvfbServer.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/IFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace EditorTest;

constexpr int kWidth = 838;
constexpr int kHeight = 727;

class AaxEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!server.start(error))
            GTEST_SKIP() << "no X server for this test: " << error;
        ASSERT_TRUE(client.connect());
        host = client.createTopLevel(0, 0, kWidth, kHeight);
        ASSERT_NE(host, 0u);
    }
    void TearDown() override
    {
        // Lets the idle list drop the closed editor and then stop its timer, which runs in the editor's UI (a
        // headless editor of a later test starts its own on the test's thread).
        PlatUiScope ui;
        ToolkitTest::pumpUi();
        ToolkitTest::pumpUi();
    }

    // The host's view of the editor's window: its one viewable child of the editor's size, or 0.
    uint32_t editorChild()
    {
        for (uint32_t child : client.children(host)) {
            TestX11::Geometry g;
            if (client.geometry(child, g) && g.viewable && g.width == kWidth && g.height == kHeight)
                return child;
        }
        return 0;
    }

    EditorFactoryScope factory_;
    MessageBoxScript boxes_;
    ToolkitTest::SteppedClock clock_;
    TestX11::XvfbServer server;
    TestX11::Client client;
    uint32_t host = 0;
};

// Counts the pixels of the frame's offscreen that differ from the first one: a drawn editor has many.
int drawnPixels(CFrame* frame)
{
    const CRgba first = ToolkitTest::offscreenPixel(frame, 0, 0);
    int n = 0;
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7)
            n += ToolkitTest::offscreenPixel(frame, x, y) != first ? 1 : 0;
    return n;
}

// The window's surface as 0xRRGGBB, row by row (what the server is sent).
std::vector<uint32_t> surfaceRgb(const PlatSurface& surface)
{
    std::vector<uint32_t> rgb;
    rgb.reserve(static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height));
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x) {
            const CRgba c = ToolkitTest::surfacePixel(surface, x, y);
            rgb.push_back(static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue);
        }
    return rgb;
}

} // namespace

TEST_F(AaxEditorWindow, TheCompressorEditorOpensInTheHostsWindowOnTheDisplayAndCloses)
{
    AaxFake::Instance instance;
    ASSERT_EQ(instance.initResult(), AAX_SUCCESS);
    auto* effect = dynamic_cast<CMBCPlugin*>(instance.plugin());
    ASSERT_NE(effect, nullptr);
    auto* editor = dynamic_cast<CMBCEditor*>(effect->getMBCEditor());
    ASSERT_NE(editor, nullptr);

    auto* gui = static_cast<Norix_AAX_Editor_Wrapper*>(createEffectGUI());
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(gui->Initialize(&instance.controller), AAX_SUCCESS);
    EXPECT_EQ(gui->getPlugin(), instance.plugin());

    // The host's timer: the editor's clock.
    const auto hostTimer = [&] {
        ToolkitTest::SteppedClock::advance(25);
        gui->TimerWakeup();
    };

    AaxFake::ViewContainer container;
    container.window = reinterpret_cast<void*>(static_cast<uintptr_t>(host));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        gui->SetViewContainer(&container);
        ASSERT_TRUE(editor->isOpen());
        EXPECT_EQ(gui->getOpenEditor(), effect->getEditor());
        CFrame* frame = editor->getFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->getPlatformFrame(), nullptr);
        auto* window = static_cast<PlatWindow*>(frame->getPlatformFrame()->getSystemWindow());
        ASSERT_NE(window, nullptr);
        // A real child window of the host's window, under the parent token that names it.
        EXPECT_TRUE(window->isNative());
        EXPECT_EQ(plat_x11_parent_xid(static_cast<const PlatX11Parent*>(window->getParent())), host);

        // The host's view takes the editor's size on the first timer call, once.
        AAX_Point size;
        EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
        EXPECT_EQ(size.horz, 838.0f);
        EXPECT_EQ(size.vert, 727.0f);
        hostTimer();
        hostTimer();
        ASSERT_EQ(container.sizes.size(), static_cast<size_t>(round + 1));
        EXPECT_EQ(container.sizes.back().horz, 838.0f);
        EXPECT_EQ(container.sizes.back().vert, 727.0f);

        // The host's timer drives the editor: its window shows the drawn editor, pixel for pixel the frame's
        // offscreen, and the server shows the window.
        uint32_t child = 0;
        ASSERT_TRUE(TestX11::waitUntil([&] { return (child = editorChild()) != 0; }, hostTimer));
        EXPECT_EQ(client.children(host).size(), 1u);
        EXPECT_EQ(child, window->getNativeId());
        EXPECT_GT(drawnPixels(frame), 1000);
        const PlatSurface& surface = window->getSurface();
        ASSERT_EQ(surface.width, kWidth);
        ASSERT_EQ(surface.height, kHeight);
        for (const auto& p : {std::pair{5, 5}, std::pair{419, 363}, std::pair{837, 726}})
            EXPECT_EQ(ToolkitTest::surfacePixel(surface, p.first, p.second),
                      ToolkitTest::offscreenPixel(frame, p.first, p.second));
        // Settled first (fades and approaching values run for a number of timer calls, not of seconds): ten calls
        // in a row that change nothing on the surface; then the server shows what it was sent.
        std::vector<uint32_t> drawn = surfaceRgb(surface);
        for (int still = 0, calls = 0; still < 10 && calls < 1000; ++calls) {
            hostTimer();
            std::vector<uint32_t> now = surfaceRgb(surface);
            still = now == drawn ? still + 1 : 0;
            drawn = std::move(now);
        }
        std::vector<uint32_t> shown;
        EXPECT_TRUE(TestX11::waitUntil(
            [&] {
                shown = client.pixels(child, kWidth, kHeight);
                return shown == drawn;
            },
            [&] { gui->TimerWakeup(); })) // the display's events (the server done with what it was sent), no time
            << "the server does not show the editor's window as it was drawn";
        if (round == 0) {
            ToolkitTest::saveSurface(surface, "aax-editor.png");
            EXPECT_TRUE(TestX11::savePng("aax-editor-x11.png", shown, kWidth, kHeight));
        }

        // The container goes: the editor closes, and its window with it.
        gui->SetViewContainer(nullptr);
        EXPECT_FALSE(editor->isOpen());
        EXPECT_EQ(editor->getFrame(), nullptr);
        EXPECT_EQ(gui->getOpenEditor(), nullptr);
        EXPECT_TRUE(TestX11::waitUntil([&] { return client.children(host).empty(); }, [&] { client.sync(); }));
        hostTimer();
    }

    // A window that does not exist opens nothing.
    AaxFake::ViewContainer gone;
    gone.window = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7FFFFFu));
    gui->SetViewContainer(&gone);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(gui->getOpenEditor(), nullptr);
    gui->SetViewContainer(nullptr);

    // Released while open: the GUI object closes the editor first; the effect keeps it.
    gui->SetViewContainer(&container);
    ASSERT_TRUE(editor->isOpen());
    gui->Release();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(effect->getMBCEditor(), editor);
    EXPECT_TRUE(TestX11::waitUntil([&] { return client.children(host).empty(); }, [&] { client.sync(); }));
}
