#include "host/presets/PresetFile.h"

#include "framework/VstChunkFile.h"
#include "host/common/HostMessages.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Host {

namespace {

constexpr size_t kFxpHeaderSize = 60;
// No preset is larger than the largest program file the plug-in reads or writes.
constexpr size_t kMaxPresetFile = static_cast<size_t>(Norix::kMaxChunkFileSize);
constexpr uint32_t kMaxChunk = 0x7FFFFFF0u;

// Why a file was not read whole.
enum class ReadFailure { None, Open, Read, TooLarge };

// The whole file, refused beyond kMaxPresetFile; errno tells why opening or reading failed.
ReadFailure readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return ReadFailure::Open;
    // A file that says its size is refused before anything is read; what does not (a pipe) as it grows too large.
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uint64_t>(status.st_size) > kMaxPresetFile) {
        std::fclose(file);
        return ReadFailure::TooLarge;
    }
    uint8_t buffer[65536];
    size_t n = 0;
    ReadFailure failure = ReadFailure::None;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > kMaxPresetFile) {
            failure = ReadFailure::TooLarge;
            break;
        }
    }
    if (failure == ReadFailure::None && std::ferror(file) != 0)
        failure = ReadFailure::Read;
    const int error = errno;
    std::fclose(file);
    errno = error;
    return failure;
}

} // namespace

uint32_t readBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool readPresetFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    errno = 0;
    switch (readFile(path, bytes)) {
    case ReadFailure::None:
        return true;
    case ReadFailure::TooLarge:
        error = Messages::presetTooLarge(path, kMaxPresetFile);
        return false;
    case ReadFailure::Open:
        error = Messages::cannotOpen("preset", path, errno);
        return false;
    case ReadFailure::Read:
        error = Messages::cannotRead("preset", path, errno);
        return false;
    }
    return false;
}

bool readProgramChunk(const std::string& path, uint32_t uniqueId, std::vector<uint8_t>& chunk, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!readPresetFile(path, bytes, error))
        return false;
    if (bytes.size() < kFxpHeaderSize || std::memcmp(bytes.data(), "CcnK", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "FPCh", 4) != 0 || readBigEndian32(bytes.data() + 16) != uniqueId) {
        error = Messages::notAPreset(path, static_cast<int32_t>(uniqueId));
        return false;
    }
    // A size read as negative is as wrong as one beyond the file.
    const uint32_t chunkSize = readBigEndian32(bytes.data() + 56);
    if (chunkSize == 0 || chunkSize > bytes.size() - kFxpHeaderSize || chunkSize > kMaxChunk) {
        error = Messages::corruptPreset(path);
        return false;
    }
    chunk.assign(bytes.begin() + kFxpHeaderSize, bytes.begin() + kFxpHeaderSize + chunkSize);
    return true;
}

} // namespace Host
