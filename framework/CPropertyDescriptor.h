// One row of an effect's parameter table, from which a property is built (CProperty::initFromDescriptor). An
// aggregate, so a table can be written as a list of braced rows in field order.
#pragma once

#include <cstdint>
#include <string>

namespace Norix {

struct CPropertyDescriptor {
    std::string key;        // cut to 63 characters by the property
    std::string name;       // cut to 127 characters
    std::string shortName;  // cut to 63 characters
    float min = 0.0f;
    float max = 0.0f;
    float initialValue = 0.0f;
    float defaultValue = 0.0f;
    bool automatable = false;
    float curve = 0.0f;
    int32_t type = 0;       // display type (CProperty::DisplayType)
    int32_t id = 0;
};

} // namespace Norix
