// The frame: its queue of dirty rectangles, the redraw cycle that draws only what is queued, the whole-frame
// request, repaint requests to the window, sizes, edits and tempo through the editor.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/views/IFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ToolkitTest;

class FrameTest : public EditorFixture {
protected:
    void SetUp() override { open(200, 150); }
    // The window's invalid area (what the next paint copies).
    PlatRect invalidArea() { return window()->getInvalidArea(); }
};

TEST_F(FrameTest, OpenDrawsTheWholeFrameOnceAndThenOnlyWhatIsQueued)
{
    RecordingView* a = addView(rect(10, 10, 20, 20));
    RecordingView* b = addView(rect(100, 100, 120, 120));
    pumpUi();
    EXPECT_EQ(a->drawCount, 1);
    EXPECT_EQ(b->drawCount, 1);
    a->setDirty(true);
    pumpUi();
    EXPECT_EQ(a->drawCount, 2);
    EXPECT_EQ(b->drawCount, 1);
    EXPECT_FALSE(a->isDirty());
    pumpUi();
    EXPECT_EQ(a->drawCount, 2) << "nothing queued, nothing drawn";
}

TEST_F(FrameTest, SixtyFiveRectanglesBecomeOneWholeFrameRedraw)
{
    RecordingView* view = addView(rect(150, 100, 160, 110));
    pumpUi();
    for (int i = 0; i < 64; ++i)
        frame()->addDirtyRect(rect(i, 0, i + 1, 1));
    EXPECT_EQ(frame()->getPendingRectCount(), 64);
    EXPECT_FALSE(frame()->isDirty());
    frame()->addDirtyRect(rect(0, 50, 1, 51));
    EXPECT_EQ(frame()->getPendingRectCount(), 64) << "the 65th is not stored";
    EXPECT_TRUE(frame()->isDirty());
    const int draws = view->drawCount;
    pumpUi();
    EXPECT_EQ(view->drawCount, draws + 1) << "one whole-frame redraw reaches every view";
    EXPECT_EQ(frame()->getPendingRectCount(), 0);
    EXPECT_FALSE(frame()->isDirty());
}

TEST_F(FrameTest, DuplicatesAndContainedRectanglesAreDropped)
{
    pumpUi();
    frame()->addDirtyRect(rect(10, 10, 50, 50));
    frame()->addDirtyRect(rect(10, 10, 50, 50));
    frame()->addDirtyRect(rect(20, 20, 50, 30));
    EXPECT_EQ(frame()->getPendingRectCount(), 1);
    frame()->addDirtyRect(rect(0, 0, 60, 60)); // contains the pending one: both stay
    EXPECT_EQ(frame()->getPendingRectCount(), 2);
    EXPECT_TRUE(frame()->isRectPending(rect(30, 30, 40, 40)));
    EXPECT_FALSE(frame()->isRectPending(rect(55, 55, 70, 70)));
}

TEST_F(FrameTest, ADrawWithNothingPendingAsksForNoRepaint)
{
    pumpUi();
    pumpUi();
    ASSERT_TRUE(invalidArea().isEmpty());
    editor->idle();
    EXPECT_TRUE(invalidArea().isEmpty());
    // A pending rectangle of zero width draws nothing, and nothing is repainted for it.
    frame()->addDirtyRect(rect(30, 30, 30, 60));
    editor->idle();
    EXPECT_EQ(frame()->getPendingRectCount(), 0);
    EXPECT_TRUE(invalidArea().isEmpty());
}

// The window repaints what was drawn and nothing else: each drawn rectangle with the far column and row the
// canvas's inclusive clip reaches (edges truncated), or the whole frame after a whole-frame redraw.
TEST_F(FrameTest, TheWindowRepaintsEachDrawnRectangle)
{
    RecordingView* a = addView(rect(10, 10, 20, 20));
    RecordingView* b = addView(rect(100.5, 90.25, 140.75, 120));
    pumpUi();
    pumpUi();
    ASSERT_TRUE(invalidArea().isEmpty());
    a->setDirty(true);
    b->setDirty(true);
    editor->idle();
    const PlatRectList& rects = window()->getInvalidRects();
    ASSERT_EQ(rects.count(), 2);
    const PlatRect first = rects[0].left == 10 ? rects[0] : rects[1];
    const PlatRect second = rects[0].left == 10 ? rects[1] : rects[0];
    EXPECT_EQ(first.top, 10);
    EXPECT_EQ(first.right, 21);
    EXPECT_EQ(first.bottom, 21);
    EXPECT_EQ(second.left, 100);
    EXPECT_EQ(second.top, 90);
    EXPECT_EQ(second.right, 141);
    EXPECT_EQ(second.bottom, 121);
    plat_window_pump();
    // At the frame's edge the repaint stops with the frame; a whole-frame redraw repaints the whole window.
    RecordingView* edge = addView(rect(190, 140, 200, 150));
    pumpUi();
    edge->setDirty(true);
    editor->idle();
    ASSERT_EQ(window()->getInvalidRects().count(), 1);
    EXPECT_EQ(invalidArea().right, 200);
    EXPECT_EQ(invalidArea().bottom, 150);
    plat_window_pump();
    frame()->setDirty(true);
    editor->idle();
    EXPECT_EQ(window()->getInvalidRects().area(), 200 * 150);
}

// A partial redraw gives the pixels of a whole redraw: whatever a marked view's rectangle held before (here, in the
// offscreen and on the window), every view that meets it is drawn there again in drawing order, clipped to it: the
// views behind it and inside it, and those above it, in other containers too. Half-transparent views over
// fractional edges show any view that would be drawn twice or not at all.
TEST_F(FrameTest, APartialRedrawGivesThePixelsOfAWholeRedraw)
{
    frame()->setBackgroundColor(CRgba(10, 20, 30, 255));
    auto* box = new Vesto::CViewContainer(rect(20, 30, 150, 120), frame());
    box->setBackgroundColor(CRgba(40, 40, 90, 255));
    frame()->addView(box);
    addView(rect(10.5, 10, 70, 50.5), box)->colour = CRgba(220, 200, 40, 160);
    auto* nested = new Vesto::CViewContainer(rect(60, 40, 120, 85), frame());
    nested->setTransparency(true);
    box->addView(nested);
    RecordingView* deep = addView(rect(5, 5, 40, 30), nested);
    deep->colour = CRgba(250, 90, 10, 200);
    RecordingView* straddling = addView(rect(70, 15, 110, 45)); // above the box, over its top edge
    straddling->colour = CRgba(30, 220, 120, 128);
    addView(rect(95.25, 20.5, 140, 38), box)->colour = CRgba(200, 200, 255, 90); // inside the box, under it
    auto* above = new Vesto::CViewContainer(rect(130, 90, 190, 140), frame());
    above->setTransparency(true);
    frame()->addView(above);
    RecordingView* corner = addView(rect(0, 0, 40, 20), above); // over the box's bottom right corner
    corner->colour = CRgba(120, 20, 220, 100);
    addView(rect(5.5, 12.25, 30, 45), above)->colour = CRgba(255, 255, 255, 70);
    pumpUi();
    pumpUi();

    Vesto::CWin32Bitmap* offscreen = frame()->getOffscreen();
    const PlatSurface& surface = window()->getSurface();
    const auto offscreenPixels = [&] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                uint32_t v;
                memcpy(&v, offscreen->imageRow(y) + 4 * x, 4);
                pixels.push_back(v);
            }
        return pixels;
    };
    const auto surfacePixels = [&] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                uint32_t v;
                memcpy(&v, surface.pixels + y * surface.stride + 4 * x, 4);
                pixels.push_back(v);
            }
        return pixels;
    };
    const std::vector<uint32_t> whole = offscreenPixels();
    ASSERT_EQ(surfacePixels(), whole);

    Vesto::CView* const marked[] = {box, nested, deep, straddling, above, corner};
    for (Vesto::CView* view : marked) {
        SCOPED_TRACE(view == box ? "box" : view == nested ? "nested" : view == deep ? "deep" :
                     view == straddling ? "straddling" : view == above ? "above" : "corner");
        CViewRect r;
        view->getVisibleSize(r);
        Vesto::offsetRectToAncestor(frame(), view, r);
        for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
            memset(offscreen->imageRow(y) + 4 * static_cast<int>(r.left), 0xA5,
                   4 * static_cast<size_t>(r.getWidth()));
            memset(surface.pixels + y * surface.stride + 4 * static_cast<int>(r.left), 0x5A,
                   4 * static_cast<size_t>(r.getWidth()));
        }
        view->setDirty(true);
        pumpUi();
        EXPECT_EQ(offscreenPixels(), whole);
        EXPECT_EQ(surfacePixels(), whole);
    }
}

TEST_F(FrameTest, InvalidKeepsAPendingWholeFrameRedraw)
{
    RecordingView* view = addView(rect(10, 10, 20, 20));
    pumpUi();
    frame()->setDirty(true);
    frame()->invalid();
    EXPECT_TRUE(frame()->isDirty());
    const int draws = view->drawCount;
    pumpUi();
    EXPECT_EQ(view->drawCount, draws + 1);
}

TEST_F(FrameTest, FrameCannotBeCopied)
{
    EXPECT_EQ(frame()->newCopy(), nullptr);
    static_assert(!std::is_copy_constructible_v<CFrame>, "a frame owns its window, canvas and offscreen");
}

TEST_F(FrameTest, TempoAndEditsGoThroughTheEditorToTheEffect)
{
    effect.tempo = 133.0f;
    EXPECT_FLOAT_EQ(frame()->getTempo(), 133.0f);
    Norix::CProperty property;
    property.setId(7);
    frame()->beginEdit(&property);
    frame()->performEdit(&property);
    frame()->endEdit(&property);
    frame()->performEdit(nullptr);
    EXPECT_EQ(effect.edits, (std::vector<std::string>{"begin:7", "perform:7", "end:7"}));

    CFrame lone(rect(0, 0, 10, 10), hostWindow(), nullptr);
    EXPECT_FLOAT_EQ(lone.getTempo(), -1.0f);
    lone.beginEdit(&property); // without an editor: nothing
    EXPECT_EQ(effect.edits.size(), 3u);
    TestEditor noEffect(nullptr);
    EXPECT_FLOAT_EQ(noEffect.getTempo(), 0.0f);
}

TEST_F(FrameTest, SetSizeResizesTheWindowAndRedrawsEverything)
{
    pumpUi();
    EXPECT_TRUE(frame()->setSize(300, 200));
    EXPECT_EQ(window()->getWidth(), 300);
    EXPECT_EQ(window()->getHeight(), 200);
    EXPECT_TRUE(frame()->isDirty());
    EXPECT_EQ(frame()->getViewSize(), rect(0, 0, 200, 150)) << "the frame keeps its size";
    CViewRect size;
    EXPECT_TRUE(frame()->getSize(size));
    EXPECT_EQ(size, rect(0, 0, 300, 200));
    double x = -1, y = -1;
    EXPECT_TRUE(frame()->getPosition(x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST_F(FrameTest, DrawRectOutsideTheCycleDrawsWithoutARepaint)
{
    RecordingView* view = addView(rect(10, 10, 20, 20));
    pumpUi();
    pumpUi();
    const int draws = view->drawCount;
    frame()->drawRect(nullptr, rect(0, 0, 50, 50));
    EXPECT_EQ(view->drawCount, draws + 1);
    EXPECT_TRUE(invalidArea().isEmpty());
    // The editor's draw takes the corners in any order.
    const CViewRect reversed(50, 50, 0, 0);
    editor->draw(&reversed);
    EXPECT_EQ(view->drawCount, draws + 2);
    // The editor's draw has no screen of its own: the window repaints what it drew.
    EXPECT_EQ(invalidArea().right, 51);
    EXPECT_EQ(invalidArea().bottom, 51);
    plat_window_pump();
    const CViewRect elsewhere(100, 100, 50, 50);
    editor->draw(&elsewhere);
    EXPECT_EQ(view->drawCount, draws + 2);
}

TEST_F(FrameTest, RepaintCopiesTheOffscreenToTheWindow)
{
    frame()->setBackgroundColor(CRgba(10, 20, 30, 255));
    addView(rect(40, 30, 60, 50));
    pumpUi();
    pumpUi();
    const PlatSurface& surface = window()->getSurface();
    for (int y = 0; y < 150; y += 7) {
        for (int x = 0; x < 200; x += 5)
            ASSERT_EQ(surfacePixel(surface, x, y), offscreenPixel(frame(), x, y)) << x << "," << y;
    }
    EXPECT_EQ(surfacePixel(surface, 45, 35), CRgba(200, 60, 60, 255));
    EXPECT_EQ(surfacePixel(surface, 5, 5), CRgba(10, 20, 30, 255));
}

TEST_F(FrameTest, RemovedViewsLeaveNoFocusOrMouseOverBehind)
{
    RecordingView* view = addView(rect(10, 10, 20, 20));
    view->setWantsFocus(true);
    frame()->setFocusView(view);
    frame()->onMouseMoved(CViewPoint(15, 15), 0);
    ASSERT_EQ(frame()->getMouseOverView(), view);
    EXPECT_TRUE(frame()->removeView(view, true));
    EXPECT_EQ(frame()->getFocusView(), nullptr);
    EXPECT_EQ(frame()->getMouseOverView(), nullptr);
}
