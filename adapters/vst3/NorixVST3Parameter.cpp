#include "adapters/vst3/NorixVST3Parameter.h"

#include "core/CoreUnicode.h"
#include "framework/CProperty.h"
#include "platform/vst3/vst3_string.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

void utf8To16(const char* text, TChar* out)
{
    char16_t wide[Norix::CProperty::kValueTextCapacity + 1];
    Core::utf8ToWide(text, wide, -1);
    copyString16(wide, out, 128);
}

// Whether text and shown are the same text, apart from case and blanks around it.
bool sameWord(const char* text, const char* shown)
{
    auto trimmed = [](const char* t, size_t& length) {
        while (*t == ' ' || *t == '\t')
            ++t;
        length = std::strlen(t);
        while (length > 0 && (t[length - 1] == ' ' || t[length - 1] == '\t'))
            --length;
        return t;
    };
    size_t a = 0, b = 0;
    const char* x = trimmed(text, a);
    const char* y = trimmed(shown, b);
    return a > 0 && a == b && strncasecmp(x, y, a) == 0;
}

bool startsWithWord(const char* text, const char* word)
{
    return strncasecmp(text, word, std::strlen(word)) == 0;
}

// Whether text holds a value the property's value text could have shown: a number, or one of the words the
// display types write.
bool isValueText(const char* text, int type)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end != text && std::isfinite(number))
        return true;
    switch (type) {
    case Norix::CProperty::kTypeGainDb:
        return startsWithWord(text, "-oo") || startsWithWord(text, "-inf");
    case Norix::CProperty::kTypePan:
        return startsWithWord(text, "Center") || startsWithWord(text, "Left") || startsWithWord(text, "Right");
    case Norix::CProperty::kTypeRatio:
        return std::strchr(text, ':') != nullptr;
    case Norix::CProperty::kTypeNoteName:
        return (text[0] >= 'A' && text[0] <= 'G') || (text[0] >= 'a' && text[0] <= 'g');
    default:
        return false;
    }
}

} // namespace

NorixVST3Parameter::NorixVST3Parameter(Norix::CProperty* property, ParamID id, bool programChange, int32 stepCount,
                                       bool bypass, const char* title)
    : property_(property)
{
    info_.id = id;
    info_.stepCount = stepCount;
    info_.unitId = kRootUnitId;
    if (property_ != nullptr) {
        utf8To16(title != nullptr ? title : property_->getName(), info_.title);
        utf8To16(property_->getShortName(), info_.shortTitle);
    }
    info_.defaultNormalizedValue =
        programChange || bypass || property_ == nullptr ? 0.0 : property_->getDefaultNormalized();
    int32 flags = property_ != nullptr && property_->isAutomatable() ? ParameterInfo::kCanAutomate : 0;
    if (programChange)
        flags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsList;
    if (bypass)
        flags |= ParameterInfo::kIsBypass;
    info_.flags = flags;
    storeNormalized(info_.defaultNormalizedValue);
    hostKnown_.store(static_cast<float>(info_.defaultNormalizedValue), std::memory_order_relaxed);
    if (property_ != nullptr)
        property_->addListener(this, true);
}

NorixVST3Parameter::~NorixVST3Parameter()
{
    detach();
}

void NorixVST3Parameter::detach()
{
    if (property_ != nullptr) {
        property_->removeListener(this);
        property_ = nullptr;
    }
}

bool NorixVST3Parameter::setNormalized(ParamValue v)
{
    if (isBeingEdited())
        return true;
    if (!(v >= 0.0))
        v = 0.0;
    else if (v > 1.0)
        v = 1.0;
    if (property_ != nullptr) {
        // Left to another thread that places the values now: that thread tells this parameter what the property
        // takes.
        if (!property_->offerNormalized(this, static_cast<float>(v)))
            return true;
        // What the property took: a switch or a whole number holds its step, and reads back as that; a split
        // frequency may be kept apart from its neighbours.
        if (property_->isStepped() || property_->getValue() != property_->valueNamedBy(static_cast<float>(v)))
            v = property_->getNormalizedValue();
    }
    storeNormalized(v);
    return true;
}

void NorixVST3Parameter::toString(ParamValue valueNormalized, String128 string) const
{
    char text[Norix::CProperty::kValueTextCapacity] = {};
    if (property_ != nullptr)
        Norix::formatPropertyValue(property_, static_cast<float>(toPlain(valueNormalized)), text, sizeof text,
                                   true, true, true);
    utf8To16(text, string);
}

bool NorixVST3Parameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    if (property_ == nullptr || string == nullptr)
        return false;
    char text[Norix::CProperty::kValueTextCapacity];
    string16ToUtf8(string, 128, text, sizeof text);
    const int type = property_->getType();
    if (type == Norix::CProperty::kTypeOnOff) {
        const char* t = text;
        while (*t == ' ')
            ++t;
        if (startsWithWord(t, "On") && !startsWithWord(t, "Off")) {
            valueNormalized = toNormalized(property_->getMax());
            return true;
        }
        if (startsWithWord(t, "Off")) {
            valueNormalized = toNormalized(property_->getMin());
            return true;
        }
    }
    if (!isValueText(text, type)) {
        // A word the property's own value text shows at an end of its range ("Auto" at the release times'
        // minimum) reads back as that end.
        for (const ParamValue end : {0.0, 1.0}) {
            String128 shown{};
            toString(end, shown);
            char word[Norix::CProperty::kValueTextCapacity];
            string16ToUtf8(shown, 128, word, sizeof word);
            if (sameWord(text, word)) {
                valueNormalized = end;
                return true;
            }
        }
        return false;
    }
    // The property's own reading of typed text, on a copy that nobody listens to. A value on a fixed span is read
    // within the span: it names a frequency, whatever the range allows now.
    Norix::CProperty reader;
    reader.assign(*property_);
    if (reader.hasNormalizedSpan())
        reader.setRange(reader.getNormalizedMin(), reader.getNormalizedMax());
    reader.setValueFromText(text);
    const double normalized = toNormalized(reader.getValue());
    valueNormalized = normalized < 0.0 ? 0.0 : (normalized > 1.0 ? 1.0 : normalized);
    return true;
}

ParamValue NorixVST3Parameter::toPlain(ParamValue valueNormalized) const
{
    if (property_ == nullptr)
        return valueNormalized;
    if (property_->getNormalizedMax() == property_->getNormalizedMin())
        return property_->getNormalizedMin();
    // A switch or a whole number: the step the property takes for this value, so that the text, the plain
    // value and what is set agree.
    if (property_->isStepped())
        return property_->valueForNormalized(static_cast<float>(valueNormalized));
    return static_cast<float>(property_->toPlain(valueNormalized));
}

ParamValue NorixVST3Parameter::toNormalized(ParamValue plainValue) const
{
    if (property_ == nullptr)
        return plainValue;
    if (property_->getNormalizedMax() == property_->getNormalizedMin())
        return 0.0;
    // A switch or a whole number: where the step this value applies lies.
    if (property_->isStepped())
        return static_cast<float>(property_->toNormalized(property_->valueFor(static_cast<float>(plainValue))));
    return static_cast<float>(property_->toNormalized(plainValue));
}

void NorixVST3Parameter::parameterChanged(Norix::CProperty* property) noexcept
{
    if (property != nullptr && property == property_)
        storeNormalized(property->getNormalizedValue());
}
