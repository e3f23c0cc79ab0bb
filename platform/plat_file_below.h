// Writing a file below a folder without following symbolic links on the way: the folder itself (root) may be
// reached through links, as a user may have linked a whole folder elsewhere on purpose, but no folder below it and
// not the file's own place may be a link. Every step works on the folder opened before it, so a link put in place
// while the file is written is not followed either.
#pragma once

#include <cstdint>

enum PlatWriteBelowResult {
    kPlatWriteBelowDone = 0,   // the file was written whole
    kPlatWriteBelowLink = 1,   // a symbolic link below root stood on the way or at the file's place: nothing written
    kPlatWriteBelowFailed = 2, // any other failure (root missing, no permission, a file where a folder must go, a
                               // bad relative path, a short write): nothing written, an old file stays as it was
};

// Writes size bytes as the file relative below root. relative names the file from root with '/' separators ('\\'
// is read as '/'); it may not be empty, begin with a separator, or hold an empty, "." or ".." component. Folders
// missing on the way are made (0777 before the umask). The bytes go to a new temporary file in the file's folder
// (0666 before the umask), which replaces the old file only once it is complete.
PlatWriteBelowResult plat_file_write_below(const char* root, const char* relative, const void* data, uint64_t size);
