// The VST 2 program file (".fxp"): a 60-byte header naming the program after the file, then the chunk.
// Files carry the plug-in's unique id; files of another id are refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/CFileFormat.h"

namespace Norix {

class CPresetFormatFXP : public CFileFormat {
public:
    explicit CPresetFormatFXP(int32_t pluginId = 0) : pluginId_(pluginId) {}

    // [any thread] 1 with *data and *size set when a chunk of this plug-in id was read; 0 with both untouched
    // for a missing, foreign, truncated or damaged file.
    int readFile(const char* path, void** data, int* size) override;
    // [any thread] 1 when the whole file was written; 0 otherwise, with an existing file left as it was.
    int writeFile(const char* path, const void* data, int size) override;
    const char* getExtension() override;
    // [any thread] The bytes writeFile writes to path (the program named after the file), into file, for a caller
    // that writes them its own way. False (file empty) for arguments writeFile writes nothing for.
    bool buildFile(const char* path, const void* data, int size, std::vector<uint8_t>& file);

    // [any thread] The four-character unique id that files written and accepted carry.
    void setPluginId(int32_t id) { pluginId_.store(id, std::memory_order_relaxed); }
    int32_t getPluginId() const { return pluginId_.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> pluginId_;
};

// The one global FXP object (plug-in id 0 until the product description sets it).
CPresetFormatFXP* getPresetFormatFXP();

}  // namespace Norix
