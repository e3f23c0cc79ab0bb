/*
 * Turns folder types and the library's own location into paths with '/' separators, and holds two
 * ASCII text helpers. A private switch maps a type to a platform folder; the platform layer
 * supplies its path, which is then normalised and checked for length. Folder paths that do not fit
 * are dropped whole, not cut. The overloads without a capacity pass a fixed one, so their buffers
 * must be at least that large.
 */
#include "core/CoreSpecialFolders.h"

#include <cstring>

#include "core/CorePath.h"
#include "platform/plat_folders.h"
#include "platform/plat_module.h"

namespace Core {

namespace {

char asciiUpper(char c)
{
    // Bytes of UTF-8 sequences fall outside a to z whether char is signed or not, so they pass
    // through unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The system folder behind a folder type; false for an unknown type.
bool folderOfType(int type, PlatFolder* folder)
{
    switch (type) {
    case kSpecialFolderDesktop: *folder = kPlatFolderDesktop; return true;
    // Shared program files and shared documents: the data folder shared by all users.
    case kSpecialFolderCommonFiles: *folder = kPlatFolderSharedData; return true;
    case kSpecialFolderCommonDocuments: *folder = kPlatFolderSharedData; return true;
    // Application data: the user's data folder, which the program can write to.
    case kSpecialFolderCommonAppData: *folder = kPlatFolderUserData; return true;
    // *folder stays unset here, so callers test the result before using it.
    default: return false;
    }
}

}  // namespace

char* getSpecialFolderPath(char* out, size_t capacity, int type, const char* subPath)
{
    thread_local char shared[kSpecialFolderPathCapacity];
    if (out == nullptr) {
        out = shared;
        capacity = sizeof(shared);
    }
    // Without room for even a terminator, nothing is written.
    if (capacity == 0) {
        return out;
    }
    // The failures below return this empty text. subPath must not point into out, because it is
    // read only after this.
    out[0] = '\0';
    PlatFolder folder;
    char path[kSpecialFolderPathCapacity];
    if (!folderOfType(type, &folder) || !plat_folder_path(folder, path, sizeof(path))) {
        return out;
    }
    toForwardSlashes(path);
    size_t length = strlen(path);
    bool slash = length > 0 && path[length - 1] == '/';
    size_t subLength = subPath != nullptr ? strlen(subPath) : 0;
    // For "/a/b" and "c/d" the total is 4 + 1 + 3 = 8, which needs a capacity of 9 with the
    // terminator.
    size_t total = length + (slash ? 0 : 1) + subLength;
    if (total >= capacity) {
        return out;  // a cut path would name another folder
    }
    memcpy(out, path, length);
    if (!slash) {
        out[length++] = '/';
    }
    memcpy(out + length, subPath != nullptr ? subPath : "", subLength);
    out[length + subLength] = '\0';
    return out;
}

std::vector<std::string> getSpecialFolderSearchPath(int type)
{
    std::vector<std::string> folders;
    PlatFolder folder;
    if (!folderOfType(type, &folder)) {
        return folders;
    }
    for (std::string path : plat_folder_search_path(folder)) {
        toForwardSlashes(path);
        if (path.back() != '/') {
            path += '/';
        }
        // Strictly less leaves room for a terminator; a folder that is too long is skipped and the
        // rest are still listed.
        if (path.size() < kSpecialFolderPathCapacity) {
            folders.push_back(std::move(path));
        }
    }
    return folders;
}

char* getSpecialFolderPath(char* out, int type, const char* subPath)
{
    return getSpecialFolderPath(out, kSpecialFolderPathCapacity, type, subPath);
}

bool getModulePath(char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) {
        return false;
    }
    if (!plat_module_path(out, capacity)) {
        out[0] = '\0';
        return false;
    }
    toForwardSlashes(out);
    return true;
}

bool getModulePath(char* out)
{
    return getModulePath(out, kModulePathCapacity);
}

bool getModuleFolder(char* out, size_t capacity)
{
    if (!getModulePath(out, capacity)) {
        return false;
    }
    // Unlike the folder paths above, the result has no trailing '/': "/x/lib/y.so" becomes
    // "/x/lib".
    char* slash = strrchr(out, '/');
    if (slash == nullptr) {
        out[0] = '\0';
        return false;
    }
    *slash = '\0';
    return true;
}

bool getModuleFolder(char* out)
{
    return getModuleFolder(out, kModulePathCapacity);
}

bool hasExtension(const char* path, const char* extension)
{
    if (path == nullptr || extension == nullptr) {
        return false;
    }
    const char* own = getPathExtension(path);
    // Stops at the end of the shorter text; the check after the loop then rejects a mere prefix,
    // such as ".fx" against ".fxp".
    for (; *own != '\0' && *extension != '\0'; ++own, ++extension) {
        if (asciiUpper(*own) != asciiUpper(*extension)) {
            return false;
        }
    }
    return *own == '\0' && *extension == '\0';
}

void toUpperCaseInPlace(char* text)
{
    if (text == nullptr) {
        return;
    }
    for (; *text != '\0'; ++text) {
        *text = asciiUpper(*text);
    }
}

}  // namespace Core
