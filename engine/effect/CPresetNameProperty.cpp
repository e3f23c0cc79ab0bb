#include "engine/effect/CPresetNameProperty.h"

#include "core/CorePath.h"
#include "core/CoreUnicode.h"

#include <cstring>
#include <string>

void CPresetNameProperty::setValueFromText(const char* text)
{
    if (text == nullptr)
        return;
    // The whole text is cleaned, then cut to the field before a character that does not fit whole; a cut that
    // leaves a category without its name ("Live/") is cleaned once more.
    std::string name = text;
    Core::cleanTypedName(name.data());
    name.resize(strlen(name.c_str()));
    const size_t capacity = getUserDataCapacity();
    if (capacity > 0 && name.size() > capacity - 1) {
        name.resize(Core::utf8CutLength(name.c_str(), name.size(), capacity - 1));
        Core::cleanTypedName(name.data());
    }
    CProperty::setValueFromText(name.c_str());
}
