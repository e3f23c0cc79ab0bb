/*
 * Keeps the crossover presets in one constant table and hands out rows by checked index, as
 * pointers into static storage that the caller must not free.
 */
#include "engine/crossover/CrossoverPresetTable.h"

namespace DSP {

const CrossoverPreset CrossoverPresetTable[kCrossoverPresetCount] = {
    {"- Select -", 0, {0.0f, 0.0f, 0.0f}},
    {"2 Band Default", 2, {248.0f, 0.0f, 0.0f}},
    {"2 Band Silky", 2, {4027.0f, 0.0f, 0.0f}},
    {"3 Band Default", 3, {125.0f, 3935.0f, 0.0f}},
    {"3 Band Balanced", 3, {248.0f, 2595.0f, 0.0f}},
    {"3 Band Loudness", 3, {60.0f, 8059.0f, 0.0f}},
    {"4 Band Default", 4, {124.0f, 744.0f, 4027.0f}},
    {"4 Band Balanced", 4, {100.0f, 399.0f, 8059.0f}},
    {"4 Band Hifi", 4, {75.0f, 3087.0f, 9809.0f}},
    {"4 Band UltraSub", 4, {50.0f, 242.0f, 5566.0f}},
};

const CrossoverPreset* getCrossoverPreset(int32_t index)
{
    // Index 0 is in range, so it yields the placeholder row with a band count of 0, not null.
    if (index < 0 || index >= kCrossoverPresetCount)
        return nullptr;
    return &CrossoverPresetTable[index];
}

} // namespace DSP
