// The platform frame over the headless window: raw input translated into the frame's events (button word, capture,
// focus, leave, wheel, keys and the key table, zoom), cursors, repaint requests, paints and drops.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "toolkit/platform/CDragContainer.h"
#include "toolkit/platform/CFrameWin32.h"

#include <gtest/gtest.h>

#include <map>

using namespace ToolkitTest;

// Every test starts with a newly opened 200 x 150 editor whose view and window coordinates match
// one to one, so a point such as x = 250 lies outside the window. The zoom test has a fixture of
// its own because it sets the zoom before opening.
class PlatformFrameTest : public EditorFixture {
protected:
    void SetUp() override { open(200, 150); }
    void TearDown() override
    {
        // The swap setting is made without naming a window, so it would outlast this test and turn
        // the left presses of later tests into physical right ones.
        plat_window_set_buttons_swapped(false);
        EditorFixture::TearDown();
    }
};

TEST_F(PlatformFrameTest, SwappedButtonsGiveTheLogicalLeftBothWays)
{
    plat_window_set_buttons_swapped(true);
    RecordingView* view = addView(rect(0, 0, 100, 100));
    // The physical right button is the logical left: the back end reports it as left.
    press(window(), 10, 10, kPlatButtonLeft);
    ASSERT_EQ(view->count("down"), 1);
    EXPECT_EQ(view->events[0].buttons, Vesto::kLButton);
    // The window keeps the physical button while the event carried the logical one. The frame
    // therefore has to swap again when asked for its current buttons, or the event and the query
    // would disagree.
    EXPECT_EQ(window()->getPhysicalButtons(), kPlatButtonRight);
    EXPECT_EQ(frame()->getCurrentMouseButtons(), Vesto::kLButton);
    release(window(), 10, 10, kPlatButtonLeft);
    EXPECT_EQ(frame()->getCurrentMouseButtons(), 0);
}

TEST_F(PlatformFrameTest, ButtonWordsAndCaptureOnlyForAnswerOne)
{
    RecordingView* view = addView(rect(0, 0, 100, 100));
    // With this answer the press counts as handled, but the view does not want to follow the
    // mouse, so no capture may be taken.
    view->downAnswer = Vesto::kMouseHandledNoFollow;
    press(window(), 10, 10, kPlatButtonLeft, 0, true);
    // The double click requested by the last argument of press arrives as one more bit in the
    // word, next to the button.
    EXPECT_EQ(view->events.back().buttons, Vesto::kLButton | Vesto::kDoubleClick);
    EXPECT_FALSE(window()->hasCapture());
    EXPECT_TRUE(window()->hasFocus()) << "a click gives the window the keyboard focus";
    release(window(), 10, 10);
    view->downAnswer = Vesto::kMouseHandled;
    press(window(), 10, 10, kPlatButtonRight, kPlatModAlt | kPlatModShift);
    EXPECT_EQ(view->events.back().buttons, Vesto::kRButton | Vesto::kAlt | Vesto::kShift);
    EXPECT_TRUE(window()->hasCapture());
    // The right button is still down, so the word has to name both buttons: it describes all that
    // is held, not just the button that caused the event.
    press(window(), 10, 10, kPlatButtonX1, kPlatModAlt | kPlatModShift);
    EXPECT_EQ(view->events.back().buttons, Vesto::kRButton | Vesto::kButton4 | Vesto::kAlt | Vesto::kShift);
    // No release of the right button has been sent, yet this one button up is enough to end the
    // capture.
    release(window(), 10, 10, kPlatButtonX1);
    EXPECT_FALSE(window()->hasCapture()) << "released at the button up";
}

TEST_F(PlatformFrameTest, WheelNotchesAndFineSteps)
{
    RecordingView* view = addView(rect(0, 0, 100, 100));
    // The distance is the raw value divided by 120, one notch. A raw 40 gives 0.3333, so fine
    // steps arrive as fractions and are neither rounded off nor saved up until a notch is full.
    wheel(window(), 10, 10, 120);
    wheel(window(), 10, 10, -120);
    wheel(window(), 10, 10, 40);
    ASSERT_EQ(view->count("wheel"), 3);
    EXPECT_FLOAT_EQ(view->events[0].distance, 1.0f);
    EXPECT_FLOAT_EQ(view->events[1].distance, -1.0f);
    EXPECT_NEAR(view->events[2].distance, 0.3333f, 1e-4);
}

TEST_F(PlatformFrameTest, KeysAreTranslatedAndUnknownOnesPassedOn)
{
    RecordingView* view = addView(rect(0, 0, 100, 100));
    view->keyAnswer = 1;
    // The click gives the window the keyboard focus but does not make the view the frame's focus
    // view. The key-down below reaches the view all the same, the key-up does not.
    press(window(), 10, 10);
    release(window(), 10, 10);
    EXPECT_TRUE(key(window(), kPlatKeyTab, true, kPlatModShift | kPlatModControl | kPlatModAlt));
    ASSERT_EQ(view->count("keydown"), 1);
    const CKeyCode k = view->events.back().key;
    EXPECT_EQ(k.virt, Vesto::kVKeyTab);
    EXPECT_EQ(k.character, 0);
    EXPECT_EQ(k.modifier, Vesto::kModifierShift | Vesto::kModifierControl | Vesto::kModifierAlt);
    EXPECT_FALSE(key(window(), kPlatKeyTab, false)) << "no focus view, no modal view: unanswered";
    EXPECT_EQ(view->count("keyup"), 0) << "key-up only for the focus view and the modal view";
    // Emptied so that the sizes checked below count from the A key onwards.
    window()->clearPassedKeys();
    EXPECT_FALSE(key(window(), kPlatKeyA));
    EXPECT_EQ(view->count("keydown"), 1) << "a key the toolkit does not know never reaches the frame";
    ASSERT_EQ(window()->getPassedKeys().size(), 1u);
    EXPECT_EQ(window()->getPassedKeys()[0].key, kPlatKeyA);
    // An answer of -1 means the key was not used. Escape is in the key table, so unlike A it is
    // offered to the frame first and passed on after nothing took it.
    view->keyAnswer = -1;
    EXPECT_FALSE(key(window(), kPlatKeyEscape));
    EXPECT_EQ(window()->getPassedKeys().size(), 2u) << "an unanswered key goes to the top-level window";
}

TEST(PlatformKeyTableTest, TheTableAsGiven)
{
    // Each pair is the platform's key code and the toolkit's. The results have gaps, 8 and 19, and
    // so do the codes: 43 gives 0 although 42 and 44 are known.
    std::map<int, int> expected = {
        {8, 1},    {9, 2},    {12, 3},   {13, 4},   {19, 5},   {27, 6},   {32, 7},   {35, 9},   {36, 10},
        {37, 11},  {38, 12},  {39, 13},  {40, 14},  {33, 15},  {34, 16},  {41, 17},  {42, 18},  {44, 20},
        {45, 21},  {46, 22},  {47, 23},  {106, 34}, {107, 35}, {108, 36}, {109, 37}, {110, 38}, {111, 39},
        {144, 52}, {145, 53}, {16, 54},  {17, 55},  {18, 56},  {57, 57}};
    // Codes 96 to 105 give 24 to 33, which leads straight on to 106 giving 34.
    for (int i = 0; i <= 9; ++i)
        expected[96 + i] = 24 + i;
    // Codes 112 to 123 give 40 to 51, closing the gap between 111 (39) and 144 (52).
    for (int i = 0; i < 12; ++i)
        expected[112 + i] = 40 + i;
    // Trying all 256 codes also catches entries that should not be there: a code absent from the
    // map, such as 65, has to give 0.
    for (int code = 0; code < 256; ++code) {
        const auto it = expected.find(code);
        EXPECT_EQ(Vesto::translateVirtualKey(code), it != expected.end() ? it->second : 0) << code;
    }
}

TEST_F(PlatformFrameTest, LeavingTheWindowExitsTheViewUnderTheMouse)
{
    RecordingView* view = addView(rect(0, 0, 100, 100));
    move(window(), 10, 10);
    EXPECT_EQ(view->count("entered"), 1);
    EXPECT_TRUE(window()->isLeaveTracked());
    // The window is 200 wide, so this move arrives as a leave. It uses up the tracking request,
    // which is why the next move inside has to ask again.
    move(window(), 250, 10);
    EXPECT_EQ(view->count("exited"), 1);
    EXPECT_EQ(frame()->getMouseOverView(), nullptr);
    EXPECT_FALSE(window()->isLeaveTracked());
    move(window(), 10, 10);
    EXPECT_TRUE(window()->isLeaveTracked()) << "tracking asked again on the next move";
}

TEST_F(PlatformFrameTest, CursorTypesMapToShapes)
{
    // The index is the cursor type. Types 0, 7 and 10 share the arrow, so a shape cannot be turned
    // back into its type.
    const PlatCursor expected[] = {kPlatCursorArrow,    kPlatCursorWait,  kPlatCursorSizeWE, kPlatCursorSizeNS,
                                   kPlatCursorSizeAll,  kPlatCursorSizeNESW, kPlatCursorSizeNWSE,
                                   kPlatCursorArrow,    kPlatCursorNo,    kPlatCursorHand,   kPlatCursorArrow};
    for (int type = 0; type <= 10; ++type) {
        frame()->setCursor(type);
        EXPECT_EQ(window()->getCursor(), expected[type]) << type;
    }
    frame()->setCursor(-3);
    EXPECT_EQ(window()->getCursor(), kPlatCursorArrow);
}

TEST_F(PlatformFrameTest, EventsWithoutAnEditorAreSwallowed)
{
    // The null argument takes the place of the editor. The press below has to go to this frame's
    // own platform window, since the fixture's window belongs to a frame that has an editor.
    CFrame lone(rect(0, 0, 50, 50), hostWindow(), nullptr);
    auto* view = new RecordingView(rect(0, 0, 50, 50));
    lone.addView(view);
    auto* platform = static_cast<PlatWindow*>(lone.getPlatformFrame()->getSystemWindow());
    ASSERT_NE(platform, nullptr);
    // The window hears that the press was handled although the view never sees it. The size query
    // further down still works without an editor.
    EXPECT_TRUE(press(platform, 5, 5));
    EXPECT_EQ(view->count("down"), 0);
    CViewRect size;
    EXPECT_TRUE(lone.getSize(size));
    EXPECT_EQ(size, rect(0, 0, 50, 50));
}

TEST_F(PlatformFrameTest, DropsReachTheViewUnderTheCursor)
{
    RecordingView* target = addView(rect(100, 50, 150, 100));
    PlatDropData files;
    files.paths = {"/home/user/Presets/Warm.fxp"};
    // The variable goes both ways: it brings in the effects the source offers and comes back
    // holding the one chosen. Copy wins when offered; without it, move wins over link.
    int effect = kPlatDropMove | kPlatDropLink | kPlatDropCopy;
    drag(window(), kPlatInputDragEnter, 10, 10, &files, &effect);
    EXPECT_EQ(effect, kPlatDropCopy);
    ASSERT_NE(Vesto::CFrameWin32::getCurrentDrag(), nullptr);
    effect = kPlatDropMove | kPlatDropLink;
    // The drag began at (10, 10), outside the target, so this move is what enters it. The point
    // stays in frame coordinates, (120, 60) and not (20, 10) from the view's corner.
    drag(window(), kPlatInputDragOver, 120, 60, &files, &effect);
    EXPECT_EQ(effect, kPlatDropMove);
    EXPECT_EQ(target->count("dragenter"), 1);
    EXPECT_EQ(target->events.back().where, CViewPoint(120, 60));
    drag(window(), kPlatInputDrop, 121, 61, &files);
    EXPECT_EQ(target->droppedItems, (std::vector<std::string>{"/home/user/Presets/Warm.fxp"}));
    EXPECT_EQ(Vesto::CFrameWin32::getCurrentDrag(), nullptr);

    // Without data: the effect is none and nothing is dragged.
    effect = kPlatDropCopy;
    drag(window(), kPlatInputDragEnter, 120, 60, nullptr, &effect);
    EXPECT_EQ(effect, kPlatDropNone);
    EXPECT_EQ(Vesto::CFrameWin32::getCurrentDrag(), nullptr);
    // Data offering nothing still makes a container with no items, and the views hear of the drag.
    PlatDropData nothing;
    // The target has already been entered by the first drag, so the check compares against the
    // count up to here.
    const int enters = target->count("dragenter");
    drag(window(), kPlatInputDragEnter, 120, 60, &nothing);
    ASSERT_NE(Vesto::CFrameWin32::getCurrentDrag(), nullptr);
    EXPECT_EQ(Vesto::CFrameWin32::getCurrentDrag()->getCount(), 0);
    EXPECT_EQ(target->count("dragenter"), enters + 1);
    drag(window(), kPlatInputDragLeave, 120, 60, &nothing);
    EXPECT_EQ(target->lastEvent(), "dragleave");
    EXPECT_EQ(Vesto::CFrameWin32::getCurrentDrag(), nullptr);
}

// Adds no SetUp, so nothing is open when the test begins and the editor can be given its zoom
// first.
class ZoomedFrameTest : public EditorFixture {};

TEST_F(ZoomedFrameTest, ZoomScalesPointsRepaintsAndThePaint)
{
    editor = std::make_unique<TestEditor>(&effect, 200, 150);
    editor->setZoom(1.5);
    RecordingView* view = nullptr;
    // The lambda writes to the local pointer by reference, so view is valid only once open has run
    // it.
    editor->build = [&view](CFrame* f) {
        f->setBackgroundColor(Vesto::whiteColor);
        view = new RecordingView(rect(20, 20, 40, 40), CRgba(0, 0, 200, 255));
        f->addView(view);
    };
    editor->open(hostWindow());
    ASSERT_NE(window(), nullptr);
    // 200 x 1.5 = 300 and 150 x 1.5 = 225. The rectangle given to the host uses these window
    // pixels too, while views keep their unscaled coordinates.
    EXPECT_EQ(window()->getWidth(), 300);
    EXPECT_EQ(window()->getHeight(), 225);
    CViewRect* hostRect = nullptr;
    ASSERT_TRUE(editor->getRect(&hostRect));
    EXPECT_EQ(*hostRect, rect(0, 0, 300, 225));

    // 45 / 1.5 = 30, inside the view's 20 to 40. Without the division the press would miss the
    // view.
    press(window(), 45, 45);
    ASSERT_EQ(view->count("down"), 1);
    EXPECT_EQ(view->events[0].where, CViewPoint(30, 30));
    release(window(), 45, 45);

    // Outstanding repaints are worked off first, so that the area read below comes from the one
    // request that follows.
    pumpUi();
    ASSERT_TRUE(window()->getInvalidArea().isEmpty());
    // Scaled, the edges are 1.8 and 15.15. They are rounded outwards to 1 and 16, because rounding
    // inwards would leave partly covered pixels at the border unpainted.
    frame()->invalidRect(rect(1.2, 1.2, 10.1, 10.1));
    const PlatRect area = window()->getInvalidArea();
    EXPECT_EQ(area.left, 1);
    EXPECT_EQ(area.top, 1);
    EXPECT_EQ(area.right, 16);
    EXPECT_EQ(area.bottom, 16);

    // The paint stretches the offscreen onto the window.
    frame()->invalidRect(frame()->getViewSize());
    plat_window_pump();
    const PlatSurface& surface = window()->getSurface();
    // The view's 20 to 40 covers 30 to 60 on the window, so 45 is inside it and 10 is background.
    // The pixel at (299, 224) is the window's last, showing that the stretch reaches the corner.
    EXPECT_EQ(surfacePixel(surface, 45, 45), CRgba(0, 0, 200, 255));
    EXPECT_EQ(surfacePixel(surface, 10, 10), CRgba(255, 255, 255, 255));
    EXPECT_EQ(surfacePixel(surface, 299, 224), CRgba(255, 255, 255, 255));
}
