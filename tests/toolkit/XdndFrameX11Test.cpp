// Files and text dragged from another program onto an editor frame in a host's X11 window, on an X server of the
// test's own: a second client plays the file manager (the desktop's drag-and-drop protocol), and the frame's views
// hear the drag exactly as they hear the same drag handed to a headless window.
#include "tests/support/x11/XdndSource.h"
#include "tests/support/x11/XvfbServer.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "toolkit/platform/CDragContainer.h"
#include "toolkit/platform/CFrameWin32.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;
using TestX11::waitUntil;
using TestX11::XdndSource;

namespace {

struct Recorded {
    std::vector<std::pair<std::string, CViewPoint>> events; // what the target view heard, where
    std::vector<std::pair<std::string, CViewPoint>> behind; // what the view behind it heard
    std::vector<std::string> items;                         // what it was dropped
    int32_t count = -1;                                     // the container's items, seen while dragged over
    int32_t type = 0;
};

// A view that also notes what the container held while the drag went over it.
class DropView : public RecordingView {
public:
    explicit DropView(const CViewRect& size) : RecordingView(size) {}
    void onDragEnter(Vesto::CDragContainer* drag, const CViewPoint& where) override
    {
        RecordingView::onDragEnter(drag, where);
        count = drag->getCount();
        type = drag->getType(0);
    }
    int32_t count = -1;
    int32_t type = 0;
};

class XdndFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!server.start(error))
            GTEST_SKIP() << "no X server for this test: " << error;
        ASSERT_TRUE(client.connect());
        host = client.createTopLevel(50, 60, 400, 300);
        parent = plat_x11_parent_create(host);
    }
    void TearDown() override
    {
        plat_x11_parent_destroy(parent);
    }

    // An editor of 200 x 150 with a drop target at (100, 50) .. (150, 100) on a background view, open in the
    // parent given; the target view.
    DropView* openEditor(TestEditor& editor, void* parentWindow)
    {
        DropView* target = nullptr;
        editor.build = [this, &target](CFrame* f) {
            background = new RecordingView(rect(0, 0, 200, 150));
            f->addView(background);
            target = new DropView(rect(100, 50, 150, 100));
            f->addView(target);
        };
        editor.open(parentWindow);
        return target;
    }

    Recorded recorded(const DropView& view) const
    {
        Recorded r;
        for (const RecordedEvent& e : view.events)
            r.events.emplace_back(e.what, e.where);
        for (const RecordedEvent& e : background->events)
            r.behind.emplace_back(e.what, e.where);
        r.items = view.droppedItems;
        r.count = view.count;
        r.type = view.type;
        return r;
    }

    TestX11::XvfbServer server;
    TestX11::Client client;
    uint32_t host = 0;
    PlatX11Parent* parent = nullptr;
    SteppedClock clock;
    RecordingEffect effect;
    RecordingView* background = nullptr;
};

TEST_F(XdndFrameTest, ADragFromAnotherProgramReachesTheViewsAsAHeadlessOne)
{
    struct Case {
        const char* what;
        const char* type;
        std::string bytes;
        PlatDropData data; // the same, as a headless drag hands it
    };
    PlatDropData files;
    files.paths = {"/home/user/Presets/Warm Pad.fxp", "/home/user/Presets/Bright.fxp"};
    PlatDropData text;
    text.hasText = true;
    text.text = "Hello";
    const Case cases[] = {
        {"files", "text/uri-list", "file:///home/user/Presets/Warm%20Pad.fxp\r\nfile:///home/user/Presets/Bright.fxp\r\n",
         files},
        {"text", "text/plain", "Hello", text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Headless: in at (10, 10) on the background, over to (120, 60) on the target, dropped there.
        Recorded expected;
        {
            TestEditor editor(&effect, 200, 150);
            DropView* view = openEditor(editor, hostWindow());
            ASSERT_NE(view, nullptr);
            int effectAnswer = kPlatDropCopy | kPlatDropMove;
            drag(editor.window(), kPlatInputDragEnter, 10, 10, &c.data, &effectAnswer);
            drag(editor.window(), kPlatInputDragOver, 120, 60, &c.data);
            drag(editor.window(), kPlatInputDrop, 120, 60, &c.data);
            expected = recorded(*view);
            editor.close();
            pumpUi();
        }
        ASSERT_FALSE(expected.items.empty());

        // The same on the display, from another program.
        TestEditor editor(&effect, 200, 150);
        DropView* view = openEditor(editor, parent);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(editor.window(), nullptr);
        ASSERT_TRUE(editor.window()->isNative());
        const uint32_t target = editor.window()->getNativeId();
        XdndSource source;
        ASSERT_TRUE(source.connect());
        source.offer(c.type, c.bytes);
        const auto step = [&] {
            plat_window_dispatch();
            source.serve();
        };
        source.enter(target);
        source.position(target, 50 + 10, 60 + 10, "XdndActionMove");
        ASSERT_TRUE(waitUntil([&] { return source.repliesOf("XdndStatus").size() == 1; }, step));
        source.position(target, 50 + 120, 60 + 60);
        ASSERT_TRUE(waitUntil([&] { return source.repliesOf("XdndStatus").size() == 2; }, step));
        EXPECT_TRUE(source.repliesOf("XdndStatus")[1].accepted);
        EXPECT_EQ(source.repliesOf("XdndStatus")[1].action, "XdndActionCopy");
        ASSERT_NE(Vesto::CFrameWin32::getCurrentDrag(), nullptr);
        source.drop(target);
        // The source hears the end first, then the views hear the drop.
        ASSERT_TRUE(waitUntil([&] { return source.repliesOf("XdndFinished").size() == 1; }, step));
        EXPECT_TRUE(source.repliesOf("XdndFinished")[0].accepted);
        EXPECT_FALSE(view->droppedItems.empty());
        EXPECT_EQ(Vesto::CFrameWin32::getCurrentDrag(), nullptr);

        const Recorded got = recorded(*view);
        EXPECT_EQ(got.events, expected.events);
        EXPECT_EQ(got.behind, expected.behind);
        EXPECT_EQ(got.items, expected.items);
        EXPECT_EQ(got.count, expected.count);
        EXPECT_EQ(got.type, expected.type);
        editor.close();
        pumpUi();
    }
}

} // namespace
