/*
 * Implements a menu entry: its title, shortcut key, state flags, and shared links to an icon and a
 * submenu. The constructors send their arguments through the setters, so null text and reference
 * counting are handled in one place. Icon and submenu are counted objects: a setter takes a
 * reference, and the destructor or the next set gives it back.
 */
#include "toolkit/CMenuItem.h"

#include "toolkit/COptionMenu.h"
#include "toolkit/CPngBitmap.h"

namespace Vesto {

CMenuItem::CMenuItem(const char* itemTitle, int32_t itemFlags, const char* itemKey, int32_t modifiers,
                     CPngBitmap* itemIcon)
    : flags(itemFlags)
{
    setTitle(itemTitle);
    setKey(itemKey, modifiers);
    setIcon(itemIcon);
}

CMenuItem::CMenuItem(const char* itemTitle, COptionMenu* itemSubmenu, CPngBitmap* itemIcon, int32_t itemTag)
    : tag(itemTag)
{
    setTitle(itemTitle);
    setSubmenu(itemSubmenu);
    setIcon(itemIcon);
}

// The texts and flags are duplicated, but submenu and icon are shared: the copy points to the same
// objects and holds one more reference to each. The copy's own count starts at 1.
CMenuItem::CMenuItem(const CMenuItem& other)
    : CBaseObject(other),
      title(other.title),
      hasTitle(other.hasTitle),
      key(other.key),
      hasKey(other.hasKey),
      flags(other.flags),
      keyModifiers(other.keyModifiers),
      tag(other.tag)
{
    setSubmenu(other.submenu);
    setIcon(other.icon);
}

CMenuItem::~CMenuItem()
{
    if (icon != nullptr)
        icon->forget();
    if (submenu != nullptr)
        submenu->forget();
}

void CMenuItem::setTitle(const char* text)
{
    // hasTitle keeps a null title apart from an empty one, since both leave title as an empty
    // string.
    hasTitle = text != nullptr;
    title = hasTitle ? text : "";
}

void CMenuItem::setSubmenu(COptionMenu* menu)
{
    // The new menu is remembered before the old one is forgotten. Setting the same menu again with
    // a count of 1 goes 1, 2, 1; the reverse order would reach 0 and delete the menu about to be
    // stored.
    if (menu != nullptr)
        menu->remember();
    if (submenu != nullptr)
        submenu->forget();
    submenu = menu;
}

void CMenuItem::setKey(const char* text, int32_t modifiers)
{
    hasKey = text != nullptr;
    key = hasKey ? text : "";
    keyModifiers = modifiers;
}

void CMenuItem::setEnabled(bool enabled)
{
    // The flag holds the opposite state, so enabling clears it.
    setFlag(kDisabled, !enabled);
}

void CMenuItem::setChecked(bool checked)
{
    setFlag(kChecked, checked);
}

void CMenuItem::setHeading(bool heading)
{
    setFlag(kTitle, heading);
}

void CMenuItem::setIsSeparator(bool separator)
{
    setFlag(kSeparator, separator);
}

void CMenuItem::setIcon(CPngBitmap* bitmap)
{
    if (bitmap != nullptr)
        bitmap->remember();
    if (icon != nullptr)
        icon->forget();
    icon = bitmap;
}

} // namespace Vesto
