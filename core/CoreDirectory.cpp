/*
 * Carries out file-system requests by turning a path into a checked local buffer or string and
 * handing it to the platform layer. The printf-style functions go through printPath first and act
 * only when the whole path fitted. Tree deletion recurses on names that carry a leading '/' when
 * they are folders. Copies and buffer writes go through CSafeFileWriter, where begin, write and
 * commit must follow in that order before the destination is replaced.
 */
#include "core/CoreDirectory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/CoreDirectoryIterator.h"
#include "core/CoreFastFile.h"
#include "core/CorePath.h"
#include "core/CoreSafeFileWriter.h"
#include "platform/plat_dir.h"
#include "platform/plat_file.h"
#include "platform/plat_process.h"

namespace Core {

namespace {

// Prints a path format into out with '\\' turned into '/'. False (out empty) when it does not fit.
bool printPath(char* out, size_t capacity, const char* format, va_list args)
{
    out[0] = '\0';
    if (format == nullptr) {
        return false;
    }
    int length = vsnprintf(out, capacity, format, args);
    // vsnprintf returns the length the whole text needs, so a result equal to capacity already
    // means the last character was lost. A cut path is refused because it could name another
    // existing file or folder, which a deletion would then hit.
    if (length < 0 || static_cast<size_t>(length) >= capacity) {
        out[0] = '\0';
        return false;
    }
    toForwardSlashes(out);
    return true;
}

// Creates the folder of every prefix of path that ends at a '/' (the separators already '/').
void createPrefixes(char* path)
{
    for (char* c = path; *c != '\0'; ++c) {
        if (*c == '/' && c != path) {
            char kept = c[1];
            // The text is ended just after the separator and then restored, so "a/b/c.txt" yields
            // "a/" and "a/b/" while c.txt is never made. A leading '/' is skipped since the root
            // needs no creation.
            c[1] = '\0';
            plat_make_folder(path);
            c[1] = kept;
        }
    }
}

// Copies path with '\\' turned into '/' and, with trailingSlash, a final '/' added. False when it does not fit.
bool copySlashed(const char* path, char* out, size_t capacity, bool trailingSlash)
{
    // One byte of capacity is held back for the '/' that may be added below.
    if (path == nullptr || !plat_native_path(path, out, capacity - 1)) {
        return false;
    }
    size_t n = strlen(out);
    if (trailingSlash && n > 0 && out[n - 1] != '/') {
        out[n] = '/';
        out[n + 1] = '\0';
    }
    return true;
}

// Works depth first, since a folder can be removed only once it is empty. Results for single
// entries are ignored: whatever could not be deleted makes the final plat_remove_folder fail, and
// that result is the one returned.
bool deleteTree(const char* folder)
{
    if (plat_path_is_link(folder)) {
        return plat_file_remove(folder);  // the link goes, never what it points at
    }
    CDirectoryIterator iterator(folder, false, kDirectoryShowHidden | kDirectoryShowSystem);
    char name[kDirectoryNameCapacity];
    while (iterator.next(name)) {
        // The iterator gives an empty name for an entry it filters out, and joining that would
        // name the folder itself. Following "/." or "/.." would recurse into the same folder or
        // climb to its parent.
        if (name[0] == '\0' || strcmp(name, "/.") == 0 || strcmp(name, "/..") == 0) {
            continue;
        }
        if (name[0] == '/') {
            // A folder's name already starts with '/', so it is joined without a separator.
            deleteTree((std::string(folder) + name).c_str());
        } else {
            plat_file_remove((std::string(folder) + "/" + name).c_str());
        }
    }
    iterator.close();
    return plat_remove_folder(folder);
}

// Splits a command line into words: white space separates words outside double quotes; 2n backslashes before a
// quote give n backslashes and the quote groups, 2n + 1 give n backslashes and a literal quote; other
// backslashes are literal.
std::vector<std::string> splitCommandLine(const char* line)
{
    std::vector<std::string> words;
    const char* c = line;
    for (;;) {
        while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            ++c;
        }
        if (*c == '\0') {
            return words;
        }
        std::string word;
        bool quoted = false;
        // Inside quotes white space is part of the word, and an unclosed quote runs to the end of
        // the line. For example, a "b c" d gives the three words a, b c and d.
        while (*c != '\0' && (quoted || (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r'))) {
            if (*c == '\\') {
                size_t count = 0;
                while (*c == '\\') {
                    ++count;
                    ++c;
                }
                if (*c == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. With
                    // two, one backslash is added and the quote is left in place, so the next turn
                    // of the loop toggles quoted.
                    word.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        word.push_back('"');
                        ++c;
                    }
                } else {
                    word.append(count, '\\');
                }
            } else if (*c == '"') {
                quoted = !quoted;
                ++c;
            } else {
                word.push_back(*c++);
            }
        }
        // Pushed even when empty, so a bare "" still counts as an argument.
        words.push_back(word);
    }
}

bool copyWithProgress(const char* source, const char* destination, const CopyProgress& progress,
                      const CopyKeepGoing& keepGoing, bool deleteWhenStopped)
{
    if (source == nullptr || destination == nullptr) {
        return false;
    }
    CFastFile in;
    CSafeFileWriter out;
    // The source is opened first, so a missing source ends the call before the writer has begun on
    // the destination.
    if (!in.open("%s", kFastFileShareRead, source) || isFolder(destination) || !out.begin(destination)) {
        return false;
    }
    uint64_t size = in.getSize();
    // The divisor is never 0, even if a source that reports size 0 still delivers bytes.
    float total = size == 0 ? 1.0f : static_cast<float>(size);
    uint8_t block[512];
    uint64_t written = 0;
    bool stopped = false;
    uint64_t got;
    while (!stopped && (got = in.read(block, sizeof(block))) > 0) {
        if (!out.write(block, got)) {
            return false;  // a failed write is a failed copy; the writer discards the partial file
        }
        written += got;
        // A source of 1280 bytes reports 0.4, 0.8 and 1.0.
        if (progress) {
            progress(static_cast<float>(written) / total);
        }
        // Asked after the last block too, so a refusal there still counts as a stop although all
        // bytes were written.
        if (keepGoing && !keepGoing()) {
            stopped = true;
        }
    }
    if (!stopped && written < size) {
        return false;  // the source could not be read to its end
    }
    in.close();
    if (stopped && deleteWhenStopped) {
        out.abort();
        return false;
    }
    // Also reached by a stopped copy that is to be kept: the part written so far then replaces the
    // destination.
    return out.commit();
}

}  // namespace

void createFolderTree(const char* path)
{
    char copy[kPlatMaxPath];
    if (copySlashed(path, copy, sizeof(copy), false)) {
        createPrefixes(copy);
    }
}

bool createDirectoryChain(const char* path)
{
    char copy[kPlatMaxPath];
    // The added final '/' turns the last folder into a prefix as well, which is the only
    // difference from createFolderTree.
    if (copySlashed(path, copy, sizeof(copy), true)) {
        createPrefixes(copy);
    }
    return true;
}

bool makeFolder(const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    return ok && plat_create_folder(path);
}

bool createPath(const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    if (!ok) {
        return false;
    }
    size_t n = strlen(path);
    for (size_t i = 1; i < n; ++i) {
        // Starting at 1 leaves out a leading '/', the ':' test leaves out the separator of "C:/",
        // and in "a//b" only the second '/' counts.
        if (path[i] == '/' && path[i - 1] != ':' && path[i + 1] != '/') {
            path[i] = '\0';
            // Passed through "%s" so that a percent sign in a folder name is not read as a
            // conversion.
            makeFolder("%s", path);
            path[i] = '/';
        }
    }
    if (n > 1 && path[n - 1] == '/') {
        path[n - 1] = '\0';
    }
    return makeFolder("%s", path);
}

bool deleteFolderTree(const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    return ok && deleteTree(path);
}

// Gathers all names of a folder before deleting the first one. A failure ends every level of the
// recursion at once, and entries deleted before it stay deleted.
bool deleteDirectoryTree(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0') {
        return false;
    }
    if (plat_path_is_link(folder)) {
        return plat_file_remove(folder);
    }
    std::vector<std::string> entries;
    listFolderEntries(folder, entries);
    size_t length = strlen(folder);
    bool separated = folder[length - 1] == '/' || folder[length - 1] == '\\';
    for (const std::string& name : entries) {
        if (name == "/." || name == "/..") {
            continue;
        }
        if (name[0] == '/') {
            // Folder names bring their own '/', so a separator at the end of folder is dropped:
            // "a/" and "/b" give "a/b".
            std::string child = separated ? std::string(folder, length - 1) + name : folder + name;
            if (!deleteDirectoryTree(child.c_str())) {
                return false;
            }
        } else {
            std::string child = std::string(folder) + (separated ? "" : "/") + name;
            if (!plat_file_remove(child.c_str())) {
                return false;
            }
        }
    }
    return plat_remove_folder(folder);
}

bool deleteFile(const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    return ok && plat_file_remove(path);
}

bool removeFolder(const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    return ok && plat_remove_folder(path);
}

int checkAccess(const char* format, int mode, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, mode);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    // Only the bits 2 and 4 may be set, so a mode of 1 gives -1 without asking the platform.
    if (!ok || (mode & ~6) != 0) {
        return -1;
    }
    return plat_path_access(path, mode) ? 0 : -1;
}

int64_t getFileModificationTime(const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    int64_t modified = 0;
    if (!ok || !plat_path_info(path, &modified, nullptr)) {
        return 0;
    }
    return modified;
}

// Asks for each right separately: a file that can be read but neither written nor executed gives 8
// + 4 = 12. Existence comes first so that a missing path gives 0.
static int accessRightsOf(const char* path)
{
    if (!plat_path_access(path, 0)) {
        return 0;
    }
    int rights = kAccessExists;
    if (plat_path_access(path, 1)) {
        rights |= kAccessExecute;
    }
    if (plat_path_access(path, 2)) {
        rights |= kAccessWrite;
    }
    if (plat_path_access(path, 4)) {
        rights |= kAccessRead;
    }
    return rights;
}

int getAccessRights(const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    return ok ? accessRightsOf(path) : 0;
}

int* queryAccessRights(int* out, const char* format, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, format);
    bool ok = printPath(path, sizeof(path), format, args);
    va_end(args);
    if (out != nullptr) {
        *out = ok ? accessRightsOf(path) : 0;
    }
    return out;
}

// Each turn shortens the text, so the walk ends. With only /data existing, "/data/x/y" is tried,
// then "/data/x", then "/data", whose rights decide.
bool isNearestExistingFolderUnwritable(const char* folder)
{
    if (folder == nullptr) {
        return false;
    }
    std::string walked = folder;
    toForwardSlashes(walked);
    while (!walked.empty()) {
        if (walked.size() > 1 && walked.back() == '/') {
            walked.pop_back();
        }
        const int rights = getAccessRights("%s", walked.c_str());
        if ((rights & kAccessExists) != 0) {
            // Adding an entry to a folder takes both write and execute (search) permission on
            // POSIX systems.
            const int needed = kAccessWrite | kAccessExecute;
            return isFolder(walked.c_str()) && (rights & needed) != needed;
        }
        const size_t slash = walked.rfind('/');
        if (slash == std::string::npos || walked == "/") {
            return false;
        }
        // Keeps the '/' when it is the first character, so "/data" is followed by "/" and not by
        // an empty text.
        walked.erase(slash == 0 ? 1 : slash);
    }
    return false;
}

// An empty file gives 0 as well, so 0 does not prove that the file is missing.
int64_t getFileSize(const char* path)
{
    int64_t size = 0;
    if (path == nullptr || !plat_path_info(path, nullptr, &size)) {
        return 0;
    }
    return size;
}

bool copyFileWithProgress(const char* source, const char* destination, CopyProgress progress,
                          CopyKeepGoing keepGoing)
{
    return copyWithProgress(source, destination, progress, keepGoing, true);
}

bool copyFileWithProgressRef(const char* source, const char* destination, CopyProgress& progress,
                             CopyKeepGoing& keepGoing, bool deleteWhenStopped)
{
    return copyWithProgress(source, destination, progress, keepGoing, deleteWhenStopped);
}

int writeBufferToFile(const char* path, const void* data, unsigned size)
{
    if (path == nullptr || (data == nullptr && size > 0) || isFolder(path)) {
        return -1;
    }
    CSafeFileWriter writer;
    // Each step runs only after the one before succeeded, so a short write is never committed.
    bool ok = writer.begin(path) && writer.write(data, size) && writer.commit();
    return ok ? 0 : -1;
}

bool runProgram(const char* commandLine)
{
    if (commandLine == nullptr || strnlen(commandLine, 2048) > 2047) {
        return false;
    }
    std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty()) {
        return false;
    }
    // These pointers refer into words, which must stay alive and unchanged until the start call
    // returns. The closing null marks the end of the list.
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);
    return plat_process_start(argv.data());
}

void openDocument(const char* path)
{
    plat_open_document(path);
}

// The name and the rights are separate queries; an unknown name does not affect the result.
bool isUserAdmin(char* userName)
{
    if (userName != nullptr) {
        plat_user_name(userName, kUserNameCapacity);
    }
    return plat_user_is_admin();
}

}  // namespace Core
