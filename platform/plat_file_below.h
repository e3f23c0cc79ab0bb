// Writing a file below a folder without following a symbolic link that someone else planted on the way: the folder
// itself (root) may be reached through links, as a user may have linked a whole folder elsewhere on purpose. Below
// it a link is followed only when it belongs to the user who writes (the effective uid) or to the owner of the
// folder that holds it, as the kernel's protected-symlinks rule decides in a shared folder; any other link refuses
// the write. Every step works on the folder opened before it, and a link is judged and followed from one opening of
// it, so a link put in place while the file is written is not followed either.
#pragma once

#include <cstdint>

enum PlatWriteBelowResult {
    kPlatWriteBelowDone = 0,   // the file was written whole
    kPlatWriteBelowLink = 1,   // a symbolic link below root that may not be followed stood on the way or at the
                               // file's place: nothing written
    kPlatWriteBelowFailed = 2, // any other failure (root missing, no permission, a file where a folder must go, a
                               // followed link that leads to no folder, a bad relative path, a short write): nothing
                               // written, an old file stays as it was
};

// Writes size bytes as the file relative below root. relative names the file from root with '/' separators ('\\'
// is read as '/'); it may not be empty, begin with a separator, or hold an empty, "." or ".." component. Folders
// missing on the way are made (0777 before the umask); a linked folder that may be followed is walked on where its
// link leads (its text read from the folder that holds it), and the folder it leads to must exist. The bytes go to
// a new temporary file in the file's folder (0666 before the umask), which replaces the old file only once it is
// complete; a link at the file's own place that may be followed is replaced by the file, as every save replaces it
// (the file it led to stays as it was), and one that leads to a folder fails.
PlatWriteBelowResult plat_file_write_below(const char* root, const char* relative, const void* data, uint64_t size);
