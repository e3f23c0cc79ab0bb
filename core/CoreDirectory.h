// Operations on the file system itself: folder creation along a path, deletion of files and folder trees,
// queries on files, a file copy with progress and stop callbacks, writing a buffer as a file, starting a program
// or opening a document, and the current user.
//
// Paths are UTF-8; '\\' is read as '/'. Functions whose first parameter is a format print the path printf-style
// (up to 4095 bytes; longer ones are refused); the others take the path as plain text. All run on the calling
// thread ([any thread]) and keep no state.
#pragma once

#include <cstdint>
#include <functional>

namespace Core {

// ---- Folders ----------------------------------------------------------------------------------------------------

// Creates every folder named before a separator of path: "a/b/c.txt" creates a and a/b, "a/b/" creates a and
// a/b. Failures (existing folders) are ignored.
void createFolderTree(const char* path);
// Creates every folder of path, the last one included. True (failures of single steps are ignored).
bool createDirectoryChain(const char* path);
// Creates one folder. True only when it was created (false when it exists or cannot be made).
bool makeFolder(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Creates the folders along the path with makeFolder, then the whole path; the result of that last step. A '/'
// that follows ':' or precedes another '/' is passed over. With a final separator the walk along the path has
// already made the last folder, so the last step finds it there and the result is false.
bool createPath(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Deletes a folder with everything in it (hidden entries included). Symbolic links inside are removed, never
// followed. True when the folder itself was removed; entries that cannot be deleted are passed over.
bool deleteFolderTree(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, stopping with false at the first entry that cannot be deleted.
bool deleteDirectoryTree(const char* folder);
// Deletes a file (or a symbolic link). True when it was deleted.
bool deleteFile(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Removes an empty folder. True when it was removed.
bool removeFolder(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Queries ------------------------------------------------------------------------------------------------------

// 0 when the access mode (0 existence, 2 write, 4 read, 6 both) is allowed, -1 otherwise.
int checkAccess(const char* format, int mode, ...) __attribute__((format(printf, 1, 3)));
// Last-write time in seconds since 1970; 0 when the path cannot be examined.
int64_t getFileModificationTime(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Access-rights bits of getAccessRights (0 when the path does not exist).
constexpr int kAccessExecute = 1;
constexpr int kAccessWrite = 2;
constexpr int kAccessRead = 4;
constexpr int kAccessExists = 8;
// The caller's rights on the path (effective user), as kAccess* bits.
int getAccessRights(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, stored in *out (when out is given); returns out.
int* queryAccessRights(int* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Walks from folder up its parents to the nearest one that exists: true when that is a folder the caller may not
// write in (kAccessWrite or kAccessExecute missing), so that nothing can be made at folder; false when it is
// writable, when it is no folder (a file standing where a folder must go, a failure of another kind), and when
// nothing along the path exists. folder is a plain path ('\\' read as '/', a final separator ignored); a relative
// one is walked up to its first component, never to the current folder.
bool isNearestExistingFolderUnwritable(const char* folder);
// Size of a file in bytes; 0 when it cannot be examined (or is a folder).
int64_t getFileSize(const char* path);

// ---- Copies and writes ----------------------------------------------------------------------------------------

using CopyProgress = std::function<void(float fraction)>;  // fraction copied, 0 to 1
using CopyKeepGoing = std::function<bool()>;             // false stops the copy

// Copies source to destination in blocks of 512 bytes, reporting the fraction copied after each block and
// asking keepGoing whether to go on (either callback may be empty). The copy is written beside the destination
// and renamed into place when complete, so a failed or stopped copy leaves an existing destination as it was.
// False when a file cannot be opened, a read or write fails, or the copy was stopped.
bool copyFileWithProgress(const char* source, const char* destination, CopyProgress progress,
                          CopyKeepGoing keepGoing);
// The same with the callbacks by reference; a stopped copy is discarded (false) when deleteWhenStopped is set,
// and otherwise kept as far as it got (true).
bool copyFileWithProgressRef(const char* source, const char* destination, CopyProgress& progress,
                             CopyKeepGoing& keepGoing, bool deleteWhenStopped);
// Writes size bytes as the whole file (temporary file renamed into place). 0 when every byte reached the file,
// -1 otherwise (the old file, if any, is then as it was).
int writeBufferToFile(const char* path, const void* data, unsigned size);

// ---- Programs and the user ----------------------------------------------------------------------------------

// Starts a program from a command line (at most 2047 bytes) without waiting for it: the first word is the
// program (looked up in PATH), the rest its arguments; double quotes group words and \" is a literal quote.
// No shell reads the line. True when the program was found and started.
bool runProgram(const char* commandLine);
// Opens a file or address with the program the desktop associates with it. The outcome is not reported.
void openDocument(const char* path);

// Room the userName buffer of isUserAdmin must have (bytes, terminator included).
constexpr int kUserNameCapacity = 260;
// True when the process runs with administrator rights. When userName is given it receives the current user's
// login name (cut to kUserNameCapacity - 1 bytes), or the empty text when it is unknown.
bool isUserAdmin(char* userName);

}  // namespace Core
