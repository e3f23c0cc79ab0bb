#include "framework/CResourceArchive.h"

#include <cstdlib>
#include <cstring>

#include "framework/CFileFormat.h"
#include "framework/ChunkTransforms.h"

namespace Norix {

namespace {

constexpr char kIdent[10] = {'r', 'e', 's', 'o', 'u', 'r', 'c', 'e', 0, 0};
constexpr char kEntryTag[5] = {'R', 'c', 'n', 'k', 0};

// Lists the entries of a body; the first malformed entry ends the walk.
std::vector<CResourceItem> walkBody(const uint8_t* body, int64_t size)
{
    std::vector<CResourceItem> items;
    int64_t position = 0;
    while (size - position >= CResourceArchive::kEntryHeaderSize) {
        const uint8_t* at = body + position;
        int64_t remaining = size - position;
        if (memcmp(at, kEntryTag, 5) != 0) {
            break;
        }
        int64_t headerSize = readLE32(at + 264);
        int64_t version = readLE32(at + 268);
        int64_t dataSize = readLE32(at + 272);
        // The data starts 280 bytes in and the next entry header size + data size bytes on: the header size
        // must cover those 280 bytes so that the data lies inside the entry and the walk advances.
        if (headerSize < CResourceArchive::kEntryHeaderSize || dataSize < 0 || headerSize + dataSize > remaining ||
            version > CResourceArchive::kVersion) {
            break;
        }
        CResourceItem item;
        memcpy(item.name, at + 5, 255);
        item.name[255] = '\0';
        item.data = at + CResourceArchive::kEntryHeaderSize;
        item.size = static_cast<int32_t>(dataSize);
        items.push_back(item);
        position += headerSize + dataSize;
    }
    return items;
}

}  // namespace

CResourceArchive::CResourceArchive()
{
    memcpy(ident_, kIdent, sizeof(ident_));
}

CResourceArchive::~CResourceArchive()
{
    free(packed_);
    free(body_);
}

void CResourceArchive::clear()
{
    items_.clear();
    free(body_);
    body_ = nullptr;
    bodySize_ = 0;
    free(packed_);
    packed_ = nullptr;
    memcpy(ident_, kIdent, sizeof(ident_));
    compress_ = 1;
}

int CResourceArchive::load(const void* data, int size)
{
    const uint8_t* block = static_cast<const uint8_t*>(data);
    if (block == nullptr || size < kHeaderSize || strncmp(reinterpret_cast<const char*>(block), ident_, 10) != 0) {
        return kLoadBadHeader;
    }
    uint8_t* body = nullptr;
    size_t obtained = 0;
    switch (unpackBody(block, size, 12, kVersion, true, &body, &obtained)) {
    case UnpackResult::BadHeader:
        return kLoadBadHeader;
    case UnpackResult::BadPayload:
        return kLoadBadPayload;
    case UnpackResult::Ok:
        break;
    }
    std::vector<CResourceItem> items = walkBody(body, static_cast<int64_t>(obtained));
    free(body_);
    free(packed_);
    packed_ = nullptr;
    body_ = body;
    bodySize_ = static_cast<int32_t>(obtained);
    items_ = std::move(items);
    return kLoadOk;
}

void CResourceArchive::parse(const void* body, int size)
{
    items_.clear();
    if (body != nullptr && size > 0) {
        items_ = walkBody(static_cast<const uint8_t*>(body), size);
    }
}

int CResourceArchive::findEntry(const char* name, void** data)
{
    if (data != nullptr) {
        *data = nullptr;
    }
    if (name == nullptr) {
        return 0;
    }
    for (const CResourceItem& item : items_) {
        if (strncmp(item.name, name, 255) == 0) {
            if (data != nullptr) {
                *data = const_cast<uint8_t*>(item.data);
            }
            return item.size;
        }
    }
    return 0;
}

CResourceItem* CResourceArchive::getEntry(int index)
{
    if (index < 0 || index >= getEntryCount()) {
        return nullptr;
    }
    return &items_[static_cast<size_t>(index)];
}

int CResourceArchive::pack(void** out, const void* body, int size)
{
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    if (body == nullptr || size < 0 || size > INT32_MAX - kHeaderSize - 64) {
        return 0;
    }
    free(packed_);
    size_t capacity = static_cast<size_t>(size) + 12;
    packed_ = static_cast<uint8_t*>(calloc(kHeaderSize + capacity, 1));
    if (packed_ == nullptr) {
        return 0;
    }
    memcpy(packed_, ident_, sizeof(ident_));
    writeLE32(packed_ + 12, kHeaderSize);
    writeLE32(packed_ + 16, kVersion);
    writeLE32(packed_ + 28, size);
    uint8_t* payload = packed_ + kHeaderSize;
    size_t stored = 0;
    bool compressed = compress_ != 0 && compressLevel9(body, static_cast<size_t>(size), payload, capacity, &stored);
    if (!compressed) {
        memcpy(payload, body, static_cast<size_t>(size));
        stored = static_cast<size_t>(size);
    }
    writeLE32(packed_ + 20, compressed ? 1 : 0);
    writeLE32(packed_ + 24, static_cast<int32_t>(stored));
    wordSwapForWriting(payload, stored);
    applyArchiveMask(payload, stored);
    *out = packed_;
    return kHeaderSize + static_cast<int>(stored);
}

int CResourceArchive::build(void** out)
{
    if (body_ == nullptr) {
        if (out != nullptr) {
            *out = nullptr;
        }
        return 0;
    }
    return pack(out, body_, bodySize_);
}

int CResourceArchive::saveToFile(const char* path, CFileFormat* format)
{
    if (format == nullptr) {
        return 1;
    }
    void* block = nullptr;
    int length = build(&block);
    return format->writeFile(path, block, length) == 1 ? 0 : 1;
}

int CResourceArchive::loadFromFile(const char* path, CFileFormat* format)
{
    return loadFileThrough(format, path, kLoadBadHeader, [](void* self, const void* data, int size) {
        return static_cast<CResourceArchive*>(self)->load(data, size);
    }, this);
}

}  // namespace Norix
