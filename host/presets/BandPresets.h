// Band presets: a band's compressor settings ("comps/") or DPC pattern ("dpc/"), saved from one band of the OXR
// effect's editor and loaded into any band. Hosts reach a band only through the effect's whole state, so a band
// preset reaches a loaded plug-in as its state with the band preset in it, put there by the effect's own code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

// The bands a band preset can go into: 1 to kPresetBands.
constexpr int kPresetBands = 4;

enum class PresetKind {
    Whole,  // the whole effect
    Band,   // one band's compressor settings or DPC pattern
    Other,  // not a preset of the OXR effect that can be read (left to the format's loader to refuse)
};

// [main thread] What the program file (.fxp) at path holds.
PresetKind presetKindOf(const std::string& path);

// [main thread] The effect's whole state (a chunk as its getChunk gives) with the band preset's chunk loaded into
// band (1 to kPresetBands), the other bands and settings as they were: an effect linked in loads the state, then
// the band preset the way its editor does, and gives its state back. False when either chunk does not load.
bool stateWithBandPreset(const std::vector<uint8_t>& state, const std::vector<uint8_t>& bandChunk, int band,
                         std::vector<uint8_t>& merged);

} // namespace Host
