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

std::string systemFolder(PlatFolder folder)
{
    switch (folder) {
    case kPlatFolderDesktop:
        if (const char* desktop = absoluteEnv("XDG_DESKTOP_DIR")) {
            return desktop;
        }
        return underHome("/Desktop");
    case kPlatFolderUserData:
        if (const char* data = absoluteEnv("XDG_DATA_HOME")) {
            return data;
        }
        return underHome("/.local/share");
    case kPlatFolderSharedData: {
        if (const char* dirs = getenv("XDG_DATA_DIRS")) {
            for (const char* p = dirs; *p != '\0';) {
                const char* end = strchr(p, ':');
                size_t n = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
                if (n > 0 && p[0] == '/') {
                    return std::string(p, n);
                }
                p += n;
                if (*p == ':') {
                    ++p;
                }
            }
        }
        return "/usr/local/share";
    }
    default:
        return std::string();
    }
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
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        path = gOverride[folder];
    }
    if (path.empty()) {
        path = systemFolder(folder);
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path.empty() || path.size() >= capacity) {
        return false;
    }
    memcpy(out, path.c_str(), path.size() + 1);
    return true;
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
