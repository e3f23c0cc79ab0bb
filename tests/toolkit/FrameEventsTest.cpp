// How the frame hands the window's events to its views: the button word, the focus and tab navigation, the modal
// view, wheel and keys, the mouse location it remembers, and a press whose release is lost.
#include "tests/support/ViewTree.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ToolkitTest;
using Vesto::CViewContainer;

class FrameEventsTest : public EditorFixture {
protected:
    void SetUp() override { open(200, 150); }
};

TEST_F(FrameEventsTest, ControlLeftClickArrivesAsTheMiddleButtonAlone)
{
    RecordingView* view = addView(rect(10, 10, 50, 50));
    press(window(), 20, 20, kPlatButtonLeft, kPlatModControl | kPlatModShift);
    ASSERT_EQ(view->count("down"), 1);
    EXPECT_EQ(view->events[0].buttons, Vesto::kMButton);
    EXPECT_EQ(frame()->getCurrentMouseLocation(), CViewPoint(20, 20));
}

TEST_F(FrameEventsTest, MouseLocationStartsOutsideTheFrame)
{
    EXPECT_EQ(frame()->getCurrentMouseLocation(), CViewPoint(-1, -1));
}

TEST_F(FrameEventsTest, ClickOutsideTheFocusViewTakesTheFocusAway)
{
    RecordingView* focused = addView(rect(10, 10, 50, 50));
    RecordingView* other = addView(rect(100, 10, 150, 50));
    focused->setWantsFocus(true);
    frame()->setFocusView(focused);
    press(window(), 50, 50); // its edge counts as inside
    release(window(), 50, 50);
    EXPECT_EQ(frame()->getFocusView(), focused);
    press(window(), 120, 20);
    release(window(), 120, 20);
    EXPECT_EQ(frame()->getFocusView(), nullptr);
    EXPECT_EQ(focused->lastEvent(), "looseFocus");
    EXPECT_EQ(other->count("down"), 1);
}

TEST_F(FrameEventsTest, ModalViewTakesEverything)
{
    RecordingView* below = addView(rect(0, 0, 200, 150));
    auto* modal = new RecordingView(rect(50, 50, 100, 100));
    EXPECT_FALSE(frame()->setModalView(below)) << "an attached view is refused";
    ASSERT_TRUE(frame()->setModalView(modal));
    EXPECT_TRUE(modal->getAttached());
    auto* second = new RecordingView(rect(0, 0, 10, 10));
    EXPECT_FALSE(frame()->setModalView(second)) << "one modal view at a time";

    EXPECT_EQ(frame()->onMouseDown(CViewPoint(10, 10), Vesto::kLButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(below->count("down"), 0);
    frame()->onMouseMoved(CViewPoint(10, 10), 0);
    EXPECT_EQ(below->count("moved") + below->count("entered"), 0);
    EXPECT_EQ(modal->count("moved"), 1);
    EXPECT_FALSE(frame()->onWheel(CViewPoint(10, 10), 1.0f, 0)) << "outside the modal view: nobody";
    EXPECT_TRUE(frame()->onWheel(CViewPoint(60, 60), 1.0f, 0));
    EXPECT_EQ(below->count("wheel"), 0);
    EXPECT_EQ(frame()->onMouseDown(CViewPoint(60, 60), Vesto::kLButton), Vesto::kMouseHandled);
    frame()->onMouseUp(CViewPoint(60, 60), 0);
    EXPECT_EQ(modal->count("up"), 1);

    CKeyCode k;
    k.virt = Vesto::kVKeyReturn;
    modal->keyAnswer = 1;
    EXPECT_EQ(frame()->onKeyDown(k), 1);
    EXPECT_EQ(below->count("keydown"), 0);
    EXPECT_EQ(frame()->onKeyUp(k), 1);
    EXPECT_EQ(below->count("keyup"), 0);

    // Tab with a plain modal view puts the focus on it.
    modal->keyAnswer = -1;
    k.virt = Vesto::kVKeyTab;
    EXPECT_EQ(frame()->onKeyDown(k), 1);
    EXPECT_EQ(frame()->getFocusView(), modal);

    modal->remember();
    EXPECT_TRUE(frame()->setModalView(nullptr));
    EXPECT_EQ(frame()->getModalView(), nullptr);
    EXPECT_FALSE(modal->getAttached());
    EXPECT_EQ(modal->getNbReference(), 2) << "removed, not forgotten";
    modal->forget();
    modal->forget();
    second->forget();
}

TEST_F(FrameEventsTest, MouseUpOutsideTheCapturingViewExitsItFirst)
{
    RecordingView* view = addView(rect(10, 10, 50, 50));
    press(window(), 20, 20);
    EXPECT_TRUE(window()->hasCapture());
    move(window(), 120, 120);
    release(window(), 120, 120);
    EXPECT_FALSE(window()->hasCapture());
    ASSERT_GE(view->events.size(), 3u);
    const size_t n = view->events.size();
    EXPECT_EQ(view->events[n - 2].what, "exited");
    EXPECT_EQ(view->events[n - 1].what, "up");
}

// A press whose release never comes ends where the drag left the pointer: the pressed view hears its release
// there, with no button in its word, before anything else, when the window loses the pointer, when a move comes
// with no button held and when another press comes (another button, or the same one again). A wheel turned over
// another view meanwhile leaves the press with its view. The view the wheel took was never pressed: a move without a
// button leaves it alone.
TEST_F(FrameEventsTest, APressWhoseReleaseIsLostEndsWhereTheDragLeftIt)
{
    struct Case {
        const char* name;
        std::function<void(CFrame*, PlatWindow*)> lose;
        const char* next; // what the pressed view hears after its release ("" for nothing)
    };
    const Case cases[] = {
        {"the window loses the pointer",
         [](CFrame*, PlatWindow* w) {
             PlatInputEvent lost;
             lost.kind = kPlatInputCaptureLost;
             lost.where = PlatPoint{90, 90}; // the window's own last pointer position counts
             EXPECT_TRUE(w->deliver(lost));
         },
         ""},
        {"a move without a button", [](CFrame* f, PlatWindow*) { f->onMouseMoved(CViewPoint(45, 45), 0); },
         "moved"},
        {"a move whose device holds no button",
         [](CFrame*, PlatWindow* w) {
             PlatInputEvent e;
             e.kind = kPlatInputMove;
             e.where = PlatPoint{45, 45};
             e.heldBefore = 0;
             w->deliver(e);
         },
         "moved"},
        {"a press of another button", [](CFrame*, PlatWindow* w) { press(w, 30, 45, kPlatButtonRight); }, "down"},
        {"the same button pressed again", [](CFrame*, PlatWindow* w) { press(w, 30, 45); }, "down"},
        {"a press whose device holds no button",
         [](CFrame*, PlatWindow* w) {
             PlatInputEvent e;
             e.kind = kPlatInputButtonDown;
             e.where = PlatPoint{30, 45};
             e.button = kPlatButtonRight;
             e.heldBefore = 0;
             w->deliver(e);
         },
         "down"},
    };
    RecordingView* view = addView(rect(10, 10, 50, 50));
    view->movedAnswer = Vesto::kMouseHandled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        release(window(), 0, 0, kPlatButtonLeft | kPlatButtonRight);
        view->events.clear();
        press(window(), 20, 20);
        move(window(), 30, 25);
        move(window(), 40, 30, kPlatModShift);
        ASSERT_TRUE(window()->hasCapture());
        c.lose(frame(), window());
        size_t at = 0;
        while (at < view->events.size() && view->events[at].what != "up")
            ++at;
        if (at == view->events.size()) {
            ADD_FAILURE() << "no release";
            continue;
        }
        EXPECT_EQ(view->count("up"), 1);
        EXPECT_EQ(view->events[at].where, CViewPoint(40, 30))
            << "released at " << view->events[at].where.x << ", " << view->events[at].where.y
            << ", not where the drag left the pointer";
        EXPECT_EQ(view->events[at].buttons & (Vesto::kLButton | Vesto::kMButton | Vesto::kRButton), 0);
        EXPECT_EQ(view->events[at - 1].what, "moved") << "nothing between the drag and the release";
        if (*c.next != '\0') {
            EXPECT_EQ(view->events.size(), at + 2);
            EXPECT_EQ(view->events.back().what, c.next);
        } else {
            EXPECT_EQ(view->events.size(), at + 1);
            EXPECT_FALSE(window()->hasCapture());
            EXPECT_EQ(window()->getButtons(), 0u);
        }
    }

    // A wheel turned over another view while the press is held: the wheel reaches that view, and the pressed view
    // keeps the moves and hears its release.
    RecordingView* other = addView(rect(60, 10, 90, 50));
    release(window(), 0, 0, kPlatButtonLeft | kPlatButtonRight);
    view->events.clear();
    press(window(), 20, 20);
    move(window(), 30, 25);
    wheel(window(), 70, 20, 120);
    EXPECT_EQ(other->count("wheel"), 1);
    move(window(), 40, 30);
    release(window(), 40, 30);
    EXPECT_EQ(view->count("up"), 1);
    EXPECT_EQ(view->lastEvent(), "up");
    EXPECT_EQ(other->count("up"), 0);

    // The wheel's view takes the moves, but it was never pressed.
    release(window(), 0, 0, kPlatButtonLeft | kPlatButtonRight);
    view->events.clear();
    wheel(window(), 20, 20, 120);
    frame()->onMouseMoved(CViewPoint(30, 30), 0);
    EXPECT_EQ(view->count("up"), 0);
    EXPECT_EQ(view->lastEvent(), "moved");
}

// A wheel turned over another view while a press is held, wherever the two views lie in the tree: the wheel
// reaches the view under it, and the pressed view keeps the moves and hears its release, at every level. Each
// container on the way holds the press for its child; none hands it to the wheel's view.
TEST_F(FrameEventsTest, AWheelTurnedDuringAPressLeavesThePressWithItsViewAtEveryLevel)
{
    // A panel (a container) in the frame, and a group (a container) inside the panel, as an editor's band panel
    // holds its knobs and the sections inside it.
    auto* panel = new CViewContainer(rect(0, 60, 200, 150), frame());
    frame()->addView(panel);
    auto* group = new CViewContainer(rect(100, 0, 200, 90), frame());
    panel->addView(group);
    RecordingView* inPanel = addView(rect(10, 10, 50, 50), panel);    // window 10..50, 70..110
    RecordingView* besideInPanel = addView(rect(60, 10, 90, 50), panel); // window 60..90, 70..110
    RecordingView* inGroup = addView(rect(10, 10, 40, 40), group);    // window 110..140, 70..100
    RecordingView* besideInGroup = addView(rect(50, 10, 90, 40), group); // window 150..190, 70..100
    for (RecordingView* v : {inPanel, besideInPanel, inGroup, besideInGroup})
        v->movedAnswer = Vesto::kMouseHandled;

    struct Case {
        const char* name;
        RecordingView* pressed;
        RecordingView* wheeled;
    };
    const Case cases[] = {
        {"both in the panel", inPanel, besideInPanel},
        {"both in the group inside the panel", inGroup, besideInGroup},
        {"pressed in the group, wheel over the panel's", inGroup, besideInPanel},
        {"pressed in the panel, wheel over the group's", inPanel, besideInGroup},
        {"the wheel over the pressed view itself", inGroup, inGroup},
    };
    const auto centreOf = [](Vesto::CView* v) { return ViewTree::inWindow(v, v->getViewSize().getCenter()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (RecordingView* v : {inPanel, besideInPanel, inGroup, besideInGroup})
            v->events.clear();
        const CViewPoint at = centreOf(c.pressed);
        const CViewPoint over = centreOf(c.wheeled);
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        press(window(), x, y);
        move(window(), x + 1, y - 2);
        move(window(), static_cast<int>(over.x), static_cast<int>(over.y));
        wheel(window(), static_cast<int>(over.x), static_cast<int>(over.y), 120);
        EXPECT_EQ(c.wheeled->count("wheel"), 1) << "the wheel reaches the view under it";
        const int movedBefore = c.pressed->count("moved");
        const int wheeledMovedBefore = c.wheeled->count("moved");
        move(window(), x + 3, y - 6);
        move(window(), x + 4, y - 8);
        EXPECT_EQ(c.pressed->count("moved") - movedBefore, 2) << "the pressed view follows the drag after the wheel";
        release(window(), x + 4, y - 8);
        EXPECT_EQ(c.pressed->count("up"), 1) << "the pressed view hears its release";
        EXPECT_EQ(c.pressed->lastEvent(), "up");
        if (c.wheeled != c.pressed) {
            EXPECT_EQ(c.wheeled->count("up"), 0);
            EXPECT_EQ(c.wheeled->count("moved"), wheeledMovedBefore) << "the wheel's view took moves of the drag";
        }
        EXPECT_FALSE(window()->hasCapture());
        EXPECT_FALSE(frame()->isPressHeld());
        EXPECT_FALSE(panel->isPressHeld());
        EXPECT_FALSE(group->isPressHeld());
    }
}

TEST_F(FrameEventsTest, TabMovesTheFocusForwardBackwardAndOff)
{
    auto* panel = new CViewContainer(rect(0, 0, 200, 100), nullptr);
    frame()->addView(panel);
    RecordingView* a = addView(rect(0, 0, 10, 10), panel);
    RecordingView* skipped = addView(rect(20, 0, 30, 10), panel);
    RecordingView* b = addView(rect(40, 0, 50, 10), panel);
    RecordingView* c = addView(rect(0, 110, 10, 120));
    a->setWantsFocus(true);
    b->setWantsFocus(true);
    c->setWantsFocus(true);
    (void)skipped;
    press(window(), 150, 140); // gives the window the keyboard focus
    release(window(), 150, 140);

    key(window(), kPlatKeyTab);
    EXPECT_EQ(frame()->getFocusView(), a);
    key(window(), kPlatKeyTab);
    EXPECT_EQ(frame()->getFocusView(), b);
    key(window(), kPlatKeyTab);
    EXPECT_EQ(frame()->getFocusView(), c) << "from the end of the panel to the frame's next child";
    key(window(), kPlatKeyTab, true, kPlatModShift);
    EXPECT_EQ(frame()->getFocusView(), b);
    key(window(), kPlatKeyTab, true, kPlatModShift);
    EXPECT_EQ(frame()->getFocusView(), a);
    window()->clearPassedKeys();
    EXPECT_FALSE(key(window(), kPlatKeyTab, true, kPlatModShift)) << "nothing before a: unhandled";
    EXPECT_EQ(frame()->getFocusView(), nullptr);
    ASSERT_EQ(window()->getPassedKeys().size(), 1u);
    EXPECT_EQ(window()->getPassedKeys()[0].key, kPlatKeyTab);
}

TEST_F(FrameEventsTest, KeysGoToTheFocusViewFirstAndKeyUpOnlyThere)
{
    RecordingView* focused = addView(rect(0, 0, 10, 10));
    RecordingView* other = addView(rect(20, 0, 30, 10));
    focused->setWantsFocus(true);
    frame()->setFocusView(focused);
    CKeyCode k;
    k.virt = Vesto::kVKeyLeft;
    focused->keyAnswer = 1;
    EXPECT_EQ(frame()->onKeyDown(k), 1);
    EXPECT_EQ(other->count("keydown"), 0);
    focused->keyAnswer = -1;
    EXPECT_EQ(frame()->onKeyDown(k), -1);
    EXPECT_EQ(other->count("keydown"), 1) << "then every child";
    EXPECT_EQ(frame()->onKeyUp(k), -1);
    EXPECT_EQ(other->count("keyup"), 0);
    EXPECT_EQ(focused->count("keyup"), 1);
}

TEST_F(FrameEventsTest, WheelGoesToTheTopmostChildUnderTheMouseAndCapturesIt)
{
    RecordingView* below = addView(rect(0, 0, 100, 100));
    RecordingView* above = addView(rect(0, 0, 100, 100));
    above->wheelAnswer = false;
    wheel(window(), 30, 30, -240, kPlatModShift);
    ASSERT_EQ(below->count("wheel"), 1);
    EXPECT_FLOAT_EQ(below->events.back().distance, -2.0f);
    EXPECT_EQ(below->events.back().buttons, Vesto::kShift);
    EXPECT_EQ(frame()->getMouseDownView(), below);
    EXPECT_EQ(frame()->getCurrentMouseLocation(), CViewPoint(30, 30));
    // The editor's wheel uses the last mouse location.
    EXPECT_TRUE(editor->onWheel(1.0f));
    EXPECT_EQ(below->count("wheel"), 2);
    EXPECT_EQ(below->events.back().where, CViewPoint(30, 30));
}

TEST_F(FrameEventsTest, FocusChangesMarkBothViewsDirty)
{
    RecordingView* a = addView(rect(0, 0, 10, 10));
    RecordingView* b = addView(rect(20, 0, 30, 10));
    a->setWantsFocus(true);
    b->setWantsFocus(true);
    pumpUi();
    frame()->setFocusView(a);
    EXPECT_TRUE(a->isDirty());
    pumpUi();
    frame()->setFocusView(b);
    EXPECT_TRUE(a->isDirty());
    EXPECT_TRUE(b->isDirty());
    EXPECT_EQ(a->lastEvent(), "looseFocus");
}
