/*
 * Holds a list of entries, shows the current one's title and lets the user choose through a modal
 * pop-up. A mouse press leads to popup, which asks the frame's platform menu for a choice and
 * passes the chosen index to the menu it belongs to, that menu's parameter and its listener.
 * Changes of the parameter come back through applyParameterChange into setValue. Submenus form a
 * tree that takeMarks and findMenuForFlatIndex walk recursively. The list owns one reference for
 * each place an entry takes in it.
 */
#include "toolkit/menus/COptionMenu.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/menus/CMenuItem.h"
#include "toolkit/menus/IOSOptionMenu.h"
#include "toolkit/views/CFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vesto {

namespace {

// Bit 128 of the button word also opens the pop-up.
constexpr int32_t kPopupButtonBits = kLButton | kRButton | 128;

} // namespace

COptionMenu::COptionMenu(const CViewRect& size, CControlListener* l, int32_t t, CPngBitmap* background,
                         CPngBitmap* whenClicked, int32_t styleBits)
    : CParamDisplay(size, background, styleBits), backgroundWhenClicked(whenClicked)
{
    listener = l;
    tag = t;
    if (backgroundWhenClicked != nullptr)
        backgroundWhenClicked->remember();
}

COptionMenu::COptionMenu(const CViewRect& size, Norix::CProperty* p, const char* const* titles, int count)
    : COptionMenu(size)
{
    for (int i = 0; titles != nullptr && i < count; ++i)
        addEntry(titles[i]);
    // Binding comes last because setValue ignores an index that has no entry: a value applied to
    // the empty menu would be lost.
    followParameter(p);
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other),
      items(other.items),
      backgroundWhenClicked(other.backgroundWhenClicked),
      lastButton(0),
      itemsPerColumn(other.itemsPerColumn)
{
    // The copied list shares its entries with other, so a check mark set in one menu shows in
    // both.
    for (CMenuItem* item : items)
        item->remember();
    if (backgroundWhenClicked != nullptr)
        backgroundWhenClicked->remember();
}

COptionMenu::~COptionMenu()
{
    removeAllEntry();
    if (backgroundWhenClicked != nullptr)
        backgroundWhenClicked->forget();
    if (parameter != nullptr)
        parameter->removeListener(this);
}

bool COptionMenu::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "COptionMenu") == 0 || CParamDisplay::isTypeOf(name));
}

CView* COptionMenu::newCopy() const
{
    return new COptionMenu(*this);
}

// ---- Entries ----

CMenuItem* COptionMenu::entryAt(int index) const
{
    return index >= 0 && index < getNbEntries() ? items[static_cast<size_t>(index)] : nullptr;
}

CMenuItem* COptionMenu::addEntry(const char* title, int index, int flags)
{
    if (title != nullptr && strcmp(title, "-") == 0)
        return addSeparator();
    return addEntry(new CMenuItem(title, flags), index);
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const char* title)
{
    // The new entry takes its own reference to submenu; the caller's reference stays with the
    // caller.
    return addEntry(new CMenuItem(title, submenu), -1);
}

CMenuItem* COptionMenu::addEntry(CMenuItem* item, int index)
{
    if (item == nullptr)
        return nullptr;
    if (index < 0 || index >= getNbEntries())
        items.push_back(item);
    else
        items.insert(items.begin() + index, item);
    return item;
}

CMenuItem* COptionMenu::addSeparator()
{
    return addEntry(new CMenuItem("", CMenuItem::kSeparator), -1);
}

CMenuItem* COptionMenu::getEntry(int index) const
{
    if (items.empty())
        return nullptr;
    // The clamp makes getCurrent return the first entry while currentIndex is still -1, so draw
    // shows that entry's title.
    return entryAt(std::max(index, 0));
}

CMenuItem* COptionMenu::getCurrent() const
{
    return getEntry(currentIndex);
}

int32_t COptionMenu::getCurrentIndex(bool countSeparators) const
{
    if (countSeparators)
        return currentIndex;
    int32_t separators = 0;
    for (int i = 0; i <= currentIndex && i < getNbEntries(); ++i)
        separators += items[static_cast<size_t>(i)]->isSeparator() ? 1 : 0;
    return currentIndex - separators;
}

bool COptionMenu::setCurrent(int index, bool countSeparators)
{
    if (countSeparators) {
        const CMenuItem* item = entryAt(index);
        if (item == nullptr || item->isSeparator())
            return false;
    } else {
        // index counts entries without separators: each separator passed on the way moves the position on.
        for (int position = 0; position <= index && position < getNbEntries(); ++position) {
            // In a, -, b an index of 1 meets the separator at position 1 and becomes 2, which is
            // b.
            if (items[static_cast<size_t>(position)]->isSeparator())
                ++index;
        }
        if (index >= getNbEntries())
            return false;
    }
    // Value, parameter and listener are left alone here; setValue and popup deal with those.
    currentIndex = index;
    if ((style & kCheckStyle) != 0) {
        if (CMenuItem* item = entryAt(currentIndex))
            item->setChecked(!item->isChecked());
    }
    setDirty(true);
    return true;
}

bool COptionMenu::removeEntry(int index)
{
    CMenuItem* item = entryAt(index);
    if (item == nullptr)
        return false;
    // Every occurrence holds a reference of its own.
    const auto first = std::remove(items.begin(), items.end(), item);
    // After std::remove the tail holds unspecified pointers, so only its length is used and the
    // local item is what gets forgotten. For a, b, a and index 0 the length is 2.
    const auto removed = std::distance(first, items.end());
    items.erase(first, items.end());
    for (auto i = removed; i > 0; --i)
        item->forget();
    return true;
}

bool COptionMenu::removeAllEntry()
{
    std::vector<CMenuItem*> old;
    // The list is emptied before any entry is released, so code run by a release finds no dangling
    // pointers in it.
    old.swap(items);
    for (CMenuItem* item : old)
        item->forget();
    return true;
}

bool COptionMenu::checkEntry(int index, bool checked)
{
    CMenuItem* item = entryAt(index);
    if (item == nullptr)
        return false;
    item->setChecked(checked);
    return true;
}

bool COptionMenu::checkEntryAlone(int index)
{
    // An index without an entry clears every mark.
    for (int i = 0; i < getNbEntries(); ++i)
        items[static_cast<size_t>(i)]->setChecked(i == index);
    return true;
}

bool COptionMenu::isCheckedEntry(int index) const
{
    const CMenuItem* item = entryAt(index);
    return item != nullptr && item->isChecked();
}

void COptionMenu::setPrefixNumbers(int prefixStyle)
{
    if (prefixStyle >= 0 && prefixStyle <= 4)
        prefixNumbers = prefixStyle;
}

COptionMenu* COptionMenu::getSubMenu(int index) const
{
    const CMenuItem* item = entryAt(index);
    return item != nullptr ? item->getSubmenu() : nullptr;
}

COptionMenu* COptionMenu::getLastItemMenu(int& index) const
{
    // Read from the menu's present value, so it follows a later setValue, unlike lastResult.
    index = lastMenu != nullptr ? static_cast<int>(lastMenu->getValue()) : -1;
    return lastMenu;
}

COptionMenu* COptionMenu::findMenuForFlatIndex(int flat, int& indexInMenu, int& offset)
{
    // With offset 0 and 3 entries here, the first opening a submenu of 2, flat 4 lies past 0 to 2
    // and is found in the submenu as index 4 - 3 = 1. offset carries the running count from menu
    // to menu, so the caller must set it before the first call.
    const int first = offset;
    offset += getNbEntries();
    if (flat >= first && flat < offset) {
        indexInMenu = flat - first;
        return this;
    }
    for (CMenuItem* item : items) {
        if (COptionMenu* submenu = item->getSubmenu()) {
            if (COptionMenu* found = submenu->findMenuForFlatIndex(flat, indexInMenu, offset))
                return found;
        }
    }
    return nullptr;
}

// ---- Value ----

void COptionMenu::setValue(float x)
{
    // The 0.02 lets a value just short of a whole number count as that number: 2.99 gives 3, while
    // 2.9 gives 2. NaN and indices without an entry leave everything as it was.
    const double n = std::floor(static_cast<double>(x) + 0.02);
    if (!(n >= 0.0) || n >= getNbEntries())
        return;
    currentIndex = static_cast<int32_t>(n);
    if ((style & kMultipleCheckStyle) != 0)
        checkEntryAlone(currentIndex);
    value = x;
    setDirty(true);
}

void COptionMenu::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == parameter)
        setValue(changed->getValue());
    setDirty(true);
    if (frame != nullptr)
        frame->setDirty(true);
}

bool COptionMenu::takeMarks()
{
    bool marked = CParamDisplay::takeMarks();
    // By index: applying a change may change the entries.
    for (size_t i = 0; i < items.size(); ++i) {
        // The call stands left of || so that each submenu is visited even when marked is already
        // true.
        if (COptionMenu* submenu = items[i]->getSubmenu())
            marked = submenu->takeMarks() || marked;
    }
    return marked;
}

// ---- Drawing and mouse ----

void COptionMenu::draw(CPaintContext* context)
{
    const CMenuItem* current = getCurrent();
    const char* title = current != nullptr ? current->getTitle() : nullptr;
    CPngBitmap* bitmap = frame != nullptr && frame->getFocusView() == this ? backgroundWhenClicked : nullptr;
    drawText(context, title, bitmap);
}

int COptionMenu::onMouseDown(const CViewPoint&, const int32_t& buttons)
{
    // Stored before the test, so getLastButton also reports buttons that open nothing.
    lastButton = buttons;
    if ((buttons & kPopupButtonBits) == 0)
        return kMouseNotHandled;
    if (backgroundWhenClicked != nullptr)
        setDirty(true);
    popup();
    return kMouseHandledNoFollow;
}

bool COptionMenu::popup()
{
    if (frame == nullptr)
        return false;
    // Cleared up front, so a cancelled pop-up leaves no last menu and a result of -1.
    lastMenu = nullptr;
    lastResult = -1;
    IOSOptionMenu* platformMenu = frame->createPlatformOptionMenu();
    if (platformMenu == nullptr)
        return false;
    // The platform menu lives through the choice's consequences (a listener may close the editor).
    CRef<IOSOptionMenu> holder = CRef<IOSOptionMenu>::adopt(platformMenu);
    const COptionMenuPopupResult chosen = platformMenu->popup(this);
    if (chosen.menu == nullptr)
        return false;
    // Holds this menu too, since a listener may release it before endEdit runs.
    CRef<CView> self(this);
    beginEdit();
    lastMenu = chosen.menu;
    lastResult = chosen.index;
    // The value is set before the parameter and the listener hear of the choice, so a listener
    // reading the menu finds the new entry.
    chosen.menu->setValue(static_cast<float>(chosen.index));
    setDirty(true);
    if (Norix::CProperty* p = chosen.menu->getParameter())
        p->setValue(static_cast<float>(chosen.index));
    if (CControlListener* l = chosen.menu->getListener())
        l->valueChanged(chosen.menu);
    endEdit();
    return true;
}

} // namespace Vesto
