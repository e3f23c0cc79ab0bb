// The VST 2 bank file (".fxb"): a 160-byte header, then the chunk.
// Files carry the plug-in's unique id; files of another id are refused.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/CFileFormat.h"

namespace Norix {

class CPresetFormatFXB : public CFileFormat {
public:
    explicit CPresetFormatFXB(int32_t pluginId = 0) : pluginId_(pluginId) {}

    // [any thread] 1 with *data and *size set when a chunk of this plug-in id was read; 0 with both untouched
    // for a missing, foreign, truncated or damaged file.
    int readFile(const char* path, void** data, int* size) override;
    // [any thread] 1 when the whole file was written; 0 otherwise, with an existing file left as it was.
    int writeFile(const char* path, const void* data, int size) override;
    const char* getExtension() override;

    // [any thread] The four-character unique id that files written and accepted carry.
    void setPluginId(int32_t id) { pluginId_.store(id, std::memory_order_relaxed); }
    int32_t getPluginId() const { return pluginId_.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> pluginId_;
};

// The one global FXB object (plug-in id 0 until the product description sets it).
CPresetFormatFXB* getPresetFormatFXB();

}  // namespace Norix
