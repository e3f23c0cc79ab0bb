// How the frame hands the window's events to its views: the button word, the focus and tab navigation, the modal
// view, wheel and keys, and the mouse location it remembers.
#include "tests/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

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
