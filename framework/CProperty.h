// A parameter: one named, ranged float value with a display type, a curve that maps it to and from 0..1, a
// default, an automatable flag and the listeners it tells about every change.
//
// A property has no lock. Its setters run on whatever thread calls them (host, audio thread through the change
// queue, UI) and notify the listeners synchronously on that thread, last added first. The value itself is an
// atomic, so a reader on another thread always sees a whole value. Listeners must not add or remove listeners of
// the same property from inside parameterChanged, and must not outlive the property.
#pragma once

#include "core/CStringSink.h"
#include "framework/CPropertyDescriptor.h"
#include "framework/ParameterChangeListener.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Norix {

class CProperty;

// Custom value-text hooks (tried in this order before the display type's text). Each writes a terminated text of
// at most capacity - 1 bytes into text; withUnit is 1 when the caller wants the unit appended.
using ValueFormatter = void (*)(float value, char* text, size_t capacity, bool withUnit);
using ContextValueFormatter = void (*)(CProperty* property, float value, char* text, size_t capacity, int withUnit,
                                       void* userData);

class IValueFormatter {
public:
    virtual void formatValue(float value, char* text, size_t capacity, int withUnit) = 0;

protected:
    ~IValueFormatter() = default;
};

// Takes the values given to a property in the property's place: for properties whose values depend on one
// another (the split frequencies keep their spacing), so that what the properties end with is decided with all of
// them in view, whoever gives a value. A taker sets the properties itself (CProperty::setValueFrom and the range
// setters).
class IValueTaker {
public:
    // [any thread] A host's value. value: what the host's value names (CProperty::valueNamedBy), not yet clamped
    // into the range; origin: the listener that is not to be told (may be null). True when what the value decides
    // is in the properties as the call returns; false when the taker handed the value to another thread that is
    // setting these properties right now, which sets it too (and tells every listener, origin included).
    virtual bool takeValue(CProperty* property, ParameterChangeListener* origin, float value) noexcept = 0;
    // [any thread] A value set on the property (CProperty::setValue: the editor, a typed text, a reset), already
    // clamped into the range as setValue clamps. Answers as takeValue does.
    virtual bool takeGivenValue(CProperty* property, float value) noexcept = 0;

protected:
    ~IValueTaker() = default;
};

class CProperty {
public:
    // Display types: select the unit text and the value text.
    enum DisplayType : int32_t {
        kTypeMilliseconds = 0,
        kTypePercent = 1,       // value / max as a percentage
        kTypePercentRaw = 2,
        kTypeGainDb = 3,        // a gain factor shown in dB
        kTypeDb = 4,
        kTypeHertz = 5,
        kTypeSignedPercent = 6,
        kTypeSemitones = 7,
        kTypeOnOff = 8,
        kTypePan = 9,
        kTypePlain = 10,
        kTypeText = 11,         // the text lives in the user-data buffer
        kTypeNoteName = 12,
        kTypeInteger = 13,
        kTypeRatio = 14,
    };

    // Flags of formatValue.
    enum FormatFlags : int { kAppendUnit = 1, kNamePrefix = 2, kNoDecimals = 4 };

    // Text capacities, terminator included.
    static constexpr int kKeyCapacity = 64;
    static constexpr int kNameCapacity = 128;
    static constexpr int kShortNameCapacity = 64;
    static constexpr int kUnitCapacity = 64;
    // A buffer of this size holds every text formatValue writes without a hook: name, ": ", value and unit.
    static constexpr size_t kValueTextCapacity = 256;

    CProperty();
    virtual ~CProperty();
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    // Text holders and texts.
    virtual Core::CStringSink* getKeyString();
    virtual Core::CStringSink* getNameString();
    virtual Core::CStringSink* getUnitString();
    virtual void setName(const char* text);             // cut to 127 characters; null ignored
    virtual const char* getName() const;
    virtual void setShortName(const char* text);        // cut to 63
    virtual const char* getShortName() const;
    virtual void setKey(const char* text);              // cut to 63
    virtual const char* getKey() const;
    virtual const char* getUnit() const;
    // Copy the text into out, cut to capacity - 1 bytes and always terminated; nothing for capacity 0.
    virtual void copyName(char* out, size_t capacity) const;
    virtual void copyShortName(char* out, size_t capacity) const;
    virtual void copyUnit(char* out, size_t capacity) const;

    // Display type; setType also sets the unit text of the type.
    virtual void setType(int type);
    virtual int getType() const;

    // Range. setMin/setMax re-clamp the value and notify only when that changes it.
    virtual float getMin() const;
    virtual float getMax() const;
    virtual void setMin(float x) noexcept;
    virtual void setMax(float x) noexcept;
    // [any thread] Both ends at once: the value is re-clamped into the new range alone (never into a mix of the
    // old and the new ends, which setMin and then setMax can pass through), and listeners are notified only when
    // that moves it. So the value that results depends on the new range and the value, not on the old range. The
    // same range again changes nothing and tells nobody.
    void setRange(float min, float max) noexcept;
    bool isInRange(float x) const; // min < x < max, strict

    // Curve mapping between plain and normalized values; neither clamps. The normalized scale spans the range, or
    // the fixed span when the property has one.
    virtual double toNormalized(double plain) const noexcept;
    virtual double toPlain(double normalized) const noexcept;
    // [main thread, before hosts see the property] A fixed span for the normalized scale, for a property whose
    // range moves with other values (a split frequency's range follows its neighbours): a normalized value then
    // names one plain value whatever the range is now, so a host that keeps and sends normalized values means the
    // same value each time. Ignored unless lo < hi. The span holds every value the range can allow.
    void setNormalizedSpan(float lo, float hi) noexcept;
    bool hasNormalizedSpan() const noexcept { return hasSpan_; }
    // The ends of the normalized scale: the span, or the range when there is none.
    float getNormalizedMin() const noexcept { return hasSpan_ ? spanMin_ : min_.load(std::memory_order_relaxed); }
    float getNormalizedMax() const noexcept { return hasSpan_ ? spanMax_ : max_.load(std::memory_order_relaxed); }
    virtual void setCurve(float curve) noexcept; // notifies; the value is not changed
    virtual float getCurve() const;

    // Listeners (not owned).
    // [main/UI thread] Appends listener unless present; with notifyNow calls it at once (regardless of the
    // notify flag).
    virtual void addListener(ParameterChangeListener* listener, bool notifyNow);
    // [main/UI thread] Removes every occurrence.
    virtual void removeListener(ParameterChangeListener* listener);

    // Setting the value. [any thread] Each clamps into the range and, while notify is on, notifies every
    // listener (except origin) -- also when the value did not change. A stepped property (see isStepped) first
    // takes the step its readers apply, so that what is read back is what is in effect. setValue hands the clamped
    // value to the value taker when there is one (IValueTaker::takeGivenValue); setValueFrom always sets it.
    virtual void setValue(float x) noexcept;
    virtual void setValueFrom(ParameterChangeListener* origin, float x) noexcept;
    // The normalized setters are the hosts' (x clamped to 0..1, through the curve): with a value taker, the
    // value x names goes to the taker (offerValue).
    virtual void setNormalizedValue(float x) noexcept;
    virtual void setNormalizedFrom(ParameterChangeListener* origin, float x) noexcept;
    virtual void setNormalized(double x) noexcept;
    // [any thread] A value a host names (valueForNormalized of its normalized value): the value taker decides what
    // the property takes, else setValueFrom. False when the taker left the value to another thread that is setting
    // the properties now (see IValueTaker::takeValue): the property may not hold what the value decides yet.
    bool offerValue(ParameterChangeListener* origin, float x) noexcept;
    // [any thread] setNormalizedFrom, answering as offerValue does.
    bool offerNormalized(ParameterChangeListener* origin, float x) noexcept;
    // [main thread] The taker of the hosts' values (not owned; null: none).
    void setValueTaker(IValueTaker* taker) { taker_ = taker; }
    IValueTaker* getValueTaker() const { return taker_; }
    virtual void resetToDefault() noexcept;
    // [main/UI thread] Parses text by the display type and sets the value (see the value-text rules).
    virtual void setValueFromText(const char* text);

    // Reading the value. [any thread]
    virtual float getValue() const noexcept;
    virtual double getNormalized() const noexcept;
    virtual float getNormalizedValue() const noexcept;
    virtual int getIntValue() const noexcept;   // moved 0.02 away from zero, then truncated
    virtual bool getBoolValue() const noexcept; // value >= 0.5

    // Default.
    virtual void setDefault(float x) noexcept; // clamped; no notification
    virtual float getDefault() const noexcept;
    virtual float getDefaultNormalized() const noexcept;
    virtual double getDefaultNormalizedValue() const noexcept;

    // [any thread] Whether the value moves in steps: a switch (type 8), which holds 0 or 1, or a whole number
    // (type 13), which holds a whole number. stepOf(x) is the step x applies: for a switch 1 from 0.5 up, else 0
    // (as getBoolValue reads it); for a whole number the integer getIntValue reads from x; any other x as it is.
    bool isStepped() const noexcept;
    float stepOf(float x) const noexcept;
    // [any thread] The value setValue(x) leaves (for a stepped property the step x applies, clamped into the
    // range); the value the normalized x (clamped to 0..1) names: for a stepped property its step, clamped into the
    // range, else the point of the curve over the normalized scale, which on a fixed span can lie outside the
    // range; and the value setNormalizedValue(x) leaves without a value taker: the value named, clamped into the
    // range on a fixed span. None changes anything.
    float valueFor(float x) const noexcept;
    float valueNamedBy(float x) const noexcept;
    float valueForNormalized(float x) const noexcept;
    // [any thread] The steps a host may offer between the ends of the range, step k lying at the normalized value
    // k / count: 1 for a switch from 0 to 1, max - min for a whole number whose ends are whole numbers; 0 (a
    // continuous value to hosts) for every other property, and for a stepped one on a curve, whose steps do not
    // lie evenly on the normalized range.
    int32_t getStepCount() const noexcept;

    virtual void setAutomatable(bool on);
    virtual bool isAutomatable() const;

    // [main thread] id, texts, range, type, curve, automatable, default (unclamped), then setValue(initial).
    virtual void initFromDescriptor(const CPropertyDescriptor& row);
    // [main thread] Copies id, texts, range, normalized span, type, curve, automatable and default, then
    // setValue(other's value); listeners, host index, user data, hooks, the value taker and the notify flag stay.
    void assign(const CProperty& other);

    // Value texts. [any thread, not the audio thread] Every text written is terminated and at most capacity - 1 bytes.
    virtual void formatValue(float value, char* text, size_t capacity, int flags);
    virtual void valueToString(float value, Core::CStringSink* out);

    // Client data. For a text property (type 11) data is its text buffer of textCapacity bytes, which
    // setValueFromText fills (cut and terminated); a capacity of 0 makes the buffer read-only to the property.
    virtual void* getUserData() const;
    void setUserData(void* data, size_t textCapacity = 0);
    size_t getUserDataCapacity() const { return userDataCapacity_; }
    // A text buffer that another thread may rewrite (a host loading state while an editor shows the text): the
    // owner names the lock its writers hold, and copyText and setValueFromText take it. Null: no lock.
    void setTextLock(std::recursive_mutex* lock) { textLock_ = lock; }
    // [any thread, not the audio thread] The text of a text property (its user data), cut to capacity - 1 bytes and
    // terminated ("" without a buffer), under the text lock; the length copied.
    size_t copyText(char* text, size_t capacity) const;

    void setFormatter(ValueFormatter formatter) { formatter_ = formatter; }
    void setContextFormatter(ContextValueFormatter formatter) { contextFormatter_ = formatter; }
    void setFormatterObject(IValueFormatter* formatter) { formatterObject_ = formatter; }

    int32_t getId() const { return id_; }
    void setId(int32_t id) { id_ = id; }
    // Position in the effect's list of host-visible parameters; -1 when not host-visible.
    int32_t getHostIndex() const { return hostIndex_; }
    void setHostIndex(int32_t index) { hostIndex_ = index; }
    // While off, value changes do not notify listeners (a state load switches it off and on).
    bool getNotify() const { return notify_.load(std::memory_order_relaxed); }
    void setNotify(bool on) { notify_.store(on, std::memory_order_relaxed); }
    // [any thread] Calls every listener but origin, last added first (also when notify is off).
    void notifyListeners(ParameterChangeListener* origin) noexcept;
    int getListenerCount() const { return static_cast<int>(listeners_.size()); }

protected:
    float clampToRange(float x) const noexcept;
    // After a new range: the value re-clamped into it, notifying as setValue does when that moves it.
    void followRange() noexcept;
    void storeValue(float x) noexcept { value_.store(x, std::memory_order_relaxed); }
    // The display type's value text (no hook, no name, no unit).
    void formatTypeText(float value, char* text, size_t capacity, bool decimals) const;

private:
    int32_t id_ = 0;
    int32_t hostIndex_ = -1;
    ValueFormatter formatter_ = nullptr;
    ContextValueFormatter contextFormatter_ = nullptr;
    IValueFormatter* formatterObject_ = nullptr;
    Core::CFixedStringSink<kKeyCapacity> key_;
    Core::CFixedStringSink<kNameCapacity> name_;
    Core::CFixedStringSink<kShortNameCapacity> shortName_;
    Core::CFixedStringSink<kUnitCapacity> unit_;
    int32_t type_ = kTypePercent;
    // The range moves on whatever thread a reaction runs (split-frequency limits) while others read it.
    std::atomic<float> min_{0.0f};
    std::atomic<float> max_{1.0f};
    float defaultValue_ = 0.0f;
    std::atomic<float> value_{0.0f};
    float curve_ = 0.0f;
    // The fixed span of the normalized scale (setNormalizedSpan), when hasSpan_.
    bool hasSpan_ = false;
    float spanMin_ = 0.0f;
    float spanMax_ = 1.0f;
    IValueTaker* taker_ = nullptr;
    std::vector<ParameterChangeListener*> listeners_;
    bool automatable_ = true;
    void* userData_ = nullptr;
    size_t userDataCapacity_ = 0;
    std::recursive_mutex* textLock_ = nullptr;
    std::atomic<bool> notify_{true};
};

// Value texts for hosts and displays; nothing is written for a null property. Every text is bounded by capacity.
// [main/UI thread] The text of value: the name and ": " first unless noNamePrefix, the unit after it when
// appendUnit, decimals when withDecimals.
void formatPropertyValue(CProperty* property, float value, char* text, size_t capacity, bool noNamePrefix,
                         bool appendUnit, bool withDecimals);
// [main/UI thread] The same for the property's current value.
void formatPropertyDisplay(CProperty* property, char* text, size_t capacity, bool noNamePrefix, bool appendUnit,
                           bool withDecimals);
// [main/UI thread] "name: value unit" of first, " / " and the same of second (either may be null).
void formatPropertyReadout(CProperty* first, CProperty* second, char* text, size_t capacity);

} // namespace Norix
