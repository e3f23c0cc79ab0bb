/*
 * Builds, searches and edits lists of strings, and hashes a text. Every search runs through
 * findNextIndexed, whose cursor moves on from call to call. removeText starts a fresh cursor,
 * takes the index of its first exact match and hands it to eraseStringAt, which checks the range
 * itself.
 */
#include "core/CoreStringList.h"

#include "core/mMD5.h"

#include <cstring>

namespace Core {

std::vector<std::string> toStringList(const char* const* items, int count)
{
    std::vector<std::string> list;
    if (items == nullptr || count < 1)
        return list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        list.emplace_back(items[i] != nullptr ? items[i] : "");
    return list;
}

bool CStringListFinder::findNextIndexed(std::string* out, int* outIndex, bool exact)
{
    if (out != nullptr)
        out->clear();
    if (outIndex != nullptr)
        *outIndex = -1;
    if (list == nullptr || pattern == nullptr)
        return false;
    // Without this a negative index would turn into a huge unsigned number in the loop test and
    // end the search at once.
    if (index < 0)
        index = 0;
    const size_t patternLength = std::strlen(pattern);
    while (static_cast<size_t>(index) < list->size()) {
        // The cursor advances before the comparison, so a match at 2 leaves index at 3 and the
        // next call cannot find it again.
        const int examined = index++;
        const std::string& entry = (*list)[static_cast<size_t>(examined)];
        const bool matches = exact ? (entry.size() == patternLength &&
                                      std::memcmp(entry.data(), pattern, patternLength) == 0)
                                   : entry.find(pattern) != std::string::npos;
        if (matches) {
            if (out != nullptr)
                out->assign(entry.c_str());
            if (outIndex != nullptr)
                *outIndex = examined;
            return true;
        }
    }
    return false;
}

bool CStringListFinder::findNext(std::string* out, bool exact)
{
    return findNextIndexed(out, nullptr, exact);
}

void removeString(std::vector<std::string>& list, const std::string& text)
{
    removeText(list, text.c_str());
}

void removeText(std::vector<std::string>& list, const char* text)
{
    if (text == nullptr)
        return;
    CStringListFinder finder(&list, text);
    int found = -1;
    if (finder.findNextIndexed(nullptr, &found, true))
        eraseStringAt(list, found);
}

void eraseStringAt(std::vector<std::string>& list, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    // A cursor over this list is not adjusted: after a match at 2 it stands at 3, while the entry
    // formerly at 3 is now at 2.
    list.erase(list.begin() + index);
}

void md5HexOfString(const std::string& text, char* out)
{
    md5HexOfTextInto(text.c_str(), out);
}

} // namespace Core
