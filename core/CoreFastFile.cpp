/*
 * Moves bytes between callers and either a disk file (file_) or a memory block (data_), with
 * position_ shared by read, write and seek. The same position picks the key byte in
 * scrambleBuffer, so it must advance by exactly the bytes moved, and only after they have been
 * scrambled. Opening anything first ends the previous use through close, which resets the state
 * but not the key. Whole-file reads go through openPath and read, while whole-file writes bypass
 * file_ and use CSafeFileWriter. The free functions at the end test and list folders and keep no
 * state.
 */
#include "core/CoreFastFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CoreSafeFileWriter.h"
#include "core/CoreZipEntry.h"
#include "platform/plat_dir.h"
#include "platform/plat_file.h"
#include "platform/plat_resource.h"

namespace Core {

namespace {

// Expands a path format. False when it does not fit.
bool formatPath(char* out, size_t capacity, const char* format, va_list args)
{
    if (format == nullptr) {
        out[0] = '\0';
        return false;
    }
    int length = vsnprintf(out, capacity, format, args);
    // vsnprintf returns the length the whole text needs, without its terminator, so a length equal
    // to capacity already means a cut path.
    return length >= 0 && static_cast<size_t>(length) < capacity;
}

// bits must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
uint32_t rotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Fills the 128 key bytes as 16 groups of 8: b, then b rotated left by one, both most significant
// byte first. b moves on by two bits per group, so the key holds the seed's 32 successive
// rotations. Seed 1 begins 00 00 00 01 00 00 00 02, and its second group is 00 00 00 04 00 00 00
// 08.
void expandKey(uint8_t* key, uint32_t b)
{
    for (int g = 0; g < 16; ++g) {
        uint32_t r = rotateLeft(b, 1);
        for (int i = 0; i < 4; ++i) {
            key[8 * g + i] = static_cast<uint8_t>(b >> (24 - 8 * i));
            key[8 * g + 4 + i] = static_cast<uint8_t>(r >> (24 - 8 * i));
        }
        b = rotateLeft(b, 2);
    }
}

// A folder path without one trailing separator, for the listings. False when it does not fit.
bool folderWithoutSeparator(const char* folder, char* out, size_t capacity)
{
    if (folder == nullptr) {
        return false;
    }
    // strnlen stops at capacity, so an overlong path is refused without reading on, and an
    // accepted one leaves room for the terminator.
    size_t n = strnlen(folder, capacity);
    if (n >= capacity) {
        return false;
    }
    memcpy(out, folder, n);
    // The root "/" keeps its only character; "a/b/" becomes "a/b".
    if (n > 1 && (out[n - 1] == '/' || out[n - 1] == '\\')) {
        --n;
    }
    out[n] = '\0';
    return true;
}

// Appends one level and descends as it goes, so an entered folder's name comes directly before its
// contents. relative is empty at the top and otherwise begins with '/', which lets it be joined
// straight to folder. With maxDepth 0 the sub-folders are named but not entered; with 1 their own
// entries follow too. A folder that cannot be opened adds nothing more, and the caller's loop goes
// on with its siblings.
void listTreeLevel(const char* folder, const std::string& relative, std::vector<std::string>& list, int depth,
                   int maxDepth)
{
    std::string path = std::string(folder) + relative;
    PlatDir* dir = plat_dir_open(path.c_str());
    if (dir == nullptr) {
        return;
    }
    PlatDirEntry entry;
    while (plat_dir_next(dir, &entry)) {
        if (entry.folder) {
            if (strcmp(entry.name, ".") == 0 || strncmp(entry.name, "..", 2) == 0) {
                continue;
            }
            std::string child = relative + "/" + entry.name;
            list.push_back(child);
            // A linked folder is not entered: a link back up the tree would never end.
            if (!entry.link && (maxDepth < 0 || depth < maxDepth)) {
                listTreeLevel(folder, child, list, depth + 1, maxDepth);
            }
        } else {
            list.push_back(relative.empty() ? std::string(entry.name) : relative + "/" + entry.name);
        }
    }
    plat_dir_close(dir);
}

}  // namespace

CFastFile::CFastFile() = default;

CFastFile::~CFastFile()
{
    close();
}

// data_ is only forgotten, never freed, because the bytes belong to the caller. error_ is cleared
// last, so a method that reports a failure must set its code after calling this.
void CFastFile::close()
{
    freeEntries();
    data_ = nullptr;
    readOnly_ = false;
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
    // Expanded before close, since an argument may point at something close releases, such as the
    // name of an archive entry.
    bool formatted = formatPath(path, sizeof(path), pathFormat, args);
    va_end(args);
    close();
    // A path that did not fit is passed on as null and so takes the same failure exit as a refused
    // open.
    return formatted ? openPath(path, flags) : openPath(nullptr, flags);
}

bool CFastFile::openPath(const char* path, int flags)
{
    close();
    if (path != nullptr && !isFolder(path)) {
        bool writing = (flags & kFastFileWrite) != 0;
        // Truncation waits until the lock is held, so a refused open never cuts another holder's file.
        file_ = plat_file_open(path, writing ? kPlatFileWriteKeep : kPlatFileRead);
        // Only reading with kFastFileShareRead takes a shared lock. If the lock or the truncation
        // fails the file is closed again, so a non-null file_ after this block means that both
        // steps succeeded.
        bool exclusive = writing || (flags & kFastFileShareRead) == 0;
        if (file_ != nullptr && (!plat_file_lock(file_, exclusive) ||
                                 (writing && !(flags & kFastFileKeepExisting) && !plat_file_truncate(file_)))) {
            plat_file_close(file_);
            file_ = nullptr;
        }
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
        // The comparison keeps the unsigned subtraction from wrapping. With size 10 and position 8
        // a read of 5 gives 2 bytes, and at the end it gives 0.
        n = position_ < size_ ? size_ - position_ : 0;
        if (n > count) {
            n = count;
        }
        memcpy(buffer, data_ + position_, n);
    } else if (file_ != nullptr) {
        n = plat_file_read(file_, buffer, count);
    }
    if (n > 0) {
        scrambleBuffer(buffer, n, position_);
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
        if (readOnly_) {
            return 0;
        }
        n = position_ < size_ ? size_ - position_ : 0;
        if (n > count) {
            n = count;
        }
        // The block cannot grow, so only the clipped count is copied. Scrambling happens
        // afterwards in the destination, which leaves the caller's source bytes unchanged.
        memcpy(data_ + position_, data, n);
        scrambleBuffer(data_ + position_, n, position_);
    } else if (file_ != nullptr) {
        if (!scrambled_) {
            n = plat_file_write(file_, data, count);
        } else {
            // Scrambled through a block of our own: the caller's bytes stay as they are.
            uint8_t block[4096];
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            while (n < count) {
                uint64_t chunk = count - n < sizeof(block) ? count - n : sizeof(block);
                memcpy(block, bytes + n, chunk);
                scrambleBuffer(block, chunk, position_ + n);
                // A short write ends the loop with n counting only the bytes the platform took, so
                // position_ stays in step with the file.
                uint64_t done = plat_file_write(file_, block, chunk);
                n += done;
                if (done != chunk) {
                    break;
                }
            }
        }
    }
    position_ += n;
    return n;
}

// size_ answers for memory only. A file is asked afresh on each call, so bytes written since the
// open are counted.
uint64_t CFastFile::getSize() const
{
    if (data_ != nullptr) {
        return size_;
    }
    if (file_ == nullptr) {
        return ~uint64_t(0);
    }
    int64_t size = plat_file_size(file_);
    return size < 0 ? ~uint64_t(0) : static_cast<uint64_t>(size);
}

bool CFastFile::seek(int64_t offset, int origin)
{
    if (origin < kFastFileSeekStart || origin > kFastFileSeekEnd) {
        return false;
    }
    if (file_ != nullptr) {
        uint64_t position = 0;
        if (!plat_file_seek(file_, offset, origin, &position)) {
            return false;
        }
        position_ = position;
        return true;
    }
    if (data_ == nullptr) {
        return false;
    }
    // From here on the target is worked out for memory mode, and position_ changes only after the
    // range checks pass.
    uint64_t base = origin == kFastFileSeekStart ? 0 : origin == kFastFileSeekCurrent ? position_ : size_;
    uint64_t target;
    if (offset < 0) {
        // Adding 1 before negating avoids overflow for the smallest int64_t, whose distance is
        // 2^63. An offset of -5 gives 4, then 5.
        uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
        if (back > base) {
            return false;
        }
        target = base - back;
    } else {
        uint64_t forward = static_cast<uint64_t>(offset);
        // Written as a subtraction so that base + forward cannot wrap. With size 100 and base 90,
        // forward 10 reaches the end and is allowed; 11 is refused.
        if (forward > size_ || base > size_ - forward) {
            return false;
        }
        target = base + forward;
    }
    position_ = target;
    return true;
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
    if (!openPath(formatted ? path : nullptr, kFastFileShareRead)) {
        return nullptr;
    }
    uint64_t n = getSize();
    // The limit also catches the all-bits-set size that getSize gives on failure, for which n + 1
    // would wrap to 0. The extra byte holds the terminating zero.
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
    bool ok = false;
    if (formatted && !isFolder(path) && (data != nullptr || size == 0)) {
        CSafeFileWriter writer;
        ok = writer.begin(path);
        if (ok && !scrambled_) {
            ok = writer.write(data, size);
        } else if (ok) {
            uint8_t block[4096];
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            for (uint64_t done = 0; ok && done < size;) {
                uint64_t chunk = size - done < sizeof(block) ? size - done : sizeof(block);
                memcpy(block, bytes + done, chunk);
                // done is the offset within the new file, so the key starts at the file's first
                // byte, as a later read from position 0 expects.
                scrambleBuffer(block, chunk, done);
                ok = writer.write(block, chunk);
                done += chunk;
            }
        }
        ok = ok && writer.commit();
    }
    if (!ok) {
        error_ = kFastFileOpenFailed;
    }
    // Reached on every path, a refused format or folder included, so the caller must not free data
    // again. The block must come from malloc.
    if (freeData) {
        free(const_cast<void*>(data));
    }
    // A successful write of an empty file also returns 0; getError tells it from a failure, as
    // close cleared the code and only a failure sets it.
    return ok ? size : 0;
}

const void* CFastFile::loadResource(const void* module, const char* nameFormat, uint64_t* outSize, ...)
{
    char name[kPlatMaxPath];
    va_list args;
    va_start(args, outSize);
    bool formatted = formatPath(name, sizeof(name), nameFormat, args);
    va_end(args);
    close();
    if (outSize != nullptr) {
        *outSize = 0;
    }
    if (!formatted) {
        return nullptr;
    }
    size_t size = 0;
    // The bytes go straight to the caller: they are not attached to the object, and the scramble
    // key is not applied to them.
    const void* bytes = plat_resource_find(module, name, &size);
    if (bytes != nullptr && outSize != nullptr) {
        *outSize = size;
    }
    return bytes;
}

void CFastFile::setScrambleKey(uint32_t seed)
{
    scrambled_ = seed != 0;
    if (seed != 0) {
        expandKey(key_, seed);
    }
}

// Seed 0x01020304 is expanded as 0x04030201.
void CFastFile::setScrambleKeySwapped(uint32_t seed)
{
    scrambled_ = seed != 0;
    if (seed != 0) {
        expandKey(key_, __builtin_bswap32(seed));
    }
}

void CFastFile::scrambleBuffer(void* data, uint64_t count, uint64_t position) const
{
    if (!scrambled_ || data == nullptr) {
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(data);
    for (uint64_t i = 0; i < count; ++i) {
        // The mask repeats the key every 128 bytes: starting at position 126, the bytes used are
        // 126, 127, 0, 1 and so on.
        bytes[i] ^= key_[(position + i) & 0x7F];
    }
}

bool isFolder(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    char copy[kPlatMaxPath];
    // A path that cannot be converted counts as not being a folder, so openPath still goes on to
    // try it.
    if (!plat_native_path(path, copy, sizeof(copy))) {
        return false;
    }
    size_t n = strlen(copy);
    if (n > 1 && copy[n - 1] == '/') {
        copy[n - 1] = '\0';
    }
    return plat_path_is_folder(copy);
}

void listFolderEntries(const char* folder, std::vector<std::string>& list)
{
    char path[kPlatMaxPath];
    if (!folderWithoutSeparator(folder, path, sizeof(path))) {
        return;
    }
    PlatDir* dir = plat_dir_open(path);
    if (dir == nullptr) {
        return;
    }
    PlatDirEntry entry;
    while (plat_dir_next(dir, &entry)) {
        // Entries are added behind whatever list already holds; it is not cleared first.
        list.push_back(entry.folder ? std::string("/") + entry.name : std::string(entry.name));
    }
    plat_dir_close(dir);
}

void listFolderTree(const char* folder, std::vector<std::string>& list, int maxDepth)
{
    char path[kPlatMaxPath];
    if (folderWithoutSeparator(folder, path, sizeof(path))) {
        listTreeLevel(path, std::string(), list, 0, maxDepth);
    }
}

}  // namespace Core
