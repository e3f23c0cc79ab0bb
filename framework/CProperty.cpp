/*
 * Keeps one float value within its range and translates between it and the 0..1 scale that hosts
 * use. Plain values are stepped and clamped by valueFor; normalized ones first pass through the
 * curve in valueNamedBy. Both paths end in storeValue and then the listeners, on the calling
 * thread. When a taker is set, setValue and the offer methods hand the value over instead, and the
 * taker writes it back through setValueFrom. Type and range decide what a given value becomes, so
 * they belong in place before the value is set.
 */
#include "framework/CProperty.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Norix {

namespace {

const char* unitTextOfType(int type)
{
    // Types without a case here, and numbers outside the enum, get an empty text, so the result is
    // never null.
    switch (type) {
    case CProperty::kTypeMilliseconds:
        return "ms";
    case CProperty::kTypePercent:
    case CProperty::kTypePercentRaw:
        return "%";
    case CProperty::kTypeGainDb:
    case CProperty::kTypeDb:
        return "dB";
    case CProperty::kTypeHertz:
        return "Hz";
    default:
        return "";
    }
}

// Bounded, always terminated copy.
void copyBounded(const char* text, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    // n stops one short of capacity to leave room for the terminator: capacity 4 and "Hertz" give
    // "Her". A null text leaves n at 0 and out empty.
    size_t n = 0;
    if (text != nullptr)
        while (n + 1 < capacity && text[n] != '\0')
            ++n;
    if (n > 0)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

CProperty::CProperty()
{
    unit_.set(unitTextOfType(type_));
}

CProperty::~CProperty() = default;

Core::CStringSink* CProperty::getKeyString()
{
    return &key_;
}

Core::CStringSink* CProperty::getNameString()
{
    return &name_;
}

Core::CStringSink* CProperty::getUnitString()
{
    return &unit_;
}

void CProperty::setName(const char* text)
{
    if (text != nullptr)
        name_.set(text);
}

const char* CProperty::getName() const
{
    return name_.get();
}

void CProperty::setShortName(const char* text)
{
    if (text != nullptr)
        shortName_.set(text);
}

const char* CProperty::getShortName() const
{
    return shortName_.get();
}

void CProperty::setKey(const char* text)
{
    if (text != nullptr)
        key_.set(text);
}

const char* CProperty::getKey() const
{
    return key_.get();
}

const char* CProperty::getUnit() const
{
    return unit_.get();
}

void CProperty::copyName(char* out, size_t capacity) const
{
    copyBounded(name_.get(), out, capacity);
}

void CProperty::copyShortName(char* out, size_t capacity) const
{
    copyBounded(shortName_.get(), out, capacity);
}

void CProperty::copyUnit(char* out, size_t capacity) const
{
    copyBounded(unit_.get(), out, capacity);
}

void CProperty::setType(int type)
{
    type_ = type;
    // This overwrites a text written through getUnitString, so a custom unit has to be set after
    // the type.
    unit_.set(unitTextOfType(type));
}

int CProperty::getType() const
{
    return type_;
}

float CProperty::getMin() const
{
    return min_;
}

float CProperty::getMax() const
{
    return max_;
}

void CProperty::setMin(float x) noexcept
{
    if (x == min_)
        return;
    min_ = x;
    followRange();
}

void CProperty::setMax(float x) noexcept
{
    if (x == max_)
        return;
    max_ = x;
    followRange();
}

void CProperty::setRange(float min, float max) noexcept
{
    min_ = min;
    max_ = max;
    followRange();
}

void CProperty::followRange() noexcept
{
    const float current = value_.load(std::memory_order_relaxed);
    const float clamped = clampToRange(current);
    // setValueFrom leaves the taker out. A taker may be moving the range itself and would
    // otherwise be called back in the middle of its own work. Example: value 8 with a new maximum
    // of 5 is stored as 5 and the listeners are told.
    if (clamped != current)
        setValueFrom(nullptr, clamped); // the range's own consequence: no value given
}

void CProperty::setNormalizedSpan(float lo, float hi) noexcept
{
    // Written as a negation so that NaN ends are refused too. An accepted span has a width above
    // zero, which toNormalized divides by.
    if (!(lo < hi))
        return;
    spanMin_ = lo;
    spanMax_ = hi;
    hasSpan_ = true;
}

bool CProperty::isInRange(float x) const
{
    return min_ < x && x < max_;
}

float CProperty::clampToRange(float x) const noexcept
{
    // The ends are atomics that another thread may move, so each is read once and the comparisons
    // below all use the same pair.
    const float lo = min_;
    const float hi = max_;
    if (x != x) // NaN falls to the lower bound
        return std::min(lo, hi);
    // A range may run downwards. With min 10 and max 0, an x of 12 gives 10 and an x of -1 gives
    // 0, so the result still lies between the two ends.
    if (lo > hi) {
        if (x < hi)
            return hi;
        if (x > lo)
            return lo;
        return x;
    }
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

// On a fixed span (three decades of frequency) the mapping runs in double precision: a value read back and sent
// again names itself within a millionth, where single precision loses a hundred-thousandth near the bottom.
double CProperty::toNormalized(double plain) const noexcept
{
    if (hasSpan_) {
        // a is the linear position on the scale. The two curve formulas undo those in toPlain,
        // each sign of the curve having its own; a curve of 0 falls into the second, which then
        // reduces to a.
        const double a = (plain - spanMin_) / (static_cast<double>(spanMax_) - spanMin_);
        const double c = curve_;
        if (c > 0.0)
            return (1.0 + c) * a / (1.0 + c * a);
        return 1.0 - (1.0 - c) * (1.0 - a) / (1.0 - c * (1.0 - a));
    }
    const float lo = getNormalizedMin();
    const float range = getNormalizedMax() - lo;
    // A range of zero width has no position to compute, and dividing by it would fail, so every
    // plain value maps to 0.
    if (range == 0.0f)
        return 0.0;
    const float a = (static_cast<float>(plain) - lo) / range;
    const float c = curve_;
    if (c > 0.0f)
        return (1.0f + c) * a / (1.0f + c * a);
    return 1.0f - (1.0f - c) * (1.0f - a) / (1.0f - c * (1.0f - a));
}

double CProperty::toPlain(double normalized) const noexcept
{
    if (hasSpan_) {
        const double x = normalized;
        const double c = curve_;
        // The curve bends the middle and leaves the ends at 0 and 1. For x = 0.5, a curve of 1
        // gives y = 1/3 and a curve of -1 gives y = 2/3; toNormalized turns either back into 0.5.
        const double y = c < 0.0 ? (1.0 - c) * x / (1.0 - c * x) : 1.0 - (1.0 + c) * (1.0 - x) / (1.0 + c * (1.0 - x));
        return spanMin_ + (static_cast<double>(spanMax_) - spanMin_) * y;
    }
    const float x = static_cast<float>(normalized);
    const float c = curve_;
    float y;
    if (c < 0.0f)
        y = (1.0f - c) * x / (1.0f - c * x);
    else
        y = 1.0f - (1.0f + c) * (1.0f - x) / (1.0f + c * (1.0f - x));
    const float lo = getNormalizedMin();
    return lo + (getNormalizedMax() - lo) * y;
}

void CProperty::setCurve(float curve) noexcept
{
    curve_ = curve;
    // The plain value stays, but its normalized position moves with the curve, so listeners that
    // show or forward that position need the call.
    if (getNotify())
        notifyListeners(nullptr);
}

float CProperty::getCurve() const
{
    return curve_;
}

void CProperty::addListener(ParameterChangeListener* listener, bool notifyNow)
{
    if (listener == nullptr)
        return;
    // A listener added twice is stored once and so hears each change once; notifyNow below still
    // calls it.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
    if (notifyNow)
        listener->parameterChanged(this);
}

void CProperty::removeListener(ParameterChangeListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

size_t CProperty::copyText(char* text, size_t capacity) const
{
    if (text == nullptr || capacity == 0)
        return 0;
    // An empty guard locks nothing. With a text lock set, it is held until return, so the length
    // and the bytes come from the same text. The mutex is recursive, so a thread already holding
    // it can call this.
    std::unique_lock<std::recursive_mutex> guard;
    if (textLock_ != nullptr)
        guard = std::unique_lock<std::recursive_mutex>(*textLock_);
    const char* own = static_cast<const char*>(getUserData());
    size_t n = 0;
    if (own != nullptr) {
        // A buffer of known capacity is read no further than that.
        const size_t limit = userDataCapacity_ > 0 ? std::min(capacity - 1, userDataCapacity_ - 1) : capacity - 1;
        // With a caller's capacity of 16 and a buffer of 8, at most 7 bytes are read. When the
        // buffer's capacity is 0, only the caller's capacity limits the read, so the text must be
        // terminated or at least that long.
        n = strnlen(own, limit);
        memcpy(text, own, n);
    }
    text[n] = '\0';
    return n;
}

void CProperty::notifyListeners(ParameterChangeListener* origin) noexcept
{
    const size_t n = listeners_.size();
    // The index is tested before it is decremented, so the unsigned counter ends cleanly at 0:
    // three listeners are called as 2, 1, 0.
    for (size_t i = n; i-- > 0;) {
        ParameterChangeListener* listener = listeners_[i];
        if (listener != nullptr && listener != origin)
            listener->parameterChanged(this);
    }
}

bool CProperty::isStepped() const noexcept
{
    return type_ == kTypeOnOff || type_ == kTypeInteger;
}

float CProperty::stepOf(float x) const noexcept
{
    if (type_ == kTypeOnOff)
        return x >= 0.5f ? 1.0f : 0.0f; // as getBoolValue reads it; NaN is off
    // Infinities and NaN skip the truncation and are left to clampToRange.
    if (type_ == kTypeInteger && std::isfinite(x)) {
        // As getIntValue reads it.
        const double v = x >= 0.0f ? static_cast<double>(x) + 0.02 : static_cast<double>(x) - 0.02;
        return static_cast<float>(std::trunc(v));
    }
    return x;
}

float CProperty::valueFor(float x) const noexcept
{
    // Clamping comes after stepping, so the result stays in the range even when its ends are not
    // whole numbers.
    return clampToRange(stepOf(x));
}

float CProperty::valueNamedBy(float x) const noexcept
{
    // The negated test sends NaN to 0 as well, so toPlain gets a number from 0 to 1.
    if (!(x >= 0.0f)) // also NaN
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    const float plain = static_cast<float>(toPlain(x));
    // For an integer from 0 to 10 without a curve, 0.36 maps to 3.6 and names 3: steps are cut,
    // not rounded.
    return isStepped() ? clampToRange(stepOf(plain)) : plain;
}

float CProperty::valueForNormalized(float x) const noexcept
{
    const float named = valueNamedBy(x);
    // On a fixed span the value named can lie outside the range the property has now.
    return hasSpan_ ? clampToRange(named) : named;
}

int32_t CProperty::getStepCount() const noexcept
{
    // Hosts place steps evenly, which a curve would break.
    if (!isStepped() || curve_ != 0.0f)
        return 0;
    const float lo = min_;
    const float hi = max_;
    if (type_ == kTypeOnOff)
        return lo == 0.0f && hi == 1.0f ? 1 : 0;
    // A whole number: both ends whole, the upper above the lower.
    if (!(lo < hi) || std::trunc(lo) != lo || std::trunc(hi) != hi || hi - lo >= static_cast<float>(INT32_MAX))
        return 0;
    // Ends of 1 and 16 give 15. The limit on hi - lo above keeps this conversion within int32_t.
    return static_cast<int32_t>(hi - lo);
}

void CProperty::setValue(float x) noexcept
{
    if (taker_ != nullptr) {
        // Nothing is stored and no listener is called here; both are left to the taker.
        taker_->takeGivenValue(this, valueFor(x));
        return;
    }
    storeValue(valueFor(x));
    if (getNotify())
        notifyListeners(nullptr);
}

void CProperty::setValueFrom(ParameterChangeListener* origin, float x) noexcept
{
    // A taker can finish through this method without being called again. The store comes before
    // the notification, so a listener that calls getValue from parameterChanged reads the new
    // value.
    storeValue(valueFor(x));
    if (getNotify())
        notifyListeners(origin);
}

void CProperty::setNormalizedValue(float x) noexcept
{
    setNormalizedFrom(nullptr, x);
}

void CProperty::setNormalizedFrom(ParameterChangeListener* origin, float x) noexcept
{
    // The answer is dropped: callers that must know whether the value is already in place use
    // offerNormalized.
    offerNormalized(origin, x);
}

bool CProperty::offerNormalized(ParameterChangeListener* origin, float x) noexcept
{
    // The taker decides, from the value the host named, before any range has clamped it.
    if (taker_ != nullptr)
        return taker_->takeValue(this, origin, valueNamedBy(x));
    storeValue(valueForNormalized(x));
    if (getNotify())
        notifyListeners(origin);
    return true;
}

bool CProperty::offerValue(ParameterChangeListener* origin, float x) noexcept
{
    // The taker gets x as it came, neither stepped nor clamped; on the other path setValueFrom
    // does both.
    if (taker_ != nullptr)
        return taker_->takeValue(this, origin, x);
    setValueFrom(origin, x);
    return true;
}

void CProperty::setNormalized(double x) noexcept
{
    // x is narrowed to float before the mapping, so its extra digits are lost even on a fixed
    // span.
    setNormalizedFrom(nullptr, static_cast<float>(x));
}

void CProperty::resetToDefault() noexcept
{
    // Going through setValue means a reset also reaches the taker, and the default is clamped to
    // the range of the moment.
    setValue(defaultValue_);
}

float CProperty::getValue() const noexcept
{
    return value_.load(std::memory_order_relaxed);
}

double CProperty::getNormalized() const noexcept
{
    return toNormalized(value_.load(std::memory_order_relaxed));
}

float CProperty::getNormalizedValue() const noexcept
{
    return static_cast<float>(toNormalized(getValue()));
}

int CProperty::getIntValue() const noexcept
{
    double v = getValue();
    // The shift absorbs small float errors: 2.99 becomes 3.01 and reads as 3, while 2.97 becomes
    // 2.99 and reads as 2.
    v = v >= 0.0 ? v + 0.02 : v - 0.02;
    // Converting a double beyond int's range is undefined, so the limits are applied before the
    // cast: 1e10 reads as INT_MAX.
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

bool CProperty::getBoolValue() const noexcept
{
    return getValue() >= 0.5f;
}

void CProperty::setDefault(float x) noexcept
{
    // Clamped only now: a later range change moves the value but leaves the default alone.
    defaultValue_ = clampToRange(x);
}

float CProperty::getDefault() const noexcept
{
    return defaultValue_;
}

float CProperty::getDefaultNormalized() const noexcept
{
    return static_cast<float>(toNormalized(defaultValue_));
}

double CProperty::getDefaultNormalizedValue() const noexcept
{
    return getDefaultNormalized();
}

void CProperty::setAutomatable(bool on)
{
    automatable_ = on;
}

bool CProperty::isAutomatable() const
{
    return automatable_;
}

void CProperty::initFromDescriptor(const CPropertyDescriptor& row)
{
    id_ = row.id;
    key_.set(row.key.c_str());
    name_.set(row.name.c_str());
    shortName_.set(row.shortName.c_str());
    // The ends are written directly, not through setMax and setMin, so the old value is not
    // re-clamped and no listener hears of a half-filled property.
    max_ = row.max;
    min_ = row.min;
    setType(row.type);
    curve_ = row.curve;
    automatable_ = row.automatable;
    defaultValue_ = row.defaultValue;
    // Last, because it steps by the type and clamps to the range set above.
    setValue(row.initialValue);
}

void CProperty::assign(const CProperty& other)
{
    if (&other == this)
        return;
    id_ = other.id_;
    key_.set(other.key_.get());
    name_.set(other.name_.get());
    shortName_.set(other.shortName_.get());
    min_ = other.min_.load();
    max_ = other.max_.load();
    hasSpan_ = other.hasSpan_;
    spanMin_ = other.spanMin_;
    spanMax_ = other.spanMax_;
    // The unit text is derived from the type again, so a custom unit in other is not carried over.
    setType(other.getType());
    curve_ = other.curve_;
    automatable_ = other.automatable_;
    defaultValue_ = other.defaultValue_;
    setValue(other.getValue());
}

void* CProperty::getUserData() const
{
    return userData_;
}

void CProperty::setUserData(void* data, size_t textCapacity)
{
    userData_ = data;
    // A null buffer gets capacity 0, so a size never outlives the buffer it described.
    userDataCapacity_ = data != nullptr ? textCapacity : 0;
}

} // namespace Norix
