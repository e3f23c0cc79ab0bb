#include "platform/plat_file_below.h"

#include "platform/plat_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Folders are opened as paths only: passing a folder takes search permission, as the kernel's own walk does, not
// read permission (a home folder of mode 0711 is passed). Every *at call below works on such a descriptor.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// The most links one walk follows, as the kernel's own bound before it answers ELOOP.
constexpr int kMaxLinks = 40;

// True when the symbolic link link (its own lstat) in folder may be followed: it belongs to the user who writes
// (the effective uid), to root (who may write anywhere, so its link takes nothing from the user; no other user can
// make one) or to the owner of the folder that holds it, as the kernel's protected-symlinks rule decides in a shared
// folder. A link anyone else made there is not.
bool mayFollowLink(const struct stat& link, int folder)
{
    struct stat holder;
    return link.st_uid == geteuid() || link.st_uid == 0 ||
           (fstat(folder, &holder) == 0 && link.st_uid == holder.st_uid);
}

enum class LinkIn { None, Refused, Followed };

// What stands at name in folder when it is a symbolic link: Refused when it may not be followed, Followed with its
// text in target when it may. The link is opened once, and its owner and its text are read from that one opening,
// so a link put in its place meanwhile is neither judged nor followed instead of it. None for anything else (also a
// link whose text cannot be read whole).
LinkIn readLinkIn(int folder, const char* name, std::string& target)
{
    const int fd = openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return LinkIn::None;
    LinkIn result = LinkIn::None;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
        result = LinkIn::Refused;
        if (mayFollowLink(st, folder)) {
            std::vector<char> text(kPlatMaxPath);
            const ssize_t n = readlinkat(fd, "", text.data(), text.size());
            result = n > 0 && static_cast<size_t>(n) < text.size() ? LinkIn::Followed : LinkIn::None;
            if (result == LinkIn::Followed)
                target.assign(text.data(), static_cast<size_t>(n));
        }
    }
    close(fd);
    return result;
}

// The path of name in the folder of path ("" stands for "/").
std::string joined(const std::string& path, const char* name)
{
    if (!path.empty() && path.back() == '/')
        return path + name;
    return path + "/" + name;
}

// One walk below root: the links it may still follow, and the place its end names (a link refused, a folder
// missing).
struct Walk {
    int linksLeft = kMaxLinks;
    std::string place;
};

PlatBelowResult enterFolder(Walk& walk, int folder, std::string& path, const char* name, bool make, int* opened);

// The path of the open folder fd as the system names it; fallback's parent when the system does not tell it.
std::string folderPath(int fd, const std::string& fallback)
{
    char link[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    std::vector<char> text(kPlatMaxPath);
    const ssize_t n = readlink(link, text.data(), text.size());
    if (n > 0 && static_cast<size_t>(n) < text.size() && text[0] == '/')
        return std::string(text.data(), static_cast<size_t>(n));
    const size_t slash = fallback.find_last_of('/', fallback.size() > 1 ? fallback.size() - 2 : 0);
    return slash == std::string::npos || slash == 0 ? std::string("/") : fallback.substr(0, slash);
}

// Walks the text of a followed link, one name at a time under the rule: relative text from holder (the folder that
// holds the link, whose path is path), absolute text from "/"; "." stays, ".." goes to the parent of the folder
// reached so far, as the kernel reads it. Nothing is made: a folder the text names must exist (a link that leads to
// no folder fails). On Done *opened is the folder reached and path names it.
PlatBelowResult followText(Walk& walk, int holder, std::string& path, const std::string& text, int* opened)
{
    const bool absolute = text[0] == '/';
    FolderFd current(absolute ? open("/", kFolderFlags) : openat(holder, ".", kFolderFlags));
    if (current.get() < 0)
        return kPlatBelowFailed;
    std::string at = absolute ? std::string("/") : path;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('/', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            const int up = openat(current.get(), "..", kFolderFlags);
            if (up < 0)
                return kPlatBelowFailed;
            current.reset(up);
            at = folderPath(up, at);
            continue;
        }
        int next = -1;
        const PlatBelowResult entered = enterFolder(walk, current.get(), at, name.c_str(), false, &next);
        if (entered != kPlatBelowDone)
            return entered == kPlatBelowFolderMissing ? kPlatBelowFailed : entered;
        current.reset(next);
    }
    *opened = current.release();
    path = at;
    return kPlatBelowDone;
}

// The folder name in folder (whose path is path), opened without letting the kernel follow a link; made when
// missing and make is set. A link that may be followed (mayFollowLink) is followed by walking its text
// (followText); one that may not is refused. On Done *opened is the folder and path names it.
PlatBelowResult enterFolder(Walk& walk, int folder, std::string& path, const char* name, bool make, int* opened)
{
    constexpr int kFlags = kFolderFlags | O_NOFOLLOW;
    int fd = openat(folder, name, kFlags);
    if (fd < 0 && errno == ENOENT && make && (mkdirat(folder, name, 0777) == 0 || errno == EEXIST))
        fd = openat(folder, name, kFlags);
    if (fd >= 0) {
        *opened = fd;
        path = joined(path, name);
        return kPlatBelowDone;
    }
    const int error = errno;
    std::string target;
    switch (readLinkIn(folder, name, target)) {
    case LinkIn::Refused:
        walk.place = joined(path, name);
        return kPlatBelowLink;
    case LinkIn::None:
        if (error != ENOENT)
            return kPlatBelowFailed;
        walk.place = joined(path, name);
        return kPlatBelowFolderMissing;
    case LinkIn::Followed:
        break;
    }
    if (walk.linksLeft <= 0)
        return kPlatBelowFailed;
    --walk.linksLeft;
    std::string reached = path;
    const PlatBelowResult followed = followText(walk, folder, reached, target, opened);
    if (followed == kPlatBelowDone)
        path = reached;
    return followed;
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

// The end of a walk: the result, with place copied out for the caller.
PlatBelowResult ended(PlatBelowResult result, const std::string& place, char* out, size_t capacity)
{
    if (out != nullptr && capacity > 0)
        snprintf(out, capacity, "%s", result == kPlatBelowDone || result == kPlatBelowFailed ? "" : place.c_str());
    return result;
}

// Opens root and walks relative's folders below it under the rule; on Done folder holds the file's folder, path
// names it, and name points at the file's name inside relativeCopy (which the walk cuts into names).
PlatBelowResult walkToFile(Walk& walk, const char* root, const char* relative, bool makeFolders, char* relativeCopy,
                           FolderFd& folder, std::string& path, char** name)
{
    char rootPath[kPlatMaxPath];
    if (root == nullptr || relative == nullptr || !plat_native_path(root, rootPath, sizeof(rootPath)) ||
        rootPath[0] == '\0' || !plat_native_path(relative, relativeCopy, kPlatMaxPath) || relativeCopy[0] == '\0' ||
        relativeCopy[0] == '/') {
        return kPlatBelowFailed;
    }
    folder.reset(open(rootPath, kFolderFlags));
    if (folder.get() < 0) {
        if (errno != ENOENT)
            return kPlatBelowFailed;
        walk.place = rootPath;
        return kPlatBelowRootMissing;
    }
    path = rootPath;
    // Each folder of the path in turn, from the one opened before it.
    char* at = relativeCopy;
    for (char* slash = strchr(at, '/');; slash = strchr(at, '/')) {
        if (slash != nullptr)
            *slash = '\0';
        if (at[0] == '\0' || strcmp(at, ".") == 0 || strcmp(at, "..") == 0)
            return kPlatBelowFailed;
        if (slash == nullptr)
            break;
        int next = -1;
        const PlatBelowResult entered = enterFolder(walk, folder.get(), path, at, makeFolders, &next);
        if (entered != kPlatBelowDone)
            return entered;
        folder.reset(next);
        at = slash + 1;
    }
    *name = at;
    return kPlatBelowDone;
}

} // namespace

PlatBelowResult plat_file_write_below(const char* root, const char* relative, const void* data, uint64_t size,
                                      bool makeFolders, char* place, size_t capacity)
{
    Walk walk;
    if (data == nullptr && size > 0)
        return ended(kPlatBelowFailed, walk.place, place, capacity);
    char relativeCopy[kPlatMaxPath];
    FolderFd folder(-1);
    std::string path;
    char* name = nullptr;
    const PlatBelowResult walked = walkToFile(walk, root, relative, makeFolders, relativeCopy, folder, path, &name);
    if (walked != kPlatBelowDone)
        return ended(walked, walk.place, place, capacity);
    // At the file's own place a link that may not be followed is refused; one that may is replaced by the new file
    // (as a save replaces it), unless it leads to a folder, which no file replaces.
    struct stat st;
    if (fstatat(folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (!mayFollowLink(st, folder.get()))
                return ended(kPlatBelowLink, joined(path, name), place, capacity);
            struct stat target;
            if (fstatat(folder.get(), name, &target, 0) == 0 && S_ISDIR(target.st_mode))
                return ended(kPlatBelowLinkToFolder, joined(path, name), place, capacity);
        } else if (S_ISDIR(st.st_mode)) {
            return ended(kPlatBelowFailed, walk.place, place, capacity);
        }
    }
    char tempName[32];
    const int fd = createTempIn(folder.get(), tempName, sizeof(tempName));
    if (fd < 0)
        return ended(kPlatBelowFailed, walk.place, place, capacity);
    bool ok = plat_fd_write_all(fd, data, size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // The rename replaces whatever stands at the name (a link, or one put there meanwhile, included), never
    // writing through it.
    ok = ok && renameat(folder.get(), tempName, folder.get(), name) == 0;
    if (!ok) {
        unlinkat(folder.get(), tempName, 0);
        return ended(kPlatBelowFailed, walk.place, place, capacity);
    }
    return ended(kPlatBelowDone, walk.place, place, capacity);
}

PlatBelowResult plat_file_remove_below(const char* root, const char* relative, char* place, size_t capacity)
{
    Walk walk;
    char relativeCopy[kPlatMaxPath];
    FolderFd folder(-1);
    std::string path;
    char* name = nullptr;
    const PlatBelowResult walked = walkToFile(walk, root, relative, false, relativeCopy, folder, path, &name);
    if (walked != kPlatBelowDone)
        return ended(walked, walk.place, place, capacity);
    // A link at the file's place is removed itself, never what it leads to; unlinkat removes whatever stands there
    // by then without following it, and no folder.
    struct stat st;
    if (fstatat(folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return ended(kPlatBelowFailed, walk.place, place, capacity);
    if (S_ISLNK(st.st_mode) && !mayFollowLink(st, folder.get()))
        return ended(kPlatBelowLink, joined(path, name), place, capacity);
    if (unlinkat(folder.get(), name, 0) != 0)
        return ended(kPlatBelowFailed, walk.place, place, capacity);
    return ended(kPlatBelowDone, walk.place, place, capacity);
}

namespace {

using Names = std::vector<std::string>;

// The path of the first count of names: from "/" when absolute, else from the working folder.
std::string pathOf(bool absolute, const Names& names, size_t count)
{
    std::string path = absolute ? "/" : count == 0 ? "." : "";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += '/';
        path += names[i];
    }
    return path;
}

// names[from..] joined by '/'.
std::string joinedFrom(const Names& names, size_t from)
{
    std::string text;
    for (size_t i = from; i < names.size(); ++i) {
        if (!text.empty())
            text += '/';
        text += names[i];
    }
    return text;
}

// The names of path as the kernel reads them: empty names and "." dropped; ".." takes back the name before it when
// that name is a folder itself (a link's ".." goes up from where the link leads, and a missing name leads nowhere:
// those keep their ".."); "/.." is "/".
Names namesOf(const std::string& path, bool& absolute)
{
    absolute = !path.empty() && path[0] == '/';
    Names names;
    for (size_t begin = 0; begin <= path.size();) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            struct stat st;
            if (!names.empty() && names.back() != ".." &&
                lstat(pathOf(absolute, names, names.size()).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                names.pop_back();
                continue;
            }
            if (names.empty() && absolute)
                continue;
        }
        names.push_back(std::move(name));
    }
    return names;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the folder path resolves to (as the kernel resolves it) is root or lies below it: its real path's
// folders, from itself up to "/", compared with root by device and inode. inside receives the real names from root
// down to it ("" for root itself).
bool resolvesWithin(const std::string& path, const struct stat& root, std::string& inside)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    const std::string real = resolved;
    free(resolved);
    for (std::string at = real;;) {
        struct stat st;
        if (stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && sameFile(st, root)) {
            inside = real.substr(at.size());
            if (!inside.empty() && inside[0] == '/')
                inside.erase(0, 1);
            return true;
        }
        if (at == "/" || at.empty())
            return false;
        const size_t slash = at.find_last_of('/');
        at = slash == 0 || slash == std::string::npos ? std::string("/") : at.substr(0, slash);
    }
}

// True when path (names, absolute) enters root: see plat_path_lies_below. below receives the rest below root.
bool entersFolder(const Names& names, bool absolute, const struct stat& root, std::string& below)
{
    // Each folder the path's text passes, from the first to the last one before its own name.
    for (size_t count = 0; count < names.size(); ++count) {
        std::string inside;
        const std::string folder = pathOf(absolute, names, count);
        if (!resolvesWithin(folder, root, inside)) {
            struct stat st;
            if (stat(folder.c_str(), &st) != 0)
                return false; // the rest of the path does not exist (yet): nothing further enters root
            continue;
        }
        if (names[count] == "..")
            continue; // leaves that folder again: where it goes decides
        below = inside.empty() ? joinedFrom(names, count) : inside + "/" + joinedFrom(names, count);
        return true;
    }
    return false;
}

} // namespace

bool plat_path_lies_below(const char* root, const char* path, char* relative, size_t capacity)
{
    if (relative != nullptr && capacity > 0)
        relative[0] = '\0';
    char rootNative[kPlatMaxPath];
    char pathNative[kPlatMaxPath];
    if (!plat_native_path(root, rootNative, sizeof(rootNative)) || rootNative[0] == '\0' ||
        !plat_native_path(path, pathNative, sizeof(pathNative)) || pathNative[0] == '\0') {
        return false;
    }
    bool absolute = false;
    const Names names = namesOf(pathNative, absolute);
    std::string below;
    struct stat rootStat;
    if (stat(rootNative, &rootStat) == 0 && S_ISDIR(rootStat.st_mode)) {
        if (!entersFolder(names, absolute, rootStat, below))
            return false;
    } else {
        // Root cannot be reached: only the text is left to go by.
        bool rootAbsolute = false;
        const Names rootNames = namesOf(rootNative, rootAbsolute);
        if (rootAbsolute != absolute || rootNames.size() >= names.size() ||
            !std::equal(rootNames.begin(), rootNames.end(), names.begin())) {
            return false;
        }
        below = joinedFrom(names, rootNames.size());
    }
    if (relative != nullptr && below.size() < capacity)
        memcpy(relative, below.c_str(), below.size() + 1);
    return true;
}
