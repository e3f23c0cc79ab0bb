// The AAX GUI object with a recording fake editor behind the framework's editor interface: opening in the host's
// native window (an X11 window id, handed to the editor as the window layer's parent token for that window), the
// size the host is told once per opening, closing when the container goes away or the GUI object is destroyed,
// and the cases that open nothing.
#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/IPluginEditor.h"
#include "platform/plat_window.h"
#include "tests/adapters/aax/AaxFakeHost.h"
#include "tests/testhost/TestPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using AaxFake::Instance;

class RecordingEditor : public Norix::IPluginEditor {
public:
    bool isOpen() const override { return open_; }
    void idle() override {}
    bool getRect(Norix::EditorRect* out) override
    {
        log.push_back("getRect");
        *out = rect;
        return true;
    }
    bool open(void* parent) override
    {
        log.push_back("open");
        // The parent is a token of the window layer: the X11 window it names.
        parents.push_back(plat_x11_parent_xid(static_cast<const PlatX11Parent*>(parent)));
        open_ = opens;
        return opens;
    }
    void close() override
    {
        log.push_back("close");
        open_ = false;
    }

    Norix::EditorRect rect{0.0, 0.0, 800.0, 600.0};
    bool opens = true;
    std::vector<std::string> log;
    std::vector<uint32_t> parents; // the X11 windows opened in

private:
    bool open_ = false;
};

uint32_t xidOf(void* nativeWindow)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeWindow));
}

// The test plug-in with an editor (or none).
class EditorPlugin : public TestHost::TestPlugin {
public:
    explicit EditorPlugin(Norix::NorixCallback* host) : TestHost::TestPlugin(host, 16)
    {
        if (withEditor)
            setEditor(new RecordingEditor());
    }
    RecordingEditor* editor() { return static_cast<RecordingEditor*>(getEditor()); }
    static inline bool withEditor = true;
};

Norix::NorixOS* makeEditorPlugin(Norix::NorixCallback* host, int32_t)
{
    return new EditorPlugin(host);
}

// One instance with its GUI object, initialised as a host does.
class AaxEditorWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { EditorPlugin::withEditor = true; }
    void TearDown() override { EditorPlugin::withEditor = true; }

    struct Gui {
        explicit Gui(Instance& instance)
        {
            object = static_cast<Norix_AAX_Editor_Wrapper*>(createEffectGUI());
            result = object->Initialize(&instance.controller);
        }
        ~Gui()
        {
            if (object != nullptr)
                object->Release();
        }
        Norix_AAX_Editor_Wrapper* object = nullptr;
        AAX_Result result = AAX_SUCCESS;
    };

    AaxFake::FactoryScope factory_{&makeEditorPlugin};
};

TEST_F(AaxEditorWrapperTest, OpensInTheHostsWindowAndTellsItsSizeOnce)
{
    Instance instance(AaxFake::testDescriptor());
    RecordingEditor* editor = static_cast<EditorPlugin*>(instance.plugin())->editor();
    Gui gui(instance);
    ASSERT_EQ(gui.result, AAX_SUCCESS);
    EXPECT_EQ(gui.object->getPlugin(), instance.plugin());

    // Before opening: the caller's point stays as it was.
    AAX_Point size{12.0f, 34.0f};
    EXPECT_EQ(gui.object->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 12.0f);
    EXPECT_EQ(size.horz, 34.0f);

    AaxFake::ViewContainer container;
    gui.object->SetViewContainer(&container);
    EXPECT_EQ(editor->parents, std::vector<uint32_t>{xidOf(container.window)});
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(gui.object->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, 800.0f);
    EXPECT_EQ(size.vert, 600.0f);

    // The first timer call after opening sizes the host's view; later ones leave it alone.
    editor->rect = {10.0, 20.0, 650.0, 500.0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gui.object->TimerWakeup(), AAX_SUCCESS);
    ASSERT_EQ(container.sizes.size(), 1u);
    EXPECT_EQ(container.sizes[0].horz, 640.0f);
    EXPECT_EQ(container.sizes[0].vert, 480.0f);

    // Draw does nothing, with any rectangle or none.
    const size_t calls = editor->log.size();
    AAX_Rect area{0, 0, 100, 100};
    EXPECT_EQ(gui.object->Draw(&area), AAX_SUCCESS);
    EXPECT_EQ(gui.object->Draw(nullptr), AAX_SUCCESS);
    EXPECT_EQ(editor->log.size(), calls);

    // Closed with the container, and sized again after the next opening.
    gui.object->SetViewContainer(nullptr);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->log.back(), "close");
    EXPECT_TRUE(gui.object->needsResize());
    gui.object->TimerWakeup();
    EXPECT_EQ(container.sizes.size(), 1u); // no container, no resize
    gui.object->SetViewContainer(&container);
    gui.object->TimerWakeup();
    gui.object->TimerWakeup();
    EXPECT_EQ(container.sizes.size(), 2u);

    // A second container while open: the editor moves there.
    AaxFake::ViewContainer other;
    other.window = reinterpret_cast<void*>(static_cast<uintptr_t>(0x77));
    gui.object->SetViewContainer(&other);
    EXPECT_EQ(editor->parents.back(), xidOf(other.window));
    EXPECT_EQ(std::count(editor->log.begin(), editor->log.end(), "open"),
              std::count(editor->log.begin(), editor->log.end(), "close") + 1);
}

TEST_F(AaxEditorWrapperTest, DestroyingTheGuiClosesTheEditorButKeepsIt)
{
    Instance instance(AaxFake::testDescriptor());
    RecordingEditor* editor = static_cast<EditorPlugin*>(instance.plugin())->editor();
    AaxFake::ViewContainer container;
    {
        Gui gui(instance);
        gui.object->SetViewContainer(&container);
        ASSERT_TRUE(editor->isOpen());
    }
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->log.back(), "close");
    EXPECT_EQ(instance.plugin()->getEditor(), editor); // the effect and its editor stay
}

TEST_F(AaxEditorWrapperTest, CasesThatOpenNothing)
{
    struct Case {
        const char* what;
        int32_t containerType;
        bool withEditor;
        bool editorOpens;
        bool withEffectParameters;
        bool nullWindow = false;
    };
    const std::vector<Case> cases = {
        {"a container that is not a native window", AAX_eViewContainer_Type_NSView, true, true, true},
        {"an effect without editor", AAX_eViewContainer_Type_HWND, false, true, true},
        {"an editor that does not open", AAX_eViewContainer_Type_HWND, true, false, true},
        {"no effect-parameters object", AAX_eViewContainer_Type_HWND, true, true, false},
        {"a native window container without a window", AAX_eViewContainer_Type_HWND, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorPlugin::withEditor = c.withEditor;
        Instance instance(AaxFake::testDescriptor());
        RecordingEditor* editor = static_cast<EditorPlugin*>(instance.plugin())->editor();
        if (editor != nullptr)
            editor->opens = c.editorOpens;
        if (!c.withEffectParameters)
            instance.controller.effectParameters = nullptr;
        AaxFake::ViewContainer container;
        container.type = c.containerType;
        if (c.nullWindow)
            container.window = nullptr;
        {
            Gui gui(instance);
            EXPECT_EQ(gui.object->getPlugin() != nullptr, c.withEffectParameters);
            gui.object->SetViewContainer(&container);
            EXPECT_EQ(gui.object->getOpenEditor(), nullptr);
            AAX_Point size{1.0f, 2.0f};
            gui.object->GetViewSize(&size);
            EXPECT_EQ(size.vert, 1.0f);
            EXPECT_EQ(size.horz, 2.0f);
            gui.object->SetViewContainer(nullptr);
        }
        if (editor != nullptr) {
            EXPECT_FALSE(editor->isOpen());
            EXPECT_EQ(std::count(editor->log.begin(), editor->log.end(), "close"), 0);
        }
    }

    // Without a controller the GUI object knows no effect.
    auto* bare = static_cast<Norix_AAX_Editor_Wrapper*>(createEffectGUI());
    EXPECT_EQ(bare->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(bare->getPlugin(), nullptr);
    bare->Release();
}

} // namespace
