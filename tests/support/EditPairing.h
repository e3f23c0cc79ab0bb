// What a host heard of the editor's edits, in order (a begin, a value report, an end, each with its parameter's host
// index), and the faults of such a run: a value reported outside a begun, not yet ended edit of its own parameter,
// a begin of a parameter whose edit is open, an end of one that is not, and edits still open at the end.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace EditPairing {

struct Report {
    enum Kind { Begin, Value, End } kind;
    int index;
    double value;
};

// What a recording host callback heard (TestHost::RecordingCallback: its begin, automate and end calls), as reports.
template <class Recording>
std::vector<Report> reportsOf(const Recording& recording)
{
    using Kind = typename Recording::Kind;
    std::vector<Report> out;
    for (const auto& call : recording.calls()) {
        if (call.kind == Kind::BeginEdit)
            out.push_back({Report::Begin, call.index, 0.0});
        else if (call.kind == Kind::EndEdit)
            out.push_back({Report::End, call.index, 0.0});
        else if (call.kind == Kind::Automate)
            out.push_back({Report::Value, call.index, call.value});
    }
    return out;
}

// The faults, in order; empty when none.
inline std::vector<std::string> faultsOf(const std::vector<Report>& reports)
{
    std::vector<std::string> faults;
    std::set<int> open;
    for (size_t i = 0; i < reports.size(); ++i) {
        const Report& r = reports[i];
        std::ostringstream where;
        where << "#" << i << " (parameter " << r.index << ")";
        switch (r.kind) {
        case Report::Begin:
            if (!open.insert(r.index).second)
                faults.push_back("begun again while open " + where.str());
            break;
        case Report::Value:
            if (open.count(r.index) == 0)
                faults.push_back("value outside an edit " + where.str());
            break;
        case Report::End:
            if (open.erase(r.index) == 0)
                faults.push_back("ended without a begin " + where.str());
            break;
        }
    }
    for (int index : open)
        faults.push_back("never ended (parameter " + std::to_string(index) + ")");
    return faults;
}

// The reports of one kind per parameter.
inline std::map<int, int> countsOf(const std::vector<Report>& reports, Report::Kind kind)
{
    std::map<int, int> counts;
    for (const Report& r : reports)
        if (r.kind == kind)
            ++counts[r.index];
    return counts;
}

// The faults for a failure message: how many, how many of the values lay outside an edit, and the first few.
inline std::string describe(const std::vector<std::string>& faults, const std::vector<Report>& reports)
{
    std::ostringstream text;
    int outside = 0;
    int values = 0;
    for (const std::string& f : faults)
        outside += f.rfind("value outside", 0) == 0 ? 1 : 0;
    for (const Report& r : reports)
        values += r.kind == Report::Value ? 1 : 0;
    text << faults.size() << " faults, " << outside << " of " << values << " values outside an edit:";
    for (size_t i = 0; i < faults.size() && i < 12; ++i)
        text << "\n  " << faults[i];
    return text.str();
}

} // namespace EditPairing
