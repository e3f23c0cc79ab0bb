/*
 * Works in two phases so that a mistyped setting is found before the effect is touched.
 * resolveSettings takes a snapshot of the parameter descriptions, looks each assignment up with
 * findParameter, parses its text and checks the range, and only fills a list. applySettings then
 * writes that list to the effect, asking for each description again because ranges may have moved
 * since. Both stop at the first failure and leave its message in error.
 */
#include "host/parameters/ParameterSettings.h"

#include "core/CoreStrings.h"
#include "host/common/HostMessages.h"
#include "host/parameters/ParameterValues.h"

#include <algorithm>

namespace Host {

namespace {

// Edits (insertions, deletions, substitutions) between two texts, letter case aside.
size_t editDistance(const std::string& first, const std::string& second)
{
    const std::string a = Core::toLowerCopy(first);
    const std::string b = Core::toLowerCopy(second);
    // A single row of the edit distance table is enough: after round i, row[j] is the distance
    // between the first i characters of a and the first j of b. "gian" against "gain" gives 2, as
    // a swap counts as two substitutions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Up to three keys nearest to text (by key or by name), all at the least distance; none when nothing is close.
std::vector<std::string> nearestKeys(const std::vector<ParameterInfo>& parameters, const std::string& text)
{
    // The tolerance grows with the text: up to 8 characters allow 2 edits, 12 characters allow 4.
    const size_t limit = std::max<size_t>(2, text.size() / 3);
    std::vector<std::pair<size_t, size_t>> ranked; // distance, parameter
    for (size_t i = 0; i < parameters.size(); ++i) {
        const size_t distance =
            std::min(editDistance(text, parameters[i].key), editDistance(text, parameters[i].name));
        if (distance <= limit)
            ranked.emplace_back(distance, i);
    }
    // The stable sort leaves equally distant parameters in the effect's order, so the suggestions
    // come out the same each time. Distances 1, 1, 2 yield two keys, as only ties with the best
    // are kept.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> keys;
    for (size_t i = 0; i < ranked.size() && keys.size() < 3 && ranked[i].first == ranked[0].first; ++i)
        keys.push_back(parameters[ranked[i].second].key);
    return keys;
}

// An exact key returns at once, even when earlier parameters matched by name, so a key wins over
// any display name. Both comparisons respect letter case. On failure index is left as it was.
bool findParameter(const std::vector<ParameterInfo>& parameters, const std::string& text, size_t& index,
                   std::string& error)
{
    std::vector<size_t> byName;
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].key == text) {
            index = i;
            return true;
        }
        if (parameters[i].name == text)
            byName.push_back(i);
    }
    if (byName.size() == 1) {
        index = byName[0];
        return true;
    }
    if (byName.empty()) {
        error = Messages::unknownParameter(text, nearestKeys(parameters, text));
        return false;
    }
    std::vector<std::string> keys;
    for (size_t i : byName)
        keys.push_back(parameters[i].key);
    error = Messages::ambiguousParameter(text, keys);
    return false;
}

// Both ends belong to the range, and a NaN fails the comparisons and so counts as outside.
bool inRange(const ParameterInfo& info, float value)
{
    // Compared in single precision, as the parameter stores it: a range end typed with its printed digits is
    // inside the range.
    return value >= info.min && value <= info.max;
}

} // namespace

bool resolveSettings(IHostedEffect& effect, const std::vector<ParameterAssignment>& assignments,
                     std::vector<ResolvedSetting>& resolved, std::string& error)
{
    resolved.clear();
    if (assignments.empty())
        return true;
    // A parameter's position in this vector is its index in the effect, which is why an unreadable
    // one is blanked and not dropped: removing it would shift the indices stored in resolved.
    std::vector<ParameterInfo> parameters(static_cast<size_t>(std::max(effect.parameterCount(), 0)));
    for (size_t i = 0; i < parameters.size(); ++i)
        if (!effect.parameterInfo(static_cast<int>(i), parameters[i]))
            parameters[i] = ParameterInfo{}; // no key: never matches

    for (const ParameterAssignment& assignment : assignments) {
        size_t index = 0;
        if (!findParameter(parameters, assignment.key, index, error))
            return false;
        const ParameterInfo& info = parameters[index];
        if (!info.settable) {
            error = Messages::notPublished(info.key, info.name, effect.interfaceName());
            return false;
        }
        float value = 0.0f;
        if (!parseParameterValue(info, assignment.value, value)) {
            error = Messages::badValue(info.key, assignment.value, valueKindText(info));
            return false;
        }
        if (!inRange(info, value)) {
            error = Messages::outOfRange(info.key, assignment.value, valueKindText(info));
            return false;
        }
        resolved.push_back({static_cast<int>(index), info.key, assignment.value, value});
    }
    return true;
}

// Settings before the failing one stay applied; nothing is rolled back. The description is read
// inside the loop because an earlier setParameter may change the range of a later parameter.
bool applySettings(IHostedEffect& effect, const std::vector<ResolvedSetting>& settings, std::string& error)
{
    for (const ResolvedSetting& setting : settings) {
        ParameterInfo info;
        if (!effect.parameterInfo(setting.index, info) || !inRange(info, setting.value)) {
            error = Messages::outOfRange(setting.key, setting.text, valueKindText(info));
            return false;
        }
        effect.setParameter(setting.index, setting.value);
    }
    return true;
}

} // namespace Host
