/*
 * Turns KEY=VALUE assignments into parameter indexes and float values in two stages.
 * resolveSettings looks up and checks each assignment, only querying the effect, and applySettings
 * then sets the results. Because the effect is not touched until all assignments have passed, a
 * mistake in the last one cannot leave the earlier ones applied.
 */
#include "host/ParameterSettings.h"

#include "host/HostMessages.h"

namespace Host {

namespace {

// On success index and info are filled; on failure only error is.
bool findParameter(IHostedEffect& effect, const std::string& text, int& index, ParameterInfo& info,
                   std::string& error)
{
    const int count = effect.parameterCount();
    std::vector<int> byName;
    ParameterInfo candidate;
    for (int i = 0; i < count; ++i) {
        if (!effect.parameterInfo(i, candidate))
            continue;
        if (candidate.key == text) {
            index = i;
            info = candidate;
            return true;
        }
        // A name match is only noted, since a later parameter may have the text as its key, and a
        // key wins over names.
        if (candidate.name == text)
            byName.push_back(i);
    }
    if (byName.size() == 1) {
        index = byName[0];
        // Queried again because the loop has since overwritten candidate with later parameters.
        effect.parameterInfo(index, info);
        return true;
    }
    if (byName.empty()) {
        error = Messages::unknownParameter(text);
        return false;
    }
    std::vector<std::string> keys;
    for (int i : byName)
        if (effect.parameterInfo(i, candidate))
            keys.push_back(candidate.key);
    error = Messages::ambiguousParameter(text, keys);
    return false;
}

} // namespace

// On failure resolved still holds the settings before the faulty one, so use it only after true.
bool resolveSettings(IHostedEffect& effect, const std::vector<ParameterAssignment>& assignments,
                     std::vector<ResolvedSetting>& resolved, std::string& error)
{
    resolved.clear();
    for (const ParameterAssignment& assignment : assignments) {
        ResolvedSetting setting;
        ParameterInfo info;
        if (!findParameter(effect, assignment.key, setting.index, info, error))
            return false;
        setting.key = info.key;
        double number = 0.0;
        if (!parseNumber(assignment.value, number)) {
            error = Messages::badValue(info.key, assignment.value);
            return false;
        }
        // Compared in single precision, as the parameter stores it: a range end typed with its printed digits
        // is inside the range.
        setting.value = static_cast<float>(number);
        // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
        // refused.
        if (!(setting.value >= info.min && setting.value <= info.max)) {
            error = Messages::outOfRange(info.key, number, info.min, info.max);
            return false;
        }
        resolved.push_back(setting);
    }
    return true;
}

// The indexes must come from this same effect. When a parameter is set twice, the later value
// stands.
void applySettings(IHostedEffect& effect, const std::vector<ResolvedSetting>& settings)
{
    for (const ResolvedSetting& setting : settings)
        effect.setParameter(setting.index, setting.value);
}

} // namespace Host
