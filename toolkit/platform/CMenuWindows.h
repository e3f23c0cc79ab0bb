// Pop-up menus on the display: the native presenter of the pop-up menu stand-in (platform/plat_popupmenu.h) for
// menus whose owner is a window on the display. Each menu level is a pop-up window of the window stand-in, drawn by
// the vector canvas: entries in columns (a column break starts a new one), check marks, greyed entries, separators
// and an arrow on entries that open a submenu.
//
// The user: the pointer highlights the entry under it and opens its submenu at once (closing deeper ones); a
// button released over an entry that can be chosen chooses it; a press outside every level cancels. Keys: Up and
// Down move the highlight over the entries that can be highlighted, Right (or Return) opens the highlighted
// submenu, Left closes the deepest submenu, Return or Space chooses, Escape closes the deepest submenu and cancels
// at the top level. The first level takes every pointer and key event of the display while the menu is open.
//
// [UI thread] Tracking runs a modal loop on the UI thread; plat_menu_track returns when the menu has closed.
#pragma once

#include "platform/plat_popupmenu.h"

#include <vector>

namespace Vesto {

// Where each entry of one menu level lies in its window (window pixels, half-open), and the window's size.
struct CMenuLayout {
    int width = 0;
    int height = 0;
    std::vector<PlatRect> items;
};

class CMenuWindows : public PlatMenuPresenter {
public:
    static constexpr int kBorder = 1;
    static constexpr int kItemHeight = 20;
    static constexpr int kSeparatorHeight = 7;
    static constexpr int kCheckWidth = 20;    // left of the title: the check mark's column
    static constexpr int kArrowWidth = 18;    // right of the title: the submenu arrow's column
    static constexpr int kMinColumnWidth = 80;

    int track(const PlatMenuRequest& request) override;

    // The layout of one level: entries top-down in columns side by side, each column as wide as its widest title
    // needs (at least kMinColumnWidth), all inside a kBorder frame.
    static CMenuLayout layout(const std::vector<PlatMenuItem>& items);
    // Makes the toolkit's presenter the native one (idempotent).
    static void install();
};

} // namespace Vesto
