// The factory presets the plug-in carries in its resource archive (under "presets/"), as oxr-render lists them
// and finds them by name: whole presets ("Presets/", by category), band compressor presets ("comps/") and band
// DPC patterns ("dpc/", by category).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Host {

struct FactoryPreset {
    enum Kind { kWhole, kBandCompressor, kBandDpc };
    std::string entry; // in the archive: "presets/Presets/Mastering/Gentle Glue.fxp"
    std::string name;  // as oxr-render names it: "Mastering/Gentle Glue", "comps/Brickwall", "dpc/Pump/Soft Duck"
    Kind kind = kWhole;
};

// [main thread] The factory presets in the archive's order (none when the program carries no archive).
std::vector<FactoryPreset> factoryPresets();

// [main thread] The factory preset text names: its name, its path under "presets/" (with or without ".fxp"),
// or its last part when no other preset has that part. False when none does, or when the last part is shared
// (matches then lists the presets that share it).
bool findFactoryPreset(const std::string& text, FactoryPreset& preset, std::vector<std::string>* matches = nullptr);

// [main thread] The preset file's bytes from the archive; false when they cannot be read.
bool readFactoryPreset(const FactoryPreset& preset, std::vector<uint8_t>& bytes);

// [main thread] --list-presets: every factory preset by kind and category, and the preset folder the plug-in
// uses (presetFolder, '/'-separated) with whether they are installed there.
void printFactoryPresets(std::ostream& out, const std::string& presetFolder);

} // namespace Host
