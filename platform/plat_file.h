// Files and folders: a narrow layer over POSIX for the core file helpers.
//
// Paths are UTF-8. Callers may hand in paths whose separators were turned into '\\' (the program's own habit
// before a file-system call); every function here maps '\\' back to '/' before it reaches the system, so no file
// name ever contains a backslash. There are no drive letters.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatFile;

// How plat_file_open opens a file.
enum PlatFileMode {
    kPlatFileRead = 0,          // existing regular file (or a link to one), read only; see plat_file_open
    kPlatFileWriteTruncate = 1, // created when missing, cut to length zero when present, write only
    kPlatFileWriteKeep = 2,     // created when missing, keeps its bytes, writing starts at byte 0
};

// Longest native path the layer handles (bytes, terminator included).
constexpr size_t kPlatMaxPath = 4096;

// Copies path into out with every '\\' turned into '/'. False (out empty) when it does not fit or path is null.
bool plat_native_path(const char* path, char* out, size_t capacity);

// Opens a file. Null when it cannot be opened (missing, a folder, no permission, path too long). For reading it
// is opened without waiting and taken only when it is a regular file: a FIFO, a socket or a device (whatever its
// name, and also behind a link) is refused at once rather than waiting for a writer; reads then wait as usual.
PlatFile* plat_file_open(const char* path, PlatFileMode mode);
// Bytes read (0 at the end or on error). Retries interrupted and partial reads until count or the end.
uint64_t plat_file_read(PlatFile* file, void* buffer, uint64_t count);
// Bytes written. Retries partial writes; a result below count means the write failed (disk full, size limit).
uint64_t plat_file_write(PlatFile* file, const void* data, uint64_t count);
// Writes all of size bytes to the descriptor fd, as much as each write takes (a pipe's share, or what the file size
// limit leaves), retrying interrupted writes. False when a write fails or takes nothing, with errno as that write
// left it (EFBIG past the file size limit, ENOSPC, EPIPE; unchanged when a write took nothing without an error).
bool plat_fd_write_all(int fd, const void* data, uint64_t size);
// Moves the position; origin 0 = start, 1 = current, 2 = end. False on failure. *position (optional) = new one.
bool plat_file_seek(PlatFile* file, int64_t offset, int origin, uint64_t* position);
// The file's size in bytes, or -1.
int64_t plat_file_size(PlatFile* file);
// Flushes written bytes to the device. False on failure.
bool plat_file_sync(PlatFile* file);
// Takes an advisory lock on the whole file among cooperating openers, without waiting: shared (several holders)
// or exclusive (one holder). False only when another holder conflicts; a file system without locks grants it.
bool plat_file_lock(PlatFile* file, bool exclusive);
// Cuts the file to length zero. False on failure.
bool plat_file_truncate(PlatFile* file);
// Closes and frees the file. False when the system reports an error on close (for a written file: data lost).
bool plat_file_close(PlatFile* file);

// Creates a new, empty file beside target (same folder, unique name) for writing; its path goes to tempPath. It
// has the mode an ordinary create gives a new file (0666 less the umask). Null when it cannot be created.
PlatFile* plat_file_create_temp_beside(const char* target, char* tempPath, size_t capacity);
// Atomically replaces target by source (both on the same file system). False on failure.
bool plat_file_rename_replace(const char* source, const char* target);
// Removes a file. False on failure.
bool plat_file_remove(const char* path);

// The process's file mode creation mask (umask), read without changing it, so that a file another thread creates
// meanwhile gets the mask too. Where the system does not tell it, 077 (new files for the user alone).
unsigned plat_file_creation_mask();

// True when the path names anything that exists.
bool plat_path_exists(const char* path);
// True when the path names an existing folder.
bool plat_path_is_folder(const char* path);
// Size of a file from the file system, without opening it. False when it cannot be measured.
bool plat_path_file_size(const char* path, uint64_t* size);
// Attributes of a file or folder (chattr(1)) that stop a change by anyone, root included.
enum PlatPathAttributes : unsigned {
    kPlatPathImmutable = 1u,  // chattr +i: nothing may change it, nor an entry of the folder
    kPlatPathAppendOnly = 2u, // chattr +a: a file only grows; a folder takes new entries, but none leaves or is replaced
};
// The PlatPathAttributes of path (a symbolic link itself unless followLink) as far as its file system tells them;
// 0 otherwise. The path is taken as the system names it, '\\' included (a name a user gave on a command line).
unsigned plat_path_attributes(const char* path, bool followLink);
// Creates one folder (mode 0777 before the umask). True when it was created or already exists as a folder.
bool plat_make_folder(const char* path);
