#include "engine/effect/CPresetNameProperty.h"

#include "core/CorePath.h"

#include <string>

void CPresetNameProperty::setValueFromText(const char* text)
{
    if (text == nullptr)
        return;
    // The whole text is cleaned, then the property cuts it to its field.
    std::string name = text;
    Core::cleanOutsideName(name.data());
    CProperty::setValueFromText(name.c_str());
}
