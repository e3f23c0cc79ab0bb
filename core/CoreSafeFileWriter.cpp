/*
 * Collects output in a temporary file and puts it in the target's place as the last step. begin
 * opens the file, write and writeText append to it, and commit or abort ends it. A failed step is
 * remembered in failed_ through later writes, so a caller may check the result of commit alone.
 */
#include "core/CoreSafeFileWriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plat_file.h"

namespace Core {

CSafeFileWriter::~CSafeFileWriter()
{
    abort();
}

bool CSafeFileWriter::begin(const char* path)
{
    // Reusing the object discards an uncommitted file and zeroes the byte count.
    abort();
    // Stays set on the early returns, so writes after a failed begin are refused.
    failed_ = true;
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    targetPath_ = strdup(path);
    tempPath_ = static_cast<char*>(malloc(kPlatMaxPath));
    if (targetPath_ == nullptr || tempPath_ == nullptr) {
        abort();
        failed_ = true;
        return false;
    }
    file_ = plat_file_create_temp_beside(path, tempPath_, kPlatMaxPath);
    if (file_ == nullptr) {
        abort();
        failed_ = true;
        return false;
    }
    failed_ = false;
    return true;
}

bool CSafeFileWriter::write(const void* data, uint64_t size)
{
    if (failed_ || file_ == nullptr || (data == nullptr && size > 0)) {
        failed_ = true;
        return false;
    }
    uint64_t n = plat_file_write(file_, data, size);
    // A short write still counts the bytes that got through.
    written_ += n;
    if (n != size) {
        failed_ = true;
    }
    return !failed_;
}

bool CSafeFileWriter::writeText(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (length < 0) {
        failed_ = true;
        return false;
    }
    if (static_cast<size_t>(length) < sizeof(small)) {
        return write(small, static_cast<uint64_t>(length));
    }
    char* large = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (large == nullptr) {
        failed_ = true;
        return false;
    }
    // The first vsnprintf used up args, so the list is started again. Texts of 256 characters or
    // more come here, since the terminator takes the last byte of small.
    va_start(args, format);
    vsnprintf(large, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    bool ok = write(large, static_cast<uint64_t>(length));
    free(large);
    return ok;
}

bool CSafeFileWriter::commit()
{
    if (file_ == nullptr) {
        return false;
    }
    bool ok = !failed_ && plat_file_sync(file_);
    // The close stands first in the expression so that it also runs when the sync failed.
    ok = plat_file_close(file_) && ok;
    file_ = nullptr;
    // The target is touched only here, after the writes, the sync and the close have all
    // succeeded.
    ok = ok && plat_file_rename_replace(tempPath_, targetPath_);
    if (!ok) {
        failed_ = true;
        plat_file_remove(tempPath_);
    }
    free(tempPath_);
    free(targetPath_);
    tempPath_ = nullptr;
    targetPath_ = nullptr;
    return ok;
}

void CSafeFileWriter::abort()
{
    if (file_ != nullptr) {
        plat_file_close(file_);
        file_ = nullptr;
        // Needs tempPath_, so it must come before the free below.
        plat_file_remove(tempPath_);
    }
    free(tempPath_);
    free(targetPath_);
    tempPath_ = nullptr;
    targetPath_ = nullptr;
    written_ = 0;
}

}  // namespace Core
