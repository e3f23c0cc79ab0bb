// The version-2 resource archive ("RESOURCE2"): a compressed directory of named entries followed by their
// stored bytes, read in place from a blob (the archive embedded in the library), and its builder.
//
// Layout (integers 32-bit little-endian): "RESOURCE2\0", 2 reserved bytes, directory header offset (20), 8192;
// directory header: reserved, data-area offset from the directory header, directory size unpacked (count x 268),
// directory size stored (the zlib length, or -1 for a raw directory), entry count; the directory; the data area.
// Directory entry (268 bytes): name (256, NUL-terminated), unpacked size, stored size (> 0: a zlib stream of that
// length; 0 or less: the content uncompressed and masked), offset of the stored bytes in the data area.
//
// An archive object has no lock: one user at a time (see ResourceStore.h for the shared store).
#pragma once

#include <cstdint>
#include <vector>

namespace Core {
class CSafeFileWriter;
}

namespace Norix {

struct CResourceEntry {
    char name[256];
    int32_t unpackedSize;
    int32_t storedSize;
    int32_t offset;
};

class CResourceArchive2 {
public:
    static constexpr int kEntrySize = 268;
    static constexpr int kMaxNameLength = 255;

    // Parses the directory of blob (which must outlive the archive). A blob that is not a readable version-2
    // archive gives an archive without entries.
    CResourceArchive2(const void* blob, int size);
    ~CResourceArchive2();
    CResourceArchive2(const CResourceArchive2&) = delete;
    CResourceArchive2& operator=(const CResourceArchive2&) = delete;

    int getEntryCount() const { return static_cast<int>(entries_.size()); }
    CResourceEntry* getEntry(int index);

    // A new buffer with the content of the first entry named exactly name (case-sensitive, '/' as stored), and
    // its length in *size. Null and *size 0 when absent, or when the entry's bytes lie outside the blob or do not
    // unpack to its size. The buffer is the archive's until release or the archive's end.
    void* loadEntry(const char* name, unsigned* size);
    void release(const void* data);
    bool ownsReturnedBuffer(const void* data) const;

    // ---- Builder ----
    // Adds the file at path as an entry named name, or after the file's base name and extension when name is
    // null. False (nothing added) when the file cannot be read completely or the name is empty or longer than
    // 255 characters.
    bool addFile(const char* path, const char* name);
    // Adds bytes from memory as an entry named name. False as for addFile.
    bool addData(const void* data, int size, const char* name);
    // Writes the archive of every added entry to path, as binary or as the header export ("unsigned char
    // kResource[] = {" ...), through a temporary file renamed into place; then forgets the added entries.
    // False when the file could not be written completely (an existing file is then unchanged).
    bool writeArchive(const char* path, bool asHeader);

private:
    bool writeBytes(Core::CSafeFileWriter& writer, const void* data, int length, bool asHeader);

    std::vector<CResourceEntry> entries_;
    std::vector<uint8_t*> pending_;     // stored bytes of added entries, in entry order
    const uint8_t* dataArea_ = nullptr; // null while nothing is parsed
    uint64_t dataAreaSize_ = 0;
    const uint8_t* blob_;
    int32_t blobSize_;
    std::vector<void*> returned_;
    int32_t exportedBytes_ = 0;
    int32_t lineCount_ = 0;
};

}  // namespace Norix
