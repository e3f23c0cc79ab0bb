// Pop-up menus of a frame on the display, on an X server of the test's own: the menu opens as override-redirect
// windows drawn by the canvas, and a user driving the pointer and keys through XTEST (on a thread of its own, while
// the UI thread sits in the menu's modal loop) chooses through a submenu, finds greyed entries unchoosable, and
// cancels with Escape or a click outside.
#include "tests/toolkit/X11StandInFixture.h"
#include "toolkit/platform/CMenuWindows.h"

namespace {

using TestX11::kKsEscape;
using TestX11::waitUntil;
using Vesto::CMenuLayout;
using Vesto::CMenuWindows;

constexpr uint32_t kHot = 0x337ACC; // the highlight, as read back

PlatMenuItem entry(const char* title, int id)
{
    PlatMenuItem item;
    item.title = title;
    item.id = id;
    return item;
}

class MenuWindowsX11Test : public TestX11::StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CMenuWindows::install();

        PlatMenuItem grayed = entry("Greyed", 2);
        grayed.grayed = true;
        PlatMenuItem separator;
        separator.separator = true;
        PlatMenuItem recent = entry("Recent", kPlatMenuCancel);
        recent.hasSubmenu = true;
        recent.submenu = {entry("Alpha", 3), entry("Beta", 4)};
        recent.submenu[1].checked = true;
        PlatMenuItem close = entry("Close", 5);
        close.columnBreak = true;
        request.owner = window;
        request.where = PlatPoint{300, 200};
        request.menu.items = {entry("Open", 1), grayed, separator, recent, close};
    }

    // The viewable override-redirect windows (the menu's levels), in stacking order.
    std::vector<uint32_t> menuWindows() { return topLevels(true); }
    // Waits until the display shows count levels; true when they came, with them in levels (in stacking order).
    // A level found stays on the display until the user acts on the menu: the user's next steps take it from here
    // rather than reading the display again.
    bool waitForLevels(size_t count, std::vector<uint32_t>* levels = nullptr)
    {
        std::vector<uint32_t> shown;
        const bool came = waitUntil(
            [&] {
                shown = menuWindows();
                return shown.size() == count;
            },
            nullptr);
        if (levels != nullptr)
            *levels = shown;
        return came;
    }
    // The centre of entry index of a level at screen (x, y).
    static PlatPoint centre(const CMenuLayout& layout, int x, int y, size_t index)
    {
        const PlatRect& r = layout.items[index];
        return PlatPoint{x + (r.left + r.right) / 2, y + (r.top + r.bottom) / 2};
    }
    // Ends a menu a failed step left open: a click outside, then Escape.
    void giveUp()
    {
        client.click(10, 10);
        client.typeKey(kKsEscape);
    }

    int trackWith(const std::function<void()>& user)
    {
        return runWithUser<int>([&] { return plat_menu_track(request); }, user);
    }

    PlatMenuRequest request;
};

TEST_F(MenuWindowsX11Test, LayoutPutsEntriesInColumnsWithRoomForTheirTitles)
{
    const CMenuLayout layout = CMenuWindows::layout(request.menu.items);
    ASSERT_EQ(layout.items.size(), 5u);
    EXPECT_EQ(layout.items[0].top, CMenuWindows::kBorder);
    EXPECT_EQ(layout.items[2].bottom - layout.items[2].top, CMenuWindows::kSeparatorHeight);
    EXPECT_EQ(layout.items[3].bottom, CMenuWindows::kBorder + 3 * CMenuWindows::kItemHeight +
                                          CMenuWindows::kSeparatorHeight);
    EXPECT_EQ(layout.items[4].top, CMenuWindows::kBorder) << "the column break starts a new column";
    EXPECT_EQ(layout.items[4].left, layout.items[0].right);
    EXPECT_EQ(layout.width, layout.items[4].right + CMenuWindows::kBorder);
    EXPECT_EQ(layout.height, layout.items[3].bottom + CMenuWindows::kBorder);
    PlatMenuItem wide = entry("A rather long title that needs more than the narrowest column", 1);
    const CMenuLayout wider = CMenuWindows::layout({wide});
    EXPECT_GT(wider.width, 250);
}

TEST_F(MenuWindowsX11Test, TheUserChoosesThroughASubmenuAndCancelsWithEscapeOrAClickOutside)
{
    const CMenuLayout top = CMenuWindows::layout(request.menu.items);
    const CMenuLayout sub = CMenuWindows::layout(request.menu.items[3].submenu);
    const int x = request.where.x;
    const int y = request.where.y;

    // Into "Recent", which opens its submenu beside it, then "Beta" there.
    bool sawSubmenu = false;
    const int chosen = trackWith([&] {
        if (!waitForLevels(1)) {
            giveUp();
            return;
        }
        const PlatPoint recent = centre(top, x, y, 3);
        client.movePointer(recent.x, recent.y);
        std::vector<uint32_t> levels;
        if (!waitForLevels(2, &levels)) {
            giveUp();
            return;
        }
        sawSubmenu = true;
        const int subX = x + top.items[3].right;
        const int subY = y + top.items[3].top - CMenuWindows::kBorder;
        int lx = 0;
        int ly = 0;
        EXPECT_TRUE(client.screenPosition(levels.back(), lx, ly));
        EXPECT_EQ(lx, subX);
        EXPECT_EQ(ly, subY);
        const PlatPoint beta = centre(sub, subX, subY, 1);
        client.movePointer(beta.x, beta.y);
        waitForPixel(levels.back(), sub.width, sub.height, sub.items[1].left + 1, sub.items[1].top + 1, kHot);
        TestX11::savePng("menu-x11-top.png", client.pixels(levels.front(), top.width, top.height), top.width,
                         top.height);
        TestX11::savePng("menu-x11-submenu.png", client.pixels(levels.back(), sub.width, sub.height), sub.width,
                         sub.height);
        client.click(beta.x, beta.y);
    });
    EXPECT_TRUE(sawSubmenu);
    EXPECT_EQ(chosen, 4);
    EXPECT_TRUE(waitForLevels(0)) << "the menu's windows are gone";

    // A greyed entry takes no click; Escape cancels.
    const int escaped = trackWith([&] {
        std::vector<uint32_t> levels;
        if (!waitForLevels(1, &levels)) {
            giveUp();
            return;
        }
        const PlatPoint grayed = centre(top, x, y, 1);
        client.click(grayed.x, grayed.y);
        const PlatPoint open = centre(top, x, y, 0);
        client.movePointer(open.x, open.y);
        // The highlight shows the menu has read everything so far.
        EXPECT_TRUE(waitForPixel(levels.front(), top.width, top.height, top.items[0].left + 1, top.items[0].top + 1,
                                 kHot))
            << "the menu did not highlight the entry under the pointer";
        EXPECT_EQ(menuWindows().size(), 1u) << "the greyed entry did not close the menu";
        client.typeKey(kKsEscape);
    });
    EXPECT_EQ(escaped, kPlatMenuCancel);

    // A click outside the menu cancels (the menu holds the pointer while open).
    const int outside = trackWith([&] {
        std::vector<uint32_t> levels;
        if (!waitForLevels(1, &levels)) {
            giveUp();
            return;
        }
        const PlatPoint close = centre(top, x, y, 4);
        client.movePointer(close.x, close.y);
        // The highlight shows the menu has read everything so far, and holds the pointer.
        if (!waitForPixel(levels.front(), top.width, top.height, top.items[4].left + 1, top.items[4].top + 1, kHot)) {
            ADD_FAILURE() << "the menu did not highlight the entry under the pointer";
            giveUp();
            return;
        }
        client.click(10, 10);
    });
    EXPECT_EQ(outside, kPlatMenuCancel);
    EXPECT_TRUE(waitForLevels(0));
}

} // namespace
