// The compressor's own editor opened the way an AAX host opens it: an instance made by the product's create
// procedure, its GUI object handed a native window container, the editor's window drawn headless in it, the host's
// view sized once to the editor, and everything closed again when the container goes or the GUI object is released.
#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "editor/CMBCEditor.h"
#include "engine/effect/CMBCPlugin.h"
#include "tests/adapters/aax/AaxFakeHost.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/CFrame.h"
#include "toolkit/win32/IFrame.h"

#include <gtest/gtest.h>

namespace {

using namespace EditorTest;

class AaxEditorWindow : public ::testing::Test {
protected:
    void TearDown() override { ToolkitTest::pumpUi(); } // lets the idle list drop a closed editor

    EditorFactoryScope factory_;
    MessageBoxScript boxes_;
    ToolkitTest::SteppedClock clock_;
};

// Counts the pixels of the frame's offscreen that differ from the first one: a drawn editor has many.
int drawnPixels(CFrame* frame)
{
    const CRgba first = ToolkitTest::offscreenPixel(frame, 0, 0);
    int n = 0;
    for (int y = 0; y < 727; y += 7)
        for (int x = 0; x < 838; x += 7)
            n += ToolkitTest::offscreenPixel(frame, x, y) != first ? 1 : 0;
    return n;
}

} // namespace

TEST_F(AaxEditorWindow, TheCompressorEditorOpensInTheHostsContainerAndCloses)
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

    AaxFake::ViewContainer container;
    container.window = ToolkitTest::hostWindow();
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
        EXPECT_EQ(window->getParent(), container.window);

        // The host's view takes the editor's size on the first timer call, once.
        AAX_Point size;
        EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
        EXPECT_EQ(size.horz, 838.0f);
        EXPECT_EQ(size.vert, 727.0f);
        gui->TimerWakeup();
        gui->TimerWakeup();
        ASSERT_EQ(container.sizes.size(), static_cast<size_t>(round + 1));
        EXPECT_EQ(container.sizes.back().horz, 838.0f);
        EXPECT_EQ(container.sizes.back().vert, 727.0f);

        // The idle list drives the editor: its window shows the drawn editor, pixel for pixel the frame's offscreen.
        ToolkitTest::pumpUi();
        ToolkitTest::pumpUi();
        EXPECT_GT(drawnPixels(frame), 1000);
        const PlatSurface& surface = window->getSurface();
        ASSERT_EQ(surface.width, 838);
        ASSERT_EQ(surface.height, 727);
        for (const auto& p : {std::pair{5, 5}, std::pair{419, 363}, std::pair{837, 726}})
            EXPECT_EQ(ToolkitTest::surfacePixel(surface, p.first, p.second),
                      ToolkitTest::offscreenPixel(frame, p.first, p.second));
        if (round == 0)
            ToolkitTest::saveSurface(surface, "aax-editor.png");

        // The container goes: the editor closes.
        gui->SetViewContainer(nullptr);
        EXPECT_FALSE(editor->isOpen());
        EXPECT_EQ(editor->getFrame(), nullptr);
        EXPECT_EQ(gui->getOpenEditor(), nullptr);
        ToolkitTest::pumpUi();
    }

    // Released while open: the GUI object closes the editor first; the effect keeps it.
    gui->SetViewContainer(&container);
    ASSERT_TRUE(editor->isOpen());
    gui->Release();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(effect->getMBCEditor(), editor);
}
