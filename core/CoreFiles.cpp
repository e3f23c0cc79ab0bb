/*
 * Offers one-call file operations that report failure through their result. Whole-file writes and
 * copies go through CSafeFileWriter, so the target is replaced only by a successful commit, and
 * reads go through a local CFastFile whose destructor closes it on early returns. The functions
 * ending in Below check their arguments, leave the work to the platform layer and translate its
 * result.
 */
#include "core/CoreFiles.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/CoreFastFile.h"
#include "core/CorePath.h"
#include "core/CoreSafeFileWriter.h"
#include "platform/plat_file.h"
#include "platform/plat_file_below.h"

namespace Core {

bool writeFile(const char* path, const void* data, int size)
{
    // Null data is accepted with size 0 and gives an empty file.
    if (path == nullptr || size < 0 || (data == nullptr && size > 0) || isFolder(path)) {
        return false;
    }
    CSafeFileWriter writer;
    return writer.begin(path) && writer.write(data, static_cast<uint64_t>(size)) && writer.commit();
}

// The two outputs are set only on success; the caller then owns the buffer and releases it with
// free.
bool readWholeFile(const char* path, void** data, int* size)
{
    if (path == nullptr || data == nullptr || size == nullptr) {
        return false;
    }
    CFastFile file;
    if (!file.open("%s", kFastFileShareRead, path)) {
        return false;
    }
    uint64_t length = file.getSize();
    // Keeps the cast to int from cutting the length, and also refuses the all-bits-set value
    // getSize gives when the size cannot be read.
    if (length > static_cast<uint64_t>(INT_MAX)) {
        return false;
    }
    // malloc(0) may return null, which would make an empty file look like a failed allocation.
    void* buffer = malloc(length > 0 ? length : 1);
    if (buffer == nullptr) {
        return false;
    }
    if (file.read(buffer, length) != length) {
        free(buffer);
        return false;
    }
    *data = buffer;
    *size = static_cast<int>(length);
    return true;
}

// Counts the bytes from the current position to the end by reading them, then goes back to where
// the stream was. When ftell cannot tell the position, the stream stays where reading stopped.
unsigned getStreamLength(FILE* file)
{
    if (file == nullptr) {
        return 0;
    }
    size_t blockSize = 32768;
    void* block = nullptr;
    // Each failed allocation halves the request, from 32768 down to 1; at 0 the loop ends with
    // block still null.
    while (blockSize > 0 && (block = malloc(blockSize)) == nullptr) {
        blockSize /= 2;
    }
    if (block == nullptr) {
        return 0;
    }
    long position = ftell(file);
    unsigned total = 0;
    size_t n;
    while ((n = fread(block, 1, blockSize, file)) > 0) {
        total += static_cast<unsigned>(n);
    }
    free(block);
    clearerr(file);
    if (position >= 0) {
        fseek(file, position, SEEK_SET);
    }
    return total;
}

bool fileExists(const char* path)
{
    return plat_path_exists(path);
}

int formatWide(wchar_t* out, int count, const wchar_t* format, ...)
{
    if (out == nullptr || format == nullptr || count <= 0) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    int result = vswprintf(out, static_cast<size_t>(count < 4 ? count : 4), format, args);
    va_end(args);
    return result;
}

void createFolderPath(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    // Room for 1024 path bytes, an added '/' and the terminator.
    char copy[1026];
    size_t n = strnlen(path, 1024);
    memcpy(copy, path, n);
    convertSlashes(kBackslashesToSlashes, copy, n);
    if (copy[n - 1] != '/') {
        copy[n++] = '/';
    }
    copy[n] = '\0';
    // Each '/' briefly becomes the terminator, so "a/b/" makes "a" and then "a/b", parents first.
    // A leading '/' is skipped because the text before it is empty.
    for (size_t i = 0; i < n; ++i) {
        if (copy[i] == '/' && i > 0) {
            copy[i] = '\0';
            plat_make_folder(copy);
            copy[i] = '/';
        }
    }
}

bool copyFile(const char* source, const char* target, int /*mode*/, void* user, ProgressCallback progress)
{
    if (source == nullptr || target == nullptr) {
        return false;
    }
    if (strcmp(source, target) == 0) {
        return true;
    }
    // Failures from here on reach the callback as -1 with a last argument of 1; ordinary progress
    // passes 0.
    auto fail = [&]() {
        if (progress != nullptr) {
            progress(-1.0f, user, 1);
        }
        return false;
    };
    uint64_t size = 0;
    if (!plat_path_file_size(source, &size)) {
        return fail();
    }
    CFastFile in;
    CSafeFileWriter out;
    if (!in.open("%s", kFastFileShareRead, source) || isFolder(target) || !out.begin(target)) {
        return fail();
    }
    constexpr size_t kBufferSize = 65536;
    char* buffer = static_cast<char*>(malloc(kBufferSize));
    if (buffer == nullptr) {
        return fail();
    }
    // Exactly the size measured at the start is copied. An empty source skips the loop, so it is
    // committed without a progress call.
    uint64_t remaining = size;
    bool ok = true;
    while (remaining > 0) {
        uint64_t want = remaining < kBufferSize - 1 ? remaining : kBufferSize - 1;
        uint64_t got = in.read(buffer, want);
        // Running out of input before size bytes have arrived fails the copy, so a source that
        // shrank is not committed as a shorter file.
        if (got == 0 || !out.write(buffer, got)) {
            ok = false;
            break;
        }
        remaining -= got;
        if (progress != nullptr) {
            // For 200000 bytes, a first block of 65535 leaves 134465, a ratio of about 0.672, and
            // reports about 32.8 percent.
            float ratio = static_cast<float>(remaining) / static_cast<float>(size);
            progress(static_cast<float>((1.0 - static_cast<double>(ratio)) * 100.0), user, 0);
        }
    }
    free(buffer);
    in.close();
    // The last block has already reported 100 by now, so a failed commit makes -1 follow it.
    if (!ok || !out.commit()) {
        return fail();
    }
    return true;
}

namespace {

// Platform results without a case of their own become Failed.
BelowResult fromPlatform(PlatBelowResult result)
{
    switch (result) {
    case kPlatBelowDone: return BelowResult::Done;
    case kPlatBelowLink: return BelowResult::LinkRefused;
    case kPlatBelowRootMissing: return BelowResult::RootMissing;
    case kPlatBelowFolderMissing: return BelowResult::FolderMissing;
    case kPlatBelowLinkToFolder: return BelowResult::LinkToFolder;
    default: return BelowResult::Failed;
    }
}

}  // namespace

BelowResult writeFileBelow(const char* root, const char* relative, const void* data, int size, bool makeFolders,
                           std::string* place)
{
    // Starts as an empty string, so place is emptied when the arguments are refused before the
    // platform call. place is filled in on failures too.
    char where[kPlatMaxPath] = {};
    BelowResult result = BelowResult::Failed;
    if (root != nullptr && relative != nullptr && size >= 0 && (data != nullptr || size == 0)) {
        result = fromPlatform(plat_file_write_below(root, relative, data, static_cast<uint64_t>(size), makeFolders,
                                                    where, sizeof(where)));
    }
    if (place != nullptr) {
        *place = where;
    }
    return result;
}

BelowResult deleteFileBelow(const char* root, const char* relative, std::string* place)
{
    char where[kPlatMaxPath] = {};
    BelowResult result = BelowResult::Failed;
    if (root != nullptr && relative != nullptr) {
        result = fromPlatform(plat_file_remove_below(root, relative, where, sizeof(where)));
    }
    if (place != nullptr) {
        *place = where;
    }
    return result;
}

// relative is written only when the answer is true; otherwise it keeps its old content.
bool liesBelowFolder(const char* root, const char* path, std::string* relative)
{
    char below[kPlatMaxPath];
    if (root == nullptr || path == nullptr || !plat_path_lies_below(root, path, below, sizeof(below))) {
        return false;
    }
    if (relative != nullptr) {
        *relative = below;
    }
    return true;
}

}  // namespace Core
