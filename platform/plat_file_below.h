// Writing and removing a file below a folder without following a symbolic link that someone else planted: the folder
// itself (root) may be reached through links, as a user may have linked a whole folder elsewhere on purpose. Below it
// every link met is judged on its own: it is followed only when it belongs to the user who writes (the effective uid),
// to root (who may write anywhere and so takes nothing from the user by it) or to the owner of the folder that holds
// it, as the kernel's protected-symlinks rule decides in a shared folder, whatever the system sets; any other link
// refuses the work. The text of a followed link is walked the same way, one name at a time (relative text from the
// folder that holds the link, absolute text from "/", ".." as the parent of the folder reached so far), so no link on
// the way is ever left to the kernel to follow; at most 40 links are followed in one walk, as the kernel bounds its
// own. Every step works on the folder opened before it, and a link is judged and read from one opening of it, so a link
// put in place meanwhile is not followed either. Folders are opened as paths, so passing one takes no more than the
// kernel's own walk takes: search permission, not read permission.
#pragma once

#include <cstddef>
#include <cstdint>

enum PlatBelowResult {
    kPlatBelowDone = 0,          // the file was written whole, or removed
    kPlatBelowLink = 1,          // a symbolic link that may not be followed stood on the way (in a followed link's
                                 // text too) or at the file's place: nothing written or removed
    kPlatBelowFailed = 2,        // any other failure (no permission, a file where a folder must go, a followed
                                 // link that leads to no folder, too many links, a bad relative path, a short
                                 // write, a folder or nothing at the file's place of a removal): nothing written or
                                 // removed, an old file stays as it was
    kPlatBelowRootMissing = 3,   // root does not exist
    kPlatBelowFolderMissing = 4, // a folder of relative's own path does not exist (and was not to be made)
    kPlatBelowLinkToFolder = 5,  // a link that may be followed stands at the file's place of a write and leads to a
                                 // folder, which no file replaces
};

// Writes size bytes as the file relative below root. relative names the file from root with '/' separators ('\\'
// is read as '/'); it may not be empty, begin with a separator, or hold an empty, "." or ".." component. Folders of
// relative missing on the way are made when makeFolders is set (0777 before the umask); the folders a followed
// link's text names must exist. The bytes go to a new temporary file in the file's folder (0666 before the umask),
// which replaces the old file only once it is complete; a link at the file's own place that may be followed is
// replaced by the file, as every save replaces it (the file it led to stays as it was). place (capacity bytes, may
// be null) receives, for kPlatBelowLink, the path of the refused link; for kPlatBelowRootMissing, root; for
// kPlatBelowFolderMissing, the missing folder; for kPlatBelowLinkToFolder, the file's path; empty otherwise. A path
// is named as the walk reached it: a followed link's name replaced by its text.
PlatBelowResult plat_file_write_below(const char* root, const char* relative, const void* data, uint64_t size,
                                      bool makeFolders, char* place, size_t capacity);

// Removes the file relative below root (relative as for plat_file_write_below), walking its folders under the same
// rule; nothing is made. A link at the file's place is removed itself (what it leads to stays) when it may be
// followed, and refused otherwise; a folder there is not removed. place as for plat_file_write_below.
PlatBelowResult plat_file_remove_below(const char* root, const char* relative, char* place, size_t capacity);

// True when path lies below the folder root, decided by the folders, not by the spelling: read name by name as the
// kernel reads it (empty names and "." dropped, ".." after a plain folder taking that folder back), path's text
// passes a folder that is root or lies below it, compared by device and inode (so root's real path, another link to
// it or to a folder below it, and '\\' for '/' are the same folder), and its last name lies within. The first such
// folder the text reaches is where path enters root, unless path leaves it there again by "..": relative (capacity
// bytes, may be null) then receives the names from root down to that folder (the real ones), followed by the rest
// of path's own names as written, so a walk below root judges every link path passes there. Names of path that do
// not exist yet are taken as written below the last existing folder: a path is below when the folders of it that
// exist enter root. Where root cannot be reached (missing), path is below when its names begin with root's. A
// path that is root itself, or that names nothing below it, is not below. relative is empty when false, and also
// when it does not fit (then nothing can be written at it below root).
bool plat_path_lies_below(const char* root, const char* path, char* relative, size_t capacity);
