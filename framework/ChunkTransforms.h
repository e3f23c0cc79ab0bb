// Byte-level helpers shared by the chunk container and the resource archives: little-endian fields, the
// word-swap transform and the archive mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Norix {

// A block from malloc, calloc or realloc, freed with free.
struct FreeBlock {
    void operator()(uint8_t* block) const { free(block); }
};
using MallocBlock = std::unique_ptr<uint8_t, FreeBlock>;

// 32-bit little-endian fields at any alignment.
int32_t readLE32(const void* at);
void writeLE32(void* at, int32_t value);
// 32-bit big-endian fields (FXP and FXB files).
int32_t readBE32(const void* at);
void writeBE32(void* at, int32_t value);

// The word-swap transform: the byte order of the four bytes at every even offset 0, 2, ..., 2 * (size / 2) - 4 is
// reversed, in ascending order of offset when writing and in descending order when reading, so that reading
// restores exactly what writing transformed. Fewer than four bytes are left alone; an odd last byte is never
// touched.
void wordSwapForWriting(uint8_t* data, size_t size);
void wordSwapForReading(uint8_t* data, size_t size);

// The archive mask: the first mask byte is XORed into every byte at an even offset, the second into every byte
// at an odd offset. Masking and unmasking are the same operation.
void applyArchiveMask(uint8_t* data, size_t size);

// zlib one-shot helpers over sizes that fit in 32 bits. compressLevel9 returns false when the result does not
// fit capacity; inflateOneShot returns false on any zlib error, and the bytes obtained in *outLength.
bool compressLevel9(const void* data, size_t size, void* out, size_t capacity, size_t* outLength);
bool inflateOneShot(const void* data, size_t size, void* out, size_t capacity, size_t* outLength);

// Largest output a zlib stream of storedSize bytes can inflate to (deflate tops out near 1032:1), with slack: an
// unpacked size above it is a damaged size field, never an allocation to make.
uint64_t maxInflatedSize(uint64_t storedSize);

// The packed block of the chunk container and of the version-1 resource archive: a header that starts with an
// ident (zero-padded to identLength bytes) and carries five little-endian fields at fieldsOffset: header size,
// version, compressed flag, stored size and unpacked size; then the stored payload: the body, compressed at level 9
// (or raw), word-swapped and, when archiveMask, masked.
struct PackedBlockLayout {
    const char* ident;  // compared as a text over identLength bytes
    int identLength;
    int headerSize;     // the header written; a block shorter than it is refused
    int fieldsOffset;
    int version;        // written, and the newest read
    bool archiveMask;
};

// Packs size bytes of body (null only when size is 0) into a new block in *block and returns its length; a
// compressed payload that would not fit the body's size and 12 bytes is stored raw. 0 and *block empty when the
// block cannot be made. The caller checks that size leaves room for the header.
int packBody(const PackedBlockLayout& layout, const void* body, int size, bool compress, MallocBlock* block);

// unpackBody checks the ident and the fields against the size bytes of block, undoes the archive mask (when asked)
// and the word swap on a copy, and inflates a compressed body. The caller's bytes are never changed.
enum class UnpackResult { Ok, BadHeader, BadPayload };
// On Ok, *body holds the *bodyLength bytes of the body; otherwise it is empty.
UnpackResult unpackBody(const PackedBlockLayout& layout, const void* block, int size, MallocBlock* body,
                        size_t* bodyLength);

}  // namespace Norix
