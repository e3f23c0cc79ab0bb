/*
 * Lists folders and answers questions about paths through POSIX calls. A path first goes through
 * plat_native_path into a stack buffer; one that is refused or empty fails before any file-system
 * call. A listing is opened, advanced until it returns false, then closed, and its whole state
 * sits in its PlatDir, so separate listings do not disturb one another.
 */
#include "platform/plat_dir.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plat_file.h"

struct PlatDir {
    DIR* dir;
    int dots;  // how many of "." and ".." were reported
};

PlatDir* plat_dir_open(const char* path)
{
    char native[kPlatMaxPath];
    if (!plat_native_path(path, native, sizeof(native)) || native[0] == '\0') {
        return nullptr;
    }
    DIR* dir = opendir(native);
    if (dir == nullptr) {
        return nullptr;
    }
    // The PlatDir takes over the DIR handle; if its allocation fails, the handle is closed here
    // because no caller could reach it.
    PlatDir* result = new (std::nothrow) PlatDir{dir, 0};
    if (result == nullptr) {
        closedir(dir);
    }
    return result;
}

bool plat_dir_next(PlatDir* dir, PlatDirEntry* entry)
{
    if (dir == nullptr || entry == nullptr) {
        return false;
    }
    // Clearing first means that an entry whose status cannot be read still comes back with its
    // name and with false flags.
    memset(entry, 0, sizeof(*entry));
    if (dir->dots < 2) {
        strcpy(entry->name, dir->dots == 0 ? "." : "..");
        entry->folder = true;
        ++dir->dots;
        return true;
    }
    for (;;) {
        errno = 0;
        struct dirent* found = readdir(dir->dir);
        if (found == nullptr) {
            return false;
        }
        // The system's own "." and ".." are dropped, as the first two calls have already reported
        // them.
        if (strcmp(found->d_name, ".") == 0 || strcmp(found->d_name, "..") == 0) {
            continue;
        }
        size_t length = strnlen(found->d_name, sizeof(entry->name) - 1);
        memcpy(entry->name, found->d_name, length);
        entry->name[length] = '\0';
        entry->hidden = found->d_name[0] == '.';
        struct stat st;
        int fd = dirfd(dir->dir);
        if (fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry->link = S_ISLNK(st.st_mode);
            // The first query looked at the link itself; this one follows it, so st then describes
            // the target and sets folder and regular.
            if (entry->link && fstatat(fd, found->d_name, &st, 0) != 0) {
                return true;  // a dangling link is reported as a file
            }
            entry->folder = S_ISDIR(st.st_mode);
            entry->regular = S_ISREG(st.st_mode);
        }
        return true;
    }
}

void plat_dir_close(PlatDir* dir)
{
    if (dir != nullptr) {
        closedir(dir->dir);
        delete dir;
    }
}

bool plat_path_is_link(const char* path)
{
    char native[kPlatMaxPath];
    struct stat st;
    if (!plat_native_path(path, native, sizeof(native)) || native[0] == '\0') {
        return false;
    }
    size_t n = strlen(native);
    // With a trailing slash lstat would follow the link, so "a/link//" becomes "a/link". The bound
    // n > 1 keeps the root "/" intact.
    while (n > 1 && native[n - 1] == '/') {
        native[--n] = '\0';
    }
    return lstat(native, &st) == 0 && S_ISLNK(st.st_mode);
}

bool plat_remove_folder(const char* path)
{
    char native[kPlatMaxPath];
    return plat_native_path(path, native, sizeof(native)) && native[0] != '\0' && rmdir(native) == 0;
}

bool plat_create_folder(const char* path)
{
    char native[kPlatMaxPath];
    return plat_native_path(path, native, sizeof(native)) && native[0] != '\0' && mkdir(native, 0777) == 0;
}

bool plat_path_info(const char* path, int64_t* modified, int64_t* size)
{
    char native[kPlatMaxPath];
    struct stat st;
    if (!plat_native_path(path, native, sizeof(native)) || native[0] == '\0' || stat(native, &st) != 0) {
        return false;
    }
    if (modified != nullptr) {
        *modified = static_cast<int64_t>(st.st_mtime);
    }
    if (size != nullptr) {
        *size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    }
    return true;
}

bool plat_path_access(const char* path, int mode)
{
    char native[kPlatMaxPath];
    if (!plat_native_path(path, native, sizeof(native)) || native[0] == '\0') {
        return false;
    }
    // F_OK is 0, so mode 0 tests existence alone; mode 6 (2 + 4) asks for W_OK and R_OK together.
    int how = F_OK;
    if (mode & 1) how |= X_OK;
    if (mode & 2) how |= W_OK;
    if (mode & 4) how |= R_OK;
    return faccessat(AT_FDCWD, native, how, AT_EACCESS) == 0;
}
