// Helpers for lists of strings: building a list from an array, finding entries by equality or by substring with
// a cursor, removing entries; and the MD5 digest of a text in hexadecimal.
//
// None keeps state between calls; a cursor and a list belong to their caller, who guards them when shared.
#pragma once

#include <string>
#include <vector>

namespace Core {

// A new list holding copies of the count texts of items, in order (a null item gives an empty entry; a null
// array or a count below 1 gives an empty list).
std::vector<std::string> toStringList(const char* const* items, int count);

// A cursor over a list: each search goes on from index, the entry after the previous match. The list and the
// pattern are not owned and must outlive the searches.
struct CStringListFinder {
    CStringListFinder(const std::vector<std::string>* searched, const char* searchedFor)
        : list(searched), pattern(searchedFor)
    {
    }

    // Examines the entries from index on. With exact an entry matches when it equals the pattern byte for byte
    // (same length); otherwise when the pattern occurs in it (an empty pattern occurs in every entry). On a match
    // returns true, copies the entry (up to its first zero byte) to out and stores its index in outIndex;
    // otherwise out is empty and outIndex is -1. Each is optional. index moves past every examined entry.
    bool findNextIndexed(std::string* out, int* outIndex, bool exact);
    bool findNext(std::string* out, bool exact);

    int index = 0;   // the next entry to examine
    const std::vector<std::string>* list;
    const char* pattern;
};

// Removes the first entry equal to text, if any.
void removeString(std::vector<std::string>& list, const std::string& text);
void removeText(std::vector<std::string>& list, const char* text);
// Removes the entry at index; later entries move one place forward. An index outside the list changes nothing.
void eraseStringAt(std::vector<std::string>& list, int index);

// [any thread] Writes the 32 lower-case hex digits of the MD5 digest of the text's bytes up to its first zero
// byte, and a terminator: out holds 33 bytes.
void md5HexOfString(const std::string& text, char* out);

} // namespace Core
