// The tagged chunk container in which presets and state travel: any number of named data blocks ("KCnk"
// sub-chunks) packed into one self-describing, zlib-compressed and word-swapped block, and unpacked again so that
// the sub-chunks can be looked up by name.
//
// Packed block (integers 32-bit little-endian): ident (20 bytes, zero-padded), reserved 0, header size 44,
// version 4096, compressed (1 zlib, 0 raw), stored size, unpacked size, then the stored payload (the body,
// compressed at level 9 or raw, then word-swapped). Body: sub-chunks one after another, each "KCnk\0", name (20
// bytes), 3 reserved bytes, header size 40, version 4096, data size, then the data.
//
// A container has no lock; its owner serialises access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ChunkTransforms.h"

namespace Norix {

class CFileFormat;

class CPresetChunk {
public:
    // Results of load and loadFromFile.
    static constexpr int kLoadOk = 0;
    static constexpr int kLoadBadHeader = 2;   // too short, foreign ident, sizes beyond the block, newer version
    static constexpr int kLoadBadPayload = 3;  // failed decompression, or no sub-chunk at all

    static constexpr int kIdentLength = 20;
    static constexpr int kNameLength = 40;
    static constexpr int kHeaderSize = 44;
    static constexpr int kSubChunkHeaderSize = 40;
    static constexpr int kVersion = 4096;

    struct Entry {
        char name[kIdentLength + 1];
        const uint8_t* data;
        int32_t size;
    };

    CPresetChunk();
    ~CPresetChunk();
    CPresetChunk(const CPresetChunk&) = delete;
    CPresetChunk& operator=(const CPresetChunk&) = delete;

    // ---- Building ----
    void setIdent(const char* ident);   // at most 20 characters; null ignored
    void setName(const char* name);     // at most 40 bytes of whole characters; "" sets "NoName"; null ignored
    void setCompression(bool on);
    // Appends one sub-chunk (name cut to 20 characters) with a copy of size bytes. Null data or a negative size
    // adds nothing; size 0 adds a header without data. False when nothing was added.
    bool addChunk(const char* name, const void* data, int size);
    // Appends the "PresetName" sub-chunk when the name is not empty, then packs the body. 0 and *out null when
    // nothing was added. The block belongs to the container until the next pack, build, load, clear or its end.
    int build(void** out);
    // Packs the given body into the container's block; returns its length.
    int pack(void** out, const void* data, int size);
    void clear();

    // ---- Loading ----
    // Unpacks a packed block and lists its sub-chunks. The caller's bytes are not changed. On any failure the
    // container keeps what it held before (entries, name and block). kLoadOk, kLoadBadHeader or kLoadBadPayload.
    int load(const void* data, int size);
    // The first entry whose name equals name over 20 characters: *data and its size; null and 0 when absent.
    int findChunk(const char* name, void** data);
    // Lists the sub-chunks of an unpacked body in the caller's block (the entries point into it).
    void parse(const void* data, int size);
    // *out = the data of the first entry of that name as a text (bounded by its size), or "" when absent.
    std::string* getChunkText(std::string* out, std::string name);
    // Builds as build does and writes the block with format. 0 when the file was written, 1 otherwise.
    int saveToFile(const char* path, CFileFormat* format);
    // Reads a file with format and loads it: kLoadBadHeader when nothing was read, else load's result.
    int loadFromFile(const char* path, CFileFormat* format);

    const char* getIdent() const { return ident_; }
    const char* getName() const { return name_; }
    int getEntryCount() const { return static_cast<int>(entries_.size()); }
    const Entry* getEntry(int index) const;

private:
    PackedBlockLayout packedLayout() const;

    char ident_[kIdentLength + 1];
    char name_[kNameLength + 1];
    MallocBlock packed_;
    std::vector<Entry> entries_;
    MallocBlock body_;
    int32_t bodySize_ = 0;
    bool compress_ = true;
};

}  // namespace Norix
