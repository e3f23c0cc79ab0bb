/*
 * Keeps one menu entry's texts, flags and counted references to its submenu and icon. Constructors
 * go through the setters, and every change of submenu or icon passes through holdReference, which
 * keeps the counts balanced. The on/off setters each change one bit of flags and leave the others.
 */
#include "toolkit/menus/CMenuItem.h"

#include "toolkit/menus/COptionMenu.h"
#include "toolkit/drawing/CPngBitmap.h"

namespace Vesto {

namespace {

// field holds a reference to value (remembered) instead of to what it held (forgotten).
template <class T>
void holdReference(T*& field, T* value)
{
    // Taking the new reference first matters when value is already in field: forgetting first
    // could delete the object about to be stored.
    if (value != nullptr)
        value->remember();
    if (field != nullptr)
        field->forget();
    field = value;
}

} // namespace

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
    // Both pointers start out null here, so the setters add references without releasing any.
    setSubmenu(other.submenu);
    setIcon(other.icon);
}

CMenuItem::~CMenuItem()
{
    holdReference<CPngBitmap>(icon, nullptr);
    holdReference<COptionMenu>(submenu, nullptr);
}

void CMenuItem::setTitle(const char* text)
{
    // hasTitle tells a null title from an empty one, which getTitle must return differently.
    hasTitle = text != nullptr;
    title = hasTitle ? text : "";
}

void CMenuItem::setSubmenu(COptionMenu* menu)
{
    holdReference(submenu, menu);
}

void CMenuItem::setKey(const char* text, int32_t modifiers)
{
    hasKey = text != nullptr;
    key = hasKey ? text : "";
    keyModifiers = modifiers;
}

void CMenuItem::setEnabled(bool enabled)
{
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
    holdReference(icon, bitmap);
}

} // namespace Vesto
