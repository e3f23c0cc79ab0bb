// The native pop-up menu: the platform object the toolkit's option menu asks the frame for
// (IFrame::createOptionMenu) to show its entries and submenus and learn what the user chose.
#pragma once

#include "toolkit/base/CBaseObject.h"

#include <cstdint>

namespace Vesto {

class COptionMenu;

// What a pop-up answers: the (sub)menu in which an entry was chosen and the entry's position in it; no menu and
// index 0 when nothing was chosen.
struct COptionMenuPopupResult {
    COptionMenu* menu = nullptr;
    int32_t index = 0;
};

class IOSOptionMenu : public CBaseObject {
public:
    // [UI thread, modal] Shows menu's entries (and its submenus') at the menu view and waits for the user's choice.
    virtual COptionMenuPopupResult popup(COptionMenu* menu) = 0;
};

} // namespace Vesto
