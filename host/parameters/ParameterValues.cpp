/*
 * Converts parameter values between what a user types, what is printed, the plain value and the
 * normalized 0 to 1 value of a host. The display type picks both the wording and the accepted
 * suffixes, so the formatters and parseParameterValue must change together: the percent and dB
 * branches of the parser undo percent and gainDb. Scale lends the framework's own curve to the
 * host conversions, and hostNormalized refines its result by trying neighbouring floats. Parsing
 * does not check the range; resolveSettings does that afterwards.
 */
#include "host/parameters/ParameterValues.h"

#include "core/CoreStrings.h"
#include "framework/CProperty.h"
#include "framework/CPropertyDescriptor.h"
#include "host/common/HostMessages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Host {

namespace {

using Norix::CProperty;

// Only blanks and tabs are removed; a text made of nothing else becomes empty.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The comparison also holds for negative zero, which would otherwise print as "-0". %g keeps six
// significant digits, so the text can be shorter than the stored value.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value == 0.0 ? 0.0 : value);
    return text;
}

// The negated test sends zero, negative factors and NaN to "-inf dB", so the logarithm sees only
// positive numbers. A factor of 2 gives "+6.0 dB".
std::string gainDb(double factor)
{
    if (!(factor > 0.0))
        return "-inf dB";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", 20.0 * std::log10(factor));
    return text;
}

// Each side of zero is scaled by its own end of the range. With a range of -0.5 to 2, the value 1
// is 50 % and -0.25 is -50 %. An end of zero yields 0 and avoids the division.
std::string percent(const ParameterInfo& info, double value)
{
    const double p = value >= 0.0 ? (info.max != 0.0f ? value / info.max * 100.0 : 0.0)
                                   : (info.min != 0.0f ? -value / info.min * 100.0 : 0.0);
    return number(p) + " %";
}

// The unit written after a plain number, or "" for none.
const char* plainUnit(int type)
{
    switch (type) {
    case CProperty::kTypeMilliseconds:
        return "ms";
    case CProperty::kTypeDb:
        return "dB";
    case CProperty::kTypeHertz:
        return "Hz";
    case CProperty::kTypePercentRaw:
        return "%";
    case CProperty::kTypeSemitones:
        return "semitones";
    default:
        return "";
    }
}

// text without a trailing suffix (compared without regard to case) and the blanks before it; false when the
// text does not end in it.
bool stripSuffix(std::string& text, const std::string& suffix)
{
    // An empty suffix reports false and leaves text alone, which lets the parser pass the unit of
    // a type that has none. "6 dB" becomes "6", while "dB" alone becomes empty and is refused
    // later by parseNumber.
    if (suffix.empty() || text.size() < suffix.size() ||
        Core::toLowerCopy(text.substr(text.size() - suffix.size())) != Core::toLowerCopy(suffix))
        return false;
    text.resize(text.size() - suffix.size());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return true;
}

// A property with the parameter's range (or fixed span) and curve: the framework's own mapping between plain and
// normalized, in the precision the effect's property maps with.
class Scale {
public:
    explicit Scale(const ParameterInfo& info)
    {
        Norix::CPropertyDescriptor row;
        row.min = info.min;
        row.max = info.max;
        row.initialValue = info.min;
        row.defaultValue = info.min;
        row.curve = info.curve;
        row.type = info.displayType;
        property_.initFromDescriptor(row);
        if (info.fixedSpan)
            property_.setNormalizedSpan(info.min, info.max);
    }
    // The clamp keeps a plain value beyond the range at the nearest end of 0 to 1.
    float normalized(float plain) const
    {
        return std::clamp(static_cast<float>(property_.toNormalized(plain)), 0.0f, 1.0f);
    }
    // What the effect's property stores for a normalized value a host sends.
    float plain(float normalized) const { return static_cast<float>(property_.toPlain(normalized)); }

private:
    Norix::CProperty property_;
};

} // namespace

// Splitting at the last equals sign lets a display name contain one, but not a value: "a=b=3"
// gives the key "a=b" and the value "3". Blanks around both halves are dropped, and neither half
// may be empty.
bool parseAssignment(const std::string& text, ParameterAssignment& assignment, std::string& error)
{
    const size_t equals = text.rfind('=');
    if (equals == std::string::npos) {
        error = Messages::badAssignment(text);
        return false;
    }
    assignment.key = trim(text.substr(0, equals));
    assignment.value = trim(text.substr(equals + 1));
    if (assignment.key.empty() || assignment.value.empty()) {
        error = Messages::badAssignment(text);
        return false;
    }
    return true;
}

bool parseNumber(const std::string& text, double& value)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text has to be a number, so "3x" is refused. strtod also reads "inf" and "nan",
    // which the finite test turns away, and value is written only on success.
    if (end == t.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string unitText(const ParameterInfo& info)
{
    switch (info.displayType) {
    case CProperty::kTypeGainDb:
        return "factor (dB)";
    case CProperty::kTypePercent:
    case CProperty::kTypeSignedPercent:
        return "fraction (%)";
    case CProperty::kTypeOnOff:
        return "on/off";
    case CProperty::kTypePan:
        return "pan";
    case CProperty::kTypeInteger:
        return "whole number";
    case CProperty::kTypeRatio:
        return "ratio";
    default:
        return plainUnit(info.displayType);
    }
}

// The plain number comes first in each form, as that is what can be typed back without a suffix.
// Switches read as on from 0.5 upwards, and a ratio of 4 prints as "4 (1:4)", with "1:inf" from 10
// upwards.
std::string valueText(const ParameterInfo& info, float value)
{
    const std::string plain = number(value);
    switch (info.displayType) {
    case CProperty::kTypeGainDb:
        return plain + " (" + gainDb(value) + ")";
    case CProperty::kTypePercent:
    case CProperty::kTypeSignedPercent:
        return plain + " (" + percent(info, value) + ")";
    case CProperty::kTypeOnOff:
        return plain + (value >= 0.5f ? " (on)" : " (off)");
    case CProperty::kTypePan:
        return plain + (value < 0.0f ? " (left)" : value > 0.0f ? " (right)" : " (center)");
    case CProperty::kTypeRatio:
        return plain + (value >= 10.0f ? " (1:inf)" : " (1:" + plain + ")");
    default: {
        const std::string unit = plainUnit(info.displayType);
        return unit.empty() ? plain : plain + " " + unit;
    }
    }
}

// Types whose two ends share one unit show it once after the pair; switches, pan and ratios go
// through valueText because each end has its own wording.
std::string rangeText(const ParameterInfo& info)
{
    const std::string low = number(info.min);
    const std::string high = number(info.max);
    switch (info.displayType) {
    case CProperty::kTypeGainDb:
        return low + " to " + high + " (" + gainDb(info.min) + " to " + gainDb(info.max) + ")";
    case CProperty::kTypePercent:
    case CProperty::kTypeSignedPercent:
        return low + " to " + high + " (" + percent(info, info.min) + " to " + percent(info, info.max) + ")";
    case CProperty::kTypeOnOff:
    case CProperty::kTypePan:
    case CProperty::kTypeRatio:
        return valueText(info, info.min) + " to " + valueText(info, info.max);
    default: {
        const std::string unit = plainUnit(info.displayType);
        return low + " to " + high + (unit.empty() ? "" : " " + unit);
    }
    }
}

// A noun phrase to be placed in the messages for unreadable and out-of-range values, so it carries
// both the range and the way to type the unit.
std::string valueKindText(const ParameterInfo& info)
{
    switch (info.displayType) {
    case CProperty::kTypeGainDb:
        return "a linear gain factor from " + rangeText(info) + "; write dB values as \"+6dB\"";
    case CProperty::kTypePercent:
    case CProperty::kTypeSignedPercent:
        return "a fraction from " + rangeText(info) + "; write percentages as \"50%\"";
    case CProperty::kTypeOnOff:
        return "a switch: 0 or \"off\", 1 or \"on\"";
    case CProperty::kTypeInteger:
        return "a whole number from " + rangeText(info);
    default:
        return "a value from " + rangeText(info);
    }
}

// A suffix decides how the number is read: for a gain, "2" is the factor 2, while "+6dB" is
// 10^(6/20), about 1.995. A switch also accepts plain numbers, since text other than on or off
// falls through to the number parser at the end.
bool parseParameterValue(const ParameterInfo& info, const std::string& typed, float& value)
{
    std::string text = typed;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(text.begin());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    double number = 0.0;
    switch (info.displayType) {
    case CProperty::kTypeOnOff:
        if (Core::toLowerCopy(text) == "on" || Core::toLowerCopy(text) == "off") {
            value = Core::toLowerCopy(text) == "on" ? 1.0f : 0.0f;
            return true;
        }
        break;
    case CProperty::kTypeGainDb:
        if (stripSuffix(text, "dB")) {
            // Silence has to be recognized before parseNumber, which refuses infinities.
            if (Core::toLowerCopy(text) == "-inf" || Core::toLowerCopy(text) == "-oo") {
                value = 0.0f;
                return true;
            }
            if (!parseNumber(text, number))
                return false;
            value = static_cast<float>(std::pow(10.0, number / 20.0));
            // A huge dB number overflows pow to infinity, and this test turns that into a refusal.
            return std::isfinite(value);
        }
        break;
    case CProperty::kTypePercent:
    case CProperty::kTypeSignedPercent:
        if (stripSuffix(text, "%")) {
            if (!parseNumber(text, number))
                return false;
            // The inverse of percent: with a minimum of -0.5, "-50%" becomes 0.5 * -0.5 = -0.25.
            value = static_cast<float>(number >= 0.0 ? number / 100.0 * info.max : -number / 100.0 * info.min);
            return std::isfinite(value);
        }
        break;
    default:
        // The result is ignored because the unit is optional: "250 Hz" and "250" both mean 250.
        stripSuffix(text, plainUnit(info.displayType));
        break;
    }
    if (!parseNumber(text, number))
        return false;
    value = static_cast<float>(number);
    return std::isfinite(value);
}

// Finds the normalized float whose plain value comes closest to the wanted one, starting from
// guess and stepping outwards one representable float at a time on both sides. It ends at an exact
// hit or after 64 steps, so plainOf runs at most 129 times.
float hostNormalized(const PlainOf& plainOf, double guess, float plain, float min, float max)
{
    const auto reach = [&](float normalized) { return static_cast<float>(plainOf(normalized)); };
    float best = static_cast<float>(std::clamp(guess, 0.0, 1.0));
    float bestError = std::fabs(reach(best) - plain);
    // The direct conversion can miss by rounding steps either way: look at its neighbours.
    float down = best;
    float up = best;
    for (int step = 0; step < 64 && bestError > 0.0f; ++step) {
        // nextafter stops at its target, so the candidates never leave 0 to 1; at an end, one side
        // simply repeats itself.
        down = std::nextafter(down, 0.0f);
        up = std::nextafter(up, 1.0f);
        for (float candidate : {down, up}) {
            const float reached = reach(candidate);
            const float error = std::fabs(reached - plain);
            // A neighbour must be strictly better and land inside the range, so that a rounding
            // step past an end is not chosen. On a tie the earlier candidate stays.
            if (error < bestError && reached >= min && reached <= max) {
                best = candidate;
                bestError = error;
            }
        }
    }
    return best;
}

float hostNormalized(const ParameterInfo& info, float plain)
{
    // One Scale serves the entire search, so the property is set up once and not for each
    // candidate.
    const Scale scale(info);
    return hostNormalized([&](double normalized) { return scale.plain(static_cast<float>(normalized)); },
                          scale.normalized(plain), plain, info.min, info.max);
}

float plainFromNormalized(const ParameterInfo& info, double normalized)
{
    // Values outside 0 to 1 are treated as the nearest end before the curve is applied.
    return Scale(info).plain(static_cast<float>(std::clamp(normalized, 0.0, 1.0)));
}

} // namespace Host
