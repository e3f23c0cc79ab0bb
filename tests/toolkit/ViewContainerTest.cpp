// The view container: its background, which children it draws and where their drawing ends, the routing of mouse,
// wheel, key and drag events, references to removed children, focus order, lookups and messages.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/platform/CDragContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ToolkitTest;
using Vesto::CViewContainer;

// Tests build their view tree through openWithContainer() or a setup callback of their own. A view
// handed to addView() is not released by the test afterwards; a test calls forget() just where it
// took an extra reference, kept a view out of the tree or had it removed without release.
class ContainerTest : public EditorFixture {
protected:
    // A container at (20, 20, 120, 100) in a 200 x 150 frame painted white.
    void openWithContainer()
    {
        open(200, 150, [this](CFrame* f) {
            f->setBackgroundColor(Vesto::whiteColor);
            container = new CViewContainer(rect(20, 20, 120, 100), nullptr);
            f->addView(container);
        });
    }
    // Takes frame coordinates, while children are placed in the container's own. With the
    // container at (20, 20), a child at local (10, 10) is read at (30, 30).
    CRgba at(int x, int y) { return offscreenPixel(frame(), x, y); }

    CViewContainer* container = nullptr;
};

TEST_F(ContainerTest, OpaqueBackgroundFillsExactlyItsHalfOpenRectangle)
{
    openWithContainer();
    // Black over columns 20..119 and rows 20..99. The canvas clip box is inclusive (it admits column 120), but
    // the rasteriser cuts shapes at the clip's edge geometrically, so neither the fill nor the stroke of the
    // background reaches column 120 or row 100.
    EXPECT_EQ(at(20, 20), CRgba(0, 0, 0, 255));
    EXPECT_EQ(at(119, 99), CRgba(0, 0, 0, 255));
    EXPECT_EQ(at(120, 50), CRgba(255, 255, 255, 255));
    EXPECT_EQ(at(50, 100), CRgba(255, 255, 255, 255));
    // The near edges belong to the rectangle: column 19 and row 19 are still the frame's white,
    // while (20, 20) above is already black.
    EXPECT_EQ(at(19, 50), CRgba(255, 255, 255, 255));
    EXPECT_EQ(at(50, 19), CRgba(255, 255, 255, 255));
}

TEST_F(ContainerTest, TransparentContainerPaintsNothingButItsChildren)
{
    open(200, 150, [this](CFrame* f) {
        f->setBackgroundColor(Vesto::whiteColor);
        container = new CViewContainer(rect(20, 20, 120, 100), nullptr);
        // Without this the container would fill its rectangle black, as the previous test shows.
        // With it, (25, 25) keeps the white of the frame, although the point lies inside the
        // container.
        container->setTransparency(true);
        f->addView(container);
        auto* child = new RecordingView(rect(10, 10, 20, 20), Vesto::blueColor);
        container->addView(child);
    });
    EXPECT_EQ(at(25, 25), CRgba(255, 255, 255, 255));
    EXPECT_EQ(at(30, 30), CRgba(0, 0, 255, 255)); // the child at (10, 10) in the container
    // Local columns and rows 10..19 become 30..39 in the frame, so this is the child's last pixel.
    EXPECT_EQ(at(39, 39), CRgba(0, 0, 255, 255));
}

// The two children share the edge at local x = 10, column 30 of the frame. The update test counts
// a touching edge as overlap, so the decision not to draw the right one has to come from the empty
// clip left over after intersecting.
TEST_F(ContainerTest, ChildTouchingTheUpdateRectangleOnlyByAnEdgeIsNotDrawn)
{
    openWithContainer();
    RecordingView* left = addView(rect(0, 0, 10, 10), container);
    RecordingView* right = addView(rect(10, 0, 20, 10), container);
    // The first drawing of both children must be over before the counters are reset, otherwise it
    // would be counted together with the redraw under test.
    pumpUi();
    left->drawCount = right->drawCount = 0;
    left->setDirty(true);
    pumpUi();
    EXPECT_EQ(left->drawCount, 1);
    EXPECT_EQ(right->drawCount, 0) << "checkUpdate says yes at the shared edge, the zero-width clip says no";
    // The redraw of the left view and of the backgrounds under it ends where its rectangle ends.
    EXPECT_EQ(at(29, 25), left->colour);
    // Column 29 is the last of the left view and column 30 the first of the right one. Since the
    // right view was not redrawn, a background reaching over the edge would have left column 30
    // black.
    EXPECT_EQ(at(30, 25), right->colour);
}

TEST_F(ContainerTest, DrawingEndsAtTheHalfOpenRectangleForFills)
{
    openWithContainer();
    RecordingView* child = addView(rect(10, 10, 20, 20), container);
    pumpUi();
    EXPECT_EQ(at(30, 30), child->colour);
    EXPECT_EQ(at(39, 39), child->colour);
    // The child covers 30..39 both ways, so columns 29 and 40 and row 40 must show the container's
    // black.
    EXPECT_EQ(at(40, 35), CRgba(0, 0, 0, 255));
    EXPECT_EQ(at(35, 40), CRgba(0, 0, 0, 255));
    EXPECT_EQ(at(29, 35), CRgba(0, 0, 0, 255));
}

namespace {

// A view that says it paints all of its pixels over what lies under it, but paints only when told to: where its
// container leaves the background out, the pixels it did not paint keep what was there.
class ClaimsOpaque : public Vesto::CView {
public:
    using CView::CView;
    // The claim is independent of what draw() does. That gap is the probe: a view that claims but
    // does not paint reveals whether the background was drawn beneath it.
    bool paintsOpaque(CPaintContext*) override { return claims; }
    void draw(CPaintContext* context) override
    {
        if (paints) {
            context->setFillColor(CRgba(200, 60, 60, 255));
            context->drawRect(size, 1);
        }
        // The flag is cleared even when nothing was painted, so the view counts as drawn in both
        // modes.
        setDirty(false);
    }
    bool claims = true;
    bool paints = true;
};

} // namespace

// The colour left behind tells the outcome. The view first paints red, then falls silent while the
// area is drawn again: red that survives means the background was skipped, green means it was
// painted over the old pixels.
TEST_F(ContainerTest, BackgroundUnderAChildThatPaintsAllOfItIsLeftOut)
{
    // A green background bitmap; a claiming view on the frame and one in a transparent container.
    ClaimsOpaque* direct = nullptr;
    ClaimsOpaque* nested = nullptr;
    open(200, 150, [&](CFrame* f) {
        auto* green = new CPngBitmap();
        std::vector<unsigned char> rgba;
        // The bitmap is as large as the frame, 200 x 150 pixels of four bytes, and fully opaque,
        // so wherever the background is drawn it replaces what was there.
        for (int i = 0; i < 200 * 150; ++i)
            rgba.insert(rgba.end(), {0, 200, 0, 255});
        const std::vector<unsigned char> png = encodeRgba(200, 150, rgba);
        BytesStream stream(png);
        ASSERT_TRUE(green->loadFromStream(&stream));
        f->setBackground(green);
        // The frame holds its own reference after setBackground(), so the one from new is given up
        // here.
        green->forget();
        direct = new ClaimsOpaque(rect(40, 40, 100, 100));
        f->addView(direct);
        container = new CViewContainer(rect(110, 20, 190, 140), nullptr);
        container->setTransparency(true);
        f->addView(container);
        nested = new ClaimsOpaque(rect(10, 10, 60, 100));
        container->addView(nested);
    });
    const CRgba painted(200, 60, 60, 255), background(0, 200, 0, 255);
    // Checks the starting picture before any case runs. The nested view starts at (110 + 10, 20 +
    // 10) = (120, 30) in the frame, so (130, 40) is inside it; (105, 50) lies between the direct
    // view and the container.
    ASSERT_EQ(at(50, 50), painted);
    ASSERT_EQ(at(130, 40), painted);
    ASSERT_EQ(at(105, 50), background);

    struct Case {
        const char* what;
        ClaimsOpaque* view;
        CViewRect area;          // drawn by the frame (its clip admits the far column and row)
        std::function<void()> change;
        bool backgroundDrawn;
    };
    // The background may be left out just when one visible, claiming view on whole pixels covers
    // the complete area. Drawing from column 39 fails this, since the view starts at 40; drawing a
    // part such as (50, 60, 70, 80) passes. With the right edge at 100.5 the view still contains
    // the area, yet the background is drawn.
    const Case cases[] = {
        {"the view's own rectangle", direct, rect(40, 40, 100, 100), nullptr, false},
        {"a part of it", direct, rect(50, 60, 70, 80), nullptr, false},
        {"one column more on the left", direct, rect(39, 40, 100, 100), nullptr, true},
        {"one column more on the right", direct, rect(40, 40, 101, 100), nullptr, true},
        {"the view does not claim it", direct, rect(40, 40, 100, 100), [&] { direct->claims = false; }, true},
        {"the view is hidden", direct, rect(40, 40, 100, 100), [&] { direct->setVisible(false); }, true},
        {"the view off whole pixels", direct, rect(40, 40, 100, 100),
         [&] { direct->setViewSize(rect(40, 40, 100.5, 100)); }, true},
        {"a view in a transparent container", nested, rect(120, 30, 170, 120), nullptr, false},
    };
    for (const Case& k : cases) {
        // The view paints once, then stops painting; the frame draws the area again.
        k.view->claims = true;
        // Cases change the claim, the visibility or the size of a view they share, so all of that
        // is put back first. The full redraw that follows then restores the red pixels the probe
        // relies on.
        k.view->paints = true;
        k.view->setVisible(true);
        k.view->setViewSize(k.view == direct ? rect(40, 40, 100, 100) : rect(10, 10, 60, 100));
        frame()->drawRect(nullptr, rect(0, 0, 200, 150));
        k.view->paints = false;
        if (k.change)
            k.change();
        frame()->drawRect(nullptr, k.area);
        // Ten pixels in from the corner stays inside the view in each case: the area starting at
        // (39, 40) is probed at (49, 50), the one at (50, 60) at (60, 70).
        const int x = static_cast<int>(k.area.left) + 10, y = static_cast<int>(k.area.top) + 10;
        EXPECT_EQ(at(x, y), k.backgroundDrawn ? background : painted) << k.what;
    }
}

TEST_F(ContainerTest, SetVisibleHidesAndShowsEveryChild)
{
    openWithContainer();
    RecordingView* a = addView(rect(0, 0, 10, 10), container);
    RecordingView* b = addView(rect(10, 0, 20, 10), container);
    b->setVisible(false);
    // Showing the container overwrites the children's own flags: b, hidden by itself a line
    // earlier, becomes visible again. A caller that wants a child to stay hidden must hide it
    // again afterwards.
    container->setVisible(true);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    container->setVisible(false);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(container->isVisible());
}

// Both children cover the same square, so the order of asking decides. The one added last lies on
// top and is asked first; its refusal passes the press on to the one below.
TEST_F(ContainerTest, MouseDownGoesToTheLastChildFirstAndFallsThrough)
{
    openWithContainer();
    RecordingView* below = addView(rect(0, 0, 50, 50), container);
    RecordingView* above = addView(rect(0, 0, 50, 50), container);
    above->downAnswer = Vesto::kMouseNotHandled;
    EXPECT_EQ(container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton), Vesto::kMouseHandled);
    ASSERT_EQ(above->count("down"), 1);
    ASSERT_EQ(below->count("down"), 1);
    EXPECT_EQ(below->events[0].where, CViewPoint(10, 10)) << "children get the local point";
    // The child that handled the press is captured, and the following up goes to it. That up also
    // ends the capture, which is why a second one finds no receiver.
    EXPECT_EQ(container->getMouseDownView(), below);
    EXPECT_EQ(container->onMouseUp(CViewPoint(31, 31), Vesto::kLButton), Vesto::kMouseHandled);
    EXPECT_EQ(below->count("up"), 1);
    EXPECT_EQ(container->onMouseUp(CViewPoint(31, 31), Vesto::kLButton), Vesto::kMouseNotHandled)
        << "an up without a captured down reaches nobody";
    EXPECT_EQ(below->count("up"), 1);

    // This answer stops the search just as a handled press does, so the lower child's count stays
    // at 1, but it captures nobody and the matching up would have no target.
    above->downAnswer = Vesto::kMouseHandledNoFollow;
    EXPECT_EQ(container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton), Vesto::kMouseHandledNoFollow);
    EXPECT_EQ(container->getMouseDownView(), nullptr);
    EXPECT_EQ(below->count("down"), 1);
}

TEST_F(ContainerTest, InactiveHiddenOrMouseDisabledChildrenAreSkipped)
{
    openWithContainer();
    // The target is added first and so asked last. The three children over it would take the press
    // if their state were not checked before they are asked.
    RecordingView* target = addView(rect(0, 0, 50, 50), container);
    RecordingView* inactive = addView(rect(0, 0, 50, 50), container);
    RecordingView* hidden = addView(rect(0, 0, 50, 50), container);
    RecordingView* deaf = addView(rect(0, 0, 50, 50), container);
    inactive->setActive(false);
    hidden->setVisible(false);
    deaf->setMouseEnabled(false);
    container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton);
    EXPECT_EQ(target->count("down"), 1);
    EXPECT_EQ(inactive->count("down") + hidden->count("down") + deaf->count("down"), 0);
}

TEST_F(ContainerTest, ModifierClickGoesToAControlsListenerFirst)
{
    openWithContainer();
    RecordingView* control = addView(rect(0, 0, 50, 50), container);
    control->actsAsControl = true;
    // A nonzero answer from the listener uses up the press: the control gets no down event and is
    // not captured.
    control->modifierAnswer = 1;
    EXPECT_EQ(container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton | Vesto::kShift), Vesto::kMouseHandled);
    EXPECT_EQ(control->count("modifier"), 1);
    EXPECT_EQ(control->count("down"), 0);
    EXPECT_EQ(container->getMouseDownView(), nullptr);
    // With a zero answer the listener has declined, and the same press goes on to the control as
    // an ordinary down.
    control->modifierAnswer = 0;
    container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton | Vesto::kAlt);
    EXPECT_EQ(control->count("down"), 1);
    container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton);
    EXPECT_EQ(control->count("modifier"), 2) << "no modifier held: not asked";
}

TEST_F(ContainerTest, WheelMakesTheChildTheTargetOfTheNextUp)
{
    openWithContainer();
    RecordingView* child = addView(rect(0, 0, 50, 50), container);
    RecordingView* wheelOff = addView(rect(0, 0, 50, 50), container);
    // This child lies on top and would receive the wheel first. Switching its wheel off makes the
    // container pass over it to the one below.
    wheelOff->setWheelEnabled(false);
    EXPECT_TRUE(container->onWheel(CViewPoint(30, 30), 2.0f, 0));
    EXPECT_EQ(wheelOff->count("wheel"), 0);
    ASSERT_EQ(child->count("wheel"), 1);
    EXPECT_FLOAT_EQ(child->events.back().distance, 2.0f) << "the plain form passes axis 1, unchanged";
    EXPECT_EQ(container->getMouseDownView(), child);
    // No button was ever pressed here. The up still reaches the child because the wheel stored it
    // as the mouse-down view.
    container->onMouseUp(CViewPoint(30, 30), 0);
    EXPECT_EQ(child->count("up"), 1);
}

TEST_F(ContainerTest, KeysReachEveryChildLastFirst)
{
    openWithContainer();
    RecordingView* first = addView(rect(0, 0, 5, 5), container);
    RecordingView* hidden = addView(rect(0, 0, 5, 5), container);
    hidden->setVisible(false);
    // Unlike mouse events, keys are not filtered by visibility or activity, so this child is asked
    // although it is both hidden and inactive.
    hidden->setActive(false);
    CKeyCode k;
    k.virt = Vesto::kVKeyReturn;
    // -1 means that nobody used the key, so the search runs through all children and returns -1
    // itself.
    EXPECT_EQ(container->onKeyDown(k), -1);
    EXPECT_EQ(hidden->count("keydown"), 1);
    EXPECT_EQ(first->count("keydown"), 1);
    // Any other answer ends the search and becomes the container's result. The child added last
    // answers 5, hence the first one sees no key up.
    hidden->keyAnswer = 5;
    EXPECT_EQ(container->onKeyUp(k), 5);
    EXPECT_EQ(first->count("keyup"), 0);
}

TEST_F(ContainerTest, RemovingAChildMidPressDropsEveryReferenceToIt)
{
    openWithContainer();
    RecordingView* pressed = addView(rect(0, 0, 50, 50), container);
    // Without this extra reference the removal below could destroy the view, and its event list
    // could no longer be read.
    pressed->remember(); // kept alive to see that nothing more reaches it
    container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton);
    container->onMouseMoved(CViewPoint(31, 31), Vesto::kLButton);
    ASSERT_EQ(container->getMouseDownView(), pressed);
    ASSERT_EQ(container->getMouseOverView(), pressed);
    PlatDropData files;
    files.paths = {"/tmp/a.fxp"};
    Vesto::CDragContainer dragged(&files);
    // Now the container refers to the child in three roles at once: pressed, under the mouse and
    // under the drag. Removal has to clear them together, since one left over would send later
    // events to a view that is gone.
    container->onDragEnter(&dragged, CViewPoint(30, 30));
    ASSERT_EQ(container->getDragView(), pressed);

    EXPECT_TRUE(container->removeView(pressed, true));
    EXPECT_EQ(container->getMouseDownView(), nullptr);
    EXPECT_EQ(container->getMouseOverView(), nullptr);
    EXPECT_EQ(container->getDragView(), nullptr);
    // The count is taken after the removal, so events sent by the removal itself do not matter.
    // The move, up, drag move and drop that follow must add nothing.
    const size_t seen = pressed->events.size();
    container->onMouseMoved(CViewPoint(32, 32), Vesto::kLButton);
    container->onMouseUp(CViewPoint(32, 32), Vesto::kLButton);
    container->onDragMove(&dragged, CViewPoint(32, 32));
    container->onDrop(&dragged, CViewPoint(32, 32));
    EXPECT_EQ(pressed->events.size(), seen);
    EXPECT_FALSE(pressed->getAttached());
    pressed->forget();
}

TEST_F(ContainerTest, ChildRemovedByItsOwnMouseDownIsNotCaptured)
{
    openWithContainer();
    RecordingView* other = addView(rect(0, 0, 50, 50), container);
    RecordingView* self = addView(rect(0, 0, 50, 50), container);
    // The handler empties the container while the container is still walking its children. Passing
    // false leaves the references with the test, so both views outlive the call and are released
    // at the end.
    self->onDown = [&] { container->removeAll(false); };
    EXPECT_EQ(container->onMouseDown(CViewPoint(30, 30), Vesto::kLButton), Vesto::kMouseHandled);
    // The press counts as handled, but capturing its receiver would store a view that is no longer
    // a child. The container therefore has to check again after the handler returns.
    EXPECT_EQ(container->getMouseDownView(), nullptr);
    EXPECT_EQ(container->getNbViews(), 0);
    self->forget();
    other->forget();
}

TEST_F(ContainerTest, MouseOverFollowsTheViewUnderTheMouse)
{
    openWithContainer();
    RecordingView* a = addView(rect(0, 0, 20, 20), container);
    RecordingView* b = addView(rect(40, 0, 60, 20), container);
    container->onMouseMoved(CViewPoint(30, 30), 0);
    EXPECT_EQ(a->count("entered"), 1);
    // In the frame a spans columns 20 to 40 and b 60 to 80, so one move from 30 to 70 must report
    // both the exit from a and the entry into b.
    container->onMouseMoved(CViewPoint(70, 30), 0);
    EXPECT_EQ(a->count("exited"), 1);
    EXPECT_EQ(b->count("entered"), 1);
    // Leaving the container also ends the stay in b. The point is not shifted by the container's
    // origin here, in contrast to a mouse down, where (30, 30) arrives as (10, 10).
    EXPECT_EQ(container->onMouseExited(CViewPoint(5, 5), 0), Vesto::kMouseNotImplemented);
    ASSERT_EQ(b->count("exited"), 1);
    EXPECT_EQ(b->events.back().where, CViewPoint(5, 5)) << "exited passes the point as received";
}

TEST_F(ContainerTest, DragEnterMoveDropAndLeaveFollowTheChildUnderThePoint)
{
    openWithContainer();
    RecordingView* a = addView(rect(0, 0, 20, 20), container);
    RecordingView* b = addView(rect(40, 0, 60, 20), container);
    PlatDropData files;
    files.paths = {"/x/one.fxp", "/x/two.fxp"};
    Vesto::CDragContainer dragged(&files);
    container->onDragEnter(&dragged, CViewPoint(25, 25));
    container->onDragMove(&dragged, CViewPoint(26, 26));
    // The move crosses from a to b: local (45, 5) is inside b. The container turns it into a leave
    // for a and an enter for b, so a's move count remains 1.
    container->onDragMove(&dragged, CViewPoint(65, 25));
    EXPECT_EQ(a->count("dragenter"), 1);
    EXPECT_EQ(a->count("dragmove"), 1);
    EXPECT_EQ(a->count("dragleave"), 1);
    EXPECT_EQ(b->count("dragenter"), 1);
    EXPECT_TRUE(container->onDrop(&dragged, CViewPoint(66, 26)));
    EXPECT_EQ(b->droppedItems, (std::vector<std::string>{"/x/one.fxp", "/x/two.fxp"}));
    // A drop also ends the drag for its receiver, so the leave comes after the items were
    // delivered.
    EXPECT_EQ(b->lastEvent(), "dragleave");
    // The point is local (80, 50), to the right of and below both children.
    EXPECT_FALSE(container->onDrop(&dragged, CViewPoint(100, 70))) << "nothing under the point";
}

TEST_F(ContainerTest, LookupsAndMessages)
{
    openWithContainer();
    auto* nested = new CViewContainer(rect(10, 10, 60, 60), nullptr);
    container->addView(nested);
    RecordingView* deep = addView(rect(5, 5, 15, 15), nested);
    RecordingView* plain = addView(rect(70, 10, 90, 30), container);
    EXPECT_EQ(container->getViewAt(CViewPoint(20, 20), false), nested);
    // The lookup takes container coordinates. (20, 20) is (10, 10) inside nested, which deep
    // covers from 5 to 15; with the flag set the search descends and returns deep instead of
    // nested.
    EXPECT_EQ(container->getViewAt(CViewPoint(20, 20), true), deep);
    EXPECT_EQ(container->getViewAt(CViewPoint(5, 70), true), nullptr);
    // This lookup takes the point in the parent's coordinates, so the container's origin of 20 is
    // written out as a separate term.
    EXPECT_EQ(container->getContainerAt(CViewPoint(20 + 20, 20 + 20), true), nested);
    EXPECT_EQ(container->getContainerAt(CViewPoint(20 + 80, 20 + 20), true), container) << "over a plain child";
    EXPECT_EQ(container->getContainerAt(CViewPoint(20 + 5, 20 + 75), true), container) << "over empty space";
    EXPECT_EQ(container->getView(1), plain);
    EXPECT_EQ(container->getView(2), nullptr);
    EXPECT_TRUE(container->isChild(plain));
    // Just direct children count; deep belongs to nested.
    EXPECT_FALSE(container->isChild(deep));

    // A separate string with equal characters has another address, so it is not recognised as the
    // message. Senders must use the shared constant itself.
    std::string sameCharacters = "kMsgCheckIfViewContainer";
    EXPECT_EQ(container->notify(nullptr, Vesto::kMsgCheckIfViewContainer), 1);
    EXPECT_EQ(container->notify(nullptr, sameCharacters.c_str()), 0) << "messages compare by address";

    CViewContainer detached(rect(0, 0, 10, 10), nullptr);
    // The point lies inside the rectangle, but a container that is not attached does not even
    // return itself.
    EXPECT_EQ(detached.getContainerAt(CViewPoint(1, 1), true), nullptr);
    EXPECT_EQ(detached.getViewAt(CViewPoint(1, 1), true), nullptr);
}

TEST_F(ContainerTest, AddingAndRemovingRefusesWhatItMust)
{
    openWithContainer();
    RecordingView* a = addView(rect(0, 0, 5, 5), container);
    EXPECT_FALSE(container->addView(nullptr));
    EXPECT_FALSE(container->addView(a)) << "already attached";
    auto* loose = new RecordingView(rect(0, 0, 5, 5));
    // A view that is not a child is refused and stays with the test, which releases it in the last
    // line.
    EXPECT_FALSE(container->removeView(loose, false));
    auto* first = new RecordingView(rect(0, 0, 5, 5));
    EXPECT_TRUE(container->addView(first, a)); // inserted before a: drawn first
    EXPECT_EQ(container->getView(0), first);
    EXPECT_FALSE(first->getAttached()) << "the before form only inserts";
    // The order goes from first, a to a, first. The last place is the front, because drawing
    // starts at index 0 and mouse events start at the end.
    container->bringToFront(first);
    EXPECT_EQ(container->getView(1), first);
    auto* mouseless = new RecordingView(rect(0, 0, 5, 5));
    // This form sets the mouseable area and the mouse flag along with adding, so the area can be
    // smaller than the view.
    EXPECT_TRUE(container->addView(mouseless, rect(1, 1, 2, 2), false));
    EXPECT_FALSE(mouseless->getMouseEnabled());
    EXPECT_EQ(mouseless->getMouseableArea(), rect(1, 1, 2, 2));
    loose->forget();
}

TEST_F(ContainerTest, CopyTakesDetachedCopiesOfTheChildren)
{
    openWithContainer();
    container->setBackgroundColor(Vesto::redColor);
    addView(rect(0, 0, 5, 5), container);
    auto* nested = new CViewContainer(rect(10, 10, 20, 20), nullptr);
    container->addView(nested);
    // The source is attached, but the copy and its children are not, so the copy can be added
    // elsewhere. It belongs to the caller, who must forget it.
    Vesto::CView* copy = container->newCopy();
    ASSERT_NE(copy, nullptr);
    auto* copied = static_cast<CViewContainer*>(copy);
    EXPECT_FALSE(copied->getAttached());
    EXPECT_EQ(copied->getNbViews(), 2);
    EXPECT_FALSE(copied->getView(0)->getAttached());
    EXPECT_EQ(copied->getBackgroundColor(), Vesto::redColor);
    // A nested container is copied as a container, not reduced to a plain view.
    EXPECT_TRUE(copied->getView(1)->isTypeOf("CViewContainer"));
    copy->forget();
}
