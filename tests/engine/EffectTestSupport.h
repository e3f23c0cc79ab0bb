// Helpers of the effect tests: parameters by id, state chunks as byte vectors, and signal measurements.
#pragma once

#include "engine/effect/CMBCPlugin.h"
#include "framework/CPresetChunk.h"
#include "framework/CProperty.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace EffectTest {

inline void setParam(CMBCPlugin& effect, int id, float value)
{
    effect.getParameter(id)->setValue(value);
}

inline float param(CMBCPlugin& effect, int id)
{
    return effect.getParameter(id)->getValue();
}

inline std::vector<uint8_t> hostState(CMBCPlugin& effect)
{
    void* data = nullptr;
    const int size = effect.getChunk(&data);
    if (data == nullptr || size <= 0)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

inline std::vector<uint8_t> presetChunk(CMBCPlugin& effect, int mode, int band)
{
    void* data = nullptr;
    const int size = effect.getChunkFor(mode, band, &data);
    if (data == nullptr || size <= 0)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The chunk rebuilt from its sub-chunks, with edit applied to the list first (names and payloads);
// empty when the chunk does not load.
using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
inline std::vector<uint8_t> rebuild(const std::vector<uint8_t>& chunkBytes, const std::function<void(Entries&)>& edit)
{
    Norix::CPresetChunk in;
    in.setIdent("OXR-MBC-Preset");
    if (in.load(chunkBytes.data(), static_cast<int>(chunkBytes.size())) != Norix::CPresetChunk::kLoadOk)
        return {};
    Entries entries;
    for (int i = 0; i < in.getEntryCount(); ++i) {
        const Norix::CPresetChunk::Entry* e = in.getEntry(i);
        if (std::string(e->name) != "PresetName")
            entries.push_back({e->name, std::vector<uint8_t>(e->data, e->data + e->size)});
    }
    edit(entries);
    Norix::CPresetChunk out;
    out.setIdent("OXR-MBC-Preset");
    for (auto& [name, data] : entries)
        out.addChunk(name.c_str(), data.data(), static_cast<int>(data.size()));
    void* packed = nullptr;
    const int size = out.build(&packed);
    return std::vector<uint8_t>(static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + size);
}

// Bit patterns of every parameter value, in id order.
inline std::vector<uint32_t> valueBits(CMBCPlugin& effect)
{
    std::vector<uint32_t> bits;
    for (int id = 0; id < effect.getParameterCount(); ++id) {
        const float v = effect.getParameter(id)->getValue();
        uint32_t b;
        memcpy(&b, &v, sizeof(b));
        bits.push_back(b);
    }
    return bits;
}

// Index of the largest magnitude.
inline int peakIndex(const float* x, int count)
{
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

} // namespace EffectTest
