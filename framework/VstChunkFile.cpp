/*
 * Reads, writes and builds in memory files made of a header followed by an opaque chunk. The
 * layout argument decides the header length, the format magic and whether a name field is filled
 * in. Both output functions take their header from buildHeader, so the bytes on disk and in memory
 * agree, and the reader checks the magics, plug-in id and final size field stored there. No state
 * is kept between calls.
 */
#include "framework/VstChunkFile.h"

#include <cstdlib>
#include <cstring>

#include "core/CoreFastFile.h"
#include "core/CorePath.h"
#include "core/CoreSafeFileWriter.h"
#include "framework/ChunkTransforms.h"

namespace Norix {

namespace {

// Sizes the header buffers on the stack. A layout with a longer header is refused before such a
// buffer is filled.
constexpr int kMaxHeaderSize = 160;
constexpr int kProgramNameOffset = 28;
constexpr int kProgramNameSize = 28;

}  // namespace

int readVstChunkFile(const VstChunkFileLayout& layout, int32_t pluginId, const char* path, void** data, int* size)
{
    if (path == nullptr || data == nullptr || size == nullptr || layout.headerSize > kMaxHeaderSize) {
        return 0;
    }
    Core::CFastFile file;
    if (!file.open("%s", Core::kFastFileShareRead, path)) {
        return 0;
    }
    // The size of the file opened (not of whatever the name leads to by now): a file larger than any program or bank
    // file is refused before its header is read, so that no chunk it announces is ever allocated.
    const uint64_t fileSize = file.getSize();
    const uint64_t headerSize = static_cast<uint64_t>(layout.headerSize);
    if (fileSize > kMaxChunkFileSize) {
        return 0;
    }
    uint8_t header[kMaxHeaderSize];
    if (fileSize < headerSize || file.read(header, headerSize) != headerSize) {
        return 0;
    }
    if (memcmp(header, "CcnK", 4) != 0 || memcmp(header + 8, layout.formatMagic, 4) != 0 ||
        readBE32(header + 16) != pluginId) {
        return 0;
    }
    int32_t chunkSize = readBE32(header + headerSize - 4);
    // The subtraction cannot wrap, because a file shorter than its header was refused above. A
    // 1000-byte file with a 60-byte header can announce at most 940 bytes.
    if (chunkSize < 0 || static_cast<uint64_t>(chunkSize) > fileSize - headerSize) {
        return 0;
    }
    // malloc(0) may return null, which would look like a failure, so an empty chunk gets one
    // zeroed byte and success hands out a pointer the caller must free.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(chunkSize > 0 ? static_cast<size_t>(chunkSize) : 1));
    if (buffer == nullptr) {
        return 0;
    }
    buffer[0] = 0;
    if (file.read(buffer, static_cast<uint64_t>(chunkSize)) != static_cast<uint64_t>(chunkSize)) {
        free(buffer);
        return 0;
    }
    *data = buffer;
    *size = chunkSize;
    return 1;
}

namespace {

// The header of a file of that layout for a chunk of size bytes, its program name taken from path. False for
// arguments no file is written for.
bool buildHeader(const VstChunkFileLayout& layout, int32_t pluginId, const char* path, const void* data, int size,
                 uint8_t* header)
{
    if (path == nullptr || size < 0 || size > INT32_MAX - kMaxHeaderSize || (data == nullptr && size > 0) ||
        layout.headerSize > kMaxHeaderSize ||
        static_cast<uint64_t>(size) + static_cast<uint64_t>(layout.headerSize) > kMaxChunkFileSize) {
        return false;
    }
    memset(header, 0, kMaxHeaderSize);
    memcpy(header, "CcnK", 4);
    // This size leaves out the magic and the field itself, 8 bytes together: a 100-byte chunk
    // after a 60-byte header gives 152.
    writeBE32(header + 4, size + layout.headerSize - 8);
    memcpy(header + 8, layout.formatMagic, 4);
    writeBE32(header + 12, 1);
    writeBE32(header + 16, pluginId);
    writeBE32(header + 20, 1);
    writeBE32(header + 24, 0);
    if (layout.hasProgramName) {
        // The name field ends at offset 56, just where the size field of a 60-byte header begins,
        // so a longer name must not pass its 28 bytes.
        Core::copyPathBaseName(path, reinterpret_cast<char*>(header + kProgramNameOffset), kProgramNameSize);
    }
    writeBE32(header + layout.headerSize - 4, size);
    return true;
}

}  // namespace

int writeVstChunkFile(const VstChunkFileLayout& layout, int32_t pluginId, const char* path, const void* data,
                      int size)
{
    uint8_t header[kMaxHeaderSize];
    // buildHeader comes first because it refuses a null path before isFolder is given it.
    if (!buildHeader(layout, pluginId, path, data, size, header) || Core::isFolder(path)) {
        return 0;
    }
    Core::CSafeFileWriter writer;
    // The chain stops at the first failure, so commit is reached only after header and chunk were
    // both written.
    bool ok = writer.begin(path) && writer.write(header, static_cast<uint64_t>(layout.headerSize)) &&
              writer.write(data, static_cast<uint64_t>(size)) && writer.commit();
    return ok ? 1 : 0;
}

bool buildVstChunkFile(const VstChunkFileLayout& layout, int32_t pluginId, const char* path, const void* data,
                       int size, std::vector<uint8_t>& file)
{
    uint8_t header[kMaxHeaderSize];
    file.clear();
    if (!buildHeader(layout, pluginId, path, data, size, header)) {
        return false;
    }
    file.assign(header, header + layout.headerSize);
    if (size > 0) {
        file.insert(file.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    return true;
}

}  // namespace Norix
