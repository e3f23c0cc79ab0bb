/*
 * Names the steps of a parameter with texts by using the entry index as the plain value. Appending
 * a text also updates stepCount, which is all the conversions look at, so it must stay one below
 * the number of entries. Both text methods go through those conversions.
 */
#include "platform/vst3/StringListParameter.h"

#include <cmath>

namespace Steinberg {
namespace Vst {

StringListParameter::StringListParameter(const TChar* title, ParamID id, const TChar* units, int32 flags,
                                         UnitID unitId, const TChar* shortTitle)
    : Parameter(title, id, units, 0.0, -1, flags, unitId, shortTitle)
{
}

StringListParameter::~StringListParameter() = default;

void StringListParameter::appendString(const TChar* text)
{
    Entry entry;
    copyString16(text, entry.text, 128);
    entries_.push_back(entry);
    // The last index, not the count: four entries give 3, and 0.5 then maps to floor(0.5 * 4) = 2.
    info_.stepCount = static_cast<int32>(entries_.size()) - 1;
}

void StringListParameter::toString(ParamValue valueNormalized, String128 string) const
{
    const int32 index = static_cast<int32>(toPlain(valueNormalized));
    // toPlain answers 0 even for an empty list, so the index is checked before use; without an
    // entry the text is empty.
    if (index >= 0 && index < getEntryCount())
        copyString16(entries_[static_cast<size_t>(index)].text, string, 128);
    else
        copyString16(nullptr, string, 128);
}

bool StringListParameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    if (string == nullptr)
        return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TChar* a = entries_[i].text;
        int k = 0;
        while (k < 128 && a[k] != 0 && a[k] == string[k])
            ++k;
        // Both texts must end at the same unit, so a mere prefix does not match. Among equal
        // entries the first one wins.
        if (k == 128 || (a[k] == 0 && string[k] == 0)) {
            valueNormalized = toNormalized(static_cast<ParamValue>(i));
            return true;
        }
    }
    return false;
}

ParamValue StringListParameter::toPlain(ParamValue valueNormalized) const
{
    if (info_.stepCount <= 0)
        return 0.0;
    const double steps = static_cast<double>(info_.stepCount);
    const double v = std::floor(valueNormalized * (steps + 1.0));
    return v > steps ? steps : (v < 0.0 ? 0.0 : v);
}

ParamValue StringListParameter::toNormalized(ParamValue plainValue) const
{
    // One entry gives a stepCount of 0, which must not become the divisor.
    if (info_.stepCount <= 0)
        return 0.0;
    return plainValue / static_cast<double>(info_.stepCount);
}

} // namespace Vst
} // namespace Steinberg
