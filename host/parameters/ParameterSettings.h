// Parameter settings from the command line, resolved against the effect's parameters before anything is
// rendered: by key first, else by a display name that only one parameter has; the parameter must be one the
// effect's format can set, and the value one of the parameter's within its range (ParameterValues.h).
#pragma once

#include "host/common/IHostedEffect.h"
#include "host/parameters/ParameterValues.h"

#include <string>
#include <vector>

namespace Host {

struct ResolvedSetting {
    int index = -1;   // the effect's parameter index
    std::string key;  // the parameter's key
    std::string text; // the value as typed
    float value = 0.0f; // the plain value it stands for
};

// [main thread] Every assignment resolved, in order; false with a message at the first unknown (with the nearest
// keys) or ambiguous parameter (with the keys that share the name), parameter the format cannot set, unreadable
// value or value out of range (nothing is changed on the effect). A split frequency is checked against the fixed
// span its host values name: any frequency of it is taken, and the effect keeps the splits apart as it sets them.
bool resolveSettings(IHostedEffect& effect, const std::vector<ParameterAssignment>& assignments,
                     std::vector<ResolvedSetting>& resolved, std::string& error);

// [main thread] Sets the resolved values in order, each checked against the range its parameter has by then
// (after a preset and the settings before it); false with a message at the first value out of range. Split
// frequencies end as given, in any order, when they keep the spacing the effect keeps; where they break it, the one
// set last stands and the others end where the effect moves them.
bool applySettings(IHostedEffect& effect, const std::vector<ResolvedSetting>& settings, std::string& error);

} // namespace Host
