// The DPC pattern editor in a headless frame, on the band pattern itself: handles placed from the pattern and
// smoothed 64 % per draw, joined handles split left and right, overlapping boxes in index order, level drags
// (flipped too) that leave a still press alone and follow the mouse pixel for pixel, curve drags (a still press
// changes nothing, 400 pixels span the range, up raises the handle on either slope), the play marker, the veil
// while inactive, and the view marked dirty at every drag step.
#include "editor/bands/CAHRDisplay.h"
#include "editor/common/EditorLayout.h"
#include "engine/dynamics/CDpcPattern.h"
#include "support/MeterViewsSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/VestoEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ToolkitTest;
using MeterTest::makeProperty;
using MeterTest::near;
using MeterTest::describe;

namespace {

const CViewRect kEditorRect = MeterTest::at(EditorLayout::kDpcPatternEditor);
// The plotting area of kEditorRect: (7.5, 22.5) to (131.5, 82.5), half height 30, centre line 52.5; step k's start
// at x = 8 + 31 k, its curve handle 15.5 further right.
constexpr double kCentre = 52.5;
constexpr double kHalf = 30.0;

class DpcEditorTest : public EditorFixture {
protected:
    void openWith(const CViewRect& rect = kEditorRect, bool withPattern = true)
    {
        open(160, 110, [&](CFrame* frame) {
            under = addView(CViewRect(0, 0, 160, 110));
            under->colour = CRgba(40, 40, 60, 255);
            CAHRDisplay::CInfo info;
            info.rect = rect;
            info.flipProperty = flip.get();
            info.activeParameter = active.get();
            info.pattern = withPattern ? &pattern : nullptr;
            info.create();
            view = static_cast<CAHRDisplay*>(info.result);
            frame->addView(view);
        });
        settle();
    }
    // Redraws until the handles have caught up with the pattern.
    void settle(int draws = 30)
    {
        for (int i = 0; i < draws; ++i) {
            view->setDirty(true);
            pumpUi();
        }
    }
    float level(int step) { return pattern.getStep(step).level; }
    float curve(int step) { return pattern.getStep(step).curve; }
    float end(int step) { return pattern.getStep(step).end; }
    CRgba pixel(int x, int y) { return offscreenPixel(frame(), x, y); }
    // A press, moves and a release through the window, as the user makes them.
    void dragBy(int x, int y, int dy)
    {
        press(window(), x, y);
        const int steps = std::abs(dy);
        for (int i = 1; i <= steps; ++i)
            move(window(), x, y + (dy > 0 ? i : -i));
        release(window(), x, y + dy);
        settle();
    }

    DSP::CDpcPattern pattern;
    std::unique_ptr<Norix::CProperty> flip = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    std::unique_ptr<Norix::CProperty> active = makeProperty(0.0f, 1.0f, 1.0f, Norix::CProperty::kTypeOnOff);
    RecordingView* under = nullptr;
    CAHRDisplay* view = nullptr;
};

} // namespace

TEST_F(DpcEditorTest, HandlesSitOnTheEnvelope)
{
    pattern.setStep(0, 0.55f, 0.0f, -0.55f);
    pattern.setStep(1, 1.0f, 10.0f, -1.0f);
    openWith();
    EXPECT_EQ(view->getInnerRect(), CViewRect(7.5, 22.5, 131.5, 82.5));
    const struct {
        int handle;
        double x, y;
        bool curve;
    } cases[] = {
        {0, 8.0, 36.0, false},  // 52.5 - (floor(0.55 * 30) + 0.5)
        {2, 39.0, 69.0, false}, // 52.5 + 16.5
        {1, 23.5, 37.0 + 33.0 * 0.5, true},
        {3, 39.0, 22.0, false},
        {5, 70.0, 82.0, false},  // -1: 52.5 + (floor(-30) + 0.5)
        {4, 54.5, 23.0 + 60.0 * (1.0 - 0.5 * 11.0 / 6.0), true},
        {9, 101.0, 52.0, false}, // a flat step on the centre line (joined with the flat step before it)
        {11, 132.0, 52.0, false},
    };
    for (const auto& c : cases) {
        const CAHRDisplay::Handle& h = view->getHandle(c.handle);
        EXPECT_NEAR(h.centre.x, c.x, 1e-4) << c.handle;
        EXPECT_NEAR(h.centre.y, c.y, 1e-4) << c.handle;
        EXPECT_EQ(h.curveHandle, c.curve);
        const double half = c.curve ? 8.0 : 4.0;
        if (h.joined)
            continue;
        EXPECT_EQ(h.box, CViewRect(h.centre.x - half, h.centre.y - half, h.centre.x + half, h.centre.y + half))
            << c.handle;
    }
    EXPECT_EQ(view->getHandle(1).direction, 1.0f);  // falls on screen
    EXPECT_EQ(view->getHandle(4).direction, 1.0f);
}

TEST_F(DpcEditorTest, TouchingHandlesJoinAndSplitLeftAndRight)
{
    // Step 0's end against step 1's start: the same level, 8 pixels apart (boxes touching), 9 apart.
    const struct {
        float endLevel, startLevel;
        bool joined;
    } cases[] = {{0.55f, 0.55f, true}, {0.55f, 0.28f, true}, {0.55f, 0.25f, false}, {0.55f, -0.5f, false}};
    for (const auto& c : cases) {
        pattern.setStep(0, 0.0f, 0.0f, c.endLevel);
        pattern.setStep(1, c.startLevel, 0.0f, 0.0f);
        openWith();
        const CAHRDisplay::Handle& endHandle = view->getHandle(2);
        const CAHRDisplay::Handle& startHandle = view->getHandle(3);
        EXPECT_EQ(endHandle.joined, c.joined) << c.startLevel;
        EXPECT_EQ(startHandle.joined, c.joined);
        EXPECT_FALSE(view->getHandle(0).joined);
        EXPECT_FALSE(view->getHandle(11).joined);
        if (c.joined) {
            EXPECT_EQ(endHandle.box.left, 34.0);
            EXPECT_EQ(endHandle.box.right, 38.0);
            EXPECT_EQ(startHandle.box.left, 39.0);
            EXPECT_EQ(startHandle.box.right, 43.0);
            // The end drawn red, the start green, a line between them.
            const int y = static_cast<int>(endHandle.centre.y);
            EXPECT_TRUE(near(pixel(35, y), CRgba(184, 45, 45, 255), 0)) << describe(pixel(35, y));
            const int ys = static_cast<int>(startHandle.centre.y);
            EXPECT_TRUE(near(pixel(41, ys), CRgba(96, 153, 86, 255), 0)) << describe(pixel(41, ys));
            // A press on the left part takes the end, on the right part the next start.
            press(window(), 36, y);
            EXPECT_EQ(view->getGrabbedHandle(), 2);
            release(window(), 36, y);
            press(window(), 40, ys);
            EXPECT_EQ(view->getGrabbedHandle(), 3);
            release(window(), 40, ys);
        } else {
            EXPECT_EQ(endHandle.box.right - endHandle.box.left, 8.0);
            const int y = static_cast<int>(endHandle.centre.y);
            EXPECT_TRUE(near(pixel(36, y), CRgba(161, 163, 193, 200), 1) ||
                        pixel(36, y).red > 120) << describe(pixel(36, y));
        }
        editor->close();
        editor.reset();
        pumpUi();
    }
}

TEST_F(DpcEditorTest, AStillPressLeavesLevelsAndCurvesAlone)
{
    const float levels[] = {0.55f, 0.5f, -0.3f, 0.123f, 1.0f, -1.0f};
    for (float value : levels) {
        pattern.setStep(1, value, -12.5f, -value);
        openWith();
        for (int handle : {3, 4, 5}) {
            const CAHRDisplay::Handle& h = view->getHandle(handle);
            // Inside the box whether or not the handle is joined with its neighbour.
            const int x = static_cast<int>(std::floor(h.centre.x)) + (handle == 3 ? 1 : (handle == 5 ? -2 : 0));
            const int y = static_cast<int>(std::floor(h.centre.y));
            press(window(), x, y);
            EXPECT_EQ(view->getGrabbedHandle(), handle);
            release(window(), x, y);
            EXPECT_EQ(level(1), value) << value;
            EXPECT_EQ(curve(1), -12.5f);
            EXPECT_EQ(end(1), -value);
        }
        editor->close();
        editor.reset();
        pumpUi();
    }
}

TEST_F(DpcEditorTest, LevelDragsFollowTheMousePixelForPixel)
{
    pattern.setStep(0, 0.55f, 0.0f, 0.0f);
    openWith();
    // The handle's row is 16 pixels above the centre line; up 10 rows is 26 / 30.
    dragBy(8, 36, -10);
    EXPECT_FLOAT_EQ(level(0), 26.0f / 30.0f);
    dragBy(8, static_cast<int>(view->getHandle(0).centre.y), 3);
    EXPECT_FLOAT_EQ(level(0), 23.0f / 30.0f);
    // Past the plotting area the level stops at the ends of its range.
    dragBy(8, static_cast<int>(view->getHandle(0).centre.y), -40);
    EXPECT_FLOAT_EQ(level(0), 1.0f);
    EXPECT_EQ(end(0), 0.0f);
}

TEST_F(DpcEditorTest, FlippedLevelsAreDrawnUpsideDownAndDraggingUpLowersThem)
{
    pattern.setStep(0, 1.0f, 0.0f, 0.55f);
    flip->setValue(1.0f);
    openWith();
    EXPECT_TRUE(view->isFlipped());
    EXPECT_DOUBLE_EQ(view->getHandle(0).centre.y, kCentre + 30.5); // +1 at the bottom
    EXPECT_DOUBLE_EQ(view->getHandle(2).centre.y, kCentre + 16.5);
    dragBy(39, 69, -10);
    EXPECT_FLOAT_EQ(end(0), 6.0f / 30.0f); // 16 rows below the centre, up 10: 6 rows
    flip->setValue(0.0f);
    settle();
    EXPECT_FALSE(view->isFlipped());
    EXPECT_DOUBLE_EQ(view->getHandle(0).centre.y, kCentre - 30.5);
}

TEST_F(DpcEditorTest, CurveDragsSpanTheRangeInFourHundredPixels)
{
    // Step 0 falls on screen, step 1 rises.
    pattern.setStep(0, 0.55f, -30.0f, -0.55f);
    pattern.setStep(1, -0.55f, 0.0f, 0.55f);
    openWith();
    for (int step : {0, 1}) {
        const int index = 3 * step + 1;
        const CViewPoint at = view->getHandle(index).centre;
        const float direction = view->getHandle(index).direction;
        EXPECT_EQ(direction, step == 0 ? 1.0f : -1.0f);
        const float before = curve(step);
        // The view's own handlers: the drag runs far past the window.
        EXPECT_EQ(view->onMouseDown(at, Vesto::kLButton), Vesto::kMouseHandled);
        EXPECT_EQ(view->getGrabbedHandle(), index);
        EXPECT_EQ(curve(step), before);
        const double y0 = view->getHandle(index).centre.y;
        view->onMouseMoved(CViewPoint(at.x, at.y - 100.0), Vesto::kLButton);
        EXPECT_NEAR(curve(step), std::clamp(before + 15.0f * direction, -30.0f, 30.0f), 1e-4);
        view->onMouseUp(CViewPoint(at.x, at.y - 100.0), Vesto::kLButton);
        settle();
        EXPECT_LT(view->getHandle(index).centre.y, y0) << "dragging up raises the handle, step " << step;
    }
    // 400 pixels: the whole range.
    pattern.setStep(0, 0.55f, -30.0f, -0.55f);
    settle();
    const CViewPoint at = view->getHandle(1).centre;
    view->onMouseDown(at, Vesto::kLButton);
    view->onMouseMoved(CViewPoint(at.x, at.y - 200.0), Vesto::kLButton);
    EXPECT_NEAR(curve(0), 0.0f, 1e-4);
    view->onMouseMoved(CViewPoint(at.x, at.y - 400.0), Vesto::kLButton);
    EXPECT_FLOAT_EQ(curve(0), 30.0f);
    view->onMouseMoved(CViewPoint(at.x, at.y - 900.0), Vesto::kLButton);
    EXPECT_FLOAT_EQ(curve(0), 30.0f);
    EXPECT_FLOAT_EQ(view->getValue(), 1.0f);
    view->onMouseUp(at, Vesto::kLButton);
}

TEST_F(DpcEditorTest, OverlappingBoxesGoToTheStartThenTheCurveThenTheEnd)
{
    // A narrow editor with a flat pattern: step boxes overlap (40 pixels for four steps).
    openWith(CViewRect(0, 0, 50, 70));
    EXPECT_EQ(view->getHandle(0).box, CViewRect(2, 31, 10, 39));
    EXPECT_EQ(view->getHandle(1).box, CViewRect(3, 28, 19, 44));
    const struct {
        double x, y;
        int handle;
    } cases[] = {
        {8, 35, 0},    // start and curve: the start
        {13, 35, 1},   // curve and (split) end: the curve
        {19.5, 35, 3}, // past the curve's box: the next start
        {1, 35, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view->handleAt(CViewPoint(c.x, c.y)), c.handle) << c.x;
        view->onMouseDown(CViewPoint(c.x, c.y), Vesto::kLButton);
        EXPECT_EQ(view->getGrabbedHandle(), c.handle);
    }
    // A press without the left button lets go.
    EXPECT_EQ(view->onMouseDown(CViewPoint(8, 35), Vesto::kRButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(view->getGrabbedHandle(), -1);
}

TEST_F(DpcEditorTest, HandlesMoveSixtyFourPercentOfTheWayPerDraw)
{
    openWith();
    pattern.setStep(0, 1.0f, 0.0f, 0.0f);
    view->setDirty(true);
    pumpUi();
    EXPECT_NEAR(view->getHandle(0).displayValue, 0.64f, 1e-6);
    view->setDirty(true);
    pumpUi();
    EXPECT_NEAR(view->getHandle(0).displayValue, 0.8704f, 1e-6);
}

TEST_F(DpcEditorTest, InactiveIsVeiledAndTheMarkerShowsThePlayPosition)
{
    openWith();
    const CRgba plain = pixel(20, 70);
    EXPECT_TRUE(near(plain, CRgba(40, 40, 60, 255), 0)) << describe(plain);
    active->setValue(0.0f);
    pumpUi();
    EXPECT_TRUE(near(pixel(20, 70), CRgba(40 * 195 / 255, 40 * 195 / 255, 60 * 195 / 255, 255), 1))
        << describe(pixel(20, 70));
    // Outside the view nothing is veiled.
    EXPECT_TRUE(near(pixel(1, 70), CRgba(40, 40, 60, 255), 0));
    active->setValue(1.0f);
    pumpUi();

    // The marker, written as the meter update does from the audio thread (between two step dividers).
    EXPECT_TRUE(near(pixel(57, 30), CRgba(40, 40, 60, 255), 0)) << describe(pixel(57, 30));
    view->setPlayPosition(50.0f / 124.0f);
    view->setDirty(true);
    pumpUi();
    const CRgba marker = pixel(57, 30); // 7.5 + 50 = 57.5
    EXPECT_GT(marker.red, 100) << describe(marker);
}

TEST_F(DpcEditorTest, EveryDragStepMarksTheView)
{
    pattern.setStep(0, 0.55f, 5.0f, 0.0f);
    openWith();
    press(window(), 8, 36);
    pumpUi();
    ASSERT_FALSE(view->isDirty());
    for (int i = 1; i <= 3; ++i) {
        move(window(), 8, 36 - i);
        EXPECT_TRUE(view->isDirty()) << "level step " << i;
        pumpUi();
        EXPECT_FALSE(view->isDirty());
    }
    release(window(), 8, 33);
    const CViewPoint b = view->getHandle(1).centre;
    press(window(), static_cast<int>(b.x), static_cast<int>(b.y));
    pumpUi();
    move(window(), static_cast<int>(b.x), static_cast<int>(b.y) - 4);
    EXPECT_TRUE(view->isDirty()) << "curve step";
    release(window(), static_cast<int>(b.x), static_cast<int>(b.y) - 4);
}

TEST_F(DpcEditorTest, WithoutAPatternOnlyTheGridAndNoHandle)
{
    openWith(kEditorRect, false);
    EXPECT_EQ(view->onMouseDown(CViewPoint(8, 52), Vesto::kLButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(view->getHandle(0).box, CViewRect());
    // The grid's centre line and the outline, in pale blue over the background.
    EXPECT_FALSE(near(pixel(20, 52), CRgba(40, 40, 60, 255), 0));
    EXPECT_TRUE(near(pixel(20, 60), CRgba(40, 40, 60, 255), 0));
}

TEST_F(DpcEditorTest, CopiesTakeTheirOwnReferencesAndListen)
{
    MeterTest::BitmapRef handles = MeterTest::solidBitmap(16, 32, CRgba(200, 200, 200, 255));
    CAHRDisplay::CInfo info;
    info.rect = kEditorRect;
    info.flipProperty = flip.get();
    info.pattern = &pattern;
    info.handleBitmap = handles.get();
    info.create();
    std::unique_ptr<CAHRDisplay> original(static_cast<CAHRDisplay*>(info.result));
    const int references = handles->getNbReference();
    std::unique_ptr<CAHRDisplay> copy(static_cast<CAHRDisplay*>(original->newCopy()));
    EXPECT_EQ(handles->getNbReference(), references + 1);
    EXPECT_STREQ(copy->getClassName(), "CAHRDisplay");
    original.reset();
    flip->setValue(1.0f);
    EXPECT_TRUE(copy->isFlipped());
    copy.reset();
    EXPECT_EQ(handles->getNbReference(), references - 1);
    EXPECT_EQ(flip->getListenerCount(), 0);
}
