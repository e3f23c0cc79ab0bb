/*
 * Steps through a byte body one record at a time, checking each header against the layout before
 * handing out pointers into the body itself.
 */
#include "framework/RecordWalker.h"

#include "framework/ChunkTransforms.h"

namespace Norix {

RecordWalker::RecordWalker(const RecordLayout& layout, const void* body, int64_t size)
    : layout_(layout), body_(static_cast<const uint8_t*>(body)), size_(body != nullptr && size > 0 ? size : 0)
{
}

bool RecordWalker::next(Record* record)
{
    if (ended_ || size_ - position_ < layout_.headerSize) {
        ended_ = true;
        return false;
    }
    const uint8_t* at = body_ + position_;
    const int64_t remaining = size_ - position_;
    const int64_t headerSize = readLE32(at + layout_.fieldsOffset);
    const int64_t version = readLE32(at + layout_.fieldsOffset + 4);
    const int64_t dataSize = readLE32(at + layout_.fieldsOffset + 8);
    if (memcmp(at, layout_.tag, static_cast<size_t>(layout_.tagLength)) != 0 || headerSize < layout_.headerSize ||
        dataSize < 0 || headerSize + dataSize > remaining || version > layout_.maxVersion) {
        ended_ = true;
        return false;
    }
    record->name = at + layout_.nameOffset;
    record->data = at + layout_.headerSize;
    record->size = static_cast<int32_t>(dataSize);
    // The data follows the layout's header, but the step uses the record's own: with 32 in the
    // layout, 40 in the record and 100 bytes of data, the data starts at 32 and the next record at
    // 140.
    position_ += headerSize + dataSize;
    return true;
}

}  // namespace Norix
