// One usable entry of a ZIP archive open in a CFastFile: a record allocated zero-filled with malloc and owned by
// the file object, linked in archive order.
#pragma once

#include <cstdint>

namespace Core {

struct CZipEntry {
    CZipEntry* previous;        // the entry before it in archive order, null for the first
    CZipEntry* next;            // the entry after it, null for the last
    uint32_t offset;            // offset in the archive of the entry's (compressed) data
    uint32_t compressedSize;    // length of that data
    uint8_t stored;             // 1 when stored as is (method 0), 0 for a raw deflate stream (method 8)
    char name[2051];            // zero-terminated name: '/' separators, a folder's name ends in '/'
    uint32_t uncompressedSize;  // length of the content
};

}  // namespace Core
