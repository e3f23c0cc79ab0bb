/*
 * Builds and reads the tagged chunk container. When building, sub-chunks are appended to one
 * growing body, which is then packed into a separate block. When loading, a block is unpacked into
 * a new body and listed as entries that point into it, so body and entries must be replaced
 * together. The body size counts only appended sub-chunks and is 0 after a load.
 */
#include "framework/CPresetChunk.h"

#include <cstdlib>
#include <cstring>

#include "core/CoreUnicode.h"
#include "framework/CFileFormat.h"
#include "framework/ChunkTransforms.h"
#include "framework/RecordWalker.h"

namespace Norix {

namespace {

// The closing zero is the fifth tag byte and is written to each sub-chunk with the letters.
constexpr char kSubChunkTag[5] = {'K', 'C', 'n', 'k', 0};
constexpr char kPresetNameChunk[] = "PresetName";

// Sub-chunks: "KCnk\0", the name (20 bytes), 3 reserved bytes, then header size, version and data size.
constexpr RecordLayout kSubChunkLayout = {kSubChunkTag, 5, 5, CPresetChunk::kIdentLength, 28,
                                          CPresetChunk::kSubChunkHeaderSize, CPresetChunk::kVersion};

}  // namespace

CPresetChunk::CPresetChunk()
{
    memset(ident_, 0, sizeof(ident_));
    memset(name_, 0, sizeof(name_));
    strcpy(ident_, "ppst");
}

CPresetChunk::~CPresetChunk() = default;

void CPresetChunk::setIdent(const char* ident)
{
    if (ident == nullptr) {
        return;
    }
    // The array has one byte more than the limit, so clearing it first leaves a terminator even
    // after a full 20 characters.
    memset(ident_, 0, sizeof(ident_));
    strncpy(ident_, ident, kIdentLength);
}

void CPresetChunk::setName(const char* name)
{
    if (name == nullptr) {
        return;
    }
    memset(name_, 0, sizeof(name_));
    const char* text = name[0] == '\0' ? "NoName" : name;
    memcpy(name_, text, Core::utf8CutLength(text, strlen(text), kNameLength)); // whole characters only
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
    // The sum is taken in 64 bits so that it cannot overflow before the limit check, which leaves
    // room for the packed header and 64 more bytes in an int.
    int64_t newSize = int64_t(bodySize_) + size + kSubChunkHeaderSize;
    if (newSize > INT32_MAX - kHeaderSize - 64) {
        return false;
    }
    // On failure realloc leaves the old block alone, so the body and entries stay as they were. On
    // success the old block may have moved, so data must not point into this body.
    uint8_t* grown = static_cast<uint8_t*>(realloc(body_.get(), static_cast<size_t>(newSize)));
    if (grown == nullptr) {
        return false;
    }
    // A loaded body is replaced: its entries would point into the old block.
    if (!entries_.empty()) {
        entries_.clear();
    }
    // Without the release, reset would free a block that realloc has already dealt with.
    static_cast<void>(body_.release());  // realloc took the old block
    body_.reset(grown);
    // After a load the size is 0, so writing starts over at the front. On an empty body, 10 bytes
    // of data give a size of 50: header at 0 to 39, data at 40 to 49, and the next sub-chunk at 50
    // without padding.
    uint8_t* at = grown + bodySize_;
    memset(at, 0, kSubChunkHeaderSize);
    memcpy(at, kSubChunkTag, 5);
    // A name of 20 characters fills its field without a terminator; offsets 25 to 27 stay zero
    // from the memset.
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
    // A loaded body counts as empty here, because load sets the size to 0; nothing is built until
    // addChunk is called.
    if (body_ == nullptr || bodySize_ == 0) {
        *out = nullptr;
        return 0;
    }
    if (name_[0] != '\0') {
        // The terminator is stored too, since load accepts a name only when it finds one: "Lead"
        // takes 5 bytes.
        addChunk(kPresetNameChunk, name_, static_cast<int>(strlen(name_)) + 1);
    }
    return pack(out, body_.get(), bodySize_);
}

int CPresetChunk::pack(void** out, const void* data, int size)
{
    if (out == nullptr || size < 0 || (data == nullptr && size > 0) || size > INT32_MAX - kHeaderSize - 64) {
        return 0;
    }
    int length = packBody(packedLayout(), data, size, compress_, &packed_);
    *out = packed_.get();
    return length;
}

// The ident, the name and the compression setting survive.
void CPresetChunk::clear()
{
    entries_.clear();
    body_.reset();
    bodySize_ = 0;
    packed_.reset();
}

PackedBlockLayout CPresetChunk::packedLayout() const
{
    // The header size field stands at 24, after 20 ident bytes and 4 reserved ones; five 32-bit
    // fields from there end at 44.
    return {ident_, kIdentLength, kHeaderSize, 24, kVersion, false};
}

int CPresetChunk::load(const void* data, int size)
{
    // Unpacking goes into a local block, and no member changes until both the unpacking and the
    // listing have succeeded.
    MallocBlock body;
    size_t obtained = 0;
    UnpackResult unpacked = unpackBody(packedLayout(), data, size, &body, &obtained);
    if (unpacked != UnpackResult::Ok) {
        return unpacked == UnpackResult::BadHeader ? kLoadBadHeader : kLoadBadPayload;
    }
    std::vector<Entry> entries = listRecords<Entry>(kSubChunkLayout, body.get(), static_cast<int64_t>(obtained));
    if (entries.empty()) {
        return kLoadBadPayload;
    }

    // Accepted: replace what the container held.
    packed_.reset();
    // The move hands over the same heap block, so the data pointers in the new entries stay valid.
    body_ = std::move(body);
    bodySize_ = 0;
    entries_ = std::move(entries);
    for (const Entry& entry : entries_) {
        if (strncmp(entry.name, kPresetNameChunk, kIdentLength) == 0) {
            // The name is taken only if it ends within the entry and has at most 40 bytes;
            // otherwise the previous name remains. Only the first matching entry is tried.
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
    return findRecord(entries_, name, kIdentLength, data);
}

void CPresetChunk::parse(const void* data, int size)
{
    // The body is not touched, and the caller's block must outlive these entries.
    entries_ = listRecords<Entry>(kSubChunkLayout, data, size);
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
    // A text without a terminator is taken up to the entry's full size.
    out->assign(text, end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text)
                                     : static_cast<size_t>(size));
    return out;
}

int CPresetChunk::saveToFile(const char* path, CFileFormat* format)
{
    return saveFileThrough(format, path, this);
}

int CPresetChunk::loadFromFile(const char* path, CFileFormat* format)
{
    return loadFileThrough(format, path, kLoadBadHeader, this);
}

const CPresetChunk::Entry* CPresetChunk::getEntry(int index) const
{
    if (index < 0 || index >= static_cast<int>(entries_.size())) {
        return nullptr;
    }
    // The pointer holds only until the entries are next replaced or cleared.
    return &entries_[static_cast<size_t>(index)];
}

}  // namespace Norix
