// The files and sub-folders of one folder (not recursive), filtered by a file pattern.
#pragma once

#include <string>
#include <vector>

namespace Core {

// Flags of the folder listings.
constexpr int kListingWithoutExtension = 1;  // list files without their extension

class CFolderListing {
public:
    // Lists folder ('/' turned into '\\' in the stored text; the file layer reads both). pattern "*.*" takes
    // every file; otherwise a file is taken when its extension equals the pattern's, without regard to the case
    // of A to Z. Hidden entries and folders whose name begins with '.' are left out.
    CFolderListing(const char* folder, const char* pattern, int flags);
    // [owning thread] Lists the folder again.
    void rescan();

    std::string folder;
    std::string pattern;
    std::string extension;             // the pattern's extension with its '.', in lower case
    bool allFiles = false;             // pattern is exactly "*.*"
    std::vector<std::string> files;    // bare names, in the order the system gives them
    std::vector<std::string> folders;  // bare names
    int flags = 0;
};

}  // namespace Core
