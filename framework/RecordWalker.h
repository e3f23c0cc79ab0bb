// The bounds-checked walk over a body of tagged records, the form the chunk container's sub-chunks ("KCnk") and
// the version-1 resource archive's entries ("Rcnk") share. A record starts with its tag and its name; three 32-bit
// little-endian fields at a fixed place in its header give the header size, the version and the data size. The
// data starts right after the fixed header, and the next record header size + data size bytes after the start.
//
// The walk ends at the end of the body or at the first malformed record: a header cut short, a foreign tag, a
// header size below the fixed header (the data would overlap the header and the walk might not advance), a
// negative data size, a record reaching past the body, or a version above the layout's. Every record it yields
// lies inside the body, whatever the body holds. Sizes are added in 64 bits: no field value can wrap them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Norix {

struct RecordLayout {
    const char* tag;   // compared over tagLength bytes
    int tagLength;
    int nameOffset;    // the name: nameLength bytes, not necessarily terminated
    int nameLength;
    int fieldsOffset;  // header size, version and data size, one after another
    int headerSize;    // the fixed header; the data starts here
    int maxVersion;
};

struct Record {
    const uint8_t* name;  // the layout's nameLength bytes
    const uint8_t* data;
    int32_t size;
};

class RecordWalker {
public:
    // The body must outlive the walker and the records it yields. A null body or a size of 0 or less has none.
    RecordWalker(const RecordLayout& layout, const void* body, int64_t size);

    // The next record in *record; false at the end of the body or at the first malformed record, and from then on.
    bool next(Record* record);

private:
    const RecordLayout& layout_;
    const uint8_t* body_;
    int64_t size_;
    int64_t position_ = 0;
    bool ended_ = false;
};

// Lists the records of a body as items with a name array, data and size (the name cut to fit the array, always
// terminated), up to the first malformed record.
template <typename Item>
std::vector<Item> listRecords(const RecordLayout& layout, const void* body, int64_t size)
{
    std::vector<Item> items;
    RecordWalker walker(layout, body, size);
    Record record;
    while (walker.next(&record)) {
        Item item;
        const size_t length = std::min(sizeof(item.name) - 1, static_cast<size_t>(layout.nameLength));
        memcpy(item.name, record.name, length);
        item.name[length] = '\0';
        item.data = record.data;
        item.size = record.size;
        items.push_back(item);
    }
    return items;
}

// The first item whose name equals name over nameLength characters: *data (when not null) and its size; null and
// 0 when there is none.
template <typename Item>
int findRecord(const std::vector<Item>& items, const char* name, size_t nameLength, void** data)
{
    if (data != nullptr) {
        *data = nullptr;
    }
    if (name == nullptr) {
        return 0;
    }
    for (const Item& item : items) {
        if (strncmp(item.name, name, nameLength) == 0) {
            if (data != nullptr) {
                *data = const_cast<uint8_t*>(item.data);
            }
            return item.size;
        }
    }
    return 0;
}

}  // namespace Norix
