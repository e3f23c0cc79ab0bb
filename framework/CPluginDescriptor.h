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
    int32_t inputBusCount = 1;         // stereo inputs
    int32_t outputBusCount = 1;        // stereo outputs; the first is the main output
    int32_t programCount = 1;
    const char* versionText = nullptr;
    int32_t pluginType = kPluginEffect;
    bool hasSidechain = false;         // takes one more (side-chain) input
    int32_t versionNumber = 0;         // major * 65536 + minor * 256 + patch: 0x10206 for "1.2.6"
    int32_t midiChannelCount = 1;      // MIDI channels of MIDI-driven effects and instruments
};

} // namespace Norix
