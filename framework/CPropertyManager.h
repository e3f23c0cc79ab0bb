// The registry of one effect's parameters: creates properties from parameter-table rows, keeps them in three
// ordered lists (all, host-visible, owned), finds them by index, id or key, switches their notifications off and
// on as a group, and turns the values of a list of properties into the "ppCh" parameter chunk and back.
//
// "ppCh" chunk (integers 32-bit little-endian, values IEEE-754 single little-endian): ident (20 bytes, "ppCh"
// zero-padded), header size 48, version 4096, compressed (1 zlib, 0 raw), stored size, unpacked size (count x 64),
// record size 64, record count, then the payload: the record table, zlib level 9 or raw. Record: key (52 bytes,
// NUL-terminated), value, minimum, maximum.
//
// The manager has no lock; its callers serialise access. Chunk building uses one block, so two getChunk calls
// must not overlap.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/CPropertyDescriptor.h"

namespace Norix {

class CProperty;

// A fixed-width parameter row (the fields of CPropertyDescriptor with character arrays for the texts).
struct CPropertyRecord {
    char key[128];
    char name[128];
    char shortName[128];
    float min;
    float max;
    float initialValue;
    float defaultValue;
    bool automatable;
    float curve;
    int32_t type;
    int32_t id;
};

// Maps a record's name to the key under which it is looked up while a chunk is applied.
class CChunkNameMapper {
public:
    virtual const char* mapName(const char* recordName) = 0;

protected:
    ~CChunkNameMapper() = default;
};

class CPropertyManager {
public:
    static constexpr int kHeaderSize = 48;
    static constexpr int kRecordSize = 64;
    static constexpr int kVersion = 4096;
    static constexpr int kRecordKeyLength = 51;  // longest key that fits the record with its terminator

    CPropertyManager();
    virtual ~CPropertyManager();
    CPropertyManager(const CPropertyManager&) = delete;
    CPropertyManager& operator=(const CPropertyManager&) = delete;

    // ---- Registration [main thread] ----
    // The registered property with the row's key, unchanged; otherwise a new property built from the row,
    // owned by the manager, appended to the all list and, when automatable, to the host list (its host index).
    CProperty* createProperty(const CPropertyDescriptor& row);
    CProperty* findOrCreateProperty(const CPropertyRecord& record);
    // Removes every occurrence from the all and host lists; the property stays owned, host indices stay.
    void removeProperty(CProperty* property);
    void removePropertyByKey(const char* key);

    // ---- Lookup [any thread, while the lists do not change] ----
    CProperty* getProperty(int index) const;
    int getPropertyCount() const;
    CProperty* getHostProperty(int index) const;
    int getHostPropertyCount() const;
    CProperty* findPropertyById(int id) const;
    CProperty* findPropertyByKey(const char* key) const;  // keys compare over 63 characters
    // findPropertyByKey on key with its first non-zero number replaced by band ("B1 Ratio", 3 -> "B3 Ratio").
    CProperty* findPropertyForBand(const char* key, int band) const;

    // ---- Notifications [main thread] ----
    void suspendNotifications();
    // Switches notifications on and announces every property once, to its listeners from the last to the first.
    void resumeNotifications();
    void resetAllToDefault();

    // ---- Chunk [main thread] ----
    // Builds the chunk of the listed properties (a null entry gives an all-zero record) and returns its size,
    // with *out set to the manager's block (valid until the next getChunk or the manager's end). A table that
    // does not compress into its own size is stored raw: the chunk is never empty.
    int getChunk(void** out, const std::vector<CProperty*>& list);
    int getChunk(void** out);
    // A property's value and range as its owner read them at one moment with others (written in place of what the
    // property holds when the record is built).
    struct Reading {
        const CProperty* property = nullptr;
        float value = 0.0f;
        float min = 0.0f;
        float max = 0.0f;
    };
    // getChunk with the records of the properties readings name written from those readings.
    int getChunk(void** out, const std::vector<CProperty*>& list, const std::vector<Reading>& readings);
    // Finds a "ppCh" chunk anywhere in data and applies its values: records are looked up by mapper's name,
    // by the stored name (band < 0) or by the name renumbered to band; excluded ids are skipped. A chunk whose
    // sizes, counts or version do not check out, or that does not unpack, applies nothing and returns false;
    // every property then keeps its value. Records with a non-finite value are skipped.
    bool setChunk(const void* data, int size, int band, CChunkNameMapper* mapper, std::vector<int> excludedIds);
    bool loadChunk(const void* data, int size, int band);

private:
    void registerProperty(CProperty* property);

    char ident_[20];
    std::vector<CProperty*> properties_;
    std::vector<CProperty*> hostProperties_;
    std::vector<CProperty*> ownedProperties_;
    uint8_t* packedChunk_ = nullptr;
    bool compress_ = true;
    bool checkVersion_ = true;
    int32_t minVersion_ = 0;
    int32_t maxVersion_ = 0xFFFFFF;
};

}  // namespace Norix
