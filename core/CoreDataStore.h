// The keyed data store: small named values of raw bytes in memory, grouped by section, found again by a 64-bit
// hash of section and name, and turned into one self-contained byte image and back (in memory, from a stream, or
// as a whole file). An image can be compressed as a storage blob and scrambled with a fixed key.
//
// Image layout (32-bit little-endian integers): magic "core" (plain) or "corZ" (written with compression on),
// format word 8, reserved 0, payload length P, then P bytes of records back to back, each "subc", section length
// (one byte, 0 to 64), section characters, name length (one byte, 0 to 64), name characters, data length (32-bit)
// and data bytes. With compression the 12 bytes after the magic and the payload are replaced by a storage blob when
// that is no longer; with scrambling every byte after the magic is XORed with the store's key.
//
// All records and images live in a pool of large blocks that the store owns; nothing is freed record by record,
// and every pointer the store hands out stays valid until the store is cleared, loaded or destroyed.
//
// A store belongs to one thread at a time and takes no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Core {

class CFastFile;

class CDataStore {
public:
    // Longest section or name a record keeps (longer texts are cut to this many characters, hash included).
    static constexpr int kMaxTextLength = 64;
    // Smallest pool block; larger requests get a block of their own size.
    static constexpr int32_t kPoolBlockSize = 1024000;

    // One record, in pool memory: this header (144 bytes) and then its data bytes.
    struct Record {
        uint64_t hash;                      // djb2 of section followed by name
        char section[kMaxTextLength + 1];   // zero-filled
        char name[kMaxTextLength + 1];      // zero-filled
        uint32_t length;                    // data bytes that follow the header
        uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + sizeof(Record); }
        const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(Record); }
    };

    // One heap block of the pool; capacity bytes of data follow this header (16 bytes, so the data stays aligned).
    struct PoolBlock {
        int32_t used;      // bytes handed out
        int32_t free;      // bytes left
        int32_t capacity;  // bytes of data
        int32_t reserved;
        uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + sizeof(PoolBlock); }
    };

    CDataStore();
    virtual ~CDataStore();
    CDataStore(const CDataStore&) = delete;
    CDataStore& operator=(const CDataStore&) = delete;

    // Sets the current section from a printf format (at most 1023 characters are formatted, the first 64 kept)
    // and selects the records whose section equals it. A null format empties the section and selects every record.
    void selectSection(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setScrambling(bool on) { scrambling_ = on; }
    void setCompression(bool on) { compression_ = on; }

    // Adds a record (appended to the records and the selection). A null section is the empty one; null data
    // leaves the data zeroed. Null when the record cannot be held (name null, length too large for the pool).
    Record* addRecord(const char* section, const char* name, const void* data, uint32_t length);
    void addValue(const char* name, const void* data, uint32_t length);  // under the current section
    void addString(const char* name, const std::string& text);           // the text's bytes, no terminator
    void* allocValue(const char* name, uint32_t length);                 // the new record's zeroed data, or null

    // Lookups find the first record of the selection whose hash equals that of the current section followed by
    // name (only hashes are compared).
    void getValue(const char* name, void** data, uint32_t* length);  // null and 0 when there is none
    // Replaces the first match's bytes: in place when the length is the same, otherwise by a new record at the
    // end (the old one leaves both lists). False, with nothing changed, when there is no match.
    bool setValue(const char* name, const void* data, uint32_t length);
    void getString(const char* name, std::string* text);  // emptied, then the match's bytes; null does nothing
    bool hasValue(const char* name);
    // First match for section and name; null unless its length equals length, or length is -1.
    Record* findRecord(const char* section, const char* name, int32_t length);
    Record* findRecordByHash(uint64_t hash);
    // The hash addRecord gives section (null is empty) and name: djb2 over the first 64 characters of each.
    static void computeHash(const char* section, const char* name, uint64_t* hash);

    // Builds the image in pool memory (fresh memory on every call). Null and 0 when the records are too large
    // for one image.
    void serialize(void** image, uint32_t* length);
    // Replaces the store's records with those of an image. The image must be whole: a known magic, format word 8,
    // reserved 0, and a payload that lies within length and is made exactly of well-formed records. Anything
    // else (including an empty input, damaged compression or the wrong scrambling) is refused with false, and the
    // store keeps what it held. The flags and the current section are kept; afterwards every loaded record is
    // selected, in image order.
    bool load(const void* data, uint32_t length);
    // Reads as many bytes as the stream's size from its current position and loads them as load does. False, with
    // the store unchanged, for a stream with no bytes, one that gives fewer than its size, or a refused image.
    bool loadFromStream(CFastFile& stream);
    // Writes the image as the whole file at path (taken literally): a temporary file is written, checked and
    // renamed over the old one, so a failed save leaves the old file as it was. True only when every byte was
    // written.
    bool saveToFile(const char* path);
    // Reads the whole file at path and loads it. False, with the store unchanged, when the file cannot be read,
    // is empty or is not a whole image.
    bool loadFromFile(const char* path);
    // Empties both lists and frees every pool block; the flags and the current section are kept.
    void clear();

    // (size rounded down to a multiple of 16) + 16 bytes of pool memory, zeroed; null for a negative size or one
    // too large for a block.
    void* poolAlloc(int32_t size);
    // First block, in creation order, whose free count is at least minimumFree; null when none.
    PoolBlock* findPoolBlock(int32_t minimumFree);

    const char* getCurrentSection() const { return currentSection_; }
    const std::vector<Record*>& getRecords() const { return records_; }

private:
    Record* findMatch(const char* section, const char* name);
    // Checks an unpacked, unscrambled image and adds its records to target (none: only checks). False at the
    // first fault.
    static bool parseImage(const uint8_t* image, uint32_t length, CDataStore* target);
    // Takes over other's records and pool; other gets this store's old ones.
    void swapContents(CDataStore& other);

    bool scrambling_ = false;
    bool compression_ = false;
    std::vector<Record*> records_;    // every record, in the order added
    std::vector<Record*> selection_;  // the records the lookups search
    char currentSection_[kMaxTextLength + 1] = {};
    std::vector<PoolBlock*> pool_;    // in creation order
};

}  // namespace Core
