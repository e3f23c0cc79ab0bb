// The headless window: what reaches its owner (capture, leave, focus, keys passed on, a press whose release will not
// come), the invalid area and the pump that has the owner paint it, sizes, and the swapped-buttons setting.
#include "platform/plat_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

class RecordingOwner : public PlatWindowOwner {
public:
    bool onWindowInput(PlatWindow&, PlatInputEvent& event) override
    {
        events.push_back(event);
        return answer;
    }
    void onWindowPaint(PlatWindow&, PlatSurface& surface) override
    {
        paints.push_back(surface.clip);
        for (int y = surface.clip.top; y < surface.clip.bottom; ++y)
            memset(surface.pixels + y * surface.stride + 4 * surface.clip.left, 0x7F,
                   4 * static_cast<size_t>(surface.clip.right - surface.clip.left));
    }
    std::vector<PlatInputEvent> events;
    std::vector<PlatRect> paints;
    bool answer = true;
};

int g_parent = 0;

PlatInputEvent pointer(PlatInputKind kind, int x, int y, unsigned button = 0)
{
    PlatInputEvent e;
    e.kind = kind;
    e.where = PlatPoint{x, y};
    e.button = button;
    return e;
}

} // namespace

TEST(PlatWindowTest, CreationNeedsAParentAndAnOwner)
{
    RecordingOwner owner;
    EXPECT_EQ(plat_window_create(nullptr, 0, 0, 10, 10, &owner), nullptr);
    EXPECT_EQ(plat_window_create(&g_parent, 0, 0, 10, 10, nullptr), nullptr);
    PlatWindow* window = plat_window_create(&g_parent, 5, 6, 0, 100000, &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getWidth(), 1);
    EXPECT_EQ(window->getHeight(), PlatWindow::kMaxSide);
    EXPECT_EQ(window->getScreenPosition().x, 5);
    EXPECT_EQ(window->getParent(), &g_parent);
    EXPECT_TRUE(window->getInvalidArea().isEmpty());
    delete window;
}

TEST(PlatWindowTest, PointerEventsReachTheOwnerInsideOrWhileCaptured)
{
    RecordingOwner owner;
    PlatWindow* window = plat_window_create(&g_parent, 0, 0, 100, 50, &owner);
    PlatInputEvent down = pointer(kPlatInputButtonDown, 10, 10, kPlatButtonLeft);
    EXPECT_TRUE(window->deliver(down));
    EXPECT_EQ(down.buttons, kPlatButtonLeft);
    EXPECT_EQ(window->getButtons(), kPlatButtonLeft);
    PlatInputEvent outside = pointer(kPlatInputMove, 150, 10);
    EXPECT_FALSE(window->deliver(outside)) << "outside and not captured";
    window->setCapture();
    PlatInputEvent held = pointer(kPlatInputMove, 160, 70);
    EXPECT_TRUE(window->deliver(held));
    PlatInputEvent up = pointer(kPlatInputButtonUp, 160, 70, kPlatButtonLeft);
    EXPECT_TRUE(window->deliver(up));
    EXPECT_EQ(up.buttons, 0u);
    window->releaseCapture();
    EXPECT_FALSE(window->hasCapture());
    EXPECT_EQ(owner.events.size(), 3u);
    delete window;
}

TEST(PlatWindowTest, LeaveArrivesOncePerRequest)
{
    RecordingOwner owner;
    PlatWindow* window = plat_window_create(&g_parent, 0, 0, 100, 50, &owner);
    PlatInputEvent in = pointer(kPlatInputMove, 10, 10);
    window->deliver(in);
    window->trackLeave();
    PlatInputEvent out = pointer(kPlatInputMove, 200, 10);
    window->deliver(out);
    ASSERT_EQ(owner.events.back().kind, kPlatInputLeave);
    EXPECT_FALSE(window->isLeaveTracked());
    // Back in without a new request: leaving again says nothing.
    window->deliver(in);
    const size_t n = owner.events.size();
    PlatInputEvent leave = pointer(kPlatInputLeave, 0, 0);
    EXPECT_FALSE(window->deliver(leave));
    EXPECT_EQ(owner.events.size(), n);
    // A leave while captured is told when the capture ends.
    window->deliver(in);
    window->trackLeave();
    window->setCapture();
    PlatInputEvent far = pointer(kPlatInputMove, 300, 300);
    window->deliver(far);
    EXPECT_EQ(owner.events.back().kind, kPlatInputMove);
    window->releaseCapture();
    EXPECT_EQ(owner.events.back().kind, kPlatInputLeave);
    delete window;
}

// A press lasts only while its button is held in a window that is there. The owner hears kPlatInputCaptureLost, at
// the pointer's last known place and with no button, when a back end says the window lost the pointer, and before
// a pointer event or a leave whose device no longer holds a button the window counts as held, or a press of a
// button the window counts as held; afterwards the window holds no button and no capture. Nothing held, or the
// device not telling, or only a side button held (which devices do not report): nothing is lost.
TEST(PlatWindowTest, APressEndsWhenItsReleaseCanNoLongerCome)
{
    struct Case {
        const char* name;
        unsigned pressed;  // the button pressed at (10, 10) first (0: none)
        bool capture;      // the owner takes the capture at the press
        PlatInputEvent event;
        std::vector<PlatInputKind> heard; // what the owner hears of event, in order
    };
    const auto make = [](PlatInputKind kind, unsigned button, int heldBefore) {
        PlatInputEvent e = pointer(kind, 20, 30, button);
        e.heldBefore = heldBefore;
        return e;
    };
    const unsigned left = kPlatButtonLeft;
    const Case cases[] = {
        {"the window lost the pointer", left, true, make(kPlatInputCaptureLost, 0, -1), {kPlatInputCaptureLost}},
        {"lost with only the capture", 0, true, make(kPlatInputCaptureLost, 0, -1), {kPlatInputCaptureLost}},
        {"lost with nothing held", 0, false, make(kPlatInputCaptureLost, 0, -1), {}},
        {"a move with no button held", left, true, make(kPlatInputMove, 0, 0),
         {kPlatInputCaptureLost, kPlatInputMove}},
        {"a move with the button still held", left, true, make(kPlatInputMove, 0, left), {kPlatInputMove}},
        {"a move the device does not tell of", left, true, make(kPlatInputMove, 0, -1), {kPlatInputMove}},
        {"a move with another button held", left, true, make(kPlatInputMove, 0, kPlatButtonRight),
         {kPlatInputCaptureLost, kPlatInputMove}},
        {"a side button held", kPlatButtonX1, true, make(kPlatInputMove, 0, 0), {kPlatInputMove}},
        {"the same button pressed again", left, true, make(kPlatInputButtonDown, left, -1),
         {kPlatInputCaptureLost, kPlatInputButtonDown}},
        {"another button pressed, the first released", left, true, make(kPlatInputButtonDown, kPlatButtonRight, 0),
         {kPlatInputCaptureLost, kPlatInputButtonDown}},
        {"another button pressed, the first held", left, true, make(kPlatInputButtonDown, kPlatButtonRight, left),
         {kPlatInputButtonDown}},
        {"a wheel step with no button held", left, true, make(kPlatInputWheel, 0, 0),
         {kPlatInputCaptureLost, kPlatInputWheel}},
        {"a leave with no button held", left, false, make(kPlatInputLeave, 0, 0), {kPlatInputCaptureLost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        PlatWindow* window = plat_window_create(&g_parent, 0, 0, 100, 50, &owner);
        PlatInputEvent in = pointer(kPlatInputMove, 10, 10);
        window->deliver(in);
        if (c.pressed != 0) {
            PlatInputEvent down = pointer(kPlatInputButtonDown, 10, 10, c.pressed);
            window->deliver(down);
        }
        if (c.capture)
            window->setCapture();
        const size_t before = owner.events.size();
        PlatInputEvent event = c.event;
        window->deliver(event);
        std::vector<PlatInputKind> heard;
        for (size_t i = before; i < owner.events.size(); ++i)
            heard.push_back(owner.events[i].kind);
        EXPECT_EQ(heard, c.heard);
        const bool lost = !heard.empty() && heard[0] == kPlatInputCaptureLost;
        if (lost) {
            const PlatInputEvent& e = owner.events[before];
            EXPECT_EQ(e.where.x, 10) << "at the pointer's last known place";
            EXPECT_EQ(e.where.y, 10);
            EXPECT_EQ(e.buttons, 0u);
            EXPECT_FALSE(window->hasCapture());
            const unsigned after = event.kind == kPlatInputButtonDown ? event.button : 0u;
            EXPECT_EQ(window->getButtons(), after);
            if (heard.size() > 1) {
                EXPECT_EQ(owner.events.back().buttons, after);
            }
        } else if (c.pressed != 0) {
            EXPECT_NE(window->getButtons() & c.pressed, 0u) << "the press goes on";
        }
        delete window;
    }
}

TEST(PlatWindowTest, KeysNeedTheFocusAndUnusedOnesArePassedOn)
{
    RecordingOwner owner;
    PlatWindow* window = plat_window_create(&g_parent, 0, 0, 100, 50, &owner);
    PlatInputEvent k;
    k.kind = kPlatInputKeyDown;
    k.key = kPlatKeyA;
    EXPECT_FALSE(window->deliver(k));
    EXPECT_TRUE(owner.events.empty()) << "no focus, no keys";
    window->setFocus();
    EXPECT_TRUE(window->deliver(k));
    EXPECT_TRUE(window->getPassedKeys().empty());
    owner.answer = false;
    k.modifiers = kPlatModShift;
    EXPECT_FALSE(window->deliver(k));
    ASSERT_EQ(window->getPassedKeys().size(), 1u);
    EXPECT_EQ(window->getPassedKeys()[0].key, kPlatKeyA);
    EXPECT_EQ(window->getPassedKeys()[0].modifiers, kPlatModShift);
    EXPECT_EQ(window->getModifiers(), kPlatModShift);
    for (int i = 0; i < PlatWindow::kPassedKeyCapacity + 10; ++i)
        window->deliver(k);
    EXPECT_EQ(window->getPassedKeys().size(), static_cast<size_t>(PlatWindow::kPassedKeyCapacity));
    delete window;
}

TEST(PlatWindowTest, ThePumpPaintsTheInvalidAreaOfThisThreadsWindowsOnly)
{
    RecordingOwner owner;
    PlatWindow* window = plat_window_create(&g_parent, 0, 0, 100, 50, &owner);
    window->invalidate(PlatRect{10, 10, 20, 20});
    window->invalidate(PlatRect{15, 5, 40, 15});     // overlaps the first: joined with it
    window->invalidate(PlatRect{90, 40, 200, 200}); // cut to the window
    EXPECT_EQ(window->getInvalidArea().right, 100);
    EXPECT_EQ(window->getInvalidRects().count(), 2);
    window->invalidate(PlatRect{5, 5, 5, 50});        // empty: ignored
    // Another thread's pump does not paint this window.
    int otherPainted = -1;
    std::thread other([&] { otherPainted = plat_window_pump(); });
    other.join();
    EXPECT_EQ(otherPainted, 0);
    EXPECT_EQ(plat_window_pump(), 1);
    ASSERT_EQ(owner.paints.size(), 2u);
    const PlatRect joined = owner.paints[0].left == 10 ? owner.paints[0] : owner.paints[1];
    const PlatRect cut = owner.paints[0].left == 10 ? owner.paints[1] : owner.paints[0];
    EXPECT_EQ(joined.top, 5);
    EXPECT_EQ(joined.right, 40);
    EXPECT_EQ(joined.bottom, 20);
    EXPECT_EQ(cut.left, 90);
    EXPECT_EQ(cut.right, 100);
    EXPECT_EQ(cut.bottom, 50);
    EXPECT_TRUE(window->getInvalidArea().isEmpty());
    EXPECT_EQ(plat_window_pump(), 0);
    const PlatSurface& s = window->getSurface();
    EXPECT_EQ(s.pixels[4 * 9 + 5 * s.stride], 0) << "left of the area untouched";
    EXPECT_EQ(s.pixels[4 * 10 + 5 * s.stride], 0x7F);
    // A resize keeps what still fits.
    ASSERT_TRUE(window->setSize(60, 80));
    const PlatSurface& r = window->getSurface();
    EXPECT_EQ(r.width, 60);
    EXPECT_EQ(r.pixels[4 * 10 + 5 * r.stride], 0x7F);
    EXPECT_EQ(r.pixels[4 * 10 + 60 * r.stride], 0);
    delete window;
}

// Two changes far apart are painted apart: the owner paints exactly those two rectangles, and no pixel of the
// surface between or around them is touched.
TEST(PlatWindowTest, SeparateRectanglesArePaintedApartAndNothingElse)
{
    RecordingOwner owner;
    PlatWindow* window = plat_window_create(&g_parent, 0, 0, 120, 90, &owner);
    const PlatRect a{3, 4, 13, 24};
    const PlatRect b{70, 60, 118, 65};
    window->invalidate(a);
    window->invalidate(b);
    EXPECT_EQ(window->getInvalidRects().count(), 2);
    EXPECT_EQ(window->getInvalidRects().area(), a.area() + b.area());
    EXPECT_EQ(plat_window_pump(), 1);
    ASSERT_EQ(owner.paints.size(), 2u);
    long long paintedArea = 0;
    for (const PlatRect& p : owner.paints)
        paintedArea += p.area();
    EXPECT_EQ(paintedArea, a.area() + b.area());
    const auto inside = [](const PlatRect& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    const PlatSurface& s = window->getSurface();
    long long painted = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const unsigned char v = s.pixels[y * s.stride + 4 * x];
            const bool expected = inside(a, x, y) || inside(b, x, y);
            ASSERT_EQ(v, expected ? 0x7F : 0) << x << "," << y;
            painted += v != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(painted, a.area() + b.area());
    delete window;
}

// The list of invalid rectangles: what joins and what stays apart, the full list, the cut to a size.
TEST(PlatRectListTest, OverlappingRectanglesJoinAndSeparateOnesStayApart)
{
    struct Case {
        const char* what;
        std::vector<PlatRect> added;
        std::vector<PlatRect> expected; // in any order
    };
    const Case cases[] = {
        {"apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
        {"touching edges share no pixel", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        {"overlapping: the bounding box", {{0, 0, 10, 10}, {5, 5, 20, 12}}, {{0, 0, 20, 12}}},
        {"inside one already there", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
        {"empty ones are dropped", {{0, 0, 0, 10}, {3, 3, 3, 3}, {5, 6, 4, 9}}, {}},
        {"a join that reaches a third",
         {{0, 0, 10, 10}, {30, 0, 40, 10}, {8, 8, 12, 40}, {11, 20, 35, 22}},
         {{0, 0, 40, 40}}},
    };
    for (const Case& c : cases) {
        PlatRectList list;
        for (const PlatRect& r : c.added)
            list.add(r);
        ASSERT_EQ(list.count(), static_cast<int>(c.expected.size())) << c.what;
        for (const PlatRect& e : c.expected) {
            bool found = false;
            for (int i = 0; i < list.count(); ++i)
                found = found || (list[i].left == e.left && list[i].top == e.top && list[i].right == e.right &&
                                  list[i].bottom == e.bottom);
            EXPECT_TRUE(found) << c.what << ": " << e.left << "," << e.top << "," << e.right << "," << e.bottom;
        }
    }
}

TEST(PlatRectListTest, AFullListJoinsTheNearestRectangle)
{
    PlatRectList list;
    // A row of one-pixel squares ten pixels apart, then one more beside the last but one.
    for (int i = 0; i < PlatRectList::kCapacity; ++i)
        list.add(PlatRect{10 * i, 0, 10 * i + 1, 1});
    ASSERT_EQ(list.count(), PlatRectList::kCapacity);
    const int near = 10 * (PlatRectList::kCapacity - 2);
    list.add(PlatRect{near + 2, 0, near + 3, 1});
    EXPECT_EQ(list.count(), PlatRectList::kCapacity);
    EXPECT_EQ(list.area(), PlatRectList::kCapacity - 1 + 3) << "one square joined with the newcomer: 3 pixels";
    const PlatRect box = list.bounds();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10 * (PlatRectList::kCapacity - 1) + 1);
    // Cut to a size: what lies beyond goes, what straddles is cut.
    list.cutTo(15, 1);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.area(), 2);
    list.cutTo(0, 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.bounds().isEmpty());
}

TEST(PlatWindowTest, PhysicalButtonsFollowTheSwapSetting)
{
    RecordingOwner owner;
    PlatWindow* window = plat_window_create(&g_parent, 0, 0, 100, 50, &owner);
    PlatInputEvent down = pointer(kPlatInputButtonDown, 1, 1, kPlatButtonLeft);
    window->deliver(down);
    EXPECT_EQ(window->getPhysicalButtons(), kPlatButtonLeft);
    plat_window_set_buttons_swapped(true);
    EXPECT_EQ(window->getPhysicalButtons(), kPlatButtonRight);
    plat_window_set_buttons_swapped(false);
    delete window;
}
