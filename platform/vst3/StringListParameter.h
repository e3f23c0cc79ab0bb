// A stepped parameter whose steps are named by a list of texts.
#pragma once

#include "platform/vst3/Parameter.h"

#include <vector>

namespace Steinberg {
namespace Vst {

class StringListParameter : public Parameter {
public:
    // No entries yet; the step count grows with each appended text.
    StringListParameter(const TChar* title, ParamID id, const TChar* units = nullptr,
                        int32 flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList,
                        UnitID unitId = kRootUnitId, const TChar* shortTitle = nullptr);
    ~StringListParameter() override;

    // [main thread] Appends one entry (cut to 127 units).
    void appendString(const TChar* text);
    int32 getEntryCount() const { return static_cast<int32>(entries_.size()); }

    void toString(ParamValue valueNormalized, String128 string) const override;
    // The entry whose text matches exactly.
    bool fromString(const TChar* string, ParamValue& valueNormalized) const override;
    ParamValue toPlain(ParamValue valueNormalized) const override;
    ParamValue toNormalized(ParamValue plainValue) const override;

private:
    struct Entry {
        String128 text;
    };
    std::vector<Entry> entries_;
};

} // namespace Vst
} // namespace Steinberg
