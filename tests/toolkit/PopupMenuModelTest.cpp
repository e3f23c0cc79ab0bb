// The native pop-up menu's model, built from option menus alone (no frame): ids by position from one counter,
// number prefixes, separators, column breaks, greyed and disabled entries, check marks, submenus, and the mapping
// of a chosen id back to the (sub)menu and position.
#include "toolkit/menus/CMenuItem.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/platform/COptionMenu_WIN32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vesto::CMenuItem;
using Vesto::COptionMenu;
using Vesto::COptionMenu_WIN32;

namespace {

// The caller owns the returned menu and gives it up with forget(), since no frame is there to hold
// it. Titles pass through addEntry unchanged, so "-" is what yields a separator in the built
// model.
COptionMenu* menuOf(const std::vector<const char*>& titles, int style = 0)
{
    auto* menu = new COptionMenu(CViewRect(0, 0, 80, 20), nullptr, 0, nullptr, nullptr, style);
    for (const char* t : titles)
        menu->addEntry(t);
    return menu;
}

// Reads one level only, so submenus have to be looked at separately. Separators become "---",
// which keeps them apart from an entry whose title might really be "-".
std::vector<std::string> titlesOf(const PlatMenu& menu)
{
    std::vector<std::string> titles;
    for (const PlatMenuItem& item : menu.items)
        titles.push_back(item.separator ? "---" : item.title);
    return titles;
}

// The counter is local, so ids start at 0 on each call and its final value is lost. The test that
// checks the count calls buildMenu itself.
PlatMenu build(COptionMenu* menu)
{
    int next = 0;
    return COptionMenu_WIN32::buildMenu(menu, next);
}

} // namespace

// A prefix of n gives n - 1 digits, padded with zeros: 3 gives "01 a", 4 gives "001 a". A
// separator shows no number but uses one up, so the entry after it in "a", "-", "c" is "03 c" and
// not "02 c".
TEST(PopupMenuModelTest, NumberPrefixesCountSeparators)
{
    struct Case {
        int prefix;
        bool separatorSecond;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {3, false, {"01 a", "02 b", "03 c"}},
        {2, false, {"1 a", "2 b", "3 c"}},
        {4, false, {"001 a", "002 b", "003 c"}},
        {3, true, {"01 a", "---", "03 c"}},
        {0, false, {"a", "b", "c"}},
        {1, false, {"a", "b", "c"}}, // style 1 has no format of its own: the plain title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "prefix " << c.prefix << (c.separatorSecond ? " with separator" : ""));
        COptionMenu* menu = c.separatorSecond ? menuOf({"a", "-", "c"}) : menuOf({"a", "b", "c"});
        menu->setPrefixNumbers(c.prefix);
        EXPECT_EQ(titlesOf(build(menu)), c.expected);
        menu->forget();
    }
}

// The break flag sits on the first entry of a new column, never on entry 0: 40 entries by 16 break
// at 16 and 32. 254 entries still break and 255 no longer do, whatever the column size. Sizes of 0
// and -1 give a single column.
TEST(PopupMenuModelTest, ColumnBreaksOnlyBelow255Entries)
{
    struct Case {
        int count;
        int perColumn;
        std::vector<int> breaks;
    };
    const Case cases[] = {{40, 16, {16, 32}}, {300, 16, {}}, {254, 100, {100, 200}}, {255, 100, {}},
                          {10, 0, {}},        {10, -1, {}},  {10, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries, " << c.perColumn << " per column");
        COptionMenu* menu = menuOf({});
        for (int i = 0; i < c.count; ++i)
            menu->addEntry(std::to_string(i).c_str());
        menu->setNbItemsPerColumn(c.perColumn);
        const PlatMenu built = build(menu);
        std::vector<int> breaks;
        for (size_t i = 0; i < built.items.size(); ++i)
            if (built.items[i].columnBreak)
                breaks.push_back(static_cast<int>(i));
        EXPECT_EQ(breaks, c.breaks);
        menu->forget();
    }
}

TEST(PopupMenuModelTest, ChecksGreyedAndDisabledEntries)
{
    struct Case {
        int style;
        bool marked;
    };
    for (const Case c : {Case{0, false}, Case{COptionMenu::kCheckStyle, true},
                         Case{COptionMenu::kMultipleCheckStyle, true}, Case{COptionMenu::kPopupAtTop, false}}) {
        SCOPED_TRACE(c.style);
        COptionMenu* menu = menuOf({"on", "off"}, c.style);
        // Entry 0 is checked in every case, so only the style decides whether the built model
        // shows the mark.
        menu->checkEntry(0, true);
        const PlatMenu built = build(menu);
        EXPECT_EQ(built.items[0].checked, c.marked) << "check marks only with style 0x1 or 0x400";
        EXPECT_FALSE(built.items[1].checked);
        menu->forget();
    }
    // kDisabled turns into the grayed flag and kTitle into the disabled flag, and neither sets the
    // other, so the two must not be merged into one.
    COptionMenu* menu = menuOf({});
    menu->addEntry("greyed", -1, CMenuItem::kDisabled);
    menu->addEntry("heading", -1, CMenuItem::kTitle);
    menu->addEntry(std::string(2000, 'w').c_str());
    const PlatMenu built = build(menu);
    EXPECT_TRUE(built.items[0].grayed);
    EXPECT_FALSE(built.items[0].disabled);
    EXPECT_FALSE(built.items[1].grayed);
    EXPECT_TRUE(built.items[1].disabled);
    EXPECT_EQ(built.items[2].title.size(), 2000u) << "titles pass whole";
    menu->forget();
}

// A level takes its ids before its submenus do. The root has 0 to 3, then sub gets 4 and 5, its
// child deep 6 to 8, and last gets 9.
TEST(PopupMenuModelTest, IdsByPositionFromOneCounterAndBack)
{
    // Root entries 0 .. 3, entry 1 opening a submenu of two, whose first entry opens one of three.
    COptionMenu* root = menuOf({"r0"});
    COptionMenu* sub = menuOf({"s0", "s1"});
    COptionMenu* deep = menuOf({"d0", "d1", "d2"});
    COptionMenu* last = menuOf({"l0"});
    sub->getEntry(0)->setSubmenu(deep);
    root->addEntry(sub, "sub");
    root->addEntry("r2");
    root->addEntry(last, "last");
    int next = 0;
    const PlatMenu built = COptionMenu_WIN32::buildMenu(root, next);
    // The sum includes the three entries that open submenus: each uses up a number although it
    // carries kPlatMenuCancel as its id.
    EXPECT_EQ(next, 4 + 2 + 3 + 1);
    EXPECT_EQ(built.items[0].id, 0);
    EXPECT_TRUE(built.items[1].hasSubmenu);
    EXPECT_EQ(built.items[1].id, kPlatMenuCancel) << "an entry opening a submenu has no command";
    EXPECT_EQ(built.items[2].id, 2);
    EXPECT_EQ(built.items[1].submenu[1].id, 5);
    EXPECT_EQ(built.items[1].submenu[0].submenu[2].id, 8) << "depth first: the submenu's submenu next";
    EXPECT_EQ(built.items[3].submenu[0].id, 9);

    struct Case {
        int id;
        COptionMenu* menu;
        int index;
    };
    // Ids 10 and -1 lie just past either end of the range 0 to 9. Both must come back as a null
    // menu with index 0.
    for (const Case c : {Case{5, sub, 1}, Case{4, sub, 0}, Case{6, deep, 0}, Case{8, deep, 2}, Case{9, last, 0},
                         Case{10, nullptr, 0}, Case{-1, nullptr, 0}}) {
        SCOPED_TRACE(c.id);
        const Vesto::COptionMenuPopupResult found = COptionMenu_WIN32::findSubMenu(root, c.id);
        EXPECT_EQ(found.menu, c.menu);
        EXPECT_EQ(found.index, c.index);
        // The option menu's own flat numbering agrees with the ids.
        int index = -1, offset = 0;
        // For the two ids outside the range only findSubMenu's answer is checked, as nothing is
        // laid down here for the flat lookup.
        COptionMenu* flat = root->findMenuForFlatIndex(c.id, index, offset);
        if (c.menu != nullptr) {
            EXPECT_EQ(flat, c.menu);
            EXPECT_EQ(index, c.index);
        }
    }
    // The menus are given up only after the last comparison, because the expected results above
    // are these very pointers.
    sub->forget();
    deep->forget();
    last->forget();
    root->forget();
}
