// An installer written into a folder (the desktop) without replacing anything there. The bytes go to a
// temporary file beside the target as they arrive; only a complete file is given a name, the first of "Name.ext",
// "Name (2).ext", "Name (3).ext", ... up to "Name (kMaxNameNumber).ext" that nothing in the folder has, taken in
// one step that fails when the name exists. Until then, and whenever it fails, the folder keeps nothing but its
// old files (the temporary file is removed). The file is made without an execute bit (read and write as the
// user's umask allows).
//
// Threads: begin, commit and abort on the owning thread; write on the transfer's worker thread between them
// (the connection orders the two).
#pragma once

#include "update/http/HTTPConnection.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct PlatFile;

namespace Orvel {

// Highest number put into a name before the file counts as not writable.
constexpr int kMaxNameNumber = 100;

// [any thread] name with number n before its extension (the part from its last '.'): "Setup.exe", 2 gives
// "Setup (2).exe", "README", 3 gives "README (3)". n below 2 gives name itself.
std::string numberedFileName(const std::string& name, int n);

class CInstallerFile final : public IBodySink {
public:
    CInstallerFile() = default;
    // An uncommitted file is removed.
    ~CInstallerFile() override;
    CInstallerFile(const CInstallerFile&) = delete;
    CInstallerFile& operator=(const CInstallerFile&) = delete;

    // [owning thread] Starts a file for folder (ending with '/') and name (one file name, no folder). False when the
    // temporary file cannot be created.
    bool begin(const std::string& folder, const std::string& name);
    // [worker thread, the transfer's] Appends bytes. False, for good, when not every byte was written.
    bool write(const char* data, size_t size) override;
    // [owning thread] Flushes and closes the file and gives it the first free name. False when anything failed or no name
    // up to kMaxNameNumber was free; the temporary file is then removed. path() names the file after success.
    bool commit();
    // [owning thread] Removes the temporary file.
    void abort();

    uint64_t size() const { return written_; }
    const std::string& path() const { return path_; }

private:
    PlatFile* file_ = nullptr;
    std::string tempPath_;
    std::string folder_;
    std::string name_;
    std::string path_;
    uint64_t written_ = 0;
    bool failed_ = false;
};

} // namespace Orvel
