// The native pop-up menu over the pop-up menu stand-in (platform/plat_popupmenu.h): it builds the plain menu model
// from an option menu and its submenus, has it shown under the menu view (or at its top edge with style 0x200) and
// maps the command chosen back to the (sub)menu and the entry's position in it.
//
// Command ids are handed out by position from one counter over the whole build: a menu's entries take the next n
// ids (separators included), then each submenu, depth first in entry order, takes the ids after those.
#pragma once

#include "platform/plat_popupmenu.h"
#include "toolkit/menus/IOSOptionMenu.h"

namespace Vesto {

class COptionMenu_WIN32 : public IOSOptionMenu {
public:
    // owner: the window the menu belongs to (the frame's).
    explicit COptionMenu_WIN32(void* owner);

    COptionMenuPopupResult popup(COptionMenu* menu) override;

    // The plain menu shown for menu, its entries numbered from nextId on (which advances past every id handed out,
    // submenus' included): titles with the menu's number prefix, separators, a column break before every
    // itemsPerColumn-th entry (when positive, in menus of fewer than 255 entries), greyed (flag 1) and disabled
    // (flag 2) entries, check marks on checked entries when the menu has style 0x1 or 0x400, submenus.
    static PlatMenu buildMenu(COptionMenu* menu, int& nextId);
    // The submenu owning id (an id past root's own entries) and the entry's position in it, in the order buildMenu
    // handed out the ids; no menu when none owns it.
    static COptionMenuPopupResult findSubMenu(COptionMenu* root, int id);
    // The screen point where menu's pop-up opens: under the view, or at its top edge with style 0x200.
    static PlatPoint popupPoint(COptionMenu* menu);

private:
    void* ownerWindow;
};

} // namespace Vesto
