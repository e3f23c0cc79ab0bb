/*
 * Unpacks and packs the version-1 block, leaving the block format to unpackBody and packBody and
 * the entries to listRecords and findRecord. load fills body_ and lists its entries in items_;
 * build packs that same body_ again into packed_, the block lent to the caller. parse lists the
 * entries of a caller's block without touching body_, so a later build still packs what load
 * brought.
 */
#include "framework/CResourceArchive.h"

#include <cstdlib>
#include <cstring>

#include "framework/CFileFormat.h"
#include "framework/ChunkTransforms.h"
#include "framework/RecordWalker.h"

namespace Norix {

namespace {

// packBody writes all ten bytes; the strncmp in unpackBody ends at the first zero.
constexpr char kIdent[10] = {'r', 'e', 's', 'o', 'u', 'r', 'c', 'e', 0, 0};
constexpr char kEntryTag[5] = {'R', 'c', 'n', 'k', 0};

// Entries: "Rcnk\0", the name (255 bytes), 4 unused bytes, then header size, version and data size.
constexpr RecordLayout kEntryLayout = {kEntryTag, 5, 5, 255, 264, CResourceArchive::kEntryHeaderSize,
                                       CResourceArchive::kVersion};
constexpr PackedBlockLayout kPackedLayout = {kIdent, sizeof(kIdent), CResourceArchive::kHeaderSize, 12,
                                             CResourceArchive::kVersion, true};

}  // namespace

CResourceArchive::CResourceArchive() = default;

CResourceArchive::~CResourceArchive() = default;

void CResourceArchive::clear()
{
    items_.clear();
    body_.reset();
    bodySize_ = 0;
    packed_.reset();
    // Also undoes an earlier setCompression(false).
    compress_ = 1;
}

int CResourceArchive::load(const void* data, int size)
{
    // Whatever can fail works on locals, so the members change only after unpacking has succeeded.
    MallocBlock body;
    size_t obtained = 0;
    UnpackResult unpacked = unpackBody(kPackedLayout, data, size, &body, &obtained);
    if (unpacked != UnpackResult::Ok) {
        // BadPayload also stands for an allocation that failed in unpackBody.
        return unpacked == UnpackResult::BadHeader ? kLoadBadHeader : kLoadBadPayload;
    }
    std::vector<CResourceItem> items = listRecords<CResourceItem>(kEntryLayout, body.get(),
                                                                   static_cast<int64_t>(obtained));
    packed_.reset();
    body_ = std::move(body);
    bodySize_ = static_cast<int32_t>(obtained);
    items_ = std::move(items);
    return kLoadOk;
}

void CResourceArchive::parse(const void* body, int size)
{
    items_ = listRecords<CResourceItem>(kEntryLayout, body, size);
}

int CResourceArchive::findEntry(const char* name, void** data)
{
    return findRecord(items_, name, 255, data);
}

CResourceItem* CResourceArchive::getEntry(int index)
{
    if (index < 0 || index >= getEntryCount()) {
        return nullptr;
    }
    // Points into items_, so it holds only until the next load, parse or clear.
    return &items_[static_cast<size_t>(index)];
}

int CResourceArchive::pack(void** out, const void* body, int size)
{
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    // Keeps header, body and the 12 spare bytes of packBody within an int, the type of the
    // returned length.
    if (body == nullptr || size < 0 || size > INT32_MAX - kHeaderSize - 64) {
        return 0;
    }
    // When memory runs out, packBody leaves packed_ empty and returns 0, so *out becomes null.
    int length = packBody(kPackedLayout, body, size, compress_ != 0, &packed_);
    *out = packed_.get();
    return length;
}

int CResourceArchive::build(void** out)
{
    if (body_ == nullptr) {
        if (out != nullptr) {
            *out = nullptr;
        }
        return 0;
    }
    return pack(out, body_.get(), bodySize_);
}

int CResourceArchive::saveToFile(const char* path, CFileFormat* format)
{
    return saveFileThrough(format, path, this);
}

int CResourceArchive::loadFromFile(const char* path, CFileFormat* format)
{
    return loadFileThrough(format, path, kLoadBadHeader, this);
}

}  // namespace Norix
