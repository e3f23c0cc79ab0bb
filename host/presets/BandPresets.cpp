/*
 * Tells whole presets from band presets by the named chunks in their container, and merges a band
 * preset into a whole state by passing both through a temporary effect. The merge works on chunk
 * bytes alone, so the caller reads the preset file first.
 */
#include "host/presets/BandPresets.h"

#include "engine/effect/CMBCPlugin.h"
#include "framework/CPresetChunk.h"
#include "host/parameters/ProductParameters.h"
#include "host/presets/PresetFile.h"

#include <cstdio>
#include <memory>

namespace Host {

namespace {

constexpr const char* kContainerIdent = "OXR-MBC-Preset";

} // namespace

PresetKind presetKindOf(const std::string& path)
{
    std::vector<uint8_t> chunk;
    std::string ignored;
    // The message is dropped because an unreadable file and another plug-in's preset both simply
    // count as Other.
    if (!readProgramChunk(path, static_cast<uint32_t>(kProductUniqueId), chunk, ignored))
        return PresetKind::Other;
    Norix::CPresetChunk container;
    container.setIdent(kContainerIdent);
    if (container.load(chunk.data(), static_cast<int>(chunk.size())) != Norix::CPresetChunk::kLoadOk)
        return PresetKind::Other;
    void* data = nullptr;
    // A whole preset carries the settings of the whole effect; a band preset only those of a band.
    if (container.findChunk("Multiband", &data) > 0 && data != nullptr)
        return PresetKind::Whole;
    // Reached only without a filled "Multiband" chunk, so a container with both counts as whole.
    // Tries Comp1, DPC1, DPC1Patt, then Comp2 and so on; one filled chunk is enough.
    for (int band = 1; band <= kPresetBands; ++band)
        for (const char* group : {"Comp%d", "DPC%d", "DPC%dPatt"}) {
            char name[24];
            std::snprintf(name, sizeof name, group, band);
            data = nullptr;
            if (container.findChunk(name, &data) > 0 && data != nullptr)
                return PresetKind::Band;
        }
    return PresetKind::Other;
}

bool stateWithBandPreset(const std::vector<uint8_t>& state, const std::vector<uint8_t>& bandChunk, int band,
                         std::vector<uint8_t>& merged)
{
    if (band < 1 || band > kPresetBands || state.empty() || bandChunk.empty())
        return false;
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    // The order matters: the state goes in first and the band's chunk on top of it.
    if (!effect->loadState(state.data(), static_cast<int>(state.size()), false) ||
        !effect->setChunkFor(band, bandChunk.data(), static_cast<int>(bandChunk.size())))
        return false;
    void* data = nullptr;
    const int size = effect->getChunk(&data);
    if (size <= 0 || data == nullptr)
        return false;
    // Copied before the effect that supplied the bytes is destroyed on return.
    merged.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

} // namespace Host
