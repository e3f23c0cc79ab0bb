/*
 * Shows an option menu and its submenus as one native pop-up and turns the chosen id back into a
 * menu and an entry index. popup works out the place, has buildMenu copy the menu tree into plain
 * entries, and passes both to plat_menu_track. Ids are handed out in blocks, a level's whole block
 * before those of its submenus. findSubMenu counts through the tree in the same order, so the two
 * walks must change together.
 */
#include "toolkit/platform/COptionMenu_WIN32.h"

#include "toolkit/views/CFrame.h"
#include "toolkit/menus/CMenuItem.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/views/CVestopiaEditor.h"

#include <cstdio>

namespace Vesto {

namespace {

// Menus of this many entries or more get no column breaks.
constexpr int kColumnBreakLimit = 255;

// The title as shown: the number prefix of the menu's style (2 "1 a", 3 "01 a", 4 "001 a"), else the title alone.
std::string shownTitle(const char* title, int prefixStyle, int number)
{
    // Styles 0 and 1 have no format, and the range check below keeps those null entries away from
    // snprintf. Style 3 with number 7 gives "07 ".
    static const char* const kFormats[5] = {nullptr, nullptr, "%1d ", "%02d ", "%03d "};
    std::string text;
    if (prefixStyle >= 2 && prefixStyle <= 4) {
        char prefix[16];
        snprintf(prefix, sizeof(prefix), kFormats[prefixStyle], number);
        text = prefix;
    }
    if (title != nullptr)
        text += title;
    return text;
}

bool findIn(COptionMenu* menu, int id, int& counter, COptionMenuPopupResult& result)
{
    for (CMenuItem* item : menu->getItems()) {
        COptionMenu* submenu = item->getSubmenu();
        if (submenu == nullptr)
            continue;
        // Takes the submenu's block before going deeper, as buildMenu does. With 3 root entries
        // and a first submenu of 4, that submenu owns ids 3 to 6, so id 5 gives index 5 - 3 = 2.
        const int start = counter;
        counter += submenu->getNbEntries();
        if (id >= start && id < counter) {
            result = COptionMenuPopupResult{submenu, id - start};
            return true;
        }
        if (findIn(submenu, id, counter, result))
            return true;
    }
    return false;
}

} // namespace

COptionMenu_WIN32::COptionMenu_WIN32(void* owner) : ownerWindow(owner) {}

PlatMenu COptionMenu_WIN32::buildMenu(COptionMenu* menu, int& nextId)
{
    PlatMenu built;
    if (menu == nullptr)
        return built;
    const int firstId = nextId;
    const int count = menu->getNbEntries();
    // The whole level is reserved before any submenu is built. Separators and entries that open a
    // submenu use up a number without carrying it, which keeps id - firstId equal to the entry's
    // index.
    nextId += count;
    const int perColumn = menu->getNbItemsPerColumn();
    const bool showChecks = (menu->getStyle() & (COptionMenu::kCheckStyle | COptionMenu::kMultipleCheckStyle)) != 0;
    for (int i = 0; i < count; ++i) {
        const CMenuItem* item = menu->getItems()[static_cast<size_t>(i)];
        PlatMenuItem entry;
        if (item->isSeparator()) {
            entry.separator = true;
            built.items.push_back(std::move(entry));
            continue;
        }
        entry.title = shownTitle(item->getTitle(), menu->getPrefixNumbers(), i + 1);
        // With 10 entries per column, breaks fall on indexes 10 and 20; index 0 never starts with
        // one.
        entry.columnBreak = count < kColumnBreakLimit && perColumn > 0 && i > 0 && i % perColumn == 0;
        entry.grayed = (item->getFlags() & CMenuItem::kDisabled) != 0;
        entry.disabled = (item->getFlags() & CMenuItem::kTitle) != 0;
        entry.checked = item->isChecked() && showChecks;
        if (COptionMenu* submenu = item->getSubmenu()) {
            entry.hasSubmenu = true;
            entry.submenu = buildMenu(submenu, nextId).items;
        } else {
            entry.id = firstId + i;
        }
        built.items.push_back(std::move(entry));
    }
    return built;
}

COptionMenuPopupResult COptionMenu_WIN32::findSubMenu(COptionMenu* root, int id)
{
    COptionMenuPopupResult result;
    if (root == nullptr)
        return result;
    // The root's own ids come first and are not searched here; popup handles them before calling.
    int counter = root->getNbEntries();
    findIn(root, id, counter, result);
    return result;
}

PlatPoint COptionMenu_WIN32::popupPoint(COptionMenu* menu)
{
    CViewRect r = menu->getViewSize();
    CViewPoint origin;
    menu->localToFrame(origin);
    r.offset(origin);
    CFrame* frame = menu->getFrame();
    CVestopiaEditor* editor = frame != nullptr ? frame->getEditor() : nullptr;
    if (editor != nullptr)
        editor->toWindowRect(r);
    // Below the view, or with its top edge at the view's with style 0x200.
    const int drop = (menu->getStyle() & COptionMenu::kPopupAtTop) != 0 ? 0 : static_cast<int>(r.getHeight());
    double x = 0.0;
    double y = 0.0;
    if (frame != nullptr)
        frame->getPosition(x, y);
    return PlatPoint{static_cast<int>(x + r.left), static_cast<int>(drop + r.top + y)};
}

COptionMenuPopupResult COptionMenu_WIN32::popup(COptionMenu* menu)
{
    COptionMenuPopupResult result;
    if (menu == nullptr)
        return result;
    PlatMenuRequest request;
    request.owner = ownerWindow;
    request.where = popupPoint(menu);
    int nextId = 0;
    request.menu = buildMenu(menu, nextId);
    const int id = plat_menu_track(request);
    // A negative id, or one past the last handed out, chooses nothing and returns the default
    // result.
    if (id < 0 || id >= nextId)
        return result;
    if (id < menu->getNbEntries())
        return COptionMenuPopupResult{menu, id};
    return findSubMenu(menu, id);
}

} // namespace Vesto
