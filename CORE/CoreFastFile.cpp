/*
 * Backs one object with either a platform file handle or a pointer to the caller's bytes; reads,
 * writes and size queries test the pointer first, then the handle. Both ways of opening call close
 * first, so the two are not set together, and failure marks are stored after it because close
 * resets them. readWholeFile runs open, getSize and read on this same object, while writeWholeFile
 * closes it and sends the bytes through a separate CSafeFileWriter.
 */
#include "CORE/CoreFastFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CORE/CoreSafeFileWriter.h"
#include "platform/plat_file.h"

namespace Core {

namespace {

// Expands a path format. False when it does not fit.
bool formatPath(char* out, size_t capacity, const char* format, va_list args)
{
    if (format == nullptr) {
        return false;
    }
    int length = vsnprintf(out, capacity, format, args);
    // vsnprintf returns the length the full text needs without its terminator, so a length equal
    // to capacity means a cut: with capacity 8, seven characters pass and eight are refused.
    return length >= 0 && static_cast<size_t>(length) < capacity;
}

}  // namespace

CFastFile::~CFastFile()
{
    close();
}

void CFastFile::close()
{
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    if (file_ != nullptr) {
        plat_file_close(file_);
        file_ = nullptr;
    }
    error_ = kFastFileNoError;
}

bool CFastFile::open(const char* pathFormat, int flags, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, flags);
    bool formatted = formatPath(path, sizeof(path), pathFormat, args);
    va_end(args);
    close();
    if (formatted && !isFolder(path)) {
        PlatFileMode mode = kPlatFileRead;
        if (flags & kFastFileWrite) {
            mode = (flags & kFastFileKeepExisting) ? kPlatFileWriteKeep : kPlatFileWriteTruncate;
        }
        file_ = plat_file_open(path, mode);
    }
    if (file_ == nullptr) {
        size_ = ~uint64_t(0);
        error_ = kFastFileOpenFailed;
        return false;
    }
    int64_t size = plat_file_size(file_);
    size_ = size < 0 ? 0 : static_cast<uint64_t>(size);
    return true;
}

bool CFastFile::openMemory(void* data, uint64_t size)
{
    close();
    data_ = static_cast<uint8_t*>(data);
    // Null data leaves isOpen false, so the size is 0 whatever the caller passed.
    size_ = data == nullptr ? 0 : size;
    return true;
}

uint64_t CFastFile::read(void* buffer, uint64_t count)
{
    uint64_t n = 0;
    if (buffer == nullptr) {
        return 0;
    }
    if (data_ != nullptr) {
        // The comparison keeps the unsigned subtraction from wrapping when the position is past
        // the end. With size 10, position 8 and count 5, n becomes 2.
        n = position_ < size_ ? size_ - position_ : 0;
        if (n > count) {
            n = count;
        }
        memcpy(buffer, data_ + position_, n);
    } else if (file_ != nullptr) {
        n = plat_file_read(file_, buffer, count);
    }
    position_ += n;
    return n;
}

uint64_t CFastFile::write(const void* data, uint64_t count)
{
    uint64_t n = 0;
    if (data == nullptr) {
        return 0;
    }
    if (data_ != nullptr) {
        n = position_ < size_ ? size_ - position_ : 0;
        if (n > count) {
            n = count;
        }
        memcpy(data_ + position_, data, n);
    } else if (file_ != nullptr) {
        n = plat_file_write(file_, data, count);
    }
    position_ += n;
    return n;
}

uint64_t CFastFile::getSize() const
{
    if (data_ != nullptr) {
        return size_;
    }
    if (file_ == nullptr) {
        return ~uint64_t(0);
    }
    // The platform is asked on each call; the size_ taken at open is not used.
    int64_t size = plat_file_size(file_);
    return size < 0 ? ~uint64_t(0) : static_cast<uint64_t>(size);
}

void* CFastFile::readWholeFile(const char* pathFormat, uint64_t* outSize, ...)
{
    if (outSize != nullptr) {
        *outSize = 0;
    }
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, outSize);
    bool formatted = formatPath(path, sizeof(path), pathFormat, args);
    va_end(args);
    // The path is already expanded, so it goes through "%s"; used as the format, a percent sign in
    // a file name would be expanded again.
    if (!formatted || !open("%s", kFastFileShareRead, path)) {
        if (!formatted) {
            close();
            size_ = ~uint64_t(0);
            error_ = kFastFileOpenFailed;
        }
        return nullptr;
    }
    uint64_t n = getSize();
    // The bound also rejects the all-ones size of a failed query, for which n + 1 would wrap to 0.
    // An empty file gets a one-byte buffer holding just the terminator, not null.
    uint8_t* buffer = n < (uint64_t(1) << 40) ? static_cast<uint8_t*>(malloc(n + 1)) : nullptr;
    if (buffer != nullptr) {
        // A file that shrank while being read is not returned half-read.
        if (read(buffer, n) != n) {
            free(buffer);
            buffer = nullptr;
        } else {
            buffer[n] = 0;
        }
    }
    close();
    if (buffer != nullptr && outSize != nullptr) {
        *outSize = n;
    }
    return buffer;
}

uint64_t CFastFile::writeWholeFile(const char* pathFormat, const void* data, uint64_t size, bool freeData, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, freeData);
    bool formatted = formatPath(path, sizeof(path), pathFormat, args);
    va_end(args);
    close();
    uint64_t written = 0;
    bool ok = false;
    if (formatted && !isFolder(path)) {
        CSafeFileWriter writer;
        ok = writer.begin(path) && writer.write(data, size) && writer.commit();
        // For size 0 the result is 0 either way; getError then tells success from failure.
        written = ok ? size : 0;
    }
    if (!ok) {
        error_ = kFastFileOpenFailed;
    }
    // Freed last, since the writer reads from it; data must then come from malloc.
    if (freeData) {
        free(const_cast<void*>(data));
    }
    return written;
}

bool isFolder(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    char copy[kPlatMaxPath];
    if (!plat_native_path(path, copy, sizeof(copy))) {
        return false;
    }
    size_t n = strlen(copy);
    // The length test keeps the root "/" intact, while "/tmp/" becomes "/tmp".
    if (n > 1 && copy[n - 1] == '/') {
        copy[n - 1] = '\0';
    }
    return plat_path_is_folder(copy);
}

}  // namespace Core
