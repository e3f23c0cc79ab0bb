// The headless window: what reaches its owner (capture, leave, focus, keys passed on), the invalid area and the
// pump that has the owner paint it, sizes, and the swapped-buttons setting.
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
    window->invalidate(PlatRect{30, 5, 40, 15});
    window->invalidate(PlatRect{90, 40, 200, 200}); // cut to the window
    EXPECT_EQ(window->getInvalidArea().right, 100);
    window->invalidate(PlatRect{5, 5, 5, 50});        // empty: ignored
    // Another thread's pump does not paint this window.
    int otherPainted = -1;
    std::thread other([&] { otherPainted = plat_window_pump(); });
    other.join();
    EXPECT_EQ(otherPainted, 0);
    EXPECT_EQ(plat_window_pump(), 1);
    ASSERT_EQ(owner.paints.size(), 1u);
    EXPECT_EQ(owner.paints[0].left, 10);
    EXPECT_EQ(owner.paints[0].top, 5);
    EXPECT_EQ(owner.paints[0].right, 100);
    EXPECT_EQ(owner.paints[0].bottom, 50);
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
