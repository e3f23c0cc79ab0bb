// The algorithm context of the library's AAX components, as the description declares it: field i is the i-th
// member (each pointer-sized). The host fills one per plug-in instance and hands it to the render procedure.
#pragma once

#include "platform/aax/AAX_HostInterfaces.h"

#include <cstdint>

class Norix_AAX_Wrapper;

struct NorixAAXContext {
    enum Field : AAX_CFieldIndex {
        kBypassPort = 0,   // data-in port of 4 bytes: the master bypass packets (not read)
        kInputs = 1,       // audio input channels
        kOutputs = 2,      // audio output channels
        kSideChain = 3,    // side-chain channel index in the input array, or 4 bytes of private data (zero)
        kBufferLength = 4, // frames of this call
        kSampleRate = 5,
        kMidiIn = 6,       // MIDI input node for MIDI-driven plug-ins, else 4 bytes of private data
        kTransport = 7,    // MIDI node "Transport"
        kWrapper = 8,      // 8 bytes of private data: the instance's wrapper (written by its ResetFieldData)
        kFieldCount = 9,
    };

    const int32_t* bypassPort;
    float* const* inputs;
    float* const* outputs;
    const int32_t* sideChain;
    const int32_t* bufferLength;
    const float* sampleRate;
    void* midiIn;
    AAX_IMIDINode* transport;
    Norix_AAX_Wrapper* const* wrapper;
};
static_assert(sizeof(NorixAAXContext) == NorixAAXContext::kFieldCount * sizeof(void*));
