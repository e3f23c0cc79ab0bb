/*
 * Streams bytes into a temporary file and, once they are complete, publishes it under a free name.
 * begin opens the temporary file, write appends and counts, and commit syncs, closes and renames.
 * A short write sticks in failed_, so a later commit removes the file instead of naming it.
 * tempPath_ is non-empty only while a temporary file is left to remove, so abort may run
 * repeatedly.
 */
#include "update/http/InstallerFile.h"

#include "platform/plat_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace Orvel {

namespace {

enum class Placed { Done, NameTaken, Failed };

// Moves source to target unless target exists: atomically where the file system allows it, otherwise by
// creating target exclusively first and replacing that empty file of ours.
Placed placeWithoutReplacing(const std::string& source, const std::string& target)
{
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    if (errno == EEXIST)
        return Placed::NameTaken;
    // These three errors mean that the no-replace rename is not available here, so the second way
    // is tried; another error is final.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return Placed::Failed;
    // O_EXCL makes the creation itself the test for a free name, so the rename below can replace
    // only this empty file.
    const int claim = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno == EEXIST ? Placed::NameTaken : Placed::Failed;
    close(claim);
    if (rename(source.c_str(), target.c_str()) == 0)
        return Placed::Done;
    unlink(target.c_str());
    return Placed::Failed;
}

} // namespace

std::string numberedFileName(const std::string& name, int n)
{
    if (n < 2)
        return name;
    // A name whose only dot comes first has no extension: ".profile", 2 gives ".profile (2)",
    // while "a.tar.gz", 2 gives "a.tar (2).gz".
    size_t split = name.find_last_of('.');
    if (split == std::string::npos || split == 0)
        split = name.size();
    return name.substr(0, split) + " (" + std::to_string(n) + ")" + name.substr(split);
}

CInstallerFile::~CInstallerFile() { abort(); }

bool CInstallerFile::begin(const std::string& folder, const std::string& name)
{
    abort();
    folder_ = folder;
    name_ = name;
    path_.clear();
    written_ = 0;
    failed_ = false;
    char temp[kPlatMaxPath];
    file_ = plat_file_create_temp_beside((folder + name).c_str(), temp, sizeof(temp));
    if (file_ == nullptr) {
        failed_ = true;
        return false;
    }
    tempPath_ = temp;
    return true;
}

bool CInstallerFile::write(const char* data, size_t size)
{
    if (failed_ || file_ == nullptr)
        return false;
    const uint64_t written = plat_file_write(file_, data, size);
    written_ += written;
    if (written != size)
        failed_ = true;
    return !failed_;
}

bool CInstallerFile::commit()
{
    if (file_ == nullptr)
        return false;
    bool ok = !failed_ && plat_file_sync(file_);
    // The close stands before "&& ok" so that it runs even after a failed sync.
    ok = plat_file_close(file_) && ok;
    file_ = nullptr;
    for (int n = 1; ok && n <= kMaxNameNumber; ++n) {
        const std::string target = folder_ + numberedFileName(name_, n);
        const Placed placed = placeWithoutReplacing(tempPath_, target);
        if (placed == Placed::Done) {
            path_ = target;
            tempPath_.clear();
            return true;
        }
        // Only a taken name is worth the next number; another failure ends the loop.
        ok = placed == Placed::NameTaken;
    }
    failed_ = true;
    plat_file_remove(tempPath_.c_str());
    tempPath_.clear();
    return false;
}

void CInstallerFile::abort()
{
    if (file_ != nullptr) {
        plat_file_close(file_);
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        plat_file_remove(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace Orvel
