/*
 * Lists a folder one entry per call, opening it on the first next and putting '/' before folder
 * names. A filtered entry still returns true but with an empty name, so callers must skip empty
 * names and stop only on false. After close, next starts again from the beginning.
 */
#include "core/CoreDirectoryIterator.h"

#include <cstring>

#include "platform/plat_dir.h"
#include "platform/plat_file.h"

namespace Core {

CDirectoryIterator::CDirectoryIterator(const char* folder, bool createIfMissing, int filter)
    : folder_(folder != nullptr ? folder : "."), filter_(filter)
{
    if (folder == nullptr) {
        return;
    }
    // A lone "/" is kept, as stripping it would leave no path.
    if (folder_.size() > 1 && (folder_.back() == '/' || folder_.back() == '\\')) {
        folder_.pop_back();
    }
    if (createIfMissing) {
        plat_make_folder(folder_.c_str());
    }
}

CDirectoryIterator::~CDirectoryIterator()
{
    close();
}

bool CDirectoryIterator::next(char* name)
{
    if (name == nullptr) {
        return false;
    }
    name[0] = '\0';
    if (dir_ == nullptr) {
        if (finished_) {
            return false;
        }
        dir_ = plat_dir_open(folder_.c_str());
        if (dir_ == nullptr) {
            // A failed open is remembered, so later calls do not retry until close resets it.
            finished_ = true;
            return false;
        }
    }
    PlatDirEntry entry;
    if (!plat_dir_next(dir_, &entry)) {
        return false;
    }
    if (entry.hidden && (filter_ & kDirectoryShowHidden) == 0) {
        return true;
    }
    if (!entry.folder && !entry.regular && (filter_ & kDirectoryOnlyRegularFiles) != 0) {
        return true;
    }
    size_t at = 0;
    if (entry.folder) {
        name[at++] = '/';
    }
    size_t length = strnlen(entry.name, kDirectoryNameCapacity - 1 - at);
    memcpy(name + at, entry.name, length);
    name[at + length] = '\0';
    return true;
}

void CDirectoryIterator::close()
{
    plat_dir_close(dir_);
    dir_ = nullptr;
    finished_ = false;
}

}  // namespace Core
