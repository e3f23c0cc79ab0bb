// The editor's side of the update notifier, with a recording notifier in place of the update subsystem (which
// sits above the editor): one notifier per editor made with the editor's settings, its views added at every
// build at the badge's position above every other view, the editor's pointer to them null while closed, and the
// notifier destroyed after the frame has released its views.
#include "editor/window/CMBCEditor.h"
#include "editor/window/IEditorUpdateNotifier.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/CViewContainer.h"

#include <string>
#include <vector>

using namespace EditorTest;

namespace {

struct HookLog {
    std::vector<EditorUpdateSettings> made;
    std::vector<std::string> interfaceNames;
    std::vector<CViewPoint> positions;
    int builds = 0;
    int destroyed = 0;
    // Views of the notifier alive when it was destroyed.
    int viewsAliveAtDestruction = -1;
    int viewsAlive = 0;
};

HookLog* g_log = nullptr;

// Stands for the notifier's views; counts itself.
class NotifierView : public Vesto::CView {
public:
    NotifierView() : CView(CViewRect(-100, -100, -10, -10)) { ++g_log->viewsAlive; }
    ~NotifierView() override { --g_log->viewsAlive; }
};

class RecordingNotifier : public IEditorUpdateNotifier {
public:
    ~RecordingNotifier() override
    {
        ++g_log->destroyed;
        g_log->viewsAliveAtDestruction = g_log->viewsAlive;
    }
    Vesto::CView* createViews(Vesto::CViewContainer* parent, const CViewPoint& iconPosition) override
    {
        ++g_log->builds;
        g_log->positions.push_back(iconPosition);
        auto* view = new NotifierView;
        parent->addView(view);
        return view;
    }
};

IEditorUpdateNotifier* makeRecordingNotifier(const EditorUpdateSettings& settings)
{
    g_log->made.push_back(settings);
    g_log->interfaceNames.push_back(settings.interfaceName != nullptr ? settings.interfaceName : "(null)");
    return new RecordingNotifier;
}

// Registers the recording notifier while alive.
class NotifierScope {
public:
    explicit NotifierScope(HookLog* log) : old_(getEditorUpdateNotifierFactory())
    {
        g_log = log;
        setEditorUpdateNotifierFactory(&makeRecordingNotifier);
    }
    ~NotifierScope()
    {
        setEditorUpdateNotifierFactory(old_);
        g_log = nullptr;
    }

private:
    EditorUpdateNotifierFactory old_;
};

class EditorUpdateHookTest : public ::testing::Test {
protected:
    ToolkitTest::SteppedClock clock;
    TestSupport::RegistrySandbox sandbox;
    EditorFactoryScope editors;
    HookLog log;
    NotifierScope notifiers{&log};
};

} // namespace

TEST_F(EditorUpdateHookTest, OneNotifierPerEditorWithTheEditorsSettings)
{
    {
        CMBCPlugin effect(nullptr);
        ASSERT_EQ(log.made.size(), 1u);
        const EditorUpdateSettings& s = log.made[0];
        EXPECT_EQ(s.mode, 1);
        EXPECT_STREQ(s.productName, "OXR MB COMPRESSOR");
        EXPECT_STREQ(s.webId, "COMPRESSOR");
        EXPECT_EQ(s.version, 0x10206);
        // The effect's host-interface text (this effect has no host behind it).
        EXPECT_EQ(log.interfaceNames[0], static_cast<Norix::NorixOS&>(effect).getHostInterfaceName());
        auto* editor = dynamic_cast<CMBCEditor*>(effect.getMBCEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(editor->getUpdateNotifier(), nullptr);
        EXPECT_EQ(log.destroyed, 0);
    }
    EXPECT_EQ(log.destroyed, 1);

    // An editor without an effect still has its notifier, with no interface text.
    {
        CMBCEditor editor(nullptr);
        ASSERT_EQ(log.made.size(), 2u);
        EXPECT_EQ(log.interfaceNames[1], "(null)");
    }
    EXPECT_EQ(log.destroyed, 2);

    // Without a registered factory, no notifier and no views.
    setEditorUpdateNotifierFactory(nullptr);
    CMBCEditor bare(nullptr);
    EXPECT_EQ(bare.getUpdateNotifier(), nullptr);
    ASSERT_TRUE(bare.open(ToolkitTest::hostWindow()));
    EXPECT_EQ(bare.getUpdateNotification(), nullptr);
    bare.close();
    ToolkitTest::pumpUi();
}

TEST_F(EditorUpdateHookTest, EveryBuildAddsTheViewsAndCloseForgetsThem)
{
    {
        CMBCEditor editor(nullptr);
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(editor.getUpdateNotification(), nullptr);
            ASSERT_TRUE(editor.open(ToolkitTest::hostWindow()));
            EXPECT_EQ(log.builds, round);
            EXPECT_EQ(log.positions.back(), CViewPoint(560, 684));
            Vesto::CView* notification = editor.getUpdateNotification();
            ASSERT_NE(notification, nullptr);
            // The last view of the window: above every other.
            CFrame* frame = editor.getFrame();
            EXPECT_EQ(frame->getView(frame->getNbViews() - 1), notification);
            EXPECT_EQ(log.viewsAlive, 1);
            editor.close();
            EXPECT_EQ(editor.getUpdateNotification(), nullptr);
            EXPECT_TRUE(editor.viewPointersCleared());
            EXPECT_EQ(log.viewsAlive, 0) << "the frame released the views";
            ToolkitTest::pumpUi();
        }
        // Destroyed open: the frame and its views go first, then the notifier.
        ASSERT_TRUE(editor.open(ToolkitTest::hostWindow()));
    }
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(log.viewsAliveAtDestruction, 0);
    ToolkitTest::pumpUi();
}
