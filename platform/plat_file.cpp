/*
 * Wraps POSIX file descriptors in PlatFile handles and adds helpers that create, replace and
 * examine paths. A handle comes from opening a path or creating a temporary file, and closing it
 * frees both descriptor and handle. Transfers loop over partial results and restart after signals.
 * The parts combine into a replacing save: write a temporary file beside the target, sync and
 * close it, then rename it over the target, so that readers meet either the old contents or the
 * new.
 */
#include "platform/plat_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Owns the descriptor until plat_file_close.
struct PlatFile {
    int fd;
};

// Needs room for the terminator: a path of capacity - 1 bytes fits, a longer one is refused, not
// cut. With a nonzero capacity, a failure leaves out empty. An empty path succeeds, which is why
// many callers also test native[0].
bool plat_native_path(const char* path, char* out, size_t capacity)
{
    if (capacity == 0) {
        return false;
    }
    out[0] = '\0';
    if (path == nullptr) {
        return false;
    }
    size_t n = strnlen(path, capacity);
    if (n >= capacity) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    out[n] = '\0';
    return true;
}

PlatFile* plat_file_open(const char* path, PlatFileMode mode)
{
    char native[kPlatMaxPath];
    if (!plat_native_path(path, native, sizeof(native)) || native[0] == '\0') {
        return nullptr;
    }
    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    int flags = O_CLOEXEC;
    switch (mode) {
    // Without waiting: a FIFO opened for reading would wait for a writer, a device may wait for its hardware.
    case kPlatFileRead: flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY; break;
    case kPlatFileWriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case kPlatFileWriteKeep: flags |= O_WRONLY | O_CREAT; break;
    default: return nullptr;
    }
    int fd;
    do {
        fd = open(native, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    // Opening a folder for reading succeeds on POSIX systems, so folders are turned away here.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    if (mode == kPlatFileRead) {
        // Only a regular file is read; it is then read as usual, each read waiting for its bytes.
        const int status = S_ISREG(st.st_mode) ? fcntl(fd, F_GETFL) : -1;
        // Clears the non-blocking flag that was needed just for the open. A status of -1 stands
        // for "not a regular file" as well as for a failed query.
        if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            close(fd);
            // Set after close, which may itself change errno.
            errno = EINVAL;
            return nullptr;
        }
    }
    PlatFile* file = new (std::nothrow) PlatFile{fd};
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

// Returns the bytes read. A count below the request means end of file or an error, and the two are
// not told apart.
uint64_t plat_file_read(PlatFile* file, void* buffer, uint64_t count)
{
    if (file == nullptr || buffer == nullptr) {
        return 0;
    }
    uint64_t done = 0;
    char* bytes = static_cast<char*>(buffer);
    while (done < count) {
        uint64_t chunk = count - done;
        // Linux moves a little under 2 GiB per call at most, so a request of 3 GiB goes out as
        // three chunks of 1 GiB.
        if (chunk > (1u << 30)) {
            chunk = 1u << 30;
        }
        ssize_t n = read(file->fd, bytes + done, static_cast<size_t>(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    return done;
}

uint64_t plat_file_write(PlatFile* file, const void* data, uint64_t count)
{
    // Null data is accepted with a count of 0, and the result is then 0, the same value a failure
    // before the first byte gives.
    if (file == nullptr || (data == nullptr && count > 0)) {
        return 0;
    }
    uint64_t done = 0;
    const char* bytes = static_cast<const char*>(data);
    while (done < count) {
        uint64_t chunk = count - done;
        if (chunk > (1u << 30)) {
            chunk = 1u << 30;
        }
        ssize_t n = write(file->fd, bytes + done, static_cast<size_t>(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    return done;
}

// Works on a bare descriptor that stays the caller's. On false, part of the data may already have
// been written.
bool plat_fd_write_all(int fd, const void* data, uint64_t size)
{
    if (data == nullptr && size > 0) {
        errno = EFAULT;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    uint64_t done = 0;
    while (done < size) {
        uint64_t chunk = size - done;
        if (chunk > (1u << 30)) {
            chunk = 1u << 30;
        }
        const ssize_t n = write(fd, bytes + done, static_cast<size_t>(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool plat_file_seek(PlatFile* file, int64_t offset, int origin, uint64_t* position)
{
    if (file == nullptr) {
        return false;
    }
    // Origins are 0 for the start, 1 for the current position and 2 for the end; other values are
    // refused before lseek.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        return false;
    }
    off_t result = lseek(file->fd, static_cast<off_t>(offset), whence);
    if (result < 0) {
        return false;
    }
    if (position != nullptr) {
        *position = static_cast<uint64_t>(result);
    }
    return true;
}

int64_t plat_file_size(PlatFile* file)
{
    struct stat st;
    if (file == nullptr || fstat(file->fd, &st) != 0) {
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool plat_file_sync(PlatFile* file)
{
    return file != nullptr && fsync(file->fd) == 0;
}

bool plat_file_lock(PlatFile* file, bool exclusive)
{
    if (file == nullptr) {
        return false;
    }
    int result;
    do {
        result = flock(file->fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // Does not wait. A lock held elsewhere in conflict gives false; any other flock failure, such
    // as a file system without locks, counts as true.
    return result == 0 || errno != EWOULDBLOCK;
}

bool plat_file_truncate(PlatFile* file)
{
    // The file position stays where it was. A write after this without a seek to 0 would leave a
    // gap of zero bytes at the front.
    return file != nullptr && ftruncate(file->fd, 0) == 0;
}

bool plat_file_close(PlatFile* file)
{
    if (file == nullptr) {
        return false;
    }
    // Not repeated on EINTR, since Linux releases the descriptor anyway and its number may already
    // belong to another thread. The handle is gone even when the result is false.
    int result = close(file->fd);
    delete file;
    return result == 0;
}

// Being in the target's folder keeps the file on the same file system, as rename requires. On
// success tempPath holds the name to rename or remove later; on failure it is empty if it was
// writable and the target path was accepted.
PlatFile* plat_file_create_temp_beside(const char* target, char* tempPath, size_t capacity)
{
    char native[kPlatMaxPath];
    if (tempPath == nullptr || capacity == 0 || !plat_native_path(target, native, sizeof(native))) {
        return nullptr;
    }
    tempPath[0] = '\0';
    // A short name in the target's folder, so that a long target name does not push it past the name limit.
    const char* slash = strrchr(native, '/');
    // For "docs/a.txt" the slash is at 4, so 5 characters, "docs/", are kept; without a slash the
    // length is 0 and the file goes to the current folder.
    int folderLength = slash != nullptr ? static_cast<int>(slash - native) + 1 : 0;
    int length = snprintf(tempPath, capacity, "%.*s.norix-save-XXXXXX", folderLength, native);
    if (length < 0 || static_cast<size_t>(length) >= capacity) {
        tempPath[0] = '\0';
        return nullptr;
    }
    // Replaces the X's in tempPath with the name it chose and creates the file with mode 0600. The
    // permissions are adjusted afterwards: a mask of 022 gives 0644.
    int fd = mkostemp(tempPath, O_CLOEXEC);
    if (fd < 0) {
        tempPath[0] = '\0';
        return nullptr;
    }
    // Give the new file the permissions an ordinary create would have.
    fchmod(fd, 0666 & ~static_cast<mode_t>(plat_file_creation_mask()));
    PlatFile* file = new (std::nothrow) PlatFile{fd};
    if (file == nullptr) {
        // Without a handle the caller could not use the file, so it is closed and removed from the
        // folder.
        close(fd);
        unlink(tempPath);
        tempPath[0] = '\0';
    }
    return file;
}

// Changing the mask even briefly would affect files that other threads create at that moment. If
// the value cannot be read or parsed, the answer is 077, which leaves access to the owner alone.
unsigned plat_file_creation_mask()
{
    // umask(2) only reads the mask by setting another; /proc tells it as an octal number on the "Umask:" line.
    unsigned mask = 077;
    int fd;
    do {
        fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return mask;
    }
    char text[4096];
    size_t length = 0;
    // Reads until the end or a full buffer, keeping one byte for the terminator that strstr needs.
    while (length < sizeof(text) - 1) {
        const ssize_t n = read(fd, text + length, sizeof(text) - 1 - length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        length += static_cast<size_t>(n);
    }
    close(fd);
    text[length] = '\0';
    // The leading newline ties the match to the start of a line.
    const char* line = strstr(text, "\nUmask:");
    if (line != nullptr) {
        char* end = nullptr;
        // Skips the 7 characters of the newline and "Umask:"; strtoul passes over the blank that
        // follows and reads "0022" as octal 022. If end has not moved, there were no digits.
        const unsigned long value = strtoul(line + 7, &end, 8);
        if (end != line + 7 && value <= 0777) {
            mask = static_cast<unsigned>(value);
        }
    }
    return mask;
}

bool plat_file_rename_replace(const char* source, const char* target)
{
    char from[kPlatMaxPath];
    char to[kPlatMaxPath];
    if (!plat_native_path(source, from, sizeof(from)) || !plat_native_path(target, to, sizeof(to))) {
        return false;
    }
    // Replaces an existing target in one step; both paths must lie on the same file system.
    return rename(from, to) == 0;
}

bool plat_file_remove(const char* path)
{
    char native[kPlatMaxPath];
    return plat_native_path(path, native, sizeof(native)) && unlink(native) == 0;
}

bool plat_path_exists(const char* path)
{
    char native[kPlatMaxPath];
    // access follows links, so a dangling link counts as missing.
    return plat_native_path(path, native, sizeof(native)) && native[0] != '\0' && access(native, F_OK) == 0;
}

bool plat_path_is_folder(const char* path)
{
    char native[kPlatMaxPath];
    struct stat st;
    return plat_native_path(path, native, sizeof(native)) && native[0] != '\0' && stat(native, &st) == 0 &&
           S_ISDIR(st.st_mode);
}

unsigned plat_path_attributes(const char* path, bool followLink)
{
    struct statx status {};
    if (path == nullptr || ::statx(AT_FDCWD, path, followLink ? 0 : AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) != 0)
        return 0;
    unsigned attributes = 0;
    constexpr uint64_t kBoth = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    // The mask tells which attributes the file system reports. Unless both bits are in it, a zero
    // attribute would mean "unknown", so the ioctl below is asked instead.
    if ((status.stx_attributes_mask & kBoth) == kBoth) {
        if ((status.stx_attributes & STATX_ATTR_IMMUTABLE) != 0)
            attributes |= kPlatPathImmutable;
        if ((status.stx_attributes & STATX_ATTR_APPEND) != 0)
            attributes |= kPlatPathAppendOnly;
        return attributes;
    }
    // A file system that does not tell them there may answer the flags' request, on the file or folder opened (a
    // device or a pipe is not opened for it).
    if (!S_ISREG(status.stx_mode) && !S_ISDIR(status.stx_mode))
        return 0;
    // O_NOFOLLOW makes the open fail on a link when the link itself is being asked about. A
    // failure returns 0, the same as no attributes.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return 0;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        if ((flags & FS_IMMUTABLE_FL) != 0)
            attributes |= kPlatPathImmutable;
        if ((flags & FS_APPEND_FL) != 0)
            attributes |= kPlatPathAppendOnly;
    }
    ::close(fd);
    return attributes;
}

bool plat_path_file_size(const char* path, uint64_t* size)
{
    char native[kPlatMaxPath];
    struct stat st;
    // Anything but a folder is accepted; links are followed to their target.
    if (!plat_native_path(path, native, sizeof(native)) || stat(native, &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    if (size != nullptr) {
        *size = static_cast<uint64_t>(st.st_size);
    }
    return true;
}

bool plat_make_folder(const char* path)
{
    char native[kPlatMaxPath];
    if (!plat_native_path(path, native, sizeof(native)) || native[0] == '\0') {
        return false;
    }
    if (mkdir(native, 0777) == 0) {
        return true;
    }
    // An existing folder counts as success, unlike in plat_create_folder. EEXIST is also given for
    // a file of that name, hence the second test; errno is read first because that test may change
    // it. Missing parents are not created.
    return errno == EEXIST && plat_path_is_folder(native);
}
