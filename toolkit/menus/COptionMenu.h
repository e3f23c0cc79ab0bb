// A control that shows the title of its current entry and, when clicked, pops up a native menu of its entries
// (the frame's platform menu); entries may open submenus, which are option menus themselves. A choice made anywhere
// in the tree becomes the value (the entry's index) of the menu in which it was made, that menu's bound
// parameter's plain value and a call of that menu's listener, all inside this menu's begin and end edit.
//
// Indices count separators unless an operation says otherwise. Style bits of the display's style word:
//   0x001  check style: setCurrent toggles the check mark of the entry it makes current; checked entries show it
//   0x200  the pop-up opens at the top edge of the view instead of below it
//   0x400  the current entry alone is checked; checked entries show it
// Number prefixes of the pop-up's titles (setPrefixNumbers): 0 none, 1 none (the plain title), 2 "1 a",
// 3 "01 a", 4 "001 a", numbering each entry by its 1-based position in its own menu (separators count).
#pragma once

#include "toolkit/text/CParamDisplay.h"

#include <vector>

namespace Vesto {

class CMenuItem;
class IOSOptionMenu;

class COptionMenu : public CParamDisplay {
public:
    enum Style : int32_t {
        kCheckStyle = 0x001,
        kPopupAtTop = 0x200,
        kMultipleCheckStyle = 0x400,
    };

    // The display with size, background and style, the listener and tag; backgroundWhenClicked remembered. Bound
    // to no parameter.
    COptionMenu(const CViewRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
                CPngBitmap* background = nullptr, CPngBitmap* backgroundWhenClicked = nullptr, int32_t style = 0);
    // One entry per title ("-" a separator), then bound to parameter (registered, notify-now).
    COptionMenu(const CViewRect& size, Norix::CProperty* parameter, const char* const* titles, int count);
    // The display's copy with the same entries (each remembered once more), backgroundWhenClicked and
    // itemsPerColumn; no current entry, no parameter.
    COptionMenu(const COptionMenu& other);
    // Releases the entries and backgroundWhenClicked; leaves the bound parameter.
    ~COptionMenu() override;

    // The current entry's title through the display's text drawing (backgroundWhenClicked while the menu is the
    // frame's focus view).
    void draw(CPaintContext* context) override;
    // Left or right button (or bit 128): pops up (3); other buttons 2.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "COptionMenu"; }
    // n = floor(x + 0.02) becomes the current entry when it exists (with style 0x400 the only checked one).
    void setValue(float x) override;
    // The idle pass also applies what other threads left for the submenus, which live outside the view tree.
    bool takeMarks() override;

    // ---- Entries ----
    // "-" appends a separator whatever the index; any other title (null: none) is a new entry inserted at index
    // (appended for -1 or an index past the end).
    virtual CMenuItem* addEntry(const char* title, int index = -1, int flags = 0);
    // An entry opening submenu (remembered), appended.
    virtual CMenuItem* addEntry(COptionMenu* submenu, const char* title);
    // Takes over the caller's reference; index -1 or past the end appends.
    virtual CMenuItem* addEntry(CMenuItem* item, int index = -1);
    virtual CMenuItem* addSeparator();
    // getEntry(currentIndex).
    virtual CMenuItem* getCurrent() const;
    // With false, the current entry's number counted without separators.
    virtual int32_t getCurrentIndex(bool countSeparators = true) const;
    // Null for an empty menu and past the end; an index of 0 or below gives the first entry.
    virtual CMenuItem* getEntry(int index) const;
    virtual const std::vector<CMenuItem*>& getItems() const { return items; }
    virtual int32_t getNbEntries() const { return static_cast<int32_t>(items.size()); }
    // Makes an entry current. With countSeparators, index names a position that must hold an entry other than a
    // separator; without, index counts entries without separators. An index past the end (either way) returns
    // false and changes nothing. With the check style the entry's check mark is toggled.
    virtual bool setCurrent(int index, bool countSeparators = true);
    virtual bool removeEntry(int index);
    virtual bool removeAllEntry();
    virtual bool checkEntry(int index, bool checked);
    // Checks the entry at index and clears every other; true.
    virtual bool checkEntryAlone(int index);
    virtual bool isCheckedEntry(int index) const;
    virtual void setNbItemsPerColumn(int count) { itemsPerColumn = count; }
    virtual int32_t getNbItemsPerColumn() const { return itemsPerColumn; }
    // 0 .. 4; other values are ignored.
    virtual void setPrefixNumbers(int style);
    int32_t getPrefixNumbers() const { return prefixNumbers; }

    // [UI thread, modal] Pops up the frame's platform menu over this menu. A choice: this menu's beginEdit, lastMenu
    // and lastResult, the chosen menu's setValue(index), this menu marked dirty, the chosen menu's parameter set to the
    // index, the chosen menu's listener told, this menu's endEdit; true. False without a frame or when cancelled
    // (nothing changes then).
    virtual bool popup();

    // lastMenu, with index its value (-1 without a last menu).
    COptionMenu* getLastItemMenu(int& index) const;
    int32_t getLastResult() const { return lastResult; }
    int32_t getLastButton() const { return lastButton; }
    // The submenu of the entry at index, or null.
    COptionMenu* getSubMenu(int index) const;
    // The menu holding the entry with flat number flat (this menu's entries numbered first from offset, then each
    // submenu's, depth first in entry order; offset advances by each visited menu's count) and the entry's index
    // in it; null when none does.
    COptionMenu* findMenuForFlatIndex(int flat, int& indexInMenu, int& offset);
    CPngBitmap* getBackgroundWhenClicked() const { return backgroundWhenClicked; }

protected:
    // The bound parameter's plain value becomes the value; for every property the menu and the whole frame are
    // marked dirty. Visibility and activity are not followed.
    void applyParameterChange(Norix::CProperty* changed) override;
    // The entry at position index (no clamping), or null.
    CMenuItem* entryAt(int index) const;

    std::vector<CMenuItem*> items;
    int32_t currentIndex = -1;
    CPngBitmap* backgroundWhenClicked = nullptr;
    int32_t lastButton = 8;
    int32_t itemsPerColumn = -1;
    int32_t lastResult = -1;
    int32_t prefixNumbers = 0;
    COptionMenu* lastMenu = nullptr;
};

} // namespace Vesto
