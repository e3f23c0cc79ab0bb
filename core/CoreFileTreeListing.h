// The files of a folder and of all its sub-folders, filtered by a file pattern, as whole paths.
#pragma once

#include <string>
#include <vector>

#include "core/CoreFolderListing.h"

namespace Core {

class CFileTreeListing {
public:
    // Lists the tree under folder (one trailing separator ignored). Pattern and flags as for CFolderListing.
    // Hidden entries are left out, and a symbolic link to a folder is not entered.
    CFileTreeListing(const char* folder, const char* pattern, int flags);
    // [owning thread] Lists the tree again.
    void rescan();

    std::string folder;               // without a trailing separator
    std::string pattern;
    std::string extension;            // the pattern's extension with its '.', in lower case
    bool allFiles = false;            // pattern is exactly "*.*"
    std::vector<std::string> files;   // whole paths with '\\' separators, in the order the system gives them
    int flags = 0;

private:
    void scan(const std::string& path);
};

}  // namespace Core
