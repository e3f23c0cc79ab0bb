// A program (.fxp) or bank (.fxb) file grown to size bytes without taking that room on disk: its header stays as it
// was written and announces the chunk that fills the file (zeros, as the file system reads the hole it leaves), as
// a damaged or made-up file of that size would.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace TestSupport {

// path: a file of this plug-in's written by the format; headerSize: 60 (program) or 160 (bank). False when the file
// cannot be changed.
inline bool growIntoSparseChunkFile(const std::string& path, int headerSize, uint64_t size)
{
    auto bigEndian = [](uint64_t value, unsigned char* out) {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    unsigned char field[4];
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool done = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    bigEndian(size - 8, field); // the bytes after the size field
    done = done && ::pwrite(fd, field, 4, 4) == 4;
    bigEndian(size - static_cast<uint64_t>(headerSize), field); // the chunk size, the header's last field
    done = done && ::pwrite(fd, field, 4, headerSize - 4) == 4;
    return ::close(fd) == 0 && done;
}

} // namespace TestSupport
