// Writes a whole file so that a failed save never destroys the file it replaces: the bytes go to a temporary
// file beside the target, every write is checked, and only a complete file is renamed over the target.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatFile;

namespace Core {

class CSafeFileWriter {
public:
    CSafeFileWriter() = default;
    ~CSafeFileWriter();  // an uncommitted file is discarded
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    // Starts a new file for path ('\\' is read as '/'). False when the temporary file cannot be created.
    bool begin(const char* path);
    // Appends bytes. False, and the writer failed for good, when not every byte was written.
    bool write(const void* data, uint64_t size);
    // printf-style text; false on failure as for write.
    bool writeText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Flushes, closes and renames the file over the target. False when anything failed; the target is then
    // as it was before begin.
    bool commit();
    // Throws the temporary file away; the target is left as it was.
    void abort();

    bool failed() const { return failed_; }
    uint64_t bytesWritten() const { return written_; }

private:
    PlatFile* file_ = nullptr;
    char* tempPath_ = nullptr;
    char* targetPath_ = nullptr;
    uint64_t written_ = 0;
    bool failed_ = false;
};

}  // namespace Core
