// Storage blobs: a buffer packed in place as a 16-byte header and a zlib stream (or the raw bytes unchanged).
//
// Header, four 32-bit little-endian fields: magic "ZROC" (a zlib stream follows) or "zroc" (the raw bytes follow
// unchanged), header size 16, raw length (bytes before packing), packed length (bytes after the header).
// packBlob writes only "ZROC" blobs; both kinds are read.
//
// The functions keep no state. [any thread]
#pragma once

#include <cstdint>

namespace Core {

constexpr uint32_t kBlobHeaderSize = 16;

// Status codes of unpackBlob (zlib's own).
constexpr int kBlobOk = 0;
constexpr int kBlobDataError = -3;    // not a blob, a damaged or truncated blob, or a damaged stream
constexpr int kBlobMemoryError = -4;  // zlib ran out of memory
constexpr int kBlobBufferError = -5;  // the output capacity is below the raw length

// [any thread] Packs the *length bytes of buffer into a "ZROC" blob over themselves when the blob (header and level
// 9 stream) is no longer than they are; *length then becomes the blob's length. Otherwise (the blob would be
// longer, compression failed, no memory) buffer and *length stay as they were. Returns buffer.
void* packBlob(void* buffer, uint32_t* length);

// [any thread] The raw length recorded in the blob's header, or 0 when the blobLength bytes do not start with a
// blob header, or hold too few bytes to unpack to that length (a "zroc" body shorter than the raw length, a
// "ZROC" stream that no zlib stream of that size can inflate to). Reads nothing past blobLength.
uint32_t getBlobRawSize(const void* blob, uint32_t blobLength);

// [any thread] Unpacks the blobLength bytes of blob into output. *outputLength is the output's capacity on entry
// (a null output has none). Returns kBlobOk only when the whole raw length was restored, and then sets
// *outputLength to it for a "ZROC" blob (a "zroc" blob leaves it unchanged). Otherwise *outputLength is unchanged
// and the result is kBlobDataError for bytes that are not a blob, a blob cut short (its packed length or raw body
// runs past blobLength) or damaged, or a stream that does not inflate to exactly the raw length;
// kBlobBufferError when the capacity is below the raw length or the stream needs more room than the capacity;
// kBlobMemoryError from zlib. Nothing is written to the output before the header has passed its checks (a damaged
// stream may leave part of it written). Never reads past blobLength bytes or writes past the capacity.
int unpackBlob(const void* blob, uint32_t blobLength, void* output, uint32_t* outputLength);

}  // namespace Core
