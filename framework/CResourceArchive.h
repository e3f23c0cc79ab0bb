// The version-1 resource archive ("resource"): a 32-byte header and one packed body of "Rcnk" entries. Still read
// when a blob does not start with "RESOURCE"; it is built only from a body the caller supplies.
//
// Header (integers 32-bit little-endian): "resource" and two zero bytes, 2 reserved bytes, header size 32,
// version 4096, compressed, stored size, unpacked size; then the payload: the body, zlib-compressed at level 9
// (or raw), word-swapped and masked. Body entries: "Rcnk\0", name (255 bytes), 4 unused bytes, header size,
// version, data size, 4 unused bytes (280 bytes in all), then the data.
//
// An archive object has no lock: one user at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ChunkTransforms.h"

namespace Norix {

class CFileFormat;

struct CResourceItem {
    char name[256];
    const uint8_t* data;
    int32_t size;
};

class CResourceArchive {
public:
    static constexpr int kLoadOk = 0;
    static constexpr int kLoadBadHeader = 2;
    static constexpr int kLoadBadPayload = 3;  // failed decompression
    static constexpr int kHeaderSize = 32;
    static constexpr int kEntryHeaderSize = 280;
    static constexpr int kVersion = 4096;

    CResourceArchive();
    ~CResourceArchive();
    CResourceArchive(const CResourceArchive&) = delete;
    CResourceArchive& operator=(const CResourceArchive&) = delete;

    void clear();
    // Unpacks a version-1 block; the caller's bytes are not changed. On failure the archive keeps what it held.
    int load(const void* data, int size);
    // Replaces the items by the entries of an unpacked body in the caller's block (the items point into it).
    void parse(const void* body, int size);
    // The first item whose name equals name over 255 characters: *data and its size; null and 0 when absent.
    int findEntry(const char* name, void** data);
    CResourceItem* getEntry(int index);
    int getEntryCount() const { return static_cast<int>(items_.size()); }

    // A version-1 block of the given body (or of the archive's own body for build); null and 0 when there is
    // none. The block is the archive's until the next pack, build, load, clear or its end.
    int pack(void** out, const void* body, int size);
    int build(void** out);
    void setCompression(bool on) { compress_ = on ? 1 : 0; }

    // build, then format's writeFile. 0 when the file was written, 1 otherwise.
    int saveToFile(const char* path, CFileFormat* format);
    // format's readFile, then load. kLoadBadHeader when nothing was read.
    int loadFromFile(const char* path, CFileFormat* format);

private:
    MallocBlock packed_;
    std::vector<CResourceItem> items_;
    MallocBlock body_;
    int32_t bodySize_ = 0;
    int32_t compress_ = 1;
};

}  // namespace Norix
