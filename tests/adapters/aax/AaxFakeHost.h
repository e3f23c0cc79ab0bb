// Recording fakes of the AAX host side for tests: a description collection with effect and component
// descriptors and property maps that record what the library declares; a controller with transport, automation
// (which hands every value request straight back to the instance, as hosts do), packets and latency; MIDI nodes;
// a view container; and an Instance that initialises one wrapper and renders it through the registered procedures.
#pragma once

#include "adapters/PluginFactory.h"
#include "adapters/aax/NorixAAXContext.h"
#include "adapters/aax/NorixAAXRender.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/CPluginDescriptor.h"
#include "platform/aax/AAX_HostInterfaces.h"

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace AaxFake {

// ---- Description ----

class PropertyMap : public AAX_IPropertyMap {
public:
    AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) override;
    std::vector<std::pair<int32_t, int32_t>> properties;
};

// What one AddComponent saw.
struct ComponentRecord {
    std::vector<std::string> fields; // "AudioIn 1", "PrivateData 3 4 0", "AuxOutputStem 0 65538 X Out2", ...
    std::vector<std::pair<int32_t, int32_t>> properties; // of the component's last property map
    AAX_CProcessProc proc = nullptr;
    bool procHadThatMap = false; // the procedure was registered with that property map
};

class Component : public AAX_IComponentDescriptor {
public:
    AAX_Result Clear() override;
    AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
    AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) override;
    AAX_Result AddSideChainIn(AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
    AAX_Result AddSampleRate(AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) override;
    AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t options) override;
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                           uint32_t channelMask) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                     AAX_CInstanceInitProc instanceInit, AAX_CBackgroundProc background,
                                     int32_t* outProcId) override;

    ComponentRecord snapshot() const;
    bool givePropertyMaps = true;

private:
    std::vector<std::string> fields_;
    std::vector<std::unique_ptr<PropertyMap>> maps_;
    PropertyMap* lastMap_ = nullptr;
    AAX_CProcessProc proc_ = nullptr;
    AAX_IPropertyMap* procMap_ = nullptr;
};

class Effect : public AAX_IEffectDescriptor {
public:
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
    AAX_Result AddName(const char* name) override;
    AAX_Result AddCategory(uint32_t category) override;
    AAX_Result AddProcPtr(void* proc, AAX_EProcPtrID kind) override;

    bool giveComponents = true;
    bool givePropertyMaps = true;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::vector<ComponentRecord> components;
    std::vector<std::pair<void*, AAX_EProcPtrID>> procs;

private:
    std::vector<std::unique_ptr<Component>> descriptors_;
};

class Collection : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* effect) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetPackageVersion(uint32_t version) override;

    // Host behaviour: how many effect descriptors it gives (-1: any number), which of them give no component
    // descriptor (by order of creation), whether NewDescriptor throws, and what AddEffect answers.
    int descriptorsToGive = -1;
    std::vector<int> withoutComponents;
    bool throwOnNewDescriptor = false;
    AAX_Result addEffectAnswer = AAX_SUCCESS;

    std::vector<std::pair<std::string, Effect*>> effects; // as added
    std::vector<std::string> manufacturers;
    std::vector<std::string> packages;
    std::vector<uint32_t> versions;
    std::vector<std::unique_ptr<Effect>> descriptors;
};

// ---- Running ----

class Transport : public AAX_ITransport {
public:
    AAX_Result GetCurrentTempo(double* bpm) const override;
    AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override;
    AAX_Result IsTransportPlaying(bool* playing) const override;
    AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const override;

    bool answers = true; // false: every call fails and leaves its output alone
    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = true;
    int64_t location = 0;
};

class MidiNode : public AAX_IMIDINode {
public:
    AAX_CMidiStream* GetNodeBuffer() override;
    AAX_ITransport* GetTransport() override { return transport; }
    void setPackets(std::vector<AAX_CMidiPacket> list);

    AAX_ITransport* transport = nullptr;

private:
    std::vector<AAX_CMidiPacket> packets_;
    AAX_CMidiStream stream_;
};

// The host's automation: records touches, value requests and releases, and hands each value request back to the
// instance at once (UpdateParameterNormalizedValue, source Parameter), before the request returns.
class Automation : public AAX_IAutomationDelegate {
public:
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;
    AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) override;

    std::vector<std::string> log() const;
    void clear();

    AAX_CEffectParameters* instance = nullptr;
    bool echo = true;
    // Runs inside every value request, before the echo (another thread's update arriving meanwhile).
    std::function<void()> duringRequest;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
};

class Controller : public AAX_IController {
public:
    AAX_Result GetSampleRate(float* rate) const override;
    AAX_Result GetHostName(char* name, int32_t capacity) const override;
    AAX_Result SetSignalLatency(int32_t samples) override;
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override;
    AAX_ITransport* GetTransport() override { return &transport; }
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return &automation; }
    AAX_CEffectParameters* GetEffectParameters() override { return effectParameters; }

    std::vector<int32_t> latencies() const;
    // Packets posted to a field: their 4 bytes as int32 each.
    std::vector<int32_t> packets(AAX_CFieldIndex field) const;

    float sampleRate = 44100.0f;
    std::string hostName = "Fake Host";
    Transport transport;
    Automation automation;
    AAX_CEffectParameters* effectParameters = nullptr;

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> latencies_;
    std::vector<std::pair<AAX_CFieldIndex, int32_t>> packets_;
};

// ---- GUI ----

class ViewContainer : public AAX_IViewContainer {
public:
    int32_t GetType() override { return type; }
    void* GetPtr() override { return window; }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }

    int32_t type = AAX_eViewContainer_Type_HWND;
    void* window = reinterpret_cast<void*>(static_cast<uintptr_t>(0x4A00017));
    std::vector<AAX_Point> sizes;
};

// ---- The effect ----

// While it lives, the plug-in factory makes the framework's test plug-in (TestHost::TestPlugin: host parameters
// "gain", "mute", "mix"; no bypass property), or nothing at all.
class FactoryScope {
public:
    enum class Make { TestPlugin, Nothing };
    explicit FactoryScope(Make make);
    explicit FactoryScope(PluginFactoryHook hook);
    ~FactoryScope();
    FactoryScope(const FactoryScope&) = delete;
    FactoryScope& operator=(const FactoryScope&) = delete;
};

// A descriptor for the test plug-in.
Norix::CPluginDescriptor testDescriptor(int32_t pluginType = Norix::kPluginEffect, bool sideChain = false);

// ---- One plug-in instance ----

// The render procedure registered for a layout.
AAX_CProcessProc procedureFor(NorixAAXLayout layout);

// A wrapper (for the product at position 0, or for a descriptor of the test's own) initialised with a fake
// controller, its private data filled; render() builds the context as a host does and calls the procedure.
class Instance {
public:
    explicit Instance(float sampleRate = 44100.0f);
    explicit Instance(const Norix::CPluginDescriptor& descriptor, float sampleRate = 44100.0f);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    Norix_AAX_Wrapper* wrapper() const { return wrapper_; }
    Norix::NorixOS* plugin() const { return wrapper_->getPlugin(); }
    AAX_Result initResult() const { return initResult_; }

    // The context of a call (what render() hands over).
    NorixAAXContext context(float* const* inputs, float* const* outputs, int frames);
    // [audio thread] One render call of frames frames.
    void render(NorixAAXLayout layout, float* const* inputs, float* const* outputs, int frames);

    // State chunk through the host's calls (size, then chunk); empty when refused.
    std::vector<char> saveChunk();
    // SetChunk with a record holding data; its answer.
    AAX_Result loadChunk(const std::vector<char>& data);

    Controller controller;
    MidiNode transportNode;
    MidiNode midiIn;
    bool withMidiNode = false;   // field 6 holds midiIn (else 4 bytes of private data)
    int32_t sideChainIndex = 0;  // field 3

private:
    void initialise(Norix_AAX_Wrapper* wrapper);

    Norix_AAX_Wrapper* wrapper_ = nullptr;
    AAX_Result initResult_ = AAX_SUCCESS;
    int32_t bypassPort_ = 0;
    int32_t privateMidi_ = 0;
    int32_t frames_ = 0;
    float rate_ = 44100.0f;
    Norix_AAX_Wrapper* wrapperSlot_ = nullptr; // the 8 bytes of field 8
};

// A chunk record of recordBytes bytes (header + room), zeroed, for GetChunk/SetChunk.
struct ChunkRecord {
    explicit ChunkRecord(int32_t dataBytes);
    AAX_SPlugInChunk* chunk() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()); }
    int32_t size() const { return static_cast<int32_t>(bytes.size()); }
    std::vector<char> data() const;
    std::vector<char> bytes;
};

} // namespace AaxFake
