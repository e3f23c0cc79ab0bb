#include "platform/plat_file_below.h"

#include "platform/plat_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder descriptor that closes itself.
class FolderFd {
public:
    explicit FolderFd(int fd) : fd_(fd) {}
    ~FolderFd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// True when the symbolic link link (its own lstat) in folder may be followed: it belongs to the user who writes
// (the effective uid) or to the owner of the folder that holds it, as the kernel's protected-symlinks rule decides
// in a shared folder. A link anyone else made there is not.
bool mayFollowLink(const struct stat& link, int folder)
{
    struct stat holder;
    return link.st_uid == geteuid() || (fstat(folder, &holder) == 0 && link.st_uid == holder.st_uid);
}

enum class LinkIn { None, Refused, Followed };

// What stands at name in folder when it is a symbolic link: Refused when it may not be followed, Followed with its
// text in target (capacity bytes) when it may. The link is opened once, and its owner and its text are read from
// that one opening, so a link put in its place meanwhile is neither judged nor followed instead of it. None for
// anything else (also a link whose text cannot be read whole).
LinkIn readLinkIn(int folder, const char* name, char* target, size_t capacity)
{
    const int fd = openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return LinkIn::None;
    LinkIn result = LinkIn::None;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
        result = LinkIn::Refused;
        if (mayFollowLink(st, folder)) {
            const ssize_t n = readlinkat(fd, "", target, capacity);
            result = n > 0 && static_cast<size_t>(n) < capacity ? LinkIn::Followed : LinkIn::None;
            if (result == LinkIn::Followed)
                target[n] = '\0';
        }
    }
    close(fd);
    return result;
}

// The folder name in folder, made when missing, opened without following a link; a link that may be followed
// (mayFollowLink) is followed to the folder its text names (from folder, when the text is relative), which must
// exist. A link that may not is refused.
PlatWriteBelowResult openFolderIn(int folder, const char* name, int* opened)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(folder, name, kFlags);
    if (fd < 0 && errno == ENOENT && (mkdirat(folder, name, 0777) == 0 || errno == EEXIST))
        fd = openat(folder, name, kFlags);
    if (fd < 0) {
        char target[kPlatMaxPath];
        switch (readLinkIn(folder, name, target, sizeof(target))) {
        case LinkIn::Refused: return kPlatWriteBelowLink;
        case LinkIn::None: return kPlatWriteBelowFailed;
        case LinkIn::Followed: break;
        }
        fd = openat(folder, target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return kPlatWriteBelowFailed;
    }
    *opened = fd;
    return kPlatWriteBelowDone;
}

// A new temporary file in folder, its name in name (capacity bytes); -1 when none could be made.
int createTempIn(int folder, char* name, size_t capacity)
{
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint32_t salt = static_cast<uint32_t>(now.tv_nsec) ^ (static_cast<uint32_t>(getpid()) << 12) ^
                              (counter.fetch_add(1, std::memory_order_relaxed) * 2654435761u);
        snprintf(name, capacity, ".norix-save-%08x", salt);
        const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

PlatWriteBelowResult plat_file_write_below(const char* root, const char* relative, const void* data, uint64_t size)
{
    char rootPath[kPlatMaxPath];
    char path[kPlatMaxPath];
    if ((data == nullptr && size > 0) || !plat_native_path(root, rootPath, sizeof(rootPath)) ||
        rootPath[0] == '\0' || !plat_native_path(relative, path, sizeof(path)) || path[0] == '\0' ||
        path[0] == '/') {
        return kPlatWriteBelowFailed;
    }
    FolderFd folder(open(rootPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return kPlatWriteBelowFailed;
    // Each folder of the path in turn, from the one opened before it.
    char* name = path;
    for (char* slash = strchr(name, '/');; slash = strchr(name, '/')) {
        if (slash != nullptr)
            *slash = '\0';
        if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            return kPlatWriteBelowFailed;
        if (slash == nullptr)
            break;
        int next = -1;
        const PlatWriteBelowResult opened = openFolderIn(folder.get(), name, &next);
        if (opened != kPlatWriteBelowDone)
            return opened;
        folder.reset(next);
        name = slash + 1;
    }
    // At the file's own place a link that may not be followed is refused; one that may is replaced by the new file
    // (as a save replaces it), unless it leads to a folder, which no file replaces.
    struct stat st;
    if (fstatat(folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (!mayFollowLink(st, folder.get()))
                return kPlatWriteBelowLink;
            struct stat target;
            if (fstatat(folder.get(), name, &target, 0) == 0 && S_ISDIR(target.st_mode))
                return kPlatWriteBelowFailed;
        } else if (S_ISDIR(st.st_mode)) {
            return kPlatWriteBelowFailed;
        }
    }
    char tempName[32];
    const int fd = createTempIn(folder.get(), tempName, sizeof(tempName));
    if (fd < 0)
        return kPlatWriteBelowFailed;
    bool ok = plat_fd_write_all(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // The rename replaces whatever stands at the name (a link, or one put there meanwhile, included), never
    // writing through it.
    ok = ok && renameat(folder.get(), tempName, folder.get(), name) == 0;
    if (!ok) {
        unlinkat(folder.get(), tempName, 0);
        return kPlatWriteBelowFailed;
    }
    return kPlatWriteBelowDone;
}
