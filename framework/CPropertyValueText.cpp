// Value texts of a property: value to display text and typed text back to value.
#include "framework/CProperty.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Norix {

namespace {

// Both tables are indexed by the semitone above C and must keep the same order. The display names
// are padded to two characters; the keys have no blank, because typed text is compared after its
// blanks are removed.
const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
const char* const kNoteKeys[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Appends a formatted text at the end of text, never past capacity - 1 bytes.
void appendFormat(char* text, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void appendFormat(char* text, size_t capacity, const char* format, ...)
{
    if (text == nullptr || capacity == 0)
        return;
    // The search for the end stops one byte short of the capacity, so a buffer without a
    // terminator loses its last character instead of being overrun. Text that does not fit is cut
    // by vsnprintf.
    const size_t used = strnlen(text, capacity - 1);
    text[used] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, capacity - used, format, args);
    va_end(args);
}

// The decimal number at the start of the text, as the C library reads it (0 without a number).
float readNumber(const char* text)
{
    return static_cast<float>(std::atof(text));
}

const char* skipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

bool startsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Taking the smaller of the two bounds gives the lowest gain even when a property's range runs
// downwards.
float lowerBound(float a, float b)
{
    return a < b ? a : b;
}

} // namespace

// The text is appended to what the buffer already holds, which lets formatValue put a name in
// front. The buffer must therefore be terminated before the call. A bound of zero yields 0 percent
// instead of a division by zero.
void CProperty::formatTypeText(float value, char* text, size_t capacity, bool decimals) const
{
    const float max = getMax();
    const float min = getMin();
    switch (getType()) {
    // Each side of zero is measured against its own bound. With a range of -50 to 200, 100 shows
    // as +50 and -25 as -50. Dividing two negative numbers gives a positive one, so the minus sign
    // is part of the format. The plus sign appears only if the range reaches below zero.
    case kTypePercent: {
        if (value >= 0.0f) {
            const float p = max != 0.0f ? value / max * 100.0f : 0.0f;
            if (min < 0.0f)
                appendFormat(text, capacity, decimals ? "+%.2f" : "+%.0f", static_cast<double>(p));
            else
                appendFormat(text, capacity, decimals ? "%.2f" : "%.0f", static_cast<double>(p));
        } else {
            const float p = min != 0.0f ? value / min * 100.0f : 0.0f;
            appendFormat(text, capacity, decimals ? "-%.2f" : "-%.0f", static_cast<double>(p));
        }
        return;
    }
    case kTypeGainDb: {
        // The value is a linear gain: 2.0 shows as +6.02 and 0.5 as -6.02. Zero and negative gains
        // have no logarithm, so they get -1000, which falls under the -99 limit and prints as -oo.
        const float d = value > 0.0f ? 20.0f * std::log10(value) : -1000.0f;
        if (d >= 0.0f)
            appendFormat(text, capacity, decimals ? "+%2.2f" : "+%2.0f", static_cast<double>(d));
        else if (d < -99.0f)
            appendFormat(text, capacity, "-oo");
        else
            appendFormat(text, capacity, decimals ? "%2.2f" : "%2.0f", static_cast<double>(d));
        return;
    }
    case kTypeSignedPercent: {
        if (value > 0.0f) {
            const float p = max != 0.0f ? value / max * 100.0f : 0.0f;
            appendFormat(text, capacity, decimals ? "+%2.2f%%" : "+%2.0f%%", static_cast<double>(p));
        } else {
            // Here the factor -100 supplies the sign, unlike in the plain percentage: with a
            // minimum of -1, the value -0.25 gives -25%.
            const float p = min != 0.0f ? value / min * -100.0f : 0.0f;
            appendFormat(text, capacity, decimals ? "%2.2f%%" : "%.0f%%", static_cast<double>(p));
        }
        return;
    }
    // Rounding goes towards zero on both sides, so semitones and cents carry the same sign: 1.3
    // becomes "+1 +30 cent" and -1.3 becomes "-1 -30 cent".
    case kTypeSemitones: {
        // A small offset keeps cents that are whole numbers from truncating one too low (1.3 -> 30 cents).
        if (value > 0.0f) {
            const float s = std::floor(value);
            const int c = static_cast<int>((value - s) * 100.0f + 0.001f);
            appendFormat(text, capacity, "+%i +%i cent", static_cast<int>(s), c);
        } else {
            const float s = std::ceil(value);
            const int c = static_cast<int>((value - s) * 100.0f - 0.001f);
            appendFormat(text, capacity, "%i %i cent", static_cast<int>(s), c);
        }
        return;
    }
    case kTypeOnOff:
        appendFormat(text, capacity, "%s", value >= 0.5f ? "On" : "Off");
        return;
    // Both sides are scaled by the maximum, and setValueFromText does the same in reverse. With a
    // maximum of 1, -0.25 reads "Left 25".
    case kTypePan: {
        if (value > 0.0f)
            appendFormat(text, capacity, "Right %2.0f", static_cast<double>(max != 0.0f ? value / max * 100.0f : 0.0f));
        else if (value == 0.0f)
            appendFormat(text, capacity, "Center");
        else
            appendFormat(text, capacity, "Left %2.0f",
                         static_cast<double>(max != 0.0f ? value / max * -100.0f : 0.0f));
        return;
    }
    case kTypeNoteName: {
        // Whole note numbers, so that float rounding never shows the semitone below.
        const double n = std::floor(static_cast<double>(value) + 0.001);
        // Written as a negated comparison so that NaN is caught too. It must precede the cast,
        // since converting NaN or a number out of range to long is undefined.
        if (!(std::fabs(n) < 1.0e6)) {
            appendFormat(text, capacity, "?");
            return;
        }
        const long note = static_cast<long>(n);
        // Integer division truncates towards zero, so negative notes need the correction below.
        // Note 60 gives octave 5 and prints as "C 3"; note -1 gives semitone 11 one octave lower
        // and prints as "B -3".
        long octave = note / 12;
        long semitone = note % 12;
        if (semitone < 0) {
            semitone += 12;
            octave -= 1;
        }
        appendFormat(text, capacity, "%s%li", kNoteNames[semitone], octave - 2);
        return;
    }
    case kTypeInteger: {
        // The offset points away from zero before truncation, so 2.99 shows as 3 and -2.99 as -3.
        // The test for zero afterwards keeps a tiny negative value from printing as "-0".
        double t = value >= 0.0f ? static_cast<double>(value) + 0.02 : static_cast<double>(value) - 0.02;
        t = std::trunc(t);
        appendFormat(text, capacity, "%.0f", t == 0.0 ? 0.0 : t);
        return;
    }
    // From 10 upwards the text is "inf" whatever the maximum is; setValueFromText turns that word
    // back into the maximum.
    case kTypeRatio:
        if (value < 10.0f)
            appendFormat(text, capacity, " 1 : %.2f", static_cast<double>(value));
        else
            appendFormat(text, capacity, " 1 : inf");
        return;
    default:
        appendFormat(text, capacity, decimals ? "%.1f" : "%.0f", static_cast<double>(value));
        return;
    }
}

void CProperty::formatValue(float value, char* text, size_t capacity, int flags)
{
    if (text == nullptr || capacity == 0)
        return;
    text[0] = '\0';
    if (flags & kNamePrefix)
        appendFormat(text, capacity, "%s: ", getName());
    // The hooks write from the start of the buffer they are given, so they receive only the part
    // behind the name. At least one byte always remains there.
    const size_t used = strnlen(text, capacity - 1);
    char* rest = text + used;
    const size_t restCapacity = capacity - used;
    const int withUnit = (flags & kAppendUnit) ? 1 : 0;
    // Only the first hook that is set runs, in the order function, context function, object. A
    // hook is told whether a unit is wanted and must add it itself, because this branch returns
    // before the unit is appended.
    if (formatter_ != nullptr || contextFormatter_ != nullptr || formatterObject_ != nullptr) {
        if (formatter_ != nullptr)
            formatter_(value, rest, restCapacity, withUnit != 0);
        else if (contextFormatter_ != nullptr)
            contextFormatter_(this, value, rest, restCapacity, withUnit, getUserData());
        else
            formatterObject_->formatValue(value, rest, restCapacity, withUnit);
        text[capacity - 1] = '\0'; // a hook that filled its room stays terminated
        return;
    }
    // This call gets the whole buffer, not the remainder, because it finds the end of the name by
    // itself.
    formatTypeText(value, text, capacity, (flags & kNoDecimals) == 0);
    if (withUnit)
        appendFormat(text, capacity, "%s", getUnit());
}

void CProperty::valueToString(float value, Core::CStringSink* out)
{
    if (out == nullptr)
        return;
    char text[kValueTextCapacity];
    formatValue(value, text, sizeof text, 0);
    out->set(text);
}

void CProperty::setValueFromText(const char* text)
{
    if (text == nullptr)
        return;
    // Parsed up front for all types, so text that a case does not recognise still falls back to
    // its leading number.
    const float number = readNumber(text);
    const float max = getMax();
    const float min = getMin();
    float value = number;
    switch (getType()) {
    // With a minimum of -50, typing -50 gives 0.5 times -50, which is -25, the value that
    // formatTypeText displays as -50.
    case kTypePercent:
    case kTypeSignedPercent:
        // The same scale as the displayed percentage: of max above zero, of min below it.
        value = number >= 0.0f ? number / 100.0f * max : -number / 100.0f * min;
        break;
    case kTypeGainDb: {
        // The words for minus infinity are tested before the conversion; otherwise "-oo" would be
        // read as the number 0 and become a gain of 1. A plain -6 gives about 0.501.
        const char* t = skipBlanks(text);
        if (startsWithNoCase(t, "-oo") || startsWithNoCase(t, "-inf"))
            value = lowerBound(min, max); // minus infinity dB is the lowest gain there is
        else
            value = std::pow(10.0f, number * 0.05f);
        break;
    }
    case kTypePan: {
        // Accepts the displayed text ("Left 25", "Center", "Right 50") as well as a signed percentage.
        const char* t = skipBlanks(text);
        // The offsets 4 and 5 below are the lengths of "Left" and "Right". The word alone decides
        // the side, as the sign of the number behind it is dropped: with a maximum of 1, "Left 25"
        // and "Left -25" both give -0.25.
        if (startsWithNoCase(t, "Center"))
            value = 0.0f;
        else if (startsWithNoCase(t, "Left"))
            value = -std::fabs(readNumber(t + 4)) / 100.0f * max;
        else if (startsWithNoCase(t, "Right"))
            value = std::fabs(readNumber(t + 5)) / 100.0f * max;
        else
            value = number / 100.0f * max;
        break;
    }
    case kTypeText: {
        char* buffer = static_cast<char*>(getUserData());
        const size_t capacity = getUserDataCapacity();
        // Declared outside the condition so that the lock, if there is one, is held through the
        // copy. It is released at the end of this case, before setValue runs.
        std::unique_lock<std::recursive_mutex> guard;
        if (textLock_ != nullptr)
            guard = std::unique_lock<std::recursive_mutex>(*textLock_);
        if (buffer != nullptr && capacity > 0) {
            const size_t n = strnlen(text, capacity - 1);
            // memmove allows the text to lie inside the very buffer it is copied to. Longer text
            // is cut to leave room for the terminator.
            std::memmove(buffer, text, n);
            buffer[n] = '\0';
        }
        value = 0.0f;
        break;
    }
    case kTypeNoteName: {
        char copy[kValueTextCapacity];
        size_t length = 0;
        for (const char* p = text; *p != '\0' && length + 1 < sizeof copy; ++p)
            copy[length++] = *p;
        copy[length] = '\0';
        if (length < 2)
            break; // the number of the text
        // Blanks are squeezed out in place, so "C# 3" and "C#3" are read alike. The write position
        // never overtakes the read position.
        size_t k = 0;
        for (size_t i = 0; i < length; ++i)
            if (copy[i] != ' ')
                copy[k++] = copy[i];
        copy[k] = '\0';
        char note[3] = {copy[0], '\0', '\0'};
        const char* rest = copy[0] != '\0' ? copy + 1 : copy;
        if (copy[0] != '\0' && copy[1] == '#') {
            note[1] = '#';
            rest = copy + 2;
        }
        // Without digits strtol returns 0, and for very long numbers it returns the limits of
        // long. The clamp keeps the addition and multiplication below from overflowing on those.
        const long octave = std::strtol(rest, nullptr, 10);
        const long clampedOctave = octave < -1000 ? -1000 : (octave > 1000 ? 1000 : octave);
        // The inverse of the display, which subtracts 2 from the octave: "C#3" gives (3 + 2) * 12
        // + 1 = 61. The 0.02 added at the end guards against rounding just below the note, and the
        // display's floor removes it again.
        value = static_cast<float>((clampedOctave + 2) * 12);
        for (int i = 0; i < 12; ++i)
            if (std::strcmp(note, kNoteKeys[i]) == 0) {
                value += static_cast<float>(i);
                break;
            }
        value += 0.02f;
        break;
    }
    case kTypeRatio: {
        // The displayed form " 1 : 4.00" has a blank after the colon and gives 4; "1:4" takes the
        // second branch. "-inf" must be tested first because it also contains "inf". Text without
        // a colon is used as a plain number.
        if (const char* p = std::strstr(text, ": ")) {
            const char* after = p + 2;
            if (std::strstr(after, "-inf"))
                value = min;
            else if (std::strstr(after, "inf"))
                value = max;
            else
                value = readNumber(after);
        } else if (const char* c = std::strchr(text, ':')) {
            value = readNumber(c + 1);
        }
        break;
    }
    default:
        break;
    }
    setValue(value);
}

void formatPropertyValue(CProperty* property, float value, char* text, size_t capacity, bool noNamePrefix,
                         bool appendUnit, bool withDecimals)
{
    // A null property leaves the buffer untouched, so the caller has to initialise it if it may be
    // shown afterwards.
    if (property == nullptr)
        return;
    const int flags = (appendUnit ? CProperty::kAppendUnit : 0) + (noNamePrefix ? 0 : CProperty::kNamePrefix) +
                      (withDecimals ? 0 : CProperty::kNoDecimals);
    property->formatValue(value, text, capacity, flags);
}

void formatPropertyDisplay(CProperty* property, char* text, size_t capacity, bool noNamePrefix, bool appendUnit,
                           bool withDecimals)
{
    if (property == nullptr)
        return;
    // The current value is read once and passed on, so this differs from formatPropertyValue only
    // in where the value comes from.
    formatPropertyValue(property, property->getValue(), text, capacity, noNamePrefix, appendUnit, withDecimals);
}

void formatPropertyReadout(CProperty* first, CProperty* second, char* text, size_t capacity)
{
    if (text == nullptr || capacity == 0)
        return;
    text[0] = '\0';
    const int flags = CProperty::kAppendUnit | CProperty::kNamePrefix;
    if (first != nullptr)
        first->formatValue(first->getValue(), text, capacity, flags);
    if (second != nullptr) {
        if (first != nullptr)
            appendFormat(text, capacity, " / ");
        // formatValue empties the buffer it is given, so the second property must get the tail
        // behind the separator; passing the start would erase the first one. With both properties
        // null the result is an empty text.
        const size_t used = strnlen(text, capacity - 1);
        second->formatValue(second->getValue(), text + used, capacity - used, flags);
    }
}

} // namespace Norix
