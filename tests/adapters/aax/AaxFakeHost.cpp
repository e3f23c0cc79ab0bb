#include "tests/adapters/aax/AaxFakeHost.h"

#include "adapters/PluginFactory.h"
#include "tests/testhost/TestPlugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace AaxFake {

namespace {

std::string text(const char* s)
{
    return s != nullptr ? s : "(null)";
}

} // namespace

// ---- Description ----

AAX_Result PropertyMap::AddProperty(int32_t property, AAX_CPropertyValue value)
{
    properties.emplace_back(property, value);
    return AAX_SUCCESS;
}

AAX_Result Component::Clear()
{
    fields_.clear();
    lastMap_ = nullptr;
    proc_ = nullptr;
    procMap_ = nullptr;
    return AAX_SUCCESS;
}

AAX_Result Component::AddAudioIn(AAX_CFieldIndex field)
{
    fields_.push_back("AudioIn " + std::to_string(field));
    return AAX_SUCCESS;
}

AAX_Result Component::AddAudioOut(AAX_CFieldIndex field)
{
    fields_.push_back("AudioOut " + std::to_string(field));
    return AAX_SUCCESS;
}

AAX_Result Component::AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name)
{
    fields_.push_back("AuxOutputStem " + std::to_string(field) + " " + std::to_string(stemFormat) + " " + text(name));
    return AAX_SUCCESS;
}

AAX_Result Component::AddSideChainIn(AAX_CFieldIndex field)
{
    fields_.push_back("SideChainIn " + std::to_string(field));
    return AAX_SUCCESS;
}

AAX_Result Component::AddAudioBufferLength(AAX_CFieldIndex field)
{
    fields_.push_back("AudioBufferLength " + std::to_string(field));
    return AAX_SUCCESS;
}

AAX_Result Component::AddSampleRate(AAX_CFieldIndex field)
{
    fields_.push_back("SampleRate " + std::to_string(field));
    return AAX_SUCCESS;
}

AAX_Result Component::AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type)
{
    fields_.push_back("DataInPort " + std::to_string(field) + " " + std::to_string(packetSize) + " " +
                      std::to_string(type));
    return AAX_SUCCESS;
}

AAX_Result Component::AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t options)
{
    fields_.push_back("PrivateData " + std::to_string(field) + " " + std::to_string(dataSize) + " " +
                      std::to_string(options));
    return AAX_SUCCESS;
}

AAX_Result Component::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                  uint32_t channelMask)
{
    fields_.push_back("MIDINode " + std::to_string(field) + " " + std::to_string(type) + " " + text(name) + " " +
                      std::to_string(channelMask));
    return AAX_SUCCESS;
}

AAX_IPropertyMap* Component::NewPropertyMap()
{
    if (!givePropertyMaps)
        return nullptr;
    maps_.push_back(std::make_unique<PropertyMap>());
    lastMap_ = maps_.back().get();
    return lastMap_;
}

AAX_Result Component::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                            AAX_CInstanceInitProc instanceInit, AAX_CBackgroundProc background,
                                            int32_t* outProcId)
{
    proc_ = proc;
    procMap_ = properties;
    fields_.push_back(std::string("ProcessProc") + (instanceInit != nullptr ? " init" : "") +
                      (background != nullptr ? " background" : "") + (outProcId != nullptr ? " id" : ""));
    return AAX_SUCCESS;
}

ComponentRecord Component::snapshot() const
{
    ComponentRecord record;
    record.fields = fields_;
    if (lastMap_ != nullptr)
        record.properties = lastMap_->properties;
    record.proc = proc_;
    record.procHadThatMap = proc_ != nullptr && procMap_ == lastMap_;
    return record;
}

AAX_IComponentDescriptor* Effect::NewComponentDescriptor()
{
    if (!giveComponents)
        return nullptr;
    descriptors_.push_back(std::make_unique<Component>());
    descriptors_.back()->givePropertyMaps = givePropertyMaps;
    return descriptors_.back().get();
}

AAX_Result Effect::AddComponent(AAX_IComponentDescriptor* component)
{
    auto* fake = dynamic_cast<Component*>(component);
    if (fake == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    components.push_back(fake->snapshot());
    return AAX_SUCCESS;
}

AAX_Result Effect::AddName(const char* name)
{
    names.push_back(text(name));
    return AAX_SUCCESS;
}

AAX_Result Effect::AddCategory(uint32_t category)
{
    categories.push_back(category);
    return AAX_SUCCESS;
}

AAX_Result Effect::AddProcPtr(void* proc, AAX_EProcPtrID kind)
{
    procs.emplace_back(proc, kind);
    return AAX_SUCCESS;
}

AAX_IEffectDescriptor* Collection::NewDescriptor()
{
    if (throwOnNewDescriptor)
        throw std::runtime_error("the host's collection failed");
    const int index = static_cast<int>(descriptors.size());
    if (descriptorsToGive >= 0 && index >= descriptorsToGive)
        return nullptr;
    descriptors.push_back(std::make_unique<Effect>());
    if (std::find(withoutComponents.begin(), withoutComponents.end(), index) != withoutComponents.end())
        descriptors.back()->giveComponents = false;
    return descriptors.back().get();
}

AAX_Result Collection::AddEffect(const char* effectId, AAX_IEffectDescriptor* effect)
{
    effects.emplace_back(text(effectId), dynamic_cast<Effect*>(effect));
    return addEffectAnswer;
}

AAX_Result Collection::SetManufacturerName(const char* name)
{
    manufacturers.push_back(text(name));
    return AAX_SUCCESS;
}

AAX_Result Collection::AddPackageName(const char* name)
{
    packages.push_back(text(name));
    return AAX_SUCCESS;
}

AAX_Result Collection::SetPackageVersion(uint32_t version)
{
    versions.push_back(version);
    return AAX_SUCCESS;
}

// ---- Running ----

AAX_Result Transport::GetCurrentTempo(double* bpm) const
{
    if (!answers)
        return AAX_ERROR_NULL_OBJECT;
    *bpm = tempo;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentMeter(int32_t* num, int32_t* den) const
{
    if (!answers)
        return AAX_ERROR_NULL_OBJECT;
    *num = numerator;
    *den = denominator;
    return AAX_SUCCESS;
}

AAX_Result Transport::IsTransportPlaying(bool* isPlaying) const
{
    if (!answers)
        return AAX_ERROR_NULL_OBJECT;
    *isPlaying = playing;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentNativeSampleLocation(int64_t* where) const
{
    if (!answers)
        return AAX_ERROR_NULL_OBJECT;
    *where = location;
    return AAX_SUCCESS;
}

AAX_CMidiStream* MidiNode::GetNodeBuffer()
{
    stream_.mBufferSize = static_cast<uint32_t>(packets_.size());
    stream_.mBuffer = packets_.empty() ? nullptr : packets_.data();
    return &stream_;
}

void MidiNode::setPackets(std::vector<AAX_CMidiPacket> list)
{
    packets_ = std::move(list);
}

AAX_Result Automation::TouchParameter(AAX_CParamID id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back("touch " + text(id));
    return AAX_SUCCESS;
}

AAX_Result Automation::ReleaseParameter(AAX_CParamID id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back("release " + text(id));
    return AAX_SUCCESS;
}

AAX_Result Automation::PostSetValueRequest(AAX_CParamID id, double normalizedValue)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        char value[32];
        std::snprintf(value, sizeof value, "%.3f", normalizedValue);
        log_.push_back("set " + text(id) + " " + value);
    }
    if (duringRequest)
        duringRequest();
    if (echo && instance != nullptr)
        instance->UpdateParameterNormalizedValue(id, normalizedValue, AAX_eUpdateSource_Parameter);
    return AAX_SUCCESS;
}

std::vector<std::string> Automation::log() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void Automation::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

AAX_Result Controller::GetSampleRate(float* rate) const
{
    *rate = sampleRate;
    return AAX_SUCCESS;
}

AAX_Result Controller::GetHostName(char* name, int32_t capacity) const
{
    if (name == nullptr || capacity <= 0)
        return AAX_ERROR_NULL_OBJECT;
    std::snprintf(name, static_cast<size_t>(capacity), "%s", hostName.c_str());
    return AAX_SUCCESS;
}

AAX_Result Controller::SetSignalLatency(int32_t samples)
{
    std::lock_guard<std::mutex> lock(mutex_);
    latencies_.push_back(samples);
    return AAX_SUCCESS;
}

AAX_Result Controller::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size)
{
    int32_t value = 0;
    std::memcpy(&value, data, std::min<size_t>(size, sizeof value));
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.emplace_back(field, value);
    return AAX_SUCCESS;
}

std::vector<int32_t> Controller::latencies() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return latencies_;
}

std::vector<int32_t> Controller::packets(AAX_CFieldIndex field) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int32_t> out;
    for (const auto& p : packets_)
        if (p.first == field)
            out.push_back(p.second);
    return out;
}

// ---- The effect ----

namespace {

Norix::NorixOS* makeTestPlugin(Norix::NorixCallback* host, int32_t)
{
    return new TestHost::TestPlugin(host, 4096);
}

Norix::NorixOS* makeNothing(Norix::NorixCallback*, int32_t)
{
    return nullptr;
}

} // namespace

FactoryScope::FactoryScope(Make make)
{
    setPluginFactoryHookForTests(make == Make::TestPlugin ? makeTestPlugin : makeNothing);
}

FactoryScope::FactoryScope(PluginFactoryHook hook)
{
    setPluginFactoryHookForTests(hook);
}

FactoryScope::~FactoryScope()
{
    setPluginFactoryHookForTests(nullptr);
}

Norix::CPluginDescriptor testDescriptor(int32_t pluginType, bool sideChain)
{
    Norix::CPluginDescriptor d;
    d.uniqueId = 0x54737450; // 'TstP'
    d.name = "Test Plug";
    d.suiteName = "Tests";
    d.vendorName = "Tester";
    d.versionText = "0.0.1";
    d.pluginType = pluginType;
    d.hasSidechain = sideChain;
    return d;
}

// ---- One plug-in instance ----

AAX_CProcessProc procedureFor(NorixAAXLayout layout)
{
    switch (layout) {
    case NorixAAXLayout::MonoMono:
        return processAlgorithmMonoMono;
    case NorixAAXLayout::MonoStereo:
        return processAlgorithmMonoStereo;
    case NorixAAXLayout::StereoStereo:
        break;
    }
    return processAlgorithmStereoStereo;
}

Instance::Instance(float sampleRate) : rate_(sampleRate)
{
    controller.sampleRate = sampleRate;
    initialise(static_cast<Norix_AAX_Wrapper*>(kNorixAAXCreateEffectParameters[0]()));
}

Instance::Instance(const Norix::CPluginDescriptor& descriptor, float sampleRate) : rate_(sampleRate)
{
    controller.sampleRate = sampleRate;
    initialise(new Norix_AAX_Wrapper(descriptor));
}

void Instance::initialise(Norix_AAX_Wrapper* wrapper)
{
    wrapper_ = wrapper;
    transportNode.transport = &controller.transport;
    controller.effectParameters = wrapper_;
    controller.automation.instance = wrapper_;
    initResult_ = wrapper_->Initialize(&controller);
    wrapper_->ResetFieldData(NorixAAXContext::kWrapper, &wrapperSlot_, sizeof wrapperSlot_);
}

Instance::~Instance()
{
    wrapper_->Release();
}

NorixAAXContext Instance::context(float* const* inputs, float* const* outputs, int frames)
{
    frames_ = frames;
    NorixAAXContext c{};
    c.bypassPort = &bypassPort_;
    c.inputs = inputs;
    c.outputs = outputs;
    c.sideChain = &sideChainIndex;
    c.bufferLength = &frames_;
    c.sampleRate = &rate_;
    c.midiIn = withMidiNode ? static_cast<void*>(static_cast<AAX_IMIDINode*>(&midiIn)) : &privateMidi_;
    c.transport = &transportNode;
    c.wrapper = &wrapperSlot_;
    return c;
}

void Instance::render(NorixAAXLayout layout, float* const* inputs, float* const* outputs, int frames)
{
    NorixAAXContext c = context(inputs, outputs, frames);
    void* instances[1] = {&c};
    procedureFor(layout)(instances, instances + 1);
}

std::vector<char> Instance::saveChunk()
{
    uint32_t size = 0;
    if (wrapper_->GetChunkSize(Norix_AAX_Wrapper::kChunkId, &size) != AAX_SUCCESS || size == 0)
        return {};
    ChunkRecord record(static_cast<int32_t>(size));
    if (wrapper_->GetChunk(Norix_AAX_Wrapper::kChunkId, record.chunk(), record.size()) != AAX_SUCCESS)
        return {};
    return record.data();
}

AAX_Result Instance::loadChunk(const std::vector<char>& data)
{
    ChunkRecord record(static_cast<int32_t>(data.size()));
    record.chunk()->fSize = static_cast<int32_t>(data.size());
    record.chunk()->fVersion = 1;
    record.chunk()->fChunkID = Norix_AAX_Wrapper::kChunkId;
    if (!data.empty())
        std::memcpy(record.chunk()->fData, data.data(), data.size());
    return wrapper_->SetChunk(Norix_AAX_Wrapper::kChunkId, record.chunk(), record.size());
}

ChunkRecord::ChunkRecord(int32_t dataBytes) : bytes(static_cast<size_t>(AAX_kChunkHeaderSize + dataBytes), 0) {}

std::vector<char> ChunkRecord::data() const
{
    const auto* c = reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data());
    const size_t n = std::clamp<size_t>(static_cast<size_t>(std::max(c->fSize, 0)), 0,
                                        bytes.size() - AAX_kChunkHeaderSize);
    return std::vector<char>(bytes.begin() + AAX_kChunkHeaderSize, bytes.begin() + AAX_kChunkHeaderSize + n);
}

} // namespace AaxFake
