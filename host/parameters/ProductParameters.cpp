#include "host/parameters/ProductParameters.h"

#include "engine/effect/MBCParamTable.h"

#include <cmath>

namespace Host {

const std::vector<ParameterInfo>& productParameters()
{
    static const std::vector<ParameterInfo> parameters = [] {
        std::vector<ParameterInfo> rows;
        int hostIndex = 0;
        for (int id = 0; id < kMBCParamCount; ++id) {
            const Norix::CPropertyDescriptor& row = MBCParamTable[id];
            ParameterInfo info;
            info.key = row.key.substr(0, 63);
            info.name = row.name.substr(0, 127);
            info.displayType = row.type;
            info.min = row.min;
            info.max = row.max;
            info.defaultValue = row.defaultValue;
            info.curve = row.curve;
            info.value = NAN;
            info.hostIndex = row.automatable ? hostIndex++ : -1;
            // The split frequencies keep their order: each one's range follows the others and the band count.
            info.rangeMoves = id >= MBCParam::kLowSplit && id <= MBCParam::kHighSplit;
            info.settable = row.automatable;
            rows.push_back(info);
        }
        return rows;
    }();
    return parameters;
}

int productHostParameterCount()
{
    int count = 0;
    for (const ParameterInfo& info : productParameters())
        count += info.hostIndex >= 0 ? 1 : 0;
    return count;
}

} // namespace Host
