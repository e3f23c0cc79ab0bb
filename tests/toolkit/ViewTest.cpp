// The view: hit and update tests on its edges, dirty marking and what it queues with the frame, visibility
// through the parent chain, the wheel axis, copies and attributes.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "toolkit/drawing/CPngBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ToolkitTest;
using Vesto::CView;

TEST(ViewTest, HitTestIncludesAllEdgesAndCheckUpdateTouchingEdges)
{
    CView view(rect(10, 10, 20, 20));
    EXPECT_TRUE(view.hitTest(CViewPoint(20, 20), 0));
    EXPECT_TRUE(view.hitTest(CViewPoint(10, 10), 0));
    EXPECT_FALSE(view.hitTest(CViewPoint(20.01, 15), 0));
    view.setMouseableArea(rect(0, 0, 5, 5));
    // The mouseable area has moved away from the view, so a point in the middle of its size no
    // longer hits, while (5, 5) outside it does.
    EXPECT_FALSE(view.hitTest(CViewPoint(15, 15), 0));
    EXPECT_TRUE(view.hitTest(CViewPoint(5, 5), 0));
    EXPECT_TRUE(view.checkUpdate(rect(20, 0, 30, 10)));  // touches the corner
    EXPECT_TRUE(view.checkUpdate(rect(0, 15, 10, 16)));  // touches the left edge
    EXPECT_FALSE(view.checkUpdate(rect(21, 10, 30, 20)));
}

TEST(ViewTest, WheelAxisZeroNegatesTheDistance)
{
    RecordingView view(rect(0, 0, 10, 10));
    // The qualified call runs the base class's version with the axis, which hands the distance on
    // to the recording override. Axis 0 turns 1.5 into -1.5; axis 1 leaves it as it is.
    view.CView::onWheel(CViewPoint(1, 1), 0, 1.5f, 0);
    view.CView::onWheel(CViewPoint(1, 1), 1, 1.5f, 0);
    ASSERT_EQ(view.count("wheel"), 2);
    EXPECT_FLOAT_EQ(view.events[0].distance, -1.5f);
    EXPECT_FLOAT_EQ(view.events[1].distance, 1.5f);
}

TEST(ViewTest, DetachedViewKeepsItsFlagAndAnswersDefaults)
{
    CView view(rect(0, 0, 10, 10));
    view.setDirty(true); // no frame: the flag only
    EXPECT_TRUE(view.isDirty());
    EXPECT_FLOAT_EQ(view.getSampleRate(), 44100.0f);
    EXPECT_EQ(view.getEditor(), nullptr);
    // Filled with other values beforehand, so the comparison proves that the call clears the
    // rectangle when there is no frame.
    CViewRect visible(1, 2, 3, 4);
    EXPECT_EQ(view.getVisibleSize(visible), CViewRect());
    EXPECT_FALSE(view.removed(nullptr));
    EXPECT_TRUE(view.isTypeOf("CView"));
    EXPECT_FALSE(view.isTypeOf("CViewContainer"));
}

TEST(ViewTest, CopySharesTheBackgroundAndOwnsItsAttributes)
{
    auto* bitmap = new CPngBitmap();
    CView view(rect(0, 0, 10, 10));
    view.setBackground(bitmap);
    // One reference from new and one held by the view. The copy adds a third instead of
    // duplicating the bitmap, and releasing the copy takes it back to 2.
    EXPECT_EQ(bitmap->getNbReference(), 2);
    const char bytes[] = "abcdef";
    view.setAttribute(7, 6, bytes);
    CView* copy = view.newCopy();
    EXPECT_EQ(bitmap->getNbReference(), 3);
    EXPECT_FALSE(copy->getAttached());
    EXPECT_FALSE(copy->isDirty());
    char out[8] = {};
    int32_t size = 0;
    ASSERT_TRUE(copy->getAttribute(7, sizeof(out), out, size));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(memcmp(out, "abcdef", 6), 0);
    // Overwriting the original's attribute after copying would show through in the copy if both
    // used the same block.
    view.setAttribute(7, 3, "xyz");
    ASSERT_TRUE(copy->getAttribute(7, sizeof(out), out, size));
    EXPECT_EQ(memcmp(out, "abcdef", 6), 0); // separate blocks
    copy->forget();
    EXPECT_EQ(bitmap->getNbReference(), 2);
    bitmap->forget();
}

TEST(ViewTest, AttributesRecordTheSizeLastSet)
{
    CView view(rect(0, 0, 10, 10));
    int32_t size = 0;
    char out[16] = {};
    EXPECT_FALSE(view.getAttributeSize(1, size));
    ASSERT_TRUE(view.setAttribute(1, 8, "12345678"));
    EXPECT_FALSE(view.getAttribute(1, 7, out, size)) << "a buffer one byte short copies nothing";
    // The refused read must leave the caller's buffer untouched; it was zeroed above.
    EXPECT_EQ(out[0], 0);
    // Reusing the larger block records the new, smaller size.
    ASSERT_TRUE(view.setAttribute(1, 3, "abc"));
    ASSERT_TRUE(view.getAttributeSize(1, size));
    EXPECT_EQ(size, 3);
    ASSERT_TRUE(view.getAttribute(1, 3, out, size));
    EXPECT_EQ(memcmp(out, "abc", 3), 0);
    // A larger block again, then a second id at the tail.
    ASSERT_TRUE(view.setAttribute(1, 12, "0123456789AB"));
    // An empty attribute with no data is accepted and can be found later with size 0, unlike an id
    // that was never set, for which getAttributeSize() returns false.
    ASSERT_TRUE(view.setAttribute(2, 0, nullptr));
    ASSERT_TRUE(view.getAttribute(1, 16, out, size));
    EXPECT_EQ(size, 12);
    EXPECT_EQ(memcmp(out, "0123456789AB", 12), 0);
    ASSERT_TRUE(view.getAttributeSize(2, size));
    EXPECT_EQ(size, 0);
}

class ViewInFrameTest : public EditorFixture {};

TEST_F(ViewInFrameTest, SetDirtyQueuesTheVisiblePartInFrameCoordinates)
{
    open(200, 150);
    auto* outer = new Vesto::CViewContainer(rect(50, 40, 150, 100), nullptr);
    frame()->addView(outer);
    RecordingView* inner = addView(rect(80, 10, 130, 30), outer); // sticks out of outer on the right
    // Adding the views queues areas too, so the queue is emptied first; the assertion then makes
    // the next count meaningful.
    pumpUi();
    ASSERT_EQ(frame()->getPendingRectCount(), 0);
    inner->setDirty(true);
    ASSERT_EQ(frame()->getPendingRectCount(), 1);
    // Shifted by outer's origin, inner spans 130..180 by 50..70. Outer ends at column 150, so the
    // part beyond it is cut off before queueing.
    EXPECT_EQ(frame()->getPendingRect(0), rect(130, 50, 150, 70));
    inner->setDirty(false);
    EXPECT_EQ(frame()->getPendingRectCount(), 1) << "clearing the flag removes nothing";
}

TEST_F(ViewInFrameTest, SetViewSizeQueuesOldAndNewAreasAndKeepsTheMouseableArea)
{
    open(200, 150);
    RecordingView* view = addView(rect(10, 10, 20, 20));
    pumpUi();
    // The old area has to be redrawn as well, or the view's former picture would stay on screen.
    // The mouseable area does not follow, so a caller that moves a view must set it separately.
    view->setViewSize(rect(30, 30, 50, 40), true);
    ASSERT_EQ(frame()->getPendingRectCount(), 2);
    EXPECT_EQ(frame()->getPendingRect(0), rect(10, 10, 20, 20));
    EXPECT_EQ(frame()->getPendingRect(1), rect(30, 30, 50, 40));
    EXPECT_EQ(view->getMouseableArea(), rect(10, 10, 20, 20));
    pumpUi();
    // With false the size changes but nothing is queued; redrawing is then up to the caller.
    view->setViewSize(rect(0, 0, 5, 5), false);
    EXPECT_EQ(frame()->getPendingRectCount(), 0);
    EXPECT_EQ(view->getViewSize(), rect(0, 0, 5, 5));
}

TEST_F(ViewInFrameTest, HidingQueuesTheAreaEveryTime)
{
    open(200, 150);
    RecordingView* view = addView(rect(10, 10, 20, 20));
    pumpUi();
    view->setVisible(false);
    EXPECT_EQ(frame()->getPendingRectCount(), 1);
    pumpUi();
    // The view is already hidden, yet the call queues its area again: the flag is not compared
    // with its old value.
    view->setVisible(false);
    EXPECT_EQ(frame()->getPendingRectCount(), 1);
    const int draws = view->drawCount;
    pumpUi();
    EXPECT_EQ(view->drawCount, draws) << "a hidden view is not drawn";
}

TEST_F(ViewInFrameTest, VisibilityFollowsTheParentChain)
{
    open(200, 150);
    auto* outer = new Vesto::CViewContainer(rect(0, 0, 100, 100), nullptr);
    frame()->addView(outer);
    // Starts at x = 120 in a container 100 wide, so no part of it can be seen although its own
    // flag says visible.
    RecordingView* outside = addView(rect(120, 0, 130, 10), outer);
    RecordingView* inside = addView(rect(10, 10, 20, 20), outer);
    EXPECT_FALSE(outside->isVisibleInHierarchy());
    EXPECT_TRUE(inside->isVisibleInHierarchy());
    inside->setVisible(false);
    EXPECT_FALSE(inside->isVisibleInHierarchy());
    inside->setVisible(true);
    // The qualified call hides the container alone. Its own override would also clear the
    // children's flags, and the test could no longer tell a hidden parent from a hidden child.
    outer->CView::setVisible(false);
    EXPECT_FALSE(inside->isVisibleInHierarchy());
    EXPECT_TRUE(inside->isVisible());
}

TEST_F(ViewInFrameTest, CoordinatesAndSampleRateThroughTheFrame)
{
    effect.setSampleRate(48000.0f);
    open(200, 150);
    auto* outer = new Vesto::CViewContainer(rect(50, 40, 150, 100), nullptr);
    frame()->addView(outer);
    RecordingView* inner = addView(rect(5, 5, 10, 10), outer);
    CViewPoint p(60, 50);
    inner->frameToLocal(p);
    // Subtracts outer's origin (50, 40), not inner's own position (5, 5): local means the
    // coordinates in which the view's rectangle is given.
    EXPECT_EQ(p, CViewPoint(10, 10));
    inner->localToFrame(p);
    EXPECT_EQ(p, CViewPoint(60, 50));
    EXPECT_FLOAT_EQ(inner->getSampleRate(), 48000.0f);
    EXPECT_EQ(inner->getEditor(), editor.get());
    EXPECT_EQ(inner->getFrame(), frame());
    EXPECT_TRUE(frame()->isTypeOf("CFrame"));
    EXPECT_TRUE(frame()->isTypeOf("CViewContainer"));
    EXPECT_TRUE(frame()->isTypeOf("CView"));
}
