// One entry of an option menu: a title (UTF-8, any length, or none), a shortcut text with its modifiers, an
// optional submenu and icon, flags and a tag. Entries are reference counted; a menu holds one reference to each of
// its entries, an entry one to its submenu and one to its icon.
#pragma once

#include "toolkit/base/CBaseObject.h"

#include <cstdint>
#include <string>

class CPngBitmap;

namespace Vesto {

class COptionMenu;

class CMenuItem : public CBaseObject {
public:
    enum Flags : int32_t {
        kDisabled = 1, // greyed, cannot be chosen
        kTitle = 2,    // a heading: cannot be chosen, not greyed
        kChecked = 4,
        kSeparator = 8,
    };

    // A null title gives an entry without title.
    explicit CMenuItem(const char* title, int32_t flags = 0, const char* key = nullptr, int32_t keyModifiers = 0,
                       CPngBitmap* icon = nullptr);
    // An entry that opens submenu (remembered); flags 0.
    CMenuItem(const char* title, COptionMenu* submenu, CPngBitmap* icon = nullptr, int32_t tag = 0);
    // Title, key, key modifiers, icon, flags and tag of other; the copy opens the same submenu (remembered once
    // more), so a copied entry still leads where the original does.
    CMenuItem(const CMenuItem& other);
    CMenuItem& operator=(const CMenuItem&) = delete;
    // Releases icon and submenu.
    ~CMenuItem() override;

    virtual void setTitle(const char* title);
    // Releases the old submenu, stores and remembers the new one.
    virtual void setSubmenu(COptionMenu* submenu);
    virtual void setKey(const char* key, int32_t keyModifiers = 0);
    virtual void setEnabled(bool enabled);
    virtual void setChecked(bool checked);
    virtual void setHeading(bool heading);
    virtual void setIsSeparator(bool separator);
    virtual void setIcon(CPngBitmap* icon);
    // The caller's own tag (the editor marks its preset entries with it).
    void setTag(int32_t value) { tag = value; }

    // The title, or null for an entry without one.
    const char* getTitle() const { return hasTitle ? title.c_str() : nullptr; }
    const char* getKey() const { return hasKey ? key.c_str() : nullptr; }
    int32_t getKeyModifiers() const { return keyModifiers; }
    COptionMenu* getSubmenu() const { return submenu; }
    CPngBitmap* getIcon() const { return icon; }
    int32_t getFlags() const { return flags; }
    int32_t getTag() const { return tag; }
    bool isEnabled() const { return (flags & kDisabled) == 0; }
    bool isChecked() const { return (flags & kChecked) != 0; }
    bool isHeading() const { return (flags & kTitle) != 0; }
    bool isSeparator() const { return (flags & kSeparator) != 0; }

private:
    void setFlag(int32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

    std::string title;
    bool hasTitle = false;
    std::string key;
    bool hasKey = false;
    COptionMenu* submenu = nullptr;
    CPngBitmap* icon = nullptr;
    int32_t flags = 0;
    int32_t keyModifiers = 0;
    int32_t tag = 0;
};

} // namespace Vesto
