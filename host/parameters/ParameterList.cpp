/*
 * Builds the whole table as rows of text first and prints it afterwards, because a column's width
 * is known only once the last row exists. The pass over the parameters turns each description the
 * effect gives into one row, using the formatters of ParameterValues, and gathers on the way the
 * published count for the summary and whether any row got the asterisk that calls for the closing
 * footnote.
 */
#include "host/parameters/ParameterList.h"

#include "engine/crossover/CBandSplitter.h"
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
    bool keptApart = false;
    const int count = effect.parameterCount();
    for (int i = 0; i < count; ++i) {
        ParameterInfo info;
        if (!effect.parameterInfo(i, info))
            continue;
        // A negative host index marks a parameter that hosts do not see: it is still listed, but
        // only as inproc and without an index.
        const bool hostVisible = info.hostIndex >= 0;
        published += hostVisible ? 1 : 0;
        std::string formats = "inproc";
        if (hostVisible)
            formats = "inproc vst2 vst3 (" + std::to_string(info.hostIndex) + ")";
        rows.push_back({info.key, info.name, unitText(info), rangeText(info) + (info.keptApart ? " *" : ""),
                        valueText(info, info.defaultValue), formats});
        keptApart = keptApart || info.keptApart;
    }
    // Widths count bytes and include the heading row. With a longest key of 5 characters, "KEY" is
    // followed by 5 - 3 + 2 = 4 blanks, so at least two blanks separate neighbouring columns.
    std::array<size_t, kColumns> width{};
    for (const Row& row : rows)
        for (size_t c = 0; c < kColumns; ++c)
            width[c] = std::max(width[c], row[c].size());

    out << count << " parameters, " << published
        << " of them published to hosts (VST 2.4 index and VST 3 id in brackets). --set takes the KEY, or a NAME\n"
           "no other parameter has, with a value in the UNIT: \"factor (dB)\" takes a linear gain factor or a dB\n"
           "value (\"+6dB\"), \"fraction (%)\" a fraction or a percentage (\"50%\"), \"on/off\" 0/1 or off/on.\n"
           "DEFAULT is the value a parameter resets to; a fresh effect starts from its init preset.\n\n";
    for (const Row& row : rows) {
        std::string line;
        for (size_t c = 0; c < kColumns; ++c) {
            line += row[c];
            // The last column is not padded, which keeps trailing blanks out of the output.
            if (c + 1 < kColumns)
                line += std::string(width[c] - row[c].size() + 2, ' ');
        }
        out << line << "\n";
    }
    if (keptApart)
        out << "\n* Any frequency of the range is taken. The effect keeps the splits it uses apart (each at least 4/3"
               " of\n  the one below, "
            << DSP::CBandSplitter::kLowestSplit << " to " << DSP::CBandSplitter::kHighestSplit
            << " Hz): the one set last stands and moves the others aside.\n";
}

} // namespace Host
