// The per-block argument of NorixOS::process: stereo views over the host's channel buffers, the bus counts, the
// frames of the current (sub-)block and the transport. Built on the adapter's stack for each host block; it only
// points into the host's buffers and allocates nothing.
#pragma once

#include "framework/CStereoBuffer.h"
#include "framework/CTransportInfo.h"

#include <cstdint>

namespace Norix {

class CProcessContext {
public:
    static constexpr int kMaxBusses = 24;

    CProcessContext() = default;
    // [audio thread] Views inputs[i] over inputChannels[2i] and [2i + 1] for i < numInputs, likewise for the
    // outputs. The bus counts are clamped to 0..24 (and to 0 for a null channel array); the transport stays zero.
    CProcessContext(float* const* inputChannels, int numInputs, float* const* outputChannels, int numOutputs,
                    int frames) noexcept;
    ~CProcessContext() = default; // the views own nothing
    CProcessContext(const CProcessContext&) = delete;
    CProcessContext& operator=(const CProcessContext&) = delete;

    // [audio thread] Moves the views in use forward by frames samples (between sub-blocks).
    void advanceInputs(int frames) noexcept;
    void advanceOutputs(int frames) noexcept;

    CStereoBuffer inputs[kMaxBusses];
    CStereoBuffer outputs[kMaxBusses];
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    int32_t frames = 0; // frames to process in this call
    CTransportInfo transport;
};

} // namespace Norix
