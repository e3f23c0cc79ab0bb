// Parameter settings from the command line, resolved against the effect's parameters before anything is
// rendered: by key first, else by a display name that only one parameter has; the value must be a number within
// the parameter's range.
#pragma once

#include "host/CommandLine.h"
#include "host/IHostedEffect.h"

#include <string>
#include <vector>

namespace Host {

struct ResolvedSetting {
    int index = -1;   // the effect's parameter index
    std::string key;  // the parameter's key
    float value = 0.0f;
};

// [main thread] Every assignment resolved, in order; false with a message at the first unknown or ambiguous
// parameter, non-numeric value or value out of range (nothing is changed on the effect).
bool resolveSettings(IHostedEffect& effect, const std::vector<ParameterAssignment>& assignments,
                     std::vector<ResolvedSetting>& resolved, std::string& error);

// [main thread] Sets the resolved values in order.
void applySettings(IHostedEffect& effect, const std::vector<ResolvedSetting>& settings);

} // namespace Host
