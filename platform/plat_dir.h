// Folders and file-system queries: a narrow layer over POSIX for the core's folder listings and helpers.
//
// Paths are UTF-8; every '\\' is mapped to '/' before the path reaches the system. A listing reports "." and ".."
// first (as the original platform did), then the folder's other entries in the order the system gives them.
// Names beginning with '.' (other than "." and "..") count as hidden; nothing counts as a system entry.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatDir;

struct PlatDirEntry {
    char name[256];   // UTF-8 name, zero-terminated (a longer name is cut at 255 bytes)
    bool folder;      // a folder, or a symbolic link to one
    bool link;        // a symbolic link (of any kind)
    bool regular;     // a regular file, or a symbolic link to one (not a FIFO, socket, device or dangling link)
    bool hidden;      // the name begins with '.' and is neither "." nor ".."
};

// Starts a listing of the folder. Null when it cannot be read (missing, not a folder, no permission).
PlatDir* plat_dir_open(const char* path);
// The next entry; false at the end of the listing.
bool plat_dir_next(PlatDir* dir, PlatDirEntry* entry);
// Ends the listing. Null is ignored.
void plat_dir_close(PlatDir* dir);

// True when the path is a symbolic link (whatever it points at).
bool plat_path_is_link(const char* path);
// Removes an empty folder. False on failure.
bool plat_remove_folder(const char* path);
// Creates one folder. True only when it was created (false when it exists or cannot be made).
bool plat_create_folder(const char* path);
// The last-write time in seconds since 1970, and the size in bytes (0 for anything but a regular file).
// False when the path cannot be examined.
bool plat_path_info(const char* path, int64_t* modified, int64_t* size);
// Access test with the effective user's rights: mode is a combination of 1 execute, 2 write and 4 read; 0 tests
// existence. True when every requested right is granted.
bool plat_path_access(const char* path, int mode);
