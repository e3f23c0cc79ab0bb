/*
 * Turns the effect's parameter table into the ParameterInfo rows used on the host side. The rows
 * are built once, on the first call, and shared by later callers; the host parameter count is
 * taken from the same rows, so the two agree.
 */
#include "host/parameters/ProductParameters.h"

#include "engine/crossover/CBandSplitter.h"
#include "engine/effect/MBCParamTable.h"

#include <cmath>

namespace Host {

const std::vector<ParameterInfo>& productParameters()
{
    // C++ runs this initializer once even when threads arrive together, and the rows are const
    // afterwards, so readers need no lock.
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
            // Advances on automatable rows only: rows automatable, not automatable, automatable
            // get 0, -1, 1. An id therefore can't stand in for a host index.
            info.hostIndex = row.automatable ? hostIndex++ : -1;
            if (id >= MBCParam::kLowSplit && id <= MBCParam::kHighSplit) {
                // A split frequency's host value names a frequency on a fixed span, whatever the other splits and
                // the band count; the effect keeps the splits it uses apart.
                info.min = DSP::CBandSplitter::kOpenMin;
                info.max = DSP::CBandSplitter::kOpenMax;
                info.fixedSpan = true;
                info.keptApart = true;
            }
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
