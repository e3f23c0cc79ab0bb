/*
 * Fills the file and folder lists of one directory: the constructor stores the folder and pattern,
 * derives the lower-case extension to compare with and calls rescan, which empties both lists and
 * refills them from a directory iterator.
 */
#include "core/CoreFolderListing.h"

#include "core/CoreDirectoryIterator.h"
#include "core/CorePath.h"
#include "core/CoreStrings.h"

namespace Core {

CFolderListing::CFolderListing(const char* folderPath, const char* filePattern, int listingFlags)
    : folder(folderPath != nullptr ? folderPath : ""),
      pattern(filePattern != nullptr ? filePattern : ""),
      extension(getPathExtensionString(pattern.c_str())),
      allFiles(pattern == "*.*"),
      flags(listingFlags)
{
    toLowerCase(extension);
    rescan();
}

void CFolderListing::rescan()
{
    files.clear();
    folders.clear();
    replaceChar(folder, '/', '\\');
    if (folder.empty()) {
        return;
    }
    CDirectoryIterator iterator(folder.c_str(), false, 0);
    char name[kDirectoryNameCapacity];
    while (iterator.next(name)) {
        if (name[0] == '\0') {
            continue;
        }
        // The iterator marks a folder with a leading '/', so "/Bass" is stored as "Bass" and
        // "/.git" is skipped.
        if (name[0] == '/') {
            if (name[1] != '.') {
                folders.push_back(name + 1);
            }
            continue;
        }
        if (allFiles || toLowerCopy(getPathExtensionString(name)) == extension) {
            files.push_back((flags & kListingWithoutExtension) ? std::string(getPathBaseName(name)) : name);
        }
    }
}

}  // namespace Core
