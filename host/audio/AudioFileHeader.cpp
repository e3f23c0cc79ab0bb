#include "host/audio/AudioFileHeader.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Host {

namespace {

constexpr int kMaxChunks = 1000; // a walk through more chunks than this gives up

// Reads a file from front to back through positional reads, so the descriptor's own position stays untouched.
class HeaderReader {
public:
    explicit HeaderReader(int fd) : fd_(fd) {}
    bool read(void* data, size_t size)
    {
        const ssize_t got = ::pread(fd_, data, size, offset_);
        if (got != static_cast<ssize_t>(size))
            return false;
        offset_ += static_cast<off_t>(size);
        return true;
    }
    bool skip(int64_t size)
    {
        if (size < 0)
            return false;
        offset_ += static_cast<off_t>(size);
        return true;
    }
    void seek(off_t offset) { offset_ = offset; }

private:
    int fd_;
    off_t offset_ = 0;
};

uint32_t littleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t read16(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// RIFF (little-endian) or RIFX (big-endian) WAVE: the "data" chunk's size over the block size of "fmt ", for
// the formats whose blocks are single frames (PCM, float, A-law, mu-law, and the extensible form of these).
int64_t waveFrames(HeaderReader& file, bool bigEndian)
{
    uint32_t blockAlign = 0;
    bool framesPerBlock = false;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        unsigned char header[8];
        if (!file.read(header, 8))
            return -1;
        const uint32_t size = bigEndian ? bigEndian32(header + 4) : littleEndian32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !file.read(fmt, 16))
                return -1;
            const uint16_t tag = read16(fmt, bigEndian);
            blockAlign = read16(fmt + 12, bigEndian);
            framesPerBlock = tag == 1 || tag == 3 || tag == 6 || tag == 7 || tag == 0xFFFE;
            if (!file.skip(int64_t(size) - 16 + (size & 1)))
                return -1;
            continue;
        }
        if (std::memcmp(header, "data", 4) == 0) {
            if (!framesPerBlock || blockAlign == 0 || size == 0 || size == 0xFFFFFFFFu)
                return -1;
            return size / blockAlign;
        }
        if (!file.skip(int64_t(size) + (size & 1)))
            return -1;
    }
    return -1;
}

// AIFF or AIFC: the frame count of the "COMM" chunk.
int64_t aiffFrames(HeaderReader& file)
{
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        unsigned char header[8];
        if (!file.read(header, 8))
            return -1;
        const uint32_t size = bigEndian32(header + 4);
        if (std::memcmp(header, "COMM", 4) == 0) {
            unsigned char comm[6];
            if (size < 6 || !file.read(comm, 6))
                return -1;
            return bigEndian32(comm + 2);
        }
        if (!file.skip(int64_t(size) + (size & 1)))
            return -1;
    }
    return -1;
}

// AU (".snd"): the data size over the frame size of the encoding.
int64_t auFrames(const unsigned char* header)
{
    const uint32_t size = bigEndian32(header + 8);
    const uint32_t encoding = bigEndian32(header + 12);
    const uint32_t channels = bigEndian32(header + 20);
    uint32_t bytes = 0;
    switch (encoding) {
    case 1:  // mu-law
    case 2:  // 8-bit linear
    case 27: // A-law
        bytes = 1;
        break;
    case 3:
        bytes = 2;
        break;
    case 4:
        bytes = 3;
        break;
    case 5:
    case 6: // float
        bytes = 4;
        break;
    case 7: // double
        bytes = 8;
        break;
    default:
        return -1;
    }
    if (size == 0xFFFFFFFFu || channels == 0 || channels > 1024)
        return -1;
    return size / (bytes * channels);
}

} // namespace

int64_t declaredFrames(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int64_t frames = declaredFrames(fd);
    ::close(fd);
    return frames;
}

int64_t declaredFrames(int fd)
{
    HeaderReader file(fd);
    unsigned char header[24];
    if (!file.read(header, sizeof header))
        return -1;
    const bool riff = std::memcmp(header, "RIFF", 4) == 0;
    const bool rifx = std::memcmp(header, "RIFX", 4) == 0;
    if ((riff || rifx) && std::memcmp(header + 8, "WAVE", 4) == 0) {
        file.seek(12);
        return waveFrames(file, rifx);
    }
    if (std::memcmp(header, "FORM", 4) == 0 &&
        (std::memcmp(header + 8, "AIFF", 4) == 0 || std::memcmp(header + 8, "AIFC", 4) == 0)) {
        file.seek(12);
        return aiffFrames(file);
    }
    if (std::memcmp(header, ".snd", 4) == 0)
        return auFrames(header);
    return -1;
}

} // namespace Host
