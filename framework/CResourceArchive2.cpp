/*
 * Reads named entries out of an archive blob and builds such archives. The constructor checks and
 * unpacks the directory into entries_ and sets dataArea_ last; loadEntry then finds an entry by
 * name, copies or inflates its bytes into a new buffer and lists that in returned_ until release
 * or the destructor frees it. On the building path addData appends an entry and its stored bytes
 * to entries_ and pending_ in step, and writeArchive lays out directory and data and empties both
 * lists. Both paths use entries_, so a builder has to start without parsed entries.
 */
#include "framework/CResourceArchive2.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/CoreFiles.h"
#include "core/CorePath.h"
#include "core/CoreSafeFileWriter.h"
#include "framework/ChunkTransforms.h"

namespace Norix {

namespace {

constexpr int kFileHeaderSize = 20;
constexpr int kDirectoryHeaderSize = 20;
constexpr int kValuesPerLine = 15;
// No archive this system builds comes near these; they bound what a damaged directory can ask for.
constexpr int64_t kMaxEntries = 1 << 20;

}  // namespace

CResourceArchive2::CResourceArchive2(const void* blob, int size)
    : blob_(static_cast<const uint8_t*>(blob)), blobSize_(size)
{
    // Each early return leaves dataArea_ null and entries_ empty, which is how loadEntry and
    // getEntryCount see an unreadable blob.
    if (blob_ == nullptr || size < kFileHeaderSize + kDirectoryHeaderSize || memcmp(blob_, "RESOURCE", 8) != 0) {
        return;
    }
    int64_t d = readLE32(blob_ + 12);
    if (d < 0 || d + kDirectoryHeaderSize > size) {
        return;
    }
    const uint8_t* header = blob_ + d;
    int64_t dataOffset = readLE32(header + 4);
    int64_t unpacked = readLE32(header + 8);
    int64_t stored = readLE32(header + 12);
    int64_t count = readLE32(header + 16);
    // The 64-bit product cannot overflow here. Three entries, for example, must announce exactly 3
    // x 268 = 804 bytes.
    if (count < 0 || count > kMaxEntries || unpacked != count * kEntrySize) {
        return;
    }
    int64_t directoryStart = d + kDirectoryHeaderSize;
    // The builder writes the directory raw (stored size -1) when it does not compress; both forms are read.
    int64_t storedLength = stored > 0 ? stored : unpacked;
    // dataOffset counts from the directory header, hence the limit size - d; equality means an
    // empty data area.
    if (storedLength > size - directoryStart || dataOffset < 0 || dataOffset > size - d) {
        return;
    }
    // The 100 spare bytes give an empty directory a valid pointer and let a slightly overlong
    // stream show up as obtained != unpacked.
    std::vector<uint8_t> directory(static_cast<size_t>(unpacked) + 100);
    if (stored > 0) {
        size_t obtained = 0;
        if (static_cast<uint64_t>(unpacked) > maxInflatedSize(static_cast<uint64_t>(stored)) ||
            !inflateOneShot(blob_ + directoryStart, static_cast<size_t>(stored), directory.data(),
                            directory.size(), &obtained) ||
            obtained != static_cast<size_t>(unpacked)) {
            return;
        }
    } else {
        memcpy(directory.data(), blob_ + directoryStart, static_cast<size_t>(unpacked));
    }
    entries_.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* at = directory.data() + i * kEntrySize;
        CResourceEntry& entry = entries_[static_cast<size_t>(i)];
        memcpy(entry.name, at, sizeof(entry.name));
        // A name filling all 256 bytes would otherwise let strcmp in loadEntry run on into the
        // sizes.
        entry.name[sizeof(entry.name) - 1] = '\0';
        entry.unpackedSize = readLE32(at + 256);
        entry.storedSize = readLE32(at + 260);
        entry.offset = readLE32(at + 264);
    }
    dataArea_ = header + dataOffset;
    dataAreaSize_ = static_cast<uint64_t>(size - (d + dataOffset));
}

CResourceArchive2::~CResourceArchive2()
{
    // Blocks that were added but never written.
    for (uint8_t* block : pending_) {
        free(block);
    }
    for (void* buffer : returned_) {
        free(buffer);
    }
}

CResourceEntry* CResourceArchive2::getEntry(int index)
{
    if (index < 0 || index >= getEntryCount()) {
        return nullptr;
    }
    // Points into entries_, so addData and writeArchive can invalidate it.
    return &entries_[static_cast<size_t>(index)];
}

void* CResourceArchive2::loadEntry(const char* name, unsigned* size)
{
    if (dataArea_ == nullptr || name == nullptr) {
        return nullptr;
    }
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [name](const CResourceEntry& e) { return strcmp(e.name, name) == 0; });
    if (size != nullptr) {
        *size = 0;
    }
    if (found == entries_.end()) {
        return nullptr;
    }
    const CResourceEntry& entry = *found;
    // A raw entry carries no length in storedSize (addData puts -1 there), so its unpacked size is
    // the stored length.
    const int64_t storedLength = entry.storedSize > 0 ? entry.storedSize : entry.unpackedSize;
    // Negative values are refused before the casts, which would make them huge; the 64-bit sum of
    // two 31-bit numbers cannot wrap.
    if (entry.unpackedSize < 0 || entry.offset < 0 || storedLength < 0 ||
        static_cast<uint64_t>(entry.offset) + static_cast<uint64_t>(storedLength) > dataAreaSize_) {
        return nullptr;
    }
    // Refuses an unreachable size before allocating: 10 stored bytes may announce at most 10 x
    // 1040 + 1024 = 11424.
    if (entry.storedSize > 0 &&
        static_cast<uint64_t>(entry.unpackedSize) > maxInflatedSize(static_cast<uint64_t>(entry.storedSize))) {
        return nullptr;
    }
    // The 20 spare bytes keep malloc from being asked for 0 and let an overlong stream be noticed
    // by its length. They are not filled, so no terminator follows the content.
    const size_t capacity = static_cast<size_t>(entry.unpackedSize) + 20;
    uint8_t* buffer = static_cast<uint8_t*>(malloc(capacity));
    if (buffer == nullptr) {
        return nullptr;
    }
    const uint8_t* source = dataArea_ + entry.offset;
    size_t length = static_cast<size_t>(entry.unpackedSize);
    if (entry.storedSize <= 0) {
        memcpy(buffer, source, length);
        // The blob is const, so the mask comes off in the copy. It starts at index 0 for each
        // entry, just as addData put it on.
        applyArchiveMask(buffer, length);
    } else if (!inflateOneShot(source, static_cast<size_t>(entry.storedSize), buffer, capacity, &length) ||
               length != static_cast<size_t>(entry.unpackedSize)) {
        // Freed here because the buffer is not in returned_ yet.
        free(buffer);
        return nullptr;
    }
    returned_.push_back(buffer);
    if (size != nullptr) {
        *size = static_cast<unsigned>(length);
    }
    return buffer;
}

void CResourceArchive2::release(const void* data)
{
    if (data == nullptr) {
        return;
    }
    // Only an address found in returned_ is freed; a pointer from elsewhere is ignored.
    auto end = std::remove(returned_.begin(), returned_.end(), data);
    if (end != returned_.end()) {
        returned_.erase(end, returned_.end());
        free(const_cast<void*>(data));
    }
}

bool CResourceArchive2::ownsReturnedBuffer(const void* data) const
{
    return data != nullptr && std::find(returned_.begin(), returned_.end(), data) != returned_.end();
}

bool CResourceArchive2::addFile(const char* path, const char* name)
{
    if (path == nullptr) {
        return false;
    }
    std::string entryName;
    if (name != nullptr) {
        entryName = name;
    } else {
        entryName = std::string(Core::getPathBaseName(path)) + Core::getPathExtension(path);
    }
    void* data = nullptr;
    int size = 0;
    if (!Core::readWholeFile(path, &data, &size)) {
        return false;
    }
    // addData keeps its own copy, so the file's bytes are freed whether it accepts them or not.
    bool added = addData(data, size, entryName.c_str());
    free(data);
    return added;
}

bool CResourceArchive2::addData(const void* data, int size, const char* name)
{
    // Null data passes when size is 0, so an empty entry can be added.
    if ((data == nullptr && size > 0) || size < 0 || size > INT32_MAX - 200 || name == nullptr ||
        name[0] == '\0' || strlen(name) > kMaxNameLength) {
        return false;
    }
    size_t capacity = static_cast<size_t>(size) + 200;
    uint8_t* block = static_cast<uint8_t*>(malloc(capacity));
    if (block == nullptr) {
        return false;
    }
    // Zero-filled, so the name stays terminated after strncpy and writeArchive copies no stray
    // bytes into the directory.
    CResourceEntry entry = {};
    strncpy(entry.name, name, kMaxNameLength);
    entry.unpackedSize = size;
    size_t compressedLength = 0;
    // Compression has to save at least one byte: 100 bytes that deflate to 99 are stored as zlib;
    // at 100 they are stored raw with -1.
    if (size > 0 && compressLevel9(data, static_cast<size_t>(size), block, capacity, &compressedLength) &&
        compressedLength < static_cast<size_t>(size)) {
        entry.storedSize = static_cast<int32_t>(compressedLength);
    } else {
        entry.storedSize = -1;
        if (size > 0) {
            // Overwrites whatever a failed or useless compression left in the block.
            memcpy(block, data, static_cast<size_t>(size));
        }
        applyArchiveMask(block, static_cast<size_t>(size));
    }
    // Both lists grow together, since writeArchive takes pending_[i] for entries_[i]; an empty
    // entry has a block too.
    entries_.push_back(entry);
    pending_.push_back(block);
    return true;
}

// Writes the bytes as they are, or as values of the C array. exportedBytes_ runs on from call to
// call, so lines continue across them: the 40 header bytes give two full lines and 10 values, and
// the directory's first 5 values complete the third.
bool CResourceArchive2::writeBytes(Core::CSafeFileWriter& writer, const void* data, int length, bool asHeader)
{
    if (!asHeader) {
        return writer.write(data, static_cast<uint64_t>(length));
    }
    if (exportedBytes_ == 0 && lineCount_ == 0) {
        writer.writeText("unsigned char kResource[] = {\n");
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // One line of up to 15 values at a time ("0x" plus two digits and a comma at most).
    char line[kValuesPerLine * 6 + 2];
    int used = 0;
    for (int i = 0; i < length; ++i) {
        // 255 gives "0xff," and 0 gives just "0,", so 15 values and the newline take at most 76
        // characters.
        used += snprintf(line + used, sizeof(line) - static_cast<size_t>(used), "%#0x,", bytes[i]);
        ++exportedBytes_;
        if (exportedBytes_ % kValuesPerLine == 0) {
            line[used++] = '\n';
            ++lineCount_;
            writer.write(line, static_cast<uint64_t>(used));
            used = 0;
        }
    }
    // The unfinished line goes out without a newline, for the next call or the closing text to
    // continue.
    return writer.write(line, static_cast<uint64_t>(used));
}

// Works out the directory in memory first, because the header and directory stand before the data
// but need its offsets and the compressed length.
bool CResourceArchive2::writeArchive(const char* path, bool asHeader)
{
    exportedBytes_ = 0;
    lineCount_ = 0;
    const size_t count = entries_.size();

    // Directory, with each entry's offset in the data area.
    std::vector<uint8_t> directory(count * kEntrySize, 0);
    int64_t offset = 0;
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        const CResourceEntry& entry = entries_[i];
        uint8_t* at = directory.data() + i * kEntrySize;
        memcpy(at, entry.name, sizeof(entry.name));
        writeLE32(at + 256, entry.unpackedSize);
        writeLE32(at + 260, entry.storedSize);
        writeLE32(at + 264, static_cast<int32_t>(offset));
        offset += entry.storedSize > 0 ? entry.storedSize : entry.unpackedSize;
        // Offsets are stored in 32 bits; with ok false no file is begun.
        if (offset > INT32_MAX) {
            ok = false;
        }
    }
    std::vector<uint8_t> packedDirectory(directory.size() + 32);
    size_t packedLength = 0;
    bool compressed = compressLevel9(directory.data(), directory.size(), packedDirectory.data(),
                                     packedDirectory.size(), &packedLength);

    uint8_t header[kFileHeaderSize + kDirectoryHeaderSize] = {};
    memcpy(header, "RESOURCE2", 10);
    writeLE32(header + 12, kFileHeaderSize);
    writeLE32(header + 16, 8192);
    uint8_t* directoryHeader = header + kFileHeaderSize;
    writeLE32(directoryHeader + 8, static_cast<int32_t>(directory.size()));
    if (compressed) {
        // Measured from the directory header: a 536-byte directory (two entries) packed to 90 puts
        // the data area at 20 + 90 = 110, which is byte 130 of the file.
        writeLE32(directoryHeader + 4, static_cast<int32_t>(packedLength) + kDirectoryHeaderSize);
        writeLE32(directoryHeader + 12, static_cast<int32_t>(packedLength));
    } else {
        writeLE32(directoryHeader + 4, static_cast<int32_t>(directory.size()) + kDirectoryHeaderSize);
        writeLE32(directoryHeader + 12, -1);
    }
    writeLE32(directoryHeader + 16, static_cast<int32_t>(count));

    Core::CSafeFileWriter writer;
    ok = ok && writer.begin(path);
    ok = ok && writeBytes(writer, header, sizeof(header), asHeader);
    if (compressed) {
        ok = ok && writeBytes(writer, packedDirectory.data(), static_cast<int>(packedLength), asHeader);
    } else {
        ok = ok && writeBytes(writer, directory.data(), static_cast<int>(directory.size()), asHeader);
    }
    for (size_t i = 0; i < count && ok; ++i) {
        const CResourceEntry& entry = entries_[i];
        int length = entry.storedSize > 0 ? entry.storedSize : entry.unpackedSize;
        ok = writeBytes(writer, pending_[i], length, asHeader);
    }
    if (ok && asHeader) {
        if (exportedBytes_ % kValuesPerLine != 0) {
            writer.writeText("\n");
        }
        // exportedBytes_ has counted header, directory and data, so it is the length of the whole
        // array.
        writer.writeText("};\nunsigned int kResource_size = %i;\n", exportedBytes_);
    }
    ok = ok && writer.commit();

    // Done after a failure as well, so another attempt has to add the entries again.
    for (uint8_t* block : pending_) {
        free(block);
    }
    pending_.clear();
    entries_.clear();
    return ok;
}

}  // namespace Norix
