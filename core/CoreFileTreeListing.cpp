/*
 * Walks a folder tree and collects the matching files as whole paths. The constructor derives the
 * lower-case extension and runs rescan, which empties files and starts scan at the folder. scan
 * calls itself for each sub-folder that is not a link, so a sub-folder's matches are added before
 * the walk returns to its parent.
 */
#include "core/CoreFileTreeListing.h"

#include <cstring>

#include "core/CoreDirectoryIterator.h"
#include "core/CorePath.h"
#include "core/CoreStrings.h"
#include "platform/plat_dir.h"

namespace Core {

CFileTreeListing::CFileTreeListing(const char* folderPath, const char* filePattern, int listingFlags)
    : folder(folderPath != nullptr ? folderPath : ""),
      pattern(filePattern != nullptr ? filePattern : ""),
      extension(getPathExtensionString(pattern.c_str())),
      allFiles(pattern == "*.*"),
      flags(listingFlags)
{
    toLowerCase(extension);
    rescan();
}

void CFileTreeListing::rescan()
{
    files.clear();
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    // A null folder was stored as an empty string and lists nothing.
    if (!folder.empty()) {
        scan(folder);
    }
}

void CFileTreeListing::scan(const std::string& path)
{
    std::string searched = path;
    replaceChar(searched, '/', '\\');
    CDirectoryIterator iterator(searched.c_str(), false, 0);
    char name[kDirectoryNameCapacity];
    while (iterator.next(name)) {
        if (name[0] == '\0' || strcmp(name, "/.") == 0 || strcmp(name, "/..") == 0) {
            continue;
        }
        if (name[0] == '/') {
            // Folder names already begin with '/', so "data" and "/sub" join to "data/sub".
            std::string child = path + name;
            if (!plat_path_is_link(child.c_str())) {  // a link back up the tree would never end
                scan(child);
            }
            continue;
        }
        // Both sides are in lower case, so the pattern "*.TXT" accepts "a.txt".
        if (allFiles || toLowerCopy(getPathExtensionString(name)) == extension) {
            std::string file =
                path + "/" + ((flags & kListingWithoutExtension) ? std::string(getPathBaseName(name)) : name);
            replaceChar(file, '/', '\\');
            files.push_back(file);
        }
    }
}

}  // namespace Core
