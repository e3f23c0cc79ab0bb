// One folder search: reports the entries of a folder one at a time.
#pragma once

#include <string>

struct PlatDir;

namespace Core {

// Room a name buffer of CDirectoryIterator::next must have (bytes, terminator included).
constexpr int kDirectoryNameCapacity = 260;

// Filter bits: which entries are reported by name.
constexpr int kDirectoryShowHidden = 1;  // names beginning with '.' (other than "." and "..")
constexpr int kDirectoryShowSystem = 2;  // system entries (there are none on this platform)
// Of the entries that are not folders, only regular files and links to them: a FIFO, a socket, a device or a
// dangling link gives the empty name.
constexpr int kDirectoryOnlyRegularFiles = 4;

class CDirectoryIterator {
public:
    // Searches folder (null: the current folder); one trailing '/' or '\\' is ignored. With createIfMissing the
    // folder is created first (an existing folder is fine). Nothing is read until the first next.
    CDirectoryIterator(const char* folder, bool createIfMissing, int filter);
    ~CDirectoryIterator();  // closes the search
    CDirectoryIterator(const CDirectoryIterator&) = delete;
    CDirectoryIterator& operator=(const CDirectoryIterator&) = delete;

    // False at the end of the listing (or when the folder cannot be read). Otherwise true with the entry's
    // UTF-8 name in name (kDirectoryNameCapacity bytes): a folder's name begins with '/' ("/." and "/.." come
    // first), and an entry the filter hides gives the empty name.
    bool next(char* name);
    // Ends the search; a later next starts it again.
    void close();

private:
    std::string folder_;
    int filter_;
    PlatDir* dir_ = nullptr;
    bool finished_ = false;
};

}  // namespace Core
