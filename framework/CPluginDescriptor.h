// The product record of one plug-in that the library offers. Its texts point at static strings.
#pragma once

#include <cstdint>

namespace Norix {

enum PluginType : int32_t { kPluginEffect = 1000, kPluginMidiEffect = 1001, kPluginInstrument = 1002 };

struct CPluginDescriptor {
    int32_t uniqueId = 0;              // four-character code
    const char* name = nullptr;
    const char* suiteName = nullptr;
    const char* vendorName = nullptr;
    int32_t reserved1 = 1;
    int32_t numBusses = 1;
    int32_t reserved2 = 1;
    const char* versionText = nullptr;
    int32_t pluginType = kPluginEffect;
    bool sidechain = false;
    int32_t versionNumber = 0;         // 0x10206 for "1.2.6"
    int32_t reserved3 = 1;
};

} // namespace Norix
