/*
 * Connects one effect instance to the AAX host. EffectInit comes first: it creates the effect and
 * fills parameterIds_, which maps host indices to AAX ids for everything after it. An edit in the
 * effect goes out through setParameterAutomated and comes back through
 * UpdateParameterNormalizedValue, where sendingIndex_ identifies it as the wrapper's own. Saving
 * takes two calls, GetChunkSize to copy the state and GetChunk to write that copy, while SetChunk
 * loads a state and then mirrors it into the AAX parameters. Calls that reconfigure the effect
 * hold gate_ against the audio thread.
 */
#include "adapters/aax/Norix_AAX_Wrapper.h"

#include "adapters/PluginFactory.h"
#include "framework/CPluginDescriptorList.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "platform/aax/AAX_ChunkRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr const char* kMasterBypassName = "Master Bypass";
constexpr int kHostNameLength = 63;
constexpr float kDefaultTempo = 10.0f;

// Exact, case-sensitive match on either spelling.
bool isBypassKey(const char* key)
{
    return std::strcmp(key, "kBypass") == 0 || std::strcmp(key, "Bypass") == 0;
}

} // namespace

Norix_AAX_Wrapper::Norix_AAX_Wrapper(const Norix::CPluginDescriptor& descriptor) : descriptor_(descriptor)
{
    // The platform's chunks take the indices from 0, so the wrapper's chunk gets the next one:
    // with one platform chunk, ownChunkIndex_ is 1 and GetNumberOfChunks answers 2.
    int32_t platformChunks = 0;
    AAX_CEffectParameters::GetNumberOfChunks(&platformChunks);
    ownChunkIndex_ = platformChunks;
}

Norix_AAX_Wrapper::~Norix_AAX_Wrapper()
{
    // Deleted in the destructor body, while the members are still alive, because the effect was
    // given this object as its callback.
    delete plugin_;
    plugin_ = nullptr;
}

const char* Norix_AAX_Wrapper::getParameterId(int hostIndex) const
{
    // Negative indices must give null: sendingIndex_ rests at -1 and
    // UpdateParameterNormalizedValue passes it here unchecked. The returned pointer belongs to
    // parameterIds_.
    if (hostIndex < 0 || hostIndex >= getParameterCount())
        return nullptr;
    return parameterIds_[static_cast<size_t>(hostIndex)].c_str();
}

// ---- Initialisation ----

AAX_Result Norix_AAX_Wrapper::EffectInit()
{
    if (plugin_ != nullptr)
        return AAX_SUCCESS; // initialised once
    try {
        plugin_ = createPluginInstance(this, descriptor_.uniqueId);
    } catch (const std::bad_alloc&) {
        plugin_ = nullptr;
    }
    if (plugin_ == nullptr)
        return AAX_ERROR_NULL_OBJECT; // the wrapper needs an effect for everything it does
    try {
        const int count = std::max(plugin_->getHostParameterCount(), 0);
        // Every host index gets an entry, so a missing property leaves an empty id in its place
        // and does not shift the ids after it.
        parameterIds_.assign(static_cast<size_t>(count), std::string());
        masterBypassId_ = AAX_MASTER_BYPASS_ID;
        for (int i = 0; i < count; ++i) {
            Norix::CProperty* property = plugin_->getHostParameter(i);
            if (property == nullptr)
                continue;
            const char* key = property->getKey() != nullptr ? property->getKey() : "";
            // If several properties carry a bypass key, the last one wins.
            if (isBypassKey(key)) {
                bypassProperty_ = property;
                masterBypassId_ = key;
            }
            parameterIds_[static_cast<size_t>(i)] = key;
            // The effect's parameters travel inside 'dAUD' only.
            FilterParameterIDOnSave(key);
            // The key is both id and name. With a linear taper from 0 to 1 the parameter's real
            // value equals the normalized one, so 0.25 means 0.25 on both sides.
            AddParameter(new AAX_CParameter<float>(key, key, property->getNormalizedValue(),
                                                   AAX_CLinearTaperDelegate<float>(0.0f, 1.0f),
                                                   AAX_CNumberDisplayDelegate<float, 2>(), true));
        }
        // An effect without a bypass property gets a two-step parameter of the wrapper's own. It
        // has no entry in parameterIds_, so calls by host index never reach it;
        // UpdateParameterNormalizedValue turns it into setBypass.
        if (bypassProperty_ == nullptr) {
            auto* bypass = new AAX_CParameter<bool>(AAX_MASTER_BYPASS_ID, kMasterBypassName, false,
                                                    AAX_CBinaryTaperDelegate<bool>(),
                                                    AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
            bypass->SetNumberOfSteps(2);
            bypass->SetType(AAX_eParameterType_Discrete);
            AddParameter(bypass);
        }
        // Must follow the loop, since only then is masterBypassId_ final.
        RegisterPacket(masterBypassId_.c_str(), NorixAAXContext::kBypassPort);

        float rate = 44100.0f;
        if (Controller() != nullptr) {
            float hostRate = 0.0f;
            // 44100 stands unless the host reports a usable rate. NaN already fails the comparison
            // with zero; infinity passes it and needs the isfinite test.
            if (Controller()->GetSampleRate(&hostRate) == AAX_SUCCESS && hostRate > 0.0f && std::isfinite(hostRate))
                rate = hostRate;
        }
        receivesMidi_ = descriptor_.pluginType == Norix::kPluginMidiEffect ||
                        descriptor_.pluginType == Norix::kPluginInstrument;
        int32_t platformChunks = 0;
        // The qualified call matters: the override would count the wrapper's chunk as well and
        // move its index up by one.
        AAX_CEffectParameters::GetNumberOfChunks(&platformChunks);
        ownChunkIndex_ = platformChunks;

        // What rendering uses, made now so that it never allocates.
        events_.reserve(kEventCapacity);
        monoOut_.allocate(kMonoPieceFrames);
        // A failed allocation shows here as a null left channel; throwing sends it through the
        // same cleanup as the other allocations.
        if (monoOut_.left() == nullptr)
            throw std::bad_alloc();

        CProcessGate::ControlScope scope(gate_);
        plugin_->setSampleRate(rate);
        plugin_->setBlockSize(kBlockSize);
    } catch (const std::bad_alloc&) {
        // Without an effect the wrapper counts as not initialised. bypassProperty_ is cleared too,
        // because it pointed into the deleted effect.
        delete plugin_;
        plugin_ = nullptr;
        bypassProperty_ = nullptr;
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_SUCCESS;
}

// ---- Parameters ----

AAX_Result Norix_AAX_Wrapper::GetMasterBypassParameter(std::string* id) const
{
    if (bypassProperty_ == nullptr)
        return AAX_CEffectParameters::GetMasterBypassParameter(id);
    if (id == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *id = masterBypassId_;
    return AAX_SUCCESS;
}

AAX_Result Norix_AAX_Wrapper::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source)
{
    if (source == AAX_eUpdateSource_Chunk || id == nullptr)
        return AAX_SUCCESS; // the effect's parameters come back with its own chunk
    // The host hands back a value the wrapper is sending right now: the effect has it already.
    const int sending = sendingIndex_.load(std::memory_order_acquire);
    const char* sendingId = getParameterId(sending);
    // Compared by text, since the host passes an id and not an index. While index 3 is being sent,
    // only the id of parameter 3 counts as an echo; updates of other parameters still reach the
    // effect. At rest sendingId is null and nothing is an echo.
    const bool echo = sendingId != nullptr && std::strcmp(sendingId, id) == 0;
    if (!echo && plugin_ != nullptr) {
        if (Norix::CProperty* property = plugin_->getParameterByKey(id)) {
            property->setNormalizedValue(static_cast<float>(value));
        } else if (bypassProperty_ == nullptr && std::strcmp(id, AAX_MASTER_BYPASS_ID) == 0) {
            // Only this fallback takes the gate. Property writes above go without it, so ordinary
            // automation does not silence blocks.
            CProcessGate::ControlScope scope(gate_);
            plugin_->setBypass(value != 0.0);
        }
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
}

void Norix_AAX_Wrapper::mirrorProperties()
{
    for (int i = 0; i < getParameterCount(); ++i) {
        Norix::CProperty* property = plugin_->getHostParameter(i);
        AAX_IParameter* parameter = GetParameter(getParameterId(i));
        // Both can be null: an index that had no property in EffectInit has an empty id and is
        // skipped.
        if (property != nullptr && parameter != nullptr)
            parameter->UpdateNormalizedValue(property->getNormalizedValue());
    }
}

// ---- Algorithm context ----

AAX_Result Norix_AAX_Wrapper::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const
{
    if (field != NorixAAXContext::kWrapper)
        return AAX_CEffectParameters::ResetFieldData(field, data, size);
    if (data == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (size < sizeof(Norix_AAX_Wrapper*))
        return AAX_ERROR_INVALID_ARGUMENT;
    // The field may be larger than a pointer, so the rest is zeroed before the address goes in.
    std::memset(data, 0, size);
    // The method is const, but the render procedures need a wrapper on which they can call the
    // non-const renderInstance.
    Norix_AAX_Wrapper* self = const_cast<Norix_AAX_Wrapper*>(this);
    std::memcpy(data, &self, sizeof self);
    return AAX_SUCCESS;
}

// ---- Chunks ----

AAX_Result Norix_AAX_Wrapper::GetNumberOfChunks(int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = ownChunkIndex_ + 1;
    return AAX_SUCCESS;
}

AAX_Result Norix_AAX_Wrapper::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const
{
    if (index != ownChunkIndex_)
        return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
    if (id == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *id = kChunkId;
    return AAX_SUCCESS;
}

AAX_Result Norix_AAX_Wrapper::GetChunkSize(AAX_CTypeID id, uint32_t* size)
{
    if (id != kChunkId)
        return AAX_CEffectParameters::GetChunkSize(id, size);
    if (size == nullptr || plugin_ == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *size = 0;
    // The old copy is dropped first, so that after an empty or failed request GetChunk refuses
    // instead of writing an earlier state.
    haveChunk_ = false;
    chunkCopy_.clear();
    // The wrapper's own copy: an editor call in between may change or free the effect's buffer.
    // Only reads: the effect builds its chunk under a lock of its own, which rendering never takes, so rendering
    // runs on meanwhile.
    void* data = nullptr;
    const int bytes = plugin_->getChunk(&data);
    if (bytes <= 0 || data == nullptr)
        return AAX_SUCCESS; // no chunk: a following GetChunk is refused
    try {
        chunkCopy_.assign(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    } catch (const std::bad_alloc&) {
        chunkCopy_.clear();
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    // Set only once the copy is complete, as GetChunk relies on it.
    haveChunk_ = true;
    *size = static_cast<uint32_t>(bytes);
    return AAX_SUCCESS;
}

AAX_Result Norix_AAX_Wrapper::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk, int32_t recordBytes)
{
    if (id != kChunkId)
        return AAX_CEffectParameters::GetChunk(id, chunk, recordBytes);
    if (chunk == nullptr || plugin_ == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (!haveChunk_ || chunkCopy_.empty())
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // The copy is kept, so further calls write the same state until the next GetChunkSize.
    return AAX_WriteChunkRecord(chunk, recordBytes, kChunkVersion, kChunkName, chunkCopy_.data(), chunkCopy_.size());
}

AAX_Result Norix_AAX_Wrapper::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk, int32_t recordBytes)
{
    if (id != kChunkId)
        return AAX_CEffectParameters::SetChunk(id, chunk, recordBytes);
    if (chunk == nullptr || plugin_ == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    int32_t size = 0;
    const char* data = AAX_ChunkRecordData(chunk, recordBytes, &size);
    if (data == nullptr)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    bool loaded = false;
    {
        // The gate covers the load alone. Mirroring touches only the AAX side and runs after the
        // release, so rendering is held off no longer than needed.
        CProcessGate::ControlScope scope(gate_);
        loaded = loadEffectState(plugin_, data, size, true);
    }
    if (!loaded)
        return AAX_ERROR_CHUNK_REFUSED;
    mirrorProperties();
    return AAX_SUCCESS;
}

AAX_Result Norix_AAX_Wrapper::GetNumberOfChanges(int32_t* count)
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Every call counts as a change: state kept outside the parameters (patterns, preset names) would otherwise
    // never mark the host's project changed.
    *count = changeCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
    return AAX_SUCCESS;
}

// ---- Host services ----

bool Norix_AAX_Wrapper::getHostProductString(char* text)
{
    if (text == nullptr || Controller() == nullptr)
        return false;
    char name[256] = {};
    if (Controller()->GetHostName(name, static_cast<int32_t>(sizeof name)) != AAX_SUCCESS)
        return false;
    name[sizeof name - 1] = '\0';
    // At most 63 characters and a terminator are written, so text must have room for 64 bytes; a
    // name of 80 characters is cut to its first 63.
    const size_t length = strnlen(name, kHostNameLength);
    std::memcpy(text, name, length);
    text[length] = '\0';
    return true;
}

int Norix_AAX_Wrapper::setLatency(int samples)
{
    if (Controller() == nullptr)
        return 0;
    Controller()->SetSignalLatency(samples);
    return 1;
}

bool Norix_AAX_Wrapper::beginEdit(int hostIndex)
{
    if (plugin_ != nullptr)
        if (const char* id = getParameterId(hostIndex))
            TouchParameter(id);
    return false;
}

bool Norix_AAX_Wrapper::endEdit(int hostIndex)
{
    if (plugin_ != nullptr)
        if (const char* id = getParameterId(hostIndex))
            ReleaseParameter(id);
    return false;
}

void Norix_AAX_Wrapper::setParameterAutomated(int hostIndex, float normalized)
{
    const char* id = plugin_ != nullptr ? getParameterId(hostIndex) : nullptr;
    if (id == nullptr)
        return;
    // Published before the request, because the host may call UpdateParameterNormalizedValue
    // before SetParameterNormalizedValue returns. Without it the effect would be handed its own
    // value again. The release store pairs with the acquire load there.
    sendingIndex_.store(hostIndex, std::memory_order_release);
    SetParameterNormalizedValue(id, static_cast<double>(normalized));
    sendingIndex_.store(-1, std::memory_order_release);
}

float Norix_AAX_Wrapper::getTempo()
{
    AAX_ITransport* transport = Controller() != nullptr ? Controller()->GetTransport() : nullptr;
    double tempo = kDefaultTempo;
    // The negated comparison also rejects NaN, which a plain test for tempo <= 0 would let
    // through. The constant is returned, not tempo, since the call may have overwritten it.
    if (transport == nullptr || transport->GetCurrentTempo(&tempo) != AAX_SUCCESS || !(tempo > 0.0) ||
        !std::isfinite(tempo))
        return kDefaultTempo;
    return static_cast<float>(tempo);
}

int Norix_AAX_Wrapper::getHostInterface()
{
    return Norix::kHostInterfaceAax;
}

// ---- Create procedures ----

namespace {

// The create procedure takes no argument that could name a plug-in, so the position is compiled
// in, giving one function per position.
template <int Position>
AAX_CEffectParameters* createEffectParameters()
{
    Norix::CPluginDescriptorList list;
    describePlugins(&list);
    if (Position >= list.count())
        return nullptr; // no such plug-in in the product description
    // Copied out before the list that holds the descriptor is cleared.
    const Norix::CPluginDescriptor descriptor = *list.get(Position);
    list.clear();
    return new (std::nothrow) Norix_AAX_Wrapper(descriptor);
}

} // namespace

// An entry's index must equal its template argument. With three plug-ins described, entries 0 to 2
// create wrappers and 3 to 9 return null.
const AAX_CreateEffectParametersProc kNorixAAXCreateEffectParameters[10] = {
    createEffectParameters<0>, createEffectParameters<1>, createEffectParameters<2>, createEffectParameters<3>,
    createEffectParameters<4>, createEffectParameters<5>, createEffectParameters<6>, createEffectParameters<7>,
    createEffectParameters<8>, createEffectParameters<9>,
};
