#include "framework/CPresetChunk.h"

#include <cstdlib>
#include <cstring>

#include "framework/CFileFormat.h"
#include "framework/ChunkTransforms.h"

namespace Norix {

namespace {

constexpr char kSubChunkTag[5] = {'K', 'C', 'n', 'k', 0};
constexpr char kPresetNameChunk[] = "PresetName";

// Walks an unpacked body and lists its sub-chunks; the first malformed one ends the walk.
std::vector<CPresetChunk::Entry> walkBody(const uint8_t* body, int64_t size)
{
    std::vector<CPresetChunk::Entry> entries;
    int64_t position = 0;
    while (size - position >= CPresetChunk::kSubChunkHeaderSize) {
        const uint8_t* at = body + position;
        int64_t remaining = size - position;
        if (memcmp(at, kSubChunkTag, 5) != 0) {
            break;
        }
        int64_t headerSize = readLE32(at + 28);
        int64_t version = readLE32(at + 32);
        int64_t dataSize = readLE32(at + 36);
        // The data starts 40 bytes in; the step to the next sub-chunk uses the header size, which therefore must
        // cover the 40-byte header so that the walk always advances and the data lies inside the sub-chunk.
        if (headerSize < CPresetChunk::kSubChunkHeaderSize || dataSize < 0 || headerSize + dataSize > remaining ||
            version > CPresetChunk::kVersion) {
            break;
        }
        CPresetChunk::Entry entry;
        memcpy(entry.name, at + 5, CPresetChunk::kIdentLength);
        entry.name[CPresetChunk::kIdentLength] = '\0';
        entry.data = at + CPresetChunk::kSubChunkHeaderSize;
        entry.size = static_cast<int32_t>(dataSize);
        entries.push_back(entry);
        position += headerSize + dataSize;
    }
    return entries;
}

}  // namespace

CPresetChunk::CPresetChunk()
{
    memset(ident_, 0, sizeof(ident_));
    memset(name_, 0, sizeof(name_));
    strcpy(ident_, "ppst");
}

CPresetChunk::~CPresetChunk()
{
    free(packed_);
    free(body_);
}

void CPresetChunk::setIdent(const char* ident)
{
    if (ident == nullptr) {
        return;
    }
    memset(ident_, 0, sizeof(ident_));
    strncpy(ident_, ident, kIdentLength);
}

void CPresetChunk::setName(const char* name)
{
    if (name == nullptr) {
        return;
    }
    memset(name_, 0, sizeof(name_));
    strncpy(name_, name[0] == '\0' ? "NoName" : name, kNameLength);
}

void CPresetChunk::setCompression(bool on)
{
    compress_ = on;
}

bool CPresetChunk::addChunk(const char* name, const void* data, int size)
{
    if (data == nullptr || size < 0 || name == nullptr) {
        return false;
    }
    int64_t newSize = int64_t(bodySize_) + size + kSubChunkHeaderSize;
    if (newSize > INT32_MAX - kHeaderSize - 64) {
        return false;
    }
    uint8_t* grown = static_cast<uint8_t*>(realloc(body_, static_cast<size_t>(newSize)));
    if (grown == nullptr) {
        return false;
    }
    // A loaded body is replaced: its entries would point into the old block.
    if (!entries_.empty()) {
        entries_.clear();
    }
    body_ = grown;
    uint8_t* at = body_ + bodySize_;
    memset(at, 0, kSubChunkHeaderSize);
    memcpy(at, kSubChunkTag, 5);
    strncpy(reinterpret_cast<char*>(at + 5), name, kIdentLength);
    writeLE32(at + 28, kSubChunkHeaderSize);
    writeLE32(at + 32, kVersion);
    writeLE32(at + 36, size);
    if (size > 0) {
        memcpy(at + kSubChunkHeaderSize, data, static_cast<size_t>(size));
    }
    bodySize_ = static_cast<int32_t>(newSize);
    return true;
}

int CPresetChunk::build(void** out)
{
    if (out == nullptr) {
        return 0;
    }
    if (body_ == nullptr || bodySize_ == 0) {
        *out = nullptr;
        return 0;
    }
    if (name_[0] != '\0') {
        addChunk(kPresetNameChunk, name_, static_cast<int>(strlen(name_)) + 1);
    }
    return pack(out, body_, bodySize_);
}

int CPresetChunk::pack(void** out, const void* data, int size)
{
    if (out == nullptr || size < 0 || (data == nullptr && size > 0) || size > INT32_MAX - kHeaderSize - 64) {
        return 0;
    }
    free(packed_);
    size_t capacity = static_cast<size_t>(size) + 12;
    packed_ = static_cast<uint8_t*>(calloc(kHeaderSize + capacity, 1));
    if (packed_ == nullptr) {
        *out = nullptr;
        return 0;
    }
    memcpy(packed_, ident_, kIdentLength);
    writeLE32(packed_ + 24, kHeaderSize);
    writeLE32(packed_ + 28, kVersion);
    writeLE32(packed_ + 40, size);
    uint8_t* payload = packed_ + kHeaderSize;
    size_t stored = 0;
    bool compressed = compress_ && compressLevel9(data, static_cast<size_t>(size), payload, capacity, &stored);
    if (!compressed) {
        if (size > 0) {
            memcpy(payload, data, static_cast<size_t>(size));
        }
        stored = static_cast<size_t>(size);
    }
    writeLE32(packed_ + 32, compressed ? 1 : 0);
    writeLE32(packed_ + 36, static_cast<int32_t>(stored));
    // The payload is word-swapped in every mode, so that load (which always undoes the transform) reads back
    // what was packed, compressed or not.
    wordSwapForWriting(payload, stored);
    *out = packed_;
    return kHeaderSize + static_cast<int>(stored);
}

void CPresetChunk::clear()
{
    entries_.clear();
    free(body_);
    body_ = nullptr;
    bodySize_ = 0;
    free(packed_);
    packed_ = nullptr;
}

int CPresetChunk::load(const void* data, int size)
{
    const uint8_t* block = static_cast<const uint8_t*>(data);
    if (block == nullptr || size < kHeaderSize || strncmp(reinterpret_cast<const char*>(block), ident_,
                                                          kIdentLength) != 0) {
        return kLoadBadHeader;
    }
    uint8_t* body = nullptr;
    size_t obtained = 0;
    switch (unpackBody(block, size, 24, kVersion, false, &body, &obtained)) {
    case UnpackResult::BadHeader:
        return kLoadBadHeader;
    case UnpackResult::BadPayload:
        return kLoadBadPayload;
    case UnpackResult::Ok:
        break;
    }

    std::vector<Entry> entries = walkBody(body, static_cast<int64_t>(obtained));
    if (entries.empty()) {
        free(body);
        return kLoadBadPayload;
    }

    // Accepted: replace what the container held.
    free(body_);
    free(packed_);
    packed_ = nullptr;
    body_ = body;
    bodySize_ = 0;
    entries_ = std::move(entries);
    for (const Entry& entry : entries_) {
        if (strncmp(entry.name, kPresetNameChunk, kIdentLength) == 0) {
            const void* end = memchr(entry.data, 0, static_cast<size_t>(entry.size));
            if (end != nullptr) {
                size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - entry.data);
                if (length <= kNameLength) {
                    memset(name_, 0, sizeof(name_));
                    memcpy(name_, entry.data, length);
                }
            }
            break;
        }
    }
    return kLoadOk;
}

int CPresetChunk::findChunk(const char* name, void** data)
{
    if (data != nullptr) {
        *data = nullptr;
    }
    if (name == nullptr) {
        return 0;
    }
    for (const Entry& entry : entries_) {
        if (strncmp(entry.name, name, kIdentLength) == 0) {
            if (data != nullptr) {
                *data = const_cast<uint8_t*>(entry.data);
            }
            return entry.size;
        }
    }
    return 0;
}

void CPresetChunk::parse(const void* data, int size)
{
    entries_.clear();
    if (data != nullptr && size > 0) {
        entries_ = walkBody(static_cast<const uint8_t*>(data), size);
    }
}

std::string* CPresetChunk::getChunkText(std::string* out, std::string name)
{
    if (out == nullptr) {
        return out;
    }
    void* data = nullptr;
    int size = findChunk(name.c_str(), &data);
    if (data == nullptr) {
        out->clear();
        return out;
    }
    const char* text = static_cast<const char*>(data);
    const void* end = memchr(text, 0, static_cast<size_t>(size));
    out->assign(text, end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text)
                                     : static_cast<size_t>(size));
    return out;
}

int CPresetChunk::saveToFile(const char* path, CFileFormat* format)
{
    if (format == nullptr) {
        return 1;
    }
    void* block = nullptr;
    int length = build(&block);
    return format->writeFile(path, block, length) == 1 ? 0 : 1;
}

int CPresetChunk::loadFromFile(const char* path, CFileFormat* format)
{
    return loadFileThrough(format, path, kLoadBadHeader, [](void* self, const void* data, int size) {
        return static_cast<CPresetChunk*>(self)->load(data, size);
    }, this);
}

const CPresetChunk::Entry* CPresetChunk::getEntry(int index) const
{
    if (index < 0 || index >= static_cast<int>(entries_.size())) {
        return nullptr;
    }
    return &entries_[static_cast<size_t>(index)];
}

}  // namespace Norix
