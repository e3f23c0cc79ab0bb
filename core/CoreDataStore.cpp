/*
 * Keeps named binary values, grouped by section, in memory and turns them into one byte image and
 * back. Headers and data sit together in pool blocks; records_ lists the records in the order
 * added, and selection_ holds those that lookups search. Adding and resizing go through
 * addRecord(), and lookups compare a hash of section and name. Loading checks an image whole,
 * builds a second store from it and swaps that in. Pointers handed out, images from serialize()
 * included, point into the pool and end with clear(), a successful load or the store's
 * destruction.
 */
#include "core/CoreDataStore.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CoreFastFile.h"
#include "core/CoreStorageBlob.h"

namespace Core {

namespace {

// Both sizes are multiples of 16, as is every poolAlloc() request, so record data starts at a
// multiple of 16 from its block's start.
static_assert(sizeof(CDataStore::Record) == 144, "a record header takes 144 bytes of the pool");
static_assert(sizeof(CDataStore::PoolBlock) == 16, "pool data stays 16-byte aligned");

constexpr uint32_t kImageHeaderSize = 16;
constexpr uint32_t kFormatWord = 8;
constexpr uint32_t kRecordOverhead = 10;  // "subc", two length bytes, the data length
constexpr size_t kSectionFormatCapacity = 1024;

// The scramble key: 3945 bytes from a fixed xorshift sequence. Stored images depend on every byte of it, so it
// must never change.
constexpr size_t kScrambleKeyLength = 3945;
constexpr std::array<uint8_t, kScrambleKeyLength> makeScrambleKey()
{
    std::array<uint8_t, kScrambleKeyLength> key{};
    uint32_t state = 0x636F7265;  // "core"
    // Each round yields the top byte of the state. The start value must not be zero, or shifts and
    // XORs would keep the state at zero.
    for (size_t i = 0; i < kScrambleKeyLength; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        key[i] = static_cast<uint8_t>(state >> 24);
    }
    return key;
}
constexpr std::array<uint8_t, kScrambleKeyLength> kScrambleKey = makeScrambleKey();

// XORs every byte from offset 4 on with the key; the magic is never scrambled. Its own inverse.
void scrambleImage(uint8_t* image, uint32_t length)
{
    // Byte 4 takes key byte 0, and the key starts over at byte 3949.
    for (uint32_t i = 4; i < length; ++i) {
        image[i] ^= kScrambleKey[(i - 4) % kScrambleKeyLength];
    }
}

// Built byte by byte, so the address needs no alignment and the host's byte order does not matter:
// 08 00 00 00 gives 8.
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

// Null counts as empty, and a longer text as its first kMaxTextLength bytes. Storing and hashing
// both measure with this, so an overlong name is still found under its full spelling.
size_t textLength(const char* text)
{
    return text == nullptr ? 0 : strnlen(text, CDataStore::kMaxTextLength);
}

uint64_t hashBytes(uint64_t hash, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        // Each byte counts as a signed 8-bit value; the arithmetic wraps at 64 bits.
        hash = hash * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(text[i])));
    }
    return hash;
}

// The pool memory a record of length data bytes takes: its header, the data and 1 to 16 spare bytes.
constexpr int64_t recordRequest(uint32_t length)
{
    return int64_t(sizeof(CDataStore::Record)) + length;
}

}  // namespace

CDataStore::CDataStore()
{
    selectSection(nullptr);
}

CDataStore::~CDataStore()
{
    clear();
}

// A null format selects every record; an empty text selects only those stored without a section.
// The current section is empty in both cases, and later adds and lookups by name use it.
void CDataStore::selectSection(const char* format, ...)
{
    currentSection_[0] = '\0';
    if (format == nullptr) {
        selection_ = records_;
        return;
    }
    char text[kSectionFormatCapacity];
    va_list args;
    va_start(args, format);
    int printed = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (printed < 0) {
        text[0] = '\0';
    }
    // Cut to the same length as addRecord() cuts a stored section, so that the strcmp below can
    // match.
    size_t length = strnlen(text, kMaxTextLength);
    memcpy(currentSection_, text, length);
    currentSection_[length] = '\0';
    selection_.clear();
    for (Record* record : records_) {
        if (strcmp(record->section, currentSection_) == 0) {
            selection_.push_back(record);
        }
    }
}

// Takes header and data as one piece of pool memory and appends the record to both lists. A
// selected record with the same section and name stays, and lookups go on finding that earlier
// one. Null data leaves the value as zeros.
CDataStore::Record* CDataStore::addRecord(const char* section, const char* name, const void* data, uint32_t length)
{
    // Tested before the cast to int32_t, which could turn a huge request into a negative or small
    // one.
    if (name == nullptr || recordRequest(length) > INT32_MAX - 16) {
        return nullptr;
    }
    Record* record = static_cast<Record*>(poolAlloc(static_cast<int32_t>(recordRequest(length))));
    if (record == nullptr) {
        return nullptr;
    }
    const size_t sectionLength = textLength(section);
    const size_t nameLength = textLength(name);
    // Neither copy writes a terminator: fresh pool memory is zero, so the byte after each text
    // already ends it.
    if (sectionLength > 0) {
        memcpy(record->section, section, sectionLength);
    }
    memcpy(record->name, name, nameLength);
    record->length = length;
    computeHash(section, name, &record->hash);
    if (data != nullptr && length > 0) {
        memcpy(record->data(), data, length);
    }
    records_.push_back(record);
    // The record joins the selection without a look at its section. This fits callers that pass
    // the current section, and parseImage(), whose target has everything selected.
    selection_.push_back(record);
    return record;
}

void CDataStore::addValue(const char* name, const void* data, uint32_t length)
{
    addRecord(currentSection_, name, data, length);
}

void CDataStore::addString(const char* name, const std::string& text)
{
    if (text.size() <= UINT32_MAX) {
        addValue(name, text.data(), static_cast<uint32_t>(text.size()));
    }
}

// The caller fills the returned bytes in place. They start as zeros, and a length of 0 still gives
// a non-null pointer.
void* CDataStore::allocValue(const char* name, uint32_t length)
{
    Record* record = addRecord(currentSection_, name, nullptr, length);
    return record == nullptr ? nullptr : record->data();
}

CDataStore::Record* CDataStore::findMatch(const char* section, const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    uint64_t hash = 0;
    computeHash(section, name, &hash);
    return findRecordByHash(hash);
}

// An unknown name gives null and 0. The pointer leads into the record itself, so writing through
// it changes the stored value; after a setValue() with another length it still points at the
// replaced bytes.
void CDataStore::getValue(const char* name, void** data, uint32_t* length)
{
    Record* record = findMatch(currentSection_, name);
    if (data != nullptr) {
        *data = record == nullptr ? nullptr : record->data();
    }
    if (length != nullptr) {
        *length = record == nullptr ? 0 : record->length;
    }
}

// Changes an existing value and never creates one. The same length is overwritten in place, so
// earlier pointers see the new bytes; another length makes a new record, which moves the value to
// the end of both lists.
bool CDataStore::setValue(const char* name, const void* data, uint32_t length)
{
    Record* record = findMatch(currentSection_, name);
    if (record == nullptr) {
        return false;
    }
    if (record->length == length) {
        if (length > 0) {
            if (data != nullptr) {
                // memmove, because data may point into this very value.
                memmove(record->data(), data, length);
            } else {
                memset(record->data(), 0, length);
            }
        }
        return true;
    }
    // The new record is made first, so that a value the pool cannot hold changes nothing.
    if (addRecord(currentSection_, name, data, length) == nullptr) {
        return false;
    }
    // Only the list entries go. The old record's bytes stay taken in the pool until clear().
    records_.erase(std::find(records_.begin(), records_.end(), record));
    selection_.erase(std::find(selection_.begin(), selection_.end(), record));
    return true;
}

void CDataStore::getString(const char* name, std::string* text)
{
    if (text == nullptr) {
        return;
    }
    text->clear();
    Record* record = findMatch(currentSection_, name);
    if (record != nullptr) {
        // Uses the stored length, so zero bytes inside the value are kept.
        text->assign(reinterpret_cast<const char*>(record->data()), record->length);
    }
}

bool CDataStore::hasValue(const char* name)
{
    return findMatch(currentSection_, name) != nullptr;
}

CDataStore::Record* CDataStore::findRecord(const char* section, const char* name, int32_t length)
{
    Record* record = findMatch(section, name);
    // A length of -1 accepts any size; other negative lengths match nothing.
    if (record == nullptr || (length != -1 && (length < 0 || record->length != static_cast<uint32_t>(length)))) {
        return nullptr;
    }
    return record;
}

CDataStore::Record* CDataStore::findRecordByHash(uint64_t hash)
{
    // Walks in the order added, so the first of several equal hashes wins. The texts themselves
    // are not compared.
    for (Record* record : selection_) {
        if (record->hash == hash) {
            return record;
        }
    }
    return nullptr;
}

void CDataStore::computeHash(const char* section, const char* name, uint64_t* hash)
{
    if (hash == nullptr) {
        return;
    }
    // The name continues from the section's value, so the pair hashes like one joined text. Images
    // do not hold the hash; addRecord() computes it again on loading.
    uint64_t value = hashBytes(5381, section, textLength(section));
    *hash = hashBytes(value, name, textLength(name));
}

// Measures first, then writes the image into one piece of pool memory, which the caller must not
// free. Section "a", name "bc" and 4 data bytes make a payload of 1 + 2 + 10 + 4 = 17 and a plain
// image of 33 bytes. On failure the outputs stay null and 0.
void CDataStore::serialize(void** image, uint32_t* length)
{
    if (image != nullptr) {
        *image = nullptr;
    }
    if (length != nullptr) {
        *length = 0;
    }
    uint64_t payload = 0;
    for (const Record* record : records_) {
        payload += textLength(record->section) + textLength(record->name) + kRecordOverhead + record->length;
    }
    // The sum is kept in 64 bits, so large records cannot wrap it below the limit of a single pool
    // request.
    if (payload + kImageHeaderSize > uint64_t(INT32_MAX) - 16) {
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(poolAlloc(static_cast<int32_t>(payload + kImageHeaderSize)));
    if (bytes == nullptr) {
        return;
    }
    memcpy(bytes, "core", 4);
    writeLE32(bytes + 4, kFormatWord);
    writeLE32(bytes + 8, 0);
    writeLE32(bytes + 12, static_cast<uint32_t>(payload));
    uint8_t* at = bytes + kImageHeaderSize;
    for (const Record* record : records_) {
        const size_t sectionLength = textLength(record->section);
        const size_t nameLength = textLength(record->name);
        memcpy(at, "subc", 4);
        at[4] = static_cast<uint8_t>(sectionLength);
        memcpy(at + 5, record->section, sectionLength);
        at[5 + sectionLength] = static_cast<uint8_t>(nameLength);
        memcpy(at + 6 + sectionLength, record->name, nameLength);
        writeLE32(at + 6 + sectionLength + nameLength, record->length);
        if (record->length > 0) {
            memcpy(at + kRecordOverhead + sectionLength + nameLength, record->data(), record->length);
        }
        at += kRecordOverhead + sectionLength + nameLength + record->length;
    }
    uint32_t total = static_cast<uint32_t>(payload + kImageHeaderSize);
    if (compression_) {
        // The blob replaces the bytes after the magic only when it is no longer than they are.
        uint32_t packed = total - 4;
        packBlob(bytes + 4, &packed);
        total = packed + 4;
        memcpy(bytes, "corZ", 4);
    }
    // Scrambling comes last, over the packed bytes, because load() undoes it before unpacking.
    if (scrambling_) {
        scrambleImage(bytes, total);
    }
    if (image != nullptr) {
        *image = bytes;
    }
    if (length != nullptr) {
        *length = total;
    }
}

// With a null target this only checks; otherwise it also adds the records, and a failure can leave
// target partly filled. The magic is left to the caller, and bytes after the payload are ignored.
bool CDataStore::parseImage(const uint8_t* image, uint32_t length, CDataStore* target)
{
    if (length < kImageHeaderSize || readLE32(image + 4) != kFormatWord || readLE32(image + 8) != 0) {
        return false;
    }
    const uint32_t payload = readLE32(image + 12);
    if (payload > length - kImageHeaderSize) {
        return false;
    }
    const uint8_t* at = image + kImageHeaderSize;
    const uint8_t* const end = at + payload;
    char section[kMaxTextLength + 1];
    char name[kMaxTextLength + 1];
    while (at < end) {
        // Every length is checked against what is left of the payload before it is used.
        size_t left = static_cast<size_t>(end - at);
        // Ten bytes make the smallest record, with both texts and the data empty. Each length read
        // raises that need, so the next length byte is known to lie inside the payload.
        if (left < kRecordOverhead || memcmp(at, "subc", 4) != 0) {
            return false;
        }
        const size_t sectionLength = at[4];
        if (sectionLength > kMaxTextLength || left < kRecordOverhead + sectionLength) {
            return false;
        }
        const size_t nameLength = at[5 + sectionLength];
        if (nameLength > kMaxTextLength || left < kRecordOverhead + sectionLength + nameLength) {
            return false;
        }
        const uint8_t* sectionBytes = at + 5;
        const uint8_t* nameBytes = at + 6 + sectionLength;
        // Texts carry no terminator; a zero byte inside one is damage (the writer never stores one).
        if (memchr(sectionBytes, 0, sectionLength) != nullptr || memchr(nameBytes, 0, nameLength) != nullptr) {
            return false;
        }
        const uint32_t dataLength = readLE32(nameBytes + nameLength);
        const size_t header = kRecordOverhead + sectionLength + nameLength;
        // The check on nameLength ensures left >= header, so the subtraction cannot wrap.
        if (dataLength > left - header) {
            return false;
        }
        if (recordRequest(dataLength) > INT32_MAX - 16) {
            return false;  // more than one pool block can hold
        }
        if (target != nullptr) {
            memcpy(section, sectionBytes, sectionLength);
            section[sectionLength] = '\0';
            memcpy(name, nameBytes, nameLength);
            name[nameLength] = '\0';
            if (target->addRecord(section, name, at + header, dataLength) == nullptr) {
                return false;
            }
        }
        at += header + dataLength;
    }
    return true;
}

// The lists point into the pool, so all three must move together. The current section and the
// compression and scrambling settings stay with each store.
void CDataStore::swapContents(CDataStore& other)
{
    records_.swap(other.records_);
    selection_.swap(other.selection_);
    pool_.swap(other.pool_);
}

bool CDataStore::load(const void* data, uint32_t length)
{
    if (data == nullptr || length < 4) {
        return false;
    }
    const bool compressed = memcmp(data, "corZ", 4) == 0;
    if (!compressed && memcmp(data, "core", 4) != 0) {
        return false;
    }
    // Unscrambling writes in place, so it needs a copy; the caller's bytes stay as they are.
    uint8_t* working = static_cast<uint8_t*>(malloc(length));
    if (working == nullptr) {
        return false;
    }
    memcpy(working, data, length);
    if (scrambling_) {
        scrambleImage(working, length);
    }
    const uint8_t* image = working;
    uint32_t imageLength = length;
    uint8_t* unpacked = nullptr;
    if (compressed) {
        // A blob after the magic is unpacked; bytes that are not one are read as a plain image that kept the
        // "corZ" magic because its blob would not have been smaller. A blob that fails to unpack is refused.
        const uint32_t raw = getBlobRawSize(working + 4, length - 4);
        // The upper limit leaves room for the 4 magic bytes, which put the unpacked data at the
        // offsets of a plain image.
        if (raw > 0 && raw <= UINT32_MAX - 4) {
            unpacked = static_cast<uint8_t*>(malloc(size_t(raw) + 4));
            uint32_t produced = raw;
            if (unpacked != nullptr && unpackBlob(working + 4, length - 4, unpacked + 4, &produced) == kBlobOk) {
                memcpy(unpacked, working, 4);
                image = unpacked;
                imageLength = produced + 4;
            }
        }
    }
    // The image is checked whole before anything is built; its records then go into a store of their own, which
    // replaces this one's only when every record was added.
    CDataStore staged;
    bool ok = parseImage(image, imageLength, nullptr) && parseImage(image, imageLength, &staged);
    if (ok) {
        // staged now holds the old records and frees them when it goes out of scope.
        swapContents(staged);
        // Everything is selected after a load, but currentSection_ keeps its text and still goes
        // into the hash of later lookups.
        selection_ = records_;
    }
    free(unpacked);
    free(working);
    return ok;
}

bool CDataStore::loadFromStream(CFastFile& stream)
{
    const uint64_t size = stream.getSize();
    if (size < 1 || size > uint64_t(INT32_MAX)) {
        return false;
    }
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size));
    if (buffer == nullptr) {
        return false;
    }
    // A short read fails without reaching load(), so the store keeps its contents.
    bool ok = stream.read(buffer, size) == size && load(buffer, static_cast<uint32_t>(size));
    free(buffer);
    return ok;
}

bool CDataStore::saveToFile(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    void* image = nullptr;
    uint32_t length = 0;
    // The image is pool memory: it is not freed here, and each save takes more of the pool until
    // clear().
    serialize(&image, &length);
    if (image == nullptr || length == 0) {
        return false;
    }
    CFastFile file;
    // The path is passed as an argument to "%s", so a percent sign in it is not read as a format.
    return file.writeWholeFile("%s", static_cast<uint8_t*>(image), length, false, path) == length;
}

bool CDataStore::loadFromFile(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    CFastFile file;
    uint64_t size = 0;
    void* bytes = file.readWholeFile("%s", &size, path);
    bool ok = bytes != nullptr && size > 0 && size <= UINT32_MAX && load(bytes, static_cast<uint32_t>(size));
    free(bytes);
    return ok;
}

// Frees the blocks and with them all records and images. The current section's name stays, and the
// store can be filled again.
void CDataStore::clear()
{
    records_.clear();
    selection_.clear();
    for (PoolBlock* block : pool_) {
        free(block);
    }
    pool_.clear();
}

void* CDataStore::poolAlloc(int32_t size)
{
    if (size < 0 || size > INT32_MAX - 16) {
        return nullptr;
    }
    // Rounds down to 16 and adds 16: 149 becomes 160, and 160 becomes 176. The limit above keeps
    // this sum within int32_t.
    const int32_t request = (size & ~int32_t(15)) + 16;
    PoolBlock* block = findPoolBlock(request);
    if (block == nullptr) {
        // A request larger than the usual block gets a block of exactly its own size.
        const int32_t capacity = std::max(kPoolBlockSize, request);
        block = static_cast<PoolBlock*>(calloc(1, sizeof(PoolBlock) + size_t(capacity)));
        if (block == nullptr) {
            return nullptr;
        }
        block->used = 0;
        block->free = capacity;
        block->capacity = capacity;
        pool_.push_back(block);
    }
    // Blocks are zeroed when made and their bytes are never handed out twice, so this memory is still zero.
    uint8_t* bytes = block->data() + block->used;
    block->used += request;
    block->free -= request;
    return bytes;
}

CDataStore::PoolBlock* CDataStore::findPoolBlock(int32_t minimumFree)
{
    // First fit: room left in earlier blocks is used before a new block is made.
    for (PoolBlock* block : pool_) {
        if (block->free >= minimumFree) {
            return block;
        }
    }
    return nullptr;
}

}  // namespace Core
