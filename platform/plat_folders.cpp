#include "platform/plat_folders.h"

#include "platform/plat_file.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::mutex gMutex;                        // guards the overrides
std::string gOverride[kPlatFolderCount];  // empty: the system's answer

// An absolute path from the environment, or null.
const char* absoluteEnv(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// $HOME, else the password database's home folder of the user; empty when neither is absolute.
std::string homeFolder()
{
    if (const char* home = absoluteEnv("HOME")) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return std::string();
}

std::string underHome(const char* sub)
{
    std::string home = homeFolder();
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    if (home.empty()) {
        return home;
    }
    return home == "/" ? std::string(sub) : home + sub;
}

// The absolute entries of $XDG_DATA_DIRS in their order; /usr/local/share and /usr/share when it names none.
std::vector<std::string> sharedDataFolders()
{
    std::vector<std::string> folders;
    if (const char* dirs = getenv("XDG_DATA_DIRS")) {
        for (const char* p = dirs; *p != '\0';) {
            const char* end = strchr(p, ':');
            size_t n = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
            if (n > 0 && p[0] == '/') {
                folders.emplace_back(p, n);
            }
            p += n;
            if (*p == ':') {
                ++p;
            }
        }
    }
    if (folders.empty()) {
        folders = {"/usr/local/share", "/usr/share"};
    }
    return folders;
}

// The system's search path of a folder; its first entry is the folder.
std::vector<std::string> systemFolders(PlatFolder folder)
{
    switch (folder) {
    case kPlatFolderDesktop:
        if (const char* desktop = absoluteEnv("XDG_DESKTOP_DIR")) {
            return {desktop};
        }
        return {underHome("/Desktop")};
    case kPlatFolderUserData:
        if (const char* data = absoluteEnv("XDG_DATA_HOME")) {
            return {data};
        }
        return {underHome("/.local/share")};
    case kPlatFolderSharedData:
        return sharedDataFolders();
    default:
        return {};
    }
}

// The search path of a folder: its override alone, else the system's; trailing '/' removed, and paths that are
// empty or too long for the file layer left out.
std::vector<std::string> searchPath(PlatFolder folder)
{
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gOverride[folder].empty()) {
            paths.push_back(gOverride[folder]);
        }
    }
    if (paths.empty()) {
        paths = systemFolders(folder);
    }
    std::vector<std::string> found;
    for (std::string& path : paths) {
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        if (!path.empty() && path.size() < kPlatMaxPath) {
            found.push_back(std::move(path));
        }
    }
    return found;
}

}  // namespace

bool plat_folder_path(PlatFolder folder, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    if (folder < 0 || folder >= kPlatFolderCount) {
        return false;
    }
    const std::vector<std::string> paths = searchPath(folder);
    if (paths.empty() || paths.front().size() >= capacity) {
        return false;
    }
    memcpy(out, paths.front().c_str(), paths.front().size() + 1);
    return true;
}

std::vector<std::string> plat_folder_search_path(PlatFolder folder)
{
    if (folder < 0 || folder >= kPlatFolderCount) {
        return {};
    }
    return searchPath(folder);
}

bool plat_folder_set_override(PlatFolder folder, const char* path)
{
    if (folder < 0 || folder >= kPlatFolderCount) {
        return false;
    }
    if (path != nullptr && (path[0] != '/' || strnlen(path, kPlatMaxPath) >= kPlatMaxPath)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gOverride[folder] = path != nullptr ? path : "";
    return true;
}
