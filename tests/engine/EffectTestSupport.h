// Helpers of the effect tests: parameters by id, state chunks as byte vectors, and signal measurements.
#pragma once

#include "engine/effect/CMBCPlugin.h"
#include "framework/CProperty.h"

#include <cmath>
#include <cstdint>
#include <cstring>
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
