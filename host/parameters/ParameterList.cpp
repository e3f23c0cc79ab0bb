#include "host/parameters/ParameterList.h"

#include "host/parameters/ParameterValues.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace Host {

namespace {

constexpr size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

} // namespace

void printParameterList(std::ostream& out, IHostedEffect& effect)
{
    std::vector<Row> rows = {{"KEY", "NAME", "UNIT", "RANGE", "DEFAULT", "FORMATS (host index)"}};
    int published = 0;
    const int count = effect.parameterCount();
    for (int i = 0; i < count; ++i) {
        ParameterInfo info;
        if (!effect.parameterInfo(i, info))
            continue;
        const bool hostVisible = info.hostIndex >= 0;
        published += hostVisible ? 1 : 0;
        std::string formats = "inproc";
        if (hostVisible)
            formats = (info.rangeMoves ? "inproc vst3 (" : "inproc vst2 vst3 (") + std::to_string(info.hostIndex) + ")";
        rows.push_back({info.key, info.name, unitText(info), rangeText(info) + (info.rangeMoves ? " *" : ""),
                        valueText(info, info.defaultValue), formats});
    }
    std::array<size_t, kColumns> width{};
    for (const Row& row : rows)
        for (size_t c = 0; c < kColumns; ++c)
            width[c] = std::max(width[c], row[c].size());

    bool movingRanges = false;
    for (const Row& row : rows)
        movingRanges = movingRanges || row[3].back() == '*';
    out << count << " parameters, " << published
        << " of them published to hosts (VST 2.4 index and VST 3 id in brackets). --set takes the KEY, or a NAME\n"
           "no other parameter has, with a value in the UNIT: \"factor (dB)\" takes a linear gain factor or a dB\n"
           "value (\"+6dB\"), \"fraction (%)\" a fraction or a percentage (\"50%\"), \"on/off\" 0/1 or off/on.\n"
           "DEFAULT is the value a parameter resets to; a fresh effect starts from its init preset.\n\n";
    for (const Row& row : rows) {
        std::string line;
        for (size_t c = 0; c < kColumns; ++c) {
            line += row[c];
            if (c + 1 < kColumns)
                line += std::string(width[c] - row[c].size() + 2, ' ');
        }
        out << line << "\n";
    }
    if (movingRanges)
        out << "\n* The range follows the other split frequencies and the band count (shown: the range now).\n"
               "  VST 2.4 hosts set it only as a position within the range of the moment: --set refuses it there.\n";
}

} // namespace Host
