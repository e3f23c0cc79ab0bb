/*
 * Converts one parameter between normalized value, plain value and text, and holds the current
 * normalized value. Text passes through the plain value both ways: toString calls toPlain and
 * fromString calls toNormalized, so a class that overrides those two virtual conversions changes
 * the texts as well. A positive stepCount in info_ selects the stepped mapping; otherwise plain
 * and normalized are the same number.
 */
#include "platform/vst3/Parameter.h"

#include "platform/vst3/vst3_string.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Steinberg {
namespace Vst {

Parameter::Parameter()
{
    std::memset(&info_, 0, sizeof info_);
}

Parameter::Parameter(const ParameterInfo& info) : info_(info)
{
    storeNormalized(info.defaultNormalizedValue);
}

Parameter::Parameter(const TChar* title, ParamID id, const TChar* units, ParamValue defaultNormalized,
                     int32 stepCount, int32 flags, UnitID unitId, const TChar* shortTitle)
{
    std::memset(&info_, 0, sizeof info_);
    info_.id = id;
    copyString16(title, info_.title, 128);
    copyString16(shortTitle, info_.shortTitle, 128);
    copyString16(units, info_.units, 128);
    info_.stepCount = stepCount;
    info_.defaultNormalizedValue = defaultNormalized;
    info_.unitId = unitId;
    info_.flags = flags;
    storeNormalized(defaultNormalized);
}

Parameter::~Parameter() = default;

bool Parameter::setNormalized(ParamValue v)
{
    // Comparisons with NaN are false, so the negated test catches it where v < 0.0 would let it
    // into the store.
    if (!(v >= 0.0))
        v = 0.0; // NaN too
    else if (v > 1.0)
        v = 1.0;
    // One atomic step stores the value and returns the one it replaced, so two writers cannot both
    // compare against the same old value. Relaxed order publishes no other data along with it.
    const ParamValue old = valueNormalized_.exchange(v, std::memory_order_relaxed);
    return old != v;
}

ParamValue Parameter::getNormalized() const
{
    return valueNormalized_.load(std::memory_order_relaxed);
}

void Parameter::toString(ParamValue valueNormalized, String128 string) const
{
    char text[128];
    if (info_.stepCount > 0)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(toPlain(valueNormalized)));
    else
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(precision_ < 0 ? 0 : precision_),
                      toPlain(valueNormalized));
    utf8ToString16(text, sizeof text, string, 128);
}

bool Parameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    char text[512];
    string16ToUtf8(string, 128, text, sizeof text);
    char* end = nullptr;
    const double plain = std::strtod(text, &end);
    // An unmoved end means no number was read. strtod also accepts inf and nan, which isfinite
    // rejects. On failure valueNormalized keeps its value.
    if (end == text || !std::isfinite(plain))
        return false;
    valueNormalized = toNormalized(plain);
    return true;
}

ParamValue Parameter::toPlain(ParamValue valueNormalized) const
{
    if (info_.stepCount > 0) {
        const double steps = static_cast<double>(info_.stepCount);
        // Splits 0..1 into stepCount + 1 equal bands. With stepCount 3, 0.5 gives floor(2.0) = 2,
        // while 1.0 gives 4 and is cut to 3.
        const double v = std::floor(valueNormalized * (steps + 1.0));
        return v > steps ? steps : (v < 0.0 ? 0.0 : v);
    }
    return valueNormalized;
}

ParamValue Parameter::toNormalized(ParamValue plainValue) const
{
    if (info_.stepCount > 0)
        return plainValue / static_cast<double>(info_.stepCount);
    return plainValue;
}

} // namespace Vst
} // namespace Steinberg
