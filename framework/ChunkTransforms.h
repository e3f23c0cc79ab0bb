// Byte-level helpers shared by the chunk container and the resource archives: little-endian fields, the
// word-swap transform and the archive mask.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Norix {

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

// The packed body of the chunk container and of the version-1 resource archive. Their headers carry five
// little-endian fields at fieldsOffset: header size, version, compressed flag, stored size and unpacked size.
// unpackBody checks them against the size bytes of block, undoes the archive mask (when asked) and the word swap on
// a copy, and inflates a compressed body. The caller's bytes are never changed.
enum class UnpackResult { Ok, BadHeader, BadPayload };
// On Ok, *body is a malloc'ed block of *bodyLength bytes that the caller frees.
UnpackResult unpackBody(const uint8_t* block, int size, int fieldsOffset, int maxVersion, bool archiveMask,
                        uint8_t** body, size_t* bodyLength);

}  // namespace Norix
