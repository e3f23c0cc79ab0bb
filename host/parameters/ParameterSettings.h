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
// value or value out of range (nothing is changed on the effect). A range that follows other parameters is
// checked only when the value is set.
bool resolveSettings(IHostedEffect& effect, const std::vector<ParameterAssignment>& assignments,
                     std::vector<ResolvedSetting>& resolved, std::string& error);

// [main thread] Sets the resolved values in order, each checked against the range its parameter has by then
// (after a preset and the settings before it); false with a message at the first value out of range.
bool applySettings(IHostedEffect& effect, const std::vector<ResolvedSetting>& settings, std::string& error);

} // namespace Host
