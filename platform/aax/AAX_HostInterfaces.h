// The host's side of our AAX stand-in, as narrow interfaces: what a plug-in calls on the host while it describes
// itself (collection, effect and component descriptors, property maps), while it runs (controller, automation,
// transport, MIDI nodes) and while it shows its GUI (view container). Hosts implement them; the plug-in never owns
// an object it gets through them.
#pragma once

#include "platform/aax/AAX_Types.h"

#include <cstdint>

class AAX_CEffectParameters;

// ---- Description ----

using AAX_CPropertyValue = int32_t;

// A native render procedure: called on the host's audio thread with the contexts of every instance that uses the
// component, from instancesBegin up to (not including) instancesEnd. Each context is an array of pointer-sized
// fields as the component declared them.
using AAX_CProcessProc = void (*)(void* const instancesBegin[], const void* instancesEnd);
using AAX_CInstanceInitProc = int32_t (*)(const void* instance, int32_t action);
using AAX_CBackgroundProc = int32_t (*)();

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) = 0;
};

// One algorithm component: the fields of its context and its render procedure. A plug-in may describe a
// component, add it to its effect, clear it and describe the next one on the same object.
//
// Field contents the host provides in the context:
//   audio in / out: float** (the stem's channels; auxiliary output stems' channels follow the main output's, in
//                   the order declared)
//   side-chain in: int32_t* (index of the side-chain channel in the input array; 0: none)
//   audio buffer length: int32_t* (frames of the call); sample rate: float*
//   data-in port, private data: a pointer to a block of the declared size (private data starts zeroed and is
//                   filled once by the effect-parameters object's ResetFieldData)
//   MIDI node: AAX_IMIDINode*
class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result Clear() = 0;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;
    virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSampleRate(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) = 0;
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t options) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                   uint32_t channelMask) = 0;
    // A new property map owned by this descriptor; null when the host has none to give.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                             AAX_CInstanceInitProc instanceInit, AAX_CBackgroundProc background,
                                             int32_t* outProcId) = 0;
};

class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;
    // A new component descriptor owned by this descriptor; null when the host has none to give.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    // Adds the component as it is described now (the host keeps its own copy).
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    // A create procedure of the effect: AAX_CreateEffectParametersProc or AAX_CreateEffectGUIProc by kind.
    virtual AAX_Result AddProcPtr(void* proc, AAX_EProcPtrID kind) = 0;
};

class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;
    // A new effect descriptor owned by the collection; null when the host has none to give.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* effect) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

// ---- Running ----

class AAX_ITransport {
public:
    virtual ~AAX_ITransport() = default;
    // [audio thread] Each leaves its output alone when it fails.
    virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const = 0;
};

struct AAX_CMidiPacket {
    uint32_t mTimestamp = 0; // frame within the call
    uint32_t mLength = 0;    // bytes of mData in use
    uint8_t mData[4] = {0, 0, 0, 0};
    bool mIsImmediate = false;
};
struct AAX_CMidiStream {
    uint32_t mBufferSize = 0; // packets
    AAX_CMidiPacket* mBuffer = nullptr;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    // [audio thread] The packets of this call (null: none).
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    // [audio thread] The transport (nodes of the transport kind; null for others).
    virtual AAX_ITransport* GetTransport() = 0;
};

// The host's automation: gestures and value requests. A host answers a value request by handing the value back
// through the effect-parameters object's UpdateParameterNormalizedValue, possibly before the request returns.
class AAX_IAutomationDelegate {
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
};

// The host's controller of one plug-in instance.
class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* rate) const = 0;
    // Writes the host's name into name (capacity bytes at most, terminated).
    virtual AAX_Result GetHostName(char* name, int32_t capacity) const = 0;
    virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
    // [any thread] A packet for a data-in port of the algorithm context.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
    // The instance's transport, for calls outside the render procedures; null when the host has none.
    virtual AAX_ITransport* GetTransport() = 0;
    // The host's automation for this instance; null when it has none.
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;
    // The instance's effect-parameters object (what its GUI works with); null before it exists.
    virtual AAX_CEffectParameters* GetEffectParameters() = 0;
};

// ---- GUI ----

class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0; // AAX_EViewContainerType
    virtual void* GetPtr() = 0;    // the native window (for AAX_eViewContainer_Type_HWND)
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};
