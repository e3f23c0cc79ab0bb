// One VST 3 parameter of an edit controller: its information record and its current normalized value. The value
// is atomic: the audio thread and the UI thread may both read and write it.
#pragma once

#include "platform/vst3/vst3_controller.h"

#include <atomic>

namespace Steinberg {
namespace Vst {

class Parameter {
public:
    Parameter();
    explicit Parameter(const ParameterInfo& info);
    // title, units and shortTitle may be null (empty).
    Parameter(const TChar* title, ParamID id, const TChar* units = nullptr, ParamValue defaultNormalized = 0.0,
              int32 stepCount = 0, int32 flags = ParameterInfo::kCanAutomate, UnitID unitId = kRootUnitId,
              const TChar* shortTitle = nullptr);
    virtual ~Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    const ParameterInfo& getInfo() const { return info_; }
    ParameterInfo& getInfo() { return info_; }
    UnitID getUnitID() const { return info_.unitId; }
    void setUnitID(UnitID id) { info_.unitId = id; }
    int32 getPrecision() const { return precision_; }
    void setPrecision(int32 digits) { precision_ = digits; }

    // [any thread] Stores v clamped into 0..1; true when the value changed.
    virtual bool setNormalized(ParamValue v);
    // [any thread]
    virtual ParamValue getNormalized() const;

    // [main thread] The value text of a normalized value: the step for stepped parameters, else the value with
    // the set precision.
    virtual void toString(ParamValue valueNormalized, String128 string) const;
    // [main thread] Reads a text written by toString; false when it is not a number.
    virtual bool fromString(const TChar* string, ParamValue& valueNormalized) const;
    // [any thread] Stepped parameters map 0..1 onto the steps 0..stepCount; others keep the value.
    virtual ParamValue toPlain(ParamValue valueNormalized) const;
    virtual ParamValue toNormalized(ParamValue plainValue) const;

protected:
    // Stores without clamping or comparing.
    void storeNormalized(ParamValue v) { valueNormalized_.store(v, std::memory_order_relaxed); }

    ParameterInfo info_;
    std::atomic<ParamValue> valueNormalized_{0.0};
    int32 precision_ = 4;
};

} // namespace Vst
} // namespace Steinberg
