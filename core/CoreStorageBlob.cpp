#include "core/CoreStorageBlob.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace Core {

namespace {

constexpr uint32_t kMagicZlib = 0x434F525A;  // "ZROC"
constexpr uint32_t kMagicRaw = 0x636F727A;   // "zroc"

// A zlib stream inflates to at most about 1032 times its own size (deflate's longest match per two bits);
// anything claiming more is a damaged length field.
constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t readLE32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

void writeLE32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

struct BlobHeader {
    uint32_t magic = 0;
    uint32_t headerSize = 0;
    uint32_t rawLength = 0;
    uint32_t packedLength = 0;
};

// The header of blobLength bytes; false when they cannot hold one.
bool readHeader(const void* blob, uint32_t blobLength, BlobHeader* header)
{
    if (blob == nullptr || blobLength < kBlobHeaderSize) {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(blob);
    header->magic = readLE32(bytes);
    header->headerSize = readLE32(bytes + 4);
    header->rawLength = readLE32(bytes + 8);
    header->packedLength = readLE32(bytes + 12);
    return true;
}

// Whether the body the header describes lies within blobLength bytes and can give its raw length.
bool bodyFits(const BlobHeader& header, uint32_t blobLength)
{
    const uint32_t body = blobLength - kBlobHeaderSize;
    if (header.headerSize != kBlobHeaderSize || header.packedLength > body) {
        return false;
    }
    if (header.magic == kMagicRaw) {
        return header.rawLength <= body;
    }
    return header.magic == kMagicZlib && uint64_t(header.rawLength) <= uint64_t(body) * kMaxInflateRatio;
}

}  // namespace

void* packBlob(void* buffer, uint32_t* length)
{
    if (buffer == nullptr || length == nullptr) {
        return buffer;
    }
    const uint32_t n = *length;
    const uLong bound = compressBound(n);
    uint8_t* temporary = static_cast<uint8_t*>(malloc(bound + kBlobHeaderSize));
    if (temporary == nullptr) {
        return buffer;
    }
    uLongf packed = bound;
    if (compress2(temporary + kBlobHeaderSize, &packed, static_cast<const Bytef*>(buffer), n, 9) == Z_OK &&
        uint64_t(kBlobHeaderSize) + packed <= n) {
        writeLE32(temporary, kMagicZlib);
        writeLE32(temporary + 4, kBlobHeaderSize);
        writeLE32(temporary + 8, n);
        writeLE32(temporary + 12, static_cast<uint32_t>(packed));
        *length = static_cast<uint32_t>(kBlobHeaderSize + packed);
        memcpy(buffer, temporary, *length);
    }
    free(temporary);
    return buffer;
}

uint32_t getBlobRawSize(const void* blob, uint32_t blobLength)
{
    BlobHeader header;
    if (!readHeader(blob, blobLength, &header) || !bodyFits(header, blobLength)) {
        return 0;
    }
    return header.rawLength;
}

int unpackBlob(const void* blob, uint32_t blobLength, void* output, uint32_t* outputLength)
{
    BlobHeader header;
    if (outputLength == nullptr || !readHeader(blob, blobLength, &header) ||
        (header.magic != kMagicZlib && header.magic != kMagicRaw) || !bodyFits(header, blobLength)) {
        return kBlobDataError;
    }
    // A null output holds nothing, not even the one byte zlib wants to point at.
    const uint32_t capacity = output == nullptr ? 0 : *outputLength;
    if (capacity < header.rawLength) {
        return kBlobBufferError;
    }
    const uint8_t* body = static_cast<const uint8_t*>(blob) + kBlobHeaderSize;
    const uint32_t bodyLength = blobLength - kBlobHeaderSize;
    if (header.magic == kMagicRaw) {
        if (header.rawLength > 0) {
            memcpy(output, body, header.rawLength);
        }
        return kBlobOk;
    }
    Bytef unused = 0;
    uLongf produced = capacity;
    uLong consumed = bodyLength;
    int result = uncompress2(output == nullptr ? &unused : static_cast<Bytef*>(output), &produced, body, &consumed);
    if (result != Z_OK) {
        // zlib's codes pass through; anything else it might give is a damaged stream.
        return (result == Z_MEM_ERROR || result == Z_BUF_ERROR) ? result : kBlobDataError;
    }
    if (produced != header.rawLength) {
        // A complete stream of another length than the header records is not this blob's body.
        return kBlobDataError;
    }
    *outputLength = static_cast<uint32_t>(produced);
    return kBlobOk;
}

}  // namespace Core
