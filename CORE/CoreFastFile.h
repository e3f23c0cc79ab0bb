// The core file object: reads and writes a file on disk, or a block of the caller's bytes in memory, with the
// same operations and one byte position. Path arguments are printf-style formats followed by their arguments;
// '\\' in a path is read as '/'.
//
// An object is used by one thread at a time; different objects may live on different threads.
#pragma once

#include <cstdint>

struct PlatFile;

namespace Core {

// Open flags.
constexpr int kFastFileShareRead = 1;    // reading (without kFastFileWrite)
constexpr int kFastFileWrite = 2;        // writing: a missing file is created, an existing one cut to length zero
constexpr int kFastFileRandomAccess = 4; // access hint; no effect here
constexpr int kFastFileKeepExisting = 8; // with kFastFileWrite: the file keeps its bytes, writing starts at byte 0

// Error codes of getError.
constexpr int kFastFileNoError = 0;
constexpr int kFastFileOpenFailed = 1;

class CFastFile {
public:
    CFastFile() = default;
    ~CFastFile();  // closes a file that is still open
    CFastFile(const CFastFile&) = delete;
    CFastFile& operator=(const CFastFile&) = delete;

    void close();
    // True when a file was opened. A path naming a folder is not opened. On failure: error 1, size all bits set.
    bool open(const char* pathFormat, int flags, ...) __attribute__((format(printf, 2, 4)));
    // Works on the caller's bytes in place; they are never freed or grown. Always true.
    bool openMemory(void* data, uint64_t size);

    uint64_t read(void* buffer, uint64_t count);          // bytes read
    uint64_t write(const void* data, uint64_t count);     // bytes written; fewer than count is a failed write
    uint64_t getSize() const;                             // all bits set when closed
    int getError() const { return error_; }
    bool isOpen() const { return file_ != nullptr || data_ != nullptr; }

    // Reads a whole file into a new malloc'd buffer with a terminating zero byte (not counted in *outSize).
    // Null when the file cannot be opened or read completely; *outSize is then 0.
    void* readWholeFile(const char* pathFormat, uint64_t* outSize, ...) __attribute__((format(printf, 2, 4)));
    // Writes data as the whole file: a temporary file beside it is written, checked and renamed into place, so
    // the old file stays as it was unless every byte was written. Returns the bytes written: size on success,
    // 0 on any failure. With freeData, data is freed in every case.
    uint64_t writeWholeFile(const char* pathFormat, const void* data, uint64_t size, bool freeData, ...)
        __attribute__((format(printf, 2, 6)));

private:
    PlatFile* file_ = nullptr;
    uint8_t* data_ = nullptr;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    int error_ = kFastFileNoError;
};

// True when the path names an existing folder; one trailing separator is ignored.
bool isFolder(const char* path);

}  // namespace Core
