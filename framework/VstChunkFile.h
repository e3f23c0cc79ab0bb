// The VST 2 program and bank file layouts with an opaque chunk, shared by the FXP and FXB formats.
// Fields are big-endian 32-bit integers; magics are four ASCII letters in file order.
#pragma once

#include <cstdint>
#include <vector>

namespace Norix {

// The largest program or bank file that is read or written (header included): far beyond any this plug-in writes,
// whose chunks are a few kilobytes. A larger file (damaged, or made up with a header announcing a huge chunk) is
// refused after it is opened and before anything of it is read or allocated; the command-line host refuses a preset
// by the same limit.
constexpr uint64_t kMaxChunkFileSize = uint64_t(64) << 20;

struct VstChunkFileLayout {
    const char* formatMagic;  // "FPCh" or "FBCh"
    int headerSize;           // 60 or 160; the chunk size is the header's last field
    bool hasProgramName;      // a 28-byte program name at offset 28 (program files)
};

// Reads the chunk of a file of that layout and plug-in id. The chunk size must be what the file holds after the
// header (a short file is unreadable); a file larger than kMaxChunkFileSize (its size taken from the opened file) is
// refused before it is read. 1 with *data (malloc'd) and *size set; 0 with both untouched otherwise.
int readVstChunkFile(const VstChunkFileLayout& layout, int32_t pluginId, const char* path, void** data, int* size);
// Writes a file of that layout through a temporary file renamed into place. 1 when complete, 0 otherwise (also for a
// file that would be larger than kMaxChunkFileSize: nothing is written that could not be read back).
int writeVstChunkFile(const VstChunkFileLayout& layout, int32_t pluginId, const char* path, const void* data,
                      int size);
// The bytes writeVstChunkFile writes to path, into file. False (file empty) for arguments it writes nothing for.
bool buildVstChunkFile(const VstChunkFileLayout& layout, int32_t pluginId, const char* path, const void* data,
                       int size, std::vector<uint8_t>& file);

}  // namespace Norix
