/*
 * Turns a body into a block with a header and back, using the integer, swap, mask and zlib helpers
 * defined here. packBody fills in the header, compresses or copies the body, then swaps and, if
 * the layout asks for it, masks the stored bytes; unpackBody checks the header and undoes these
 * steps in reverse order on a copy. Ident, offsets and version come from the caller's layout, and
 * no state is kept between calls.
 */
#include "framework/ChunkTransforms.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace Norix {

namespace {

constexpr uint8_t kMaskEven = 0x5A;
constexpr uint8_t kMaskOdd = 0xC3;

void reverseFour(uint8_t* p)
{
    uint8_t a = p[0];
    uint8_t b = p[1];
    p[0] = p[3];
    p[1] = p[2];
    p[2] = b;
    p[3] = a;
}

}  // namespace

// Works byte by byte, so the address needs no alignment and the host's byte order does not matter:
// 18 01 00 00 gives 280, FF FF FF FF gives -1.
int32_t readLE32(const void* at)
{
    const uint8_t* p = static_cast<const uint8_t*>(at);
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

void writeLE32(void* at, int32_t value)
{
    uint8_t* p = static_cast<uint8_t*>(at);
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// As readLE32 with the high byte first: 00 00 10 00 gives 4096.
int32_t readBE32(const void* at)
{
    const uint8_t* p = static_cast<const uint8_t*>(at);
    uint32_t v = uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    return static_cast<int32_t>(v);
}

void writeBE32(void* at, int32_t value)
{
    uint8_t* p = static_cast<uint8_t*>(at);
    uint32_t v = static_cast<uint32_t>(value);
    p[3] = uint8_t(v);
    p[2] = uint8_t(v >> 8);
    p[1] = uint8_t(v >> 16);
    p[0] = uint8_t(v >> 24);
}

// Reverses four bytes at every even offset, each step reworking two bytes of the step before: 0 1
// 2 3 4 5 becomes 3 2 1 0 4 5, then 3 2 5 4 0 1. An odd last byte and blocks under four bytes stay
// unchanged.
void wordSwapForWriting(uint8_t* data, size_t size)
{
    size_t span = (size / 2) * 2;
    for (size_t offset = 0; offset + 4 <= span; offset += 2) {
        reverseFour(data + offset);
    }
}

// Makes the same reversals from the last offset down. The groups overlap, so from six bytes on an
// upward pass would not restore the data.
void wordSwapForReading(uint8_t* data, size_t size)
{
    size_t span = (size / 2) * 2;
    // Below 4, the unsigned span - 4 would wrap.
    if (span < 4) {
        return;
    }
    for (size_t offset = span - 4;; offset -= 2) {
        reverseFour(data + offset);
        if (offset == 0) {
            break;
        }
    }
}

// XOR is its own inverse, so one call masks and a second unmasks. The mask depends on the index,
// so both calls must start at the same byte.
void applyArchiveMask(uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        data[i] ^= (i & 1) ? kMaskOdd : kMaskEven;
    }
}

bool compressLevel9(const void* data, size_t size, void* out, size_t capacity, size_t* outLength)
{
    // zlib's uLong has 32 bits on some platforms, where the casts would cut larger sizes.
    if (size > UINT_MAX || capacity > UINT_MAX) {
        return false;
    }
    uLongf length = static_cast<uLongf>(capacity);
    int result = compress2(static_cast<Bytef*>(out), &length, static_cast<const Bytef*>(data),
                           static_cast<uLong>(size), 9);
    // Output that does not fit capacity ends here too; the callers then store the bytes raw.
    if (result != Z_OK) {
        return false;
    }
    *outLength = static_cast<size_t>(length);
    return true;
}

bool inflateOneShot(const void* data, size_t size, void* out, size_t capacity, size_t* outLength)
{
    if (size > UINT_MAX || capacity > UINT_MAX) {
        return false;
    }
    uLongf length = static_cast<uLongf>(capacity);
    uLong sourceLength = static_cast<uLong>(size);
    // uncompress2 never reads past sourceLength; an empty output buffer still needs a valid pointer.
    Bytef dummy = 0;
    Bytef* target = capacity > 0 ? static_cast<Bytef*>(out) : &dummy;
    // A stream that is cut short or longer than capacity fails. Bytes after the end of the stream
    // are ignored, as sourceLength is not looked at again.
    int result = uncompress2(target, &length, static_cast<const Bytef*>(data), &sourceLength);
    if (result != Z_OK) {
        return false;
    }
    *outLength = static_cast<size_t>(length);
    return true;
}

uint64_t maxInflatedSize(uint64_t storedSize)
{
    // Deflate expands at most about 1032 to 1, so a real stream stays below this limit: 100 stored
    // bytes allow 105024.
    return storedSize * 1040 + 1024;
}

// The caller keeps size from 0 up to INT32_MAX less the header and 12 bytes, as
// CResourceArchive::pack does. Returns the length of the whole block, or 0 with an empty block
// when memory runs out.
int packBody(const PackedBlockLayout& layout, const void* body, int size, bool compress, MallocBlock* block)
{
    // With 12 spare bytes a small body may grow a little and still be stored compressed; if the
    // stream needs more, the body is stored raw.
    size_t capacity = static_cast<size_t>(size) + 12;
    block->reset(static_cast<uint8_t*>(calloc(static_cast<size_t>(layout.headerSize) + capacity, 1)));
    uint8_t* packed = block->get();
    if (packed == nullptr) {
        return 0;
    }
    memcpy(packed, layout.ident, static_cast<size_t>(layout.identLength));
    uint8_t* fields = packed + layout.fieldsOffset;
    writeLE32(fields, layout.headerSize);
    writeLE32(fields + 4, layout.version);
    writeLE32(fields + 16, size);
    uint8_t* payload = packed + layout.headerSize;
    size_t stored = 0;
    bool compressed = compress && compressLevel9(body, static_cast<size_t>(size), payload, capacity, &stored);
    if (!compressed) {
        if (size > 0) {
            memcpy(payload, body, static_cast<size_t>(size));
        }
        stored = static_cast<size_t>(size);
    }
    writeLE32(fields + 8, compressed ? 1 : 0);
    writeLE32(fields + 12, static_cast<int32_t>(stored));
    // The payload is word-swapped in every mode, so that unpackBody (which always undoes the transform) reads back
    // what was packed, compressed or not.
    wordSwapForWriting(payload, stored);
    // The mask goes on last, so unpackBody has to take it off before swapping back.
    if (layout.archiveMask) {
        applyArchiveMask(payload, stored);
    }
    return layout.headerSize + static_cast<int>(stored);
}

UnpackResult unpackBody(const PackedBlockLayout& layout, const void* data, int size, MallocBlock* body,
                        size_t* bodyLength)
{
    body->reset();
    *bodyLength = 0;
    const uint8_t* block = static_cast<const uint8_t*>(data);
    if (block == nullptr || size < layout.headerSize ||
        strncmp(reinterpret_cast<const char*>(block), layout.ident, static_cast<size_t>(layout.identLength)) != 0) {
        return UnpackResult::BadHeader;
    }
    const uint8_t* fields = block + layout.fieldsOffset;
    const int64_t headerSize = readLE32(fields);
    const int64_t version = readLE32(fields + 4);
    const int32_t compressed = readLE32(fields + 8);
    const int64_t storedSize = readLE32(fields + 12);
    const int64_t unpackedSize = readLE32(fields + 16);
    // 64-bit sums keep two large fields from wrapping. Older versions pass; only one above the
    // layout's is refused.
    if (headerSize < 0 || storedSize < 0 || unpackedSize < 0 || headerSize + storedSize > size ||
        version > layout.version) {
        return UnpackResult::BadHeader;
    }

    // Undo the transforms on a copy: the caller's bytes stay as they are.
    uint8_t* payload = static_cast<uint8_t*>(malloc(storedSize > 0 ? static_cast<size_t>(storedSize) : 1));
    if (payload == nullptr) {
        return UnpackResult::BadPayload;
    }
    // The payload starts where the block's own header size says, not at layout.headerSize.
    memcpy(payload, block + headerSize, static_cast<size_t>(storedSize));
    if (layout.archiveMask) {
        applyArchiveMask(payload, static_cast<size_t>(storedSize));
    }
    wordSwapForReading(payload, static_cast<size_t>(storedSize));

    if (compressed == 0) {
        // A raw payload is the body; bytes beyond the unpacked size are not part of it.
        body->reset(payload);
        *bodyLength = static_cast<size_t>(storedSize < unpackedSize ? storedSize : unpackedSize);
        return UnpackResult::Ok;
    }
    uint8_t* inflated = nullptr;
    size_t obtained = 0;
    // A size the stream cannot reach is never allocated; inflated stays null and leads to
    // BadPayload.
    if (static_cast<uint64_t>(unpackedSize) <= maxInflatedSize(static_cast<uint64_t>(storedSize))) {
        inflated = static_cast<uint8_t*>(malloc(unpackedSize > 0 ? static_cast<size_t>(unpackedSize) : 1));
    }
    if (inflated != nullptr && !inflateOneShot(payload, static_cast<size_t>(storedSize), inflated,
                                               static_cast<size_t>(unpackedSize), &obtained)) {
        free(inflated);
        inflated = nullptr;
    }
    free(payload);
    if (inflated == nullptr) {
        return UnpackResult::BadPayload;
    }
    // obtained may be less than the announced size; a stream that exceeds it has already failed.
    body->reset(inflated);
    *bodyLength = obtained;
    return UnpackResult::Ok;
}

}  // namespace Norix
