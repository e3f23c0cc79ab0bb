/*
 * Lookups by text all end in findPropertyByKey, and creation runs through it too, so a key is
 * searched for before a new property is built and listed. Removal takes a pointer out of the two
 * visible lists, while the owned list keeps the object alive until the manager is destroyed.
 * Writing a chunk gathers the records in a temporary table and then packs them into one heap block
 * that the next call frees. Reading a chunk runs the other way: it checks and unpacks the complete
 * table first and changes property values only after that.
 */
#include "framework/CPropertyManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/CoreRenumber.h"
#include "framework/CProperty.h"
#include "framework/ChunkTransforms.h"

namespace Norix {

namespace {

// Matches the length to which a property cuts its key, so a longer key from a table row still
// finds the property made from it. Keys that differ only after character 63 count as equal.
constexpr size_t kKeyCompareLength = 63;

bool keysEqual(CProperty* property, const char* key)
{
    return property != nullptr && strncmp(property->getKey(), key, kKeyCompareLength) == 0;
}

float readFloatLE(const uint8_t* at)
{
    // The four bytes are assembled as an integer and its bit pattern copied with memcpy, since
    // reading an int32_t through a float pointer would be undefined behaviour. The bytes 00 00 80
    // 3F give 0x3F800000, which is 1.0.
    int32_t bits = readLE32(at);
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

void writeFloatLE(uint8_t* at, float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    writeLE32(at, bits);
}

}  // namespace

CPropertyManager::CPropertyManager()
{
    // The zeros behind the four letters matter twice: setChunk takes strlen of this array, and
    // getChunk copies all 20 bytes into the header.
    memset(ident_, 0, sizeof(ident_));
    memcpy(ident_, "ppCh", 4);
}

CPropertyManager::~CPropertyManager()
{
    free(packedChunk_);
    // createProperty registers a new object exactly once, so this list deletes removed properties
    // as well and none of them twice.
    for (CProperty* property : ownedProperties_) {
        delete property;
    }
}

void CPropertyManager::registerProperty(CProperty* property)
{
    ownedProperties_.push_back(property);
    properties_.push_back(property);
    property->setHostIndex(-1);
    if (property->isAutomatable()) {
        // The index is taken before the push, so it equals the position the property is about to
        // get: with two host properties listed, the next one receives 2. Properties that are not
        // automatable keep -1.
        property->setHostIndex(static_cast<int32_t>(hostProperties_.size()));
        hostProperties_.push_back(property);
    }
}

CProperty* CPropertyManager::createProperty(const CPropertyDescriptor& row)
{
    if (CProperty* existing = findPropertyByKey(row.key.c_str())) {
        return existing;
    }
    CProperty* property = new CProperty();
    // The row has to be applied before registration, because registerProperty asks the property
    // whether it is automatable.
    property->initFromDescriptor(row);
    registerProperty(property);
    return property;
}

CProperty* CPropertyManager::findOrCreateProperty(const CPropertyRecord& record)
{
    // strnlen stops at the array's 128 bytes, so a field filled to the end without a terminator is
    // still read within its bounds.
    auto text = [](const char* field) { return std::string(field, strnlen(field, 128)); };
    std::string key = text(record.key);
    if (CProperty* existing = findPropertyByKey(key.c_str())) {
        return existing;
    }
    CPropertyDescriptor row;
    row.key = key;
    row.name = text(record.name);
    row.shortName = text(record.shortName);
    row.min = record.min;
    row.max = record.max;
    row.initialValue = record.initialValue;
    row.defaultValue = record.defaultValue;
    row.automatable = record.automatable;
    row.curve = record.curve;
    row.type = record.type;
    row.id = record.id;
    return createProperty(row);
}

void CPropertyManager::removeProperty(CProperty* property)
{
    // Later entries move down one place for each one removed, so a position used earlier with
    // getProperty may now name another property.
    properties_.erase(std::remove(properties_.begin(), properties_.end(), property), properties_.end());
    hostProperties_.erase(std::remove(hostProperties_.begin(), hostProperties_.end(), property),
                          hostProperties_.end());
}

void CPropertyManager::removePropertyByKey(const char* key)
{
    if (CProperty* property = findPropertyByKey(key)) {
        removeProperty(property);
    }
}

CProperty* CPropertyManager::getProperty(int index) const
{
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    return index >= 0 && index < getPropertyCount() ? properties_[static_cast<size_t>(index)] : nullptr;
}

int CPropertyManager::getPropertyCount() const
{
    return static_cast<int>(properties_.size());
}

CProperty* CPropertyManager::getHostProperty(int index) const
{
    return index >= 0 && index < getHostPropertyCount() ? hostProperties_[static_cast<size_t>(index)] : nullptr;
}

int CPropertyManager::getHostPropertyCount() const
{
    return static_cast<int>(hostProperties_.size());
}

CProperty* CPropertyManager::findPropertyById(int id) const
{
    // If two properties share an id, the one registered first is returned.
    for (CProperty* property : properties_) {
        if (property != nullptr && property->getId() == id) {
            return property;
        }
    }
    return nullptr;
}

CProperty* CPropertyManager::findPropertyByKey(const char* key) const
{
    if (key == nullptr) {
        return nullptr;
    }
    for (CProperty* property : properties_) {
        if (keysEqual(property, key)) {
            return property;
        }
    }
    return nullptr;
}

CProperty* CPropertyManager::findPropertyForBand(const char* key, int band) const
{
    if (key == nullptr) {
        return nullptr;
    }
    char renumbered[256];
    // When the renumbering yields null, the key is looked up unchanged. The result points to text
    // that must outlive the lookup, which is why the buffer is declared outside the call.
    const char* bandKey = Core::replaceFirstNumberInto(renumbered, sizeof(renumbered), key, band);
    return findPropertyByKey(bandKey != nullptr ? bandKey : key);
}

void CPropertyManager::suspendNotifications()
{
    for (CProperty* property : properties_) {
        if (property != nullptr) {
            property->setNotify(false);
        }
    }
}

void CPropertyManager::resumeNotifications()
{
    // Each property is switched on and announced in the same pass, so a listener can run while
    // later properties are still muted. Listeners must not create or remove properties here, since
    // that would invalidate the loop over the list.
    for (CProperty* property : properties_) {
        if (property != nullptr) {
            property->setNotify(true);
            property->notifyListeners(nullptr);
        }
    }
}

void CPropertyManager::resetAllToDefault()
{
    for (CProperty* property : properties_) {
        if (property != nullptr) {
            property->resetToDefault();
        }
    }
}

int CPropertyManager::getChunk(void** out, const std::vector<CProperty*>& list)
{
    return getChunk(out, list, {});
}

int CPropertyManager::getChunk(void** out, const std::vector<CProperty*>& list, const std::vector<Reading>& readings)
{
    // The old block goes before any check, so a pointer from an earlier call is dead even when
    // this call returns 0. In that case *out is left untouched.
    free(packedChunk_);
    packedChunk_ = nullptr;
    const size_t count = list.size();
    // The limit keeps header, table and the 12 extra bytes within an int. It allows 33554431
    // records, which come to 2147483644 bytes in total.
    if (out == nullptr || count > static_cast<size_t>((INT32_MAX - kHeaderSize - 12) / kRecordSize)) {
        return 0;
    }
    const size_t raw = kRecordSize * count;
    std::vector<uint8_t> table(raw, 0);
    for (size_t i = 0; i < count; ++i) {
        CProperty* property = list[i];
        if (property == nullptr) {
            continue;
        }
        uint8_t* record = table.data() + i * kRecordSize;
        // At most 51 characters are copied into a zeroed 52-byte field, so the terminator is there
        // even for a longer key, which is stored cut.
        strncpy(reinterpret_cast<char*>(record), property->getKey(), kRecordKeyLength);
        // The first reading that names this property wins, and the property's own value and range
        // are then not consulted. This keeps values that were read together consistent, even if
        // the property changes before its record is built.
        const auto read = std::find_if(readings.begin(), readings.end(),
                                       [property](const Reading& r) { return r.property == property; });
        if (read != readings.end()) {
            writeFloatLE(record + 56, read->min);
            writeFloatLE(record + 60, read->max);
            writeFloatLE(record + 52, read->value);
            continue;
        }
        writeFloatLE(record + 56, property->getMin());
        writeFloatLE(record + 60, property->getMax());
        writeFloatLE(record + 52, property->getValue());
    }
    // The block is sized for the raw table, the largest payload that can be stored. Three
    // properties give a 192-byte table and a block of 252 bytes; stored raw, the returned size is
    // 240. calloc also zeroes the padding.
    packedChunk_ = static_cast<uint8_t*>(calloc(kHeaderSize + raw + 12, 1));
    if (packedChunk_ == nullptr) {
        return 0;
    }
    memcpy(packedChunk_, ident_, sizeof(ident_));
    writeLE32(packedChunk_ + 20, kHeaderSize);
    writeLE32(packedChunk_ + 24, kVersion);
    writeLE32(packedChunk_ + 36, static_cast<int32_t>(raw));
    writeLE32(packedChunk_ + 40, kRecordSize);
    writeLE32(packedChunk_ + 44, static_cast<int32_t>(count));
    uint8_t* payload = packedChunk_ + kHeaderSize;
    size_t stored = 0;
    // A table that does not compress into its own size (or an empty one) is stored raw rather than not at all.
    bool compressed = compress_ && raw > 0 && compressLevel9(table.data(), raw, payload, raw, &stored);
    // The copy starts at the beginning of the payload and so replaces anything a failed
    // compression left there.
    if (!compressed) {
        if (raw > 0) {
            memcpy(payload, table.data(), raw);
        }
        stored = raw;
    }
    // These two fields can be filled in only now, because they depend on whether compression
    // succeeded.
    writeLE32(packedChunk_ + 28, compressed ? 1 : 0);
    writeLE32(packedChunk_ + 32, static_cast<int32_t>(stored));
    *out = packedChunk_;
    return kHeaderSize + static_cast<int>(stored);
}

int CPropertyManager::getChunk(void** out)
{
    return getChunk(out, properties_);
}

bool CPropertyManager::setChunk(const void* data, int size, int band, CChunkNameMapper* mapper,
                                std::vector<int> excludedIds)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int64_t identLength = static_cast<int64_t>(strlen(ident_));
    if (bytes == nullptr || size <= 0 || size < identLength) {
        return false;
    }
    // The chunk may sit anywhere in a larger block: the first place where the ident and its terminator appear.
    int64_t start = -1;
    // The strict bound leaves room to read the terminator behind the ident, so the last position
    // tried still has one byte after the four letters.
    for (int64_t p = 0; p + identLength < size; ++p) {
        if (memcmp(bytes + p, ident_, static_cast<size_t>(identLength)) == 0 && bytes[p + identLength] == 0) {
            start = p;
            break;
        }
    }
    if (start < 0 || size - start < kHeaderSize) {
        return false;
    }
    const uint8_t* chunk = bytes + start;
    const int64_t available = size - start;
    // The sizes are widened to 64 bits so that the sums and the product of count and record size
    // below cannot overflow, whatever 32-bit values the header holds.
    const int64_t headerSize = readLE32(chunk + 20);
    const int32_t version = readLE32(chunk + 24);
    const int32_t compressed = readLE32(chunk + 28);
    const int64_t storedSize = readLE32(chunk + 32);
    const int64_t unpackedSize = readLE32(chunk + 36);
    const int64_t recordSize = readLE32(chunk + 40);
    const int64_t count = readLE32(chunk + 44);
    // Both limits are inclusive. With the defaults, 0 to 0xFFFFFF, the written version 4096 passes
    // and a negative one is refused.
    if (checkVersion_ && (version < minVersion_ || version > maxVersion_)) {
        return false;
    }
    // The records must fill the unpacked table exactly, each holding a name and a value.
    if (storedSize < 0 || unpackedSize < 0 || count < 0 || recordSize < 56 || count * recordSize != unpackedSize) {
        return false;
    }

    std::vector<uint8_t> inflated;
    const uint8_t* table = nullptr;
    if (compressed != 0) {
        // The claimed unpacked size is compared with the most the stored bytes could expand to
        // before memory is reserved, so a short chunk cannot request a huge buffer.
        if (headerSize < 0 || headerSize + storedSize > available ||
            static_cast<uint64_t>(unpackedSize) > maxInflatedSize(static_cast<uint64_t>(storedSize))) {
            return false;
        }
        inflated.resize(static_cast<size_t>(unpackedSize) + 12);
        size_t obtained = 0;
        if (!inflateOneShot(chunk + headerSize, static_cast<size_t>(storedSize), inflated.data(),
                            static_cast<size_t>(unpackedSize), &obtained) ||
            obtained != static_cast<size_t>(unpackedSize)) {
            return false;
        }
        table = inflated.data();
    } else {
        // A raw table follows the 48-byte header.
        if (storedSize != unpackedSize || kHeaderSize + storedSize > available) {
            return false;
        }
        table = chunk + kHeaderSize;
    }

    // Nothing below can reject the chunk any more. A new check that returns false belongs above
    // this loop, or a refused chunk would leave some properties changed.
    for (int64_t i = 0; i < count; ++i) {
        // The step is the chunk's own record size, so records longer than 64 bytes are accepted
        // and their extra bytes ignored.
        const uint8_t* record = table + i * recordSize;
        char name[53];
        memcpy(name, record, 52);
        name[52] = '\0';
        CProperty* property = nullptr;
        // A mapper takes precedence over band, and a null name from it skips the record. Without
        // one, band 0 already counts as a band; only negative values mean the stored name.
        if (mapper != nullptr) {
            const char* mapped = mapper->mapName(name);
            property = mapped != nullptr ? findPropertyByKey(mapped) : nullptr;
        } else if (band < 0) {
            property = findPropertyByKey(name);
        } else {
            property = findPropertyForBand(name, band);
        }
        if (property == nullptr || std::find(excludedIds.begin(), excludedIds.end(), property->getId()) !=
                                       excludedIds.end()) {
            continue;
        }
        // Only the value is taken from the record. The minimum and maximum behind it are not read,
        // so a chunk does not alter a property's range.
        float value = readFloatLE(record + 52);
        if (std::isfinite(value)) {
            property->setValue(value);
        }
    }
    return true;
}

bool CPropertyManager::loadChunk(const void* data, int size, int band)
{
    return setChunk(data, size, band, nullptr, {});
}

}  // namespace Norix
