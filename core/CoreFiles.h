// Whole-file helpers, file tests, folder creation and file copies.
// Paths are UTF-8 texts, never formats: a '%' in a path is an ordinary character. '\\' is read as '/'.
#pragma once

#include <cstdio>
#include <string>

namespace Core {

// Writes size bytes as the whole file: a temporary file beside it is written, every write checked, and only the
// complete file is renamed over path. True when every byte reached the file; on false the old file (if any) is
// as it was.
bool writeFile(const char* path, const void* data, int size);

// Reads a whole file into a new malloc'd buffer (no terminator; the caller frees it). True with *data and *size
// set when the file opened and every byte was read; false with both untouched otherwise (also for files of 2 GiB
// or more).
bool readWholeFile(const char* path, void** data, int* size);

// Bytes from the stream's current position to its end; the position is left as it was.
unsigned getStreamLength(FILE* file);

// True when the path names anything that exists.
bool fileExists(const char* path);

// Wide-character formatting into out, writing at most min(count, 4) characters including the terminator. The
// number of characters written, or -1 when they do not fit.
int formatWide(wchar_t* out, int count, const wchar_t* format, ...);

// Creates every folder of path, the last one included; folders that exist already are fine. Paths longer than
// 1024 characters are cut.
void createFolderPath(const char* path);

// Progress of copyFile: percent done, the caller's user pointer, and 1 when the copy failed.
using ProgressCallback = void (*)(float percent, void* user, int failed);

// Copies source to target in blocks of 65,535 bytes, reporting progress after each block. The target is written
// beside itself and renamed into place once complete, so a failed copy leaves an existing target as it was.
// A failure (source unreadable, short read, failed write) reports progress(-1, user, 1) and returns false.
// Copying a file onto itself (same text) does nothing and returns true. mode is not used.
bool copyFile(const char* source, const char* target, int mode, void* user, ProgressCallback progress);

// How writeFileBelow or deleteFileBelow ended. Nothing is written or removed unless Done.
enum class BelowResult {
    Done,          // written whole, or removed
    LinkRefused,   // a symbolic link that may not be followed stood on the way or at the file's place
    RootMissing,   // the folder root does not exist
    FolderMissing, // a folder of the relative path does not exist (and was not to be made)
    LinkToFolder,  // a symbolic link at the file's place of a write leads to a folder
    Failed,        // any other failure
};

// Writes size bytes as the file relative below the folder root, as writeFile does (a temporary file renamed into place
// once complete, an old file kept on failure), without following a symbolic link below root that someone else planted:
// each link met there, and each one met while a followed link's text is walked name by name, is followed only when it
// belongs to this user (the effective uid), to root or to the owner of the folder that holds it, as the kernel's
// protected-symlinks rule decides whatever the system sets; any other refuses the write. Passing a folder takes search
// permission only, as it does for the kernel. A followed folder link is walked on where it leads (which must exist); a
// followed link at the file's own place is replaced by the file, as writeFile replaces it. root itself may be a link.
// Folders of relative missing on the way are made when makeFolders is set. relative is '/'-separated ('\\' read as '/')
// and may not be empty, begin with a separator or hold an empty, "." or ".." component (Failed). place (may be null)
// receives the path of the refused link (LinkRefused), root (RootMissing), the missing folder (FolderMissing) or the
// file (LinkToFolder); it is emptied otherwise.
BelowResult writeFileBelow(const char* root, const char* relative, const void* data, int size,
                           bool makeFolders = true, std::string* place = nullptr);

// Removes the file relative below the folder root under the same rule (nothing is made): a link on the way or at
// the file's place that may not be followed refuses the removal; one at the file's place that may is removed
// itself, never what it leads to. A folder or nothing at the file's place fails. place as for writeFileBelow.
BelowResult deleteFileBelow(const char* root, const char* relative, std::string* place = nullptr);

// True when path lies below the folder root, decided by the folders and not by the spelling ('\\' read as '/'): a
// folder path passes (its names read as the kernel reads them) is root or lies below it, compared by device and
// inode, so root's real path or another link to it or to a folder below it counts as root; the folder itself, a
// sibling whose name begins with root's, and a path that goes back out by ".." do not. Names that do not exist yet
// are taken as written below the last folder that exists; where root itself cannot be reached, the path's names
// must begin with root's. Then *relative (may be null) is the rest of path below root, as writeFileBelow and
// deleteFileBelow take it: the real names from root to the folder where path enters it, then path's own names, so
// every link path passes below root is judged by the walk. This is the one test of "below the preset folder".
bool liesBelowFolder(const char* root, const char* path, std::string* relative = nullptr);

}  // namespace Core
