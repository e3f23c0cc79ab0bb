// The pop-up menu stand-in: the default presenter cancels; the scripted presenter records the whole model and
// answers by id (as given) or by a path of titles (only what a user could click).
#include "platform/plat_popupmenu.h"

#include <gtest/gtest.h>

namespace {

PlatMenuItem command(const std::string& title, int id)
{
    PlatMenuItem item;
    item.title = title;
    item.id = id;
    return item;
}

PlatMenuItem separator()
{
    PlatMenuItem item;
    item.separator = true;
    return item;
}

PlatMenuItem submenu(const std::string& title, std::vector<PlatMenuItem> items)
{
    PlatMenuItem item;
    item.title = title;
    item.hasSubmenu = true;
    item.submenu = std::move(items);
    return item;
}

// Root: A (0), separator, Factory > [Club (4), Trance (5, greyed), Heading (6, disabled), Deep > [Bass (7)]],
// Off (3, greyed submenu) > [X (8)].
PlatMenu sampleMenu()
{
    PlatMenu menu;
    menu.items.push_back(command("A", 0));
    menu.items.push_back(separator());
    PlatMenuItem trance = command("Trance", 5);
    trance.grayed = true;
    PlatMenuItem heading = command("Heading", 6);
    heading.disabled = true;
    menu.items.push_back(submenu("Factory", {command("Club", 4), trance, heading,
                                              submenu("Deep", {command("Bass", 7)})}));
    PlatMenuItem off = submenu("Off", {command("X", 8)});
    off.grayed = true;
    menu.items.push_back(off);
    return menu;
}

} // namespace

TEST(PlatPopupMenuTest, TitlePathsReachOnlyWhatAUserCouldChoose)
{
    const PlatMenu menu = sampleMenu();
    struct Case {
        std::vector<std::string> path;
        int expected;
    };
    const Case cases[] = {
        {{"A"}, 0},
        {{"Factory", "Club"}, 4},
        {{"Factory", "Deep", "Bass"}, 7},
        {{"Factory"}, kPlatMenuCancel},           // a submenu is not a command
        {{"Factory", "Trance"}, kPlatMenuCancel}, // greyed
        {{"Factory", "Heading"}, kPlatMenuCancel}, // disabled
        {{"Off", "X"}, kPlatMenuCancel},          // a greyed submenu does not open
        {{"Club"}, kPlatMenuCancel},              // not at the top level
        {{"A", "B"}, kPlatMenuCancel},            // A opens nothing
        {{""}, kPlatMenuCancel},                  // the separator's empty title is not an entry
        {{}, kPlatMenuCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(plat_menu_find_path(menu, c.path), c.expected);
    }
}

TEST(PlatPopupMenuTest, ScriptedPresenterRecordsAndAnswersInOrderThenCancels)
{
    PlatScriptedMenus menus;
    PlatMenuPresenterScope scope(&menus);
    PlatMenuRequest request;
    int owner = 0;
    request.owner = &owner;
    request.where = PlatPoint{30, 40};
    request.menu = sampleMenu();
    request.menu.items[0].title = std::string(4000, 'T'); // titles of any length pass whole
    menus.answerPath({"Factory", "Deep", "Bass"});
    menus.answerId(999); // as given: the caller must cope with an id no entry has
    menus.answerCancel();
    menus.answerPath({"Nope"});
    EXPECT_EQ(plat_menu_track(request), 7);
    EXPECT_EQ(plat_menu_track(request), 999);
    EXPECT_EQ(plat_menu_track(request), kPlatMenuCancel);
    EXPECT_EQ(plat_menu_track(request), kPlatMenuCancel);
    EXPECT_EQ(menus.pendingAnswers(), 0u);
    EXPECT_EQ(plat_menu_track(request), kPlatMenuCancel) << "an empty script cancels";
    const auto requests = menus.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].owner, &owner);
    EXPECT_EQ(requests[0].where.y, 40);
    EXPECT_EQ(requests[0].menu.items[0].title.size(), 4000u);
    ASSERT_EQ(requests[0].menu.items[2].submenu.size(), 4u);
    EXPECT_EQ(requests[0].menu.items[2].submenu[3].submenu[0].id, 7);
}

TEST(PlatPopupMenuTest, DefaultPresenterCancels)
{
    {
        PlatScriptedMenus menus;
        PlatMenuPresenterScope scope(&menus);
        menus.answerId(0);
    }
    PlatMenuRequest request;
    request.menu = sampleMenu();
    EXPECT_EQ(plat_menu_track(request), kPlatMenuCancel) << "the scope put the default back";
}
