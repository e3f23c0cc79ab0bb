// The ten crossover presets the editor offers: a band count and up to three split frequencies (low to high; only
// the first bandCount - 1 are used). Row 0 is "- Select -".
#pragma once

#include <cstdint>

namespace DSP {

struct CrossoverPreset {
    const char* name;
    int32_t bandCount;
    float frequencies[3];
};

constexpr int32_t kCrossoverPresetCount = 10;

extern const CrossoverPreset CrossoverPresetTable[kCrossoverPresetCount];

// The row for index 0..9; null otherwise.
const CrossoverPreset* getCrossoverPreset(int32_t index);

} // namespace DSP
