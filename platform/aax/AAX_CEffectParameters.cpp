/*
 * Owns an effect's parameters, finds them by id or index, and carries their values to the
 * algorithm and to saved chunks. A new value goes through UpdateParameterNormalizedValue(), which
 * stores it, posts it to the registered packet fields and counts the change; loading a chunk takes
 * the same path. Saving, measuring and comparing all use controlsChunkData(), so they agree on one
 * byte layout. Parameters must be added before packets are registered for them.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include "platform/aax/AAX_ChunkRecord.h"

#include <cstring>

namespace {

constexpr int32_t kControlsChunkVersion = 1;
// The largest length that the one-byte prefix of an id can hold.
constexpr size_t kMaxIdLength = 255;

void putBytes(std::vector<char>& out, const void* data, size_t size)
{
    // Grown, then copied into: GCC 12 at -O3 warns (wrongly) of an overflow when a range goes into an empty vector.
    const size_t at = out.size();
    out.resize(at + size);
    // memcpy must not be given a null pointer, even for 0 bytes.
    if (size > 0)
        std::memcpy(out.data() + at, data, size);
}

} // namespace

AAX_CEffectParameters::AAX_CEffectParameters() = default;
AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Controller and delegate are set before EffectInit, so parameters added there get the
    // delegate in AddParameter and packets registered there are posted at once. The loop below
    // also reaches parameters added earlier.
    controller_ = controller;
    automation_ = controller->GetAutomationDelegate();
    const AAX_Result result = EffectInit();
    if (result == AAX_SUCCESS)
        for (auto& parameter : parameters_)
            parameter->SetAutomationDelegate(automation_);
    return result;
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    // Parameters let go of the delegate before the pointer to it is dropped here.
    for (auto& parameter : parameters_)
        parameter->SetAutomationDelegate(nullptr);
    automation_ = nullptr;
    controller_ = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::EffectInit()
{
    return AAX_SUCCESS;
}

// ---- Parameters ----

AAX_Result AAX_CEffectParameters::AddParameter(AAX_IParameter* parameter)
{
    // Takes ownership at once: a parameter refused as a duplicate is deleted on return, so the
    // caller must not use or delete it afterwards.
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned)
        return AAX_ERROR_NULL_OBJECT;
    if (byId_.count(std::string_view(owned->Identifier())) != 0)
        return AAX_ERROR_DUPLICATE_PARAMETER;
    owned->SetAutomationDelegate(automation_);
    byId_.emplace(std::string_view(owned->Identifier()), owned.get());
    parameters_.push_back(std::move(owned));
    return AAX_SUCCESS;
}

AAX_IParameter* AAX_CEffectParameters::GetParameter(AAX_CParamID id) const
{
    // The callers that take an id rely on this null result to answer a null id and an unknown one
    // with the same error.
    if (id == nullptr)
        return nullptr;
    const auto found = byId_.find(std::string_view(id));
    return found != byId_.end() ? found->second : nullptr;
}

// The index follows the order of AddParameter, which is also the order of entries in a chunk.
AAX_IParameter* AAX_CEffectParameters::GetParameterAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= parameters_.size())
        return nullptr;
    return parameters_[static_cast<size_t>(index)].get();
}

// The id need not belong to a parameter yet, so filtering may come before AddParameter.
void AAX_CEffectParameters::FilterParameterIDOnSave(AAX_CParamID id)
{
    if (id != nullptr)
        filteredOnSave_.emplace(id);
}

bool AAX_CEffectParameters::IsFilteredOnSave(AAX_CParamID id) const
{
    return id != nullptr && filteredOnSave_.find(std::string_view(id)) != filteredOnSave_.end();
}

AAX_Result AAX_CEffectParameters::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field)
{
    AAX_IParameter* parameter = GetParameter(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    packets_.push_back(Packet{id, field});
    // Posts the current value right away, so the field needn't wait for the first change. Other
    // fields already registered for this parameter are posted again too.
    postPackets(parameter);
    return AAX_SUCCESS;
}

void AAX_CEffectParameters::postPackets(AAX_IParameter* parameter) const
{
    // Without a controller nothing is sent; the value stays in the parameter.
    if (controller_ == nullptr || packets_.empty())
        return;
    for (const Packet& packet : packets_) {
        // The loop goes on after a match, because one parameter may feed several fields.
        if (packet.id != parameter->Identifier())
            continue;
        const double value = parameter->GetNormalizedValue();
        // A two-step discrete parameter arrives as an int32_t 0 or 1, with 0.5 counting as on;
        // everything else, including a discrete one with three steps, arrives as a normalized
        // float. The algorithm's field must have the matching type.
        if (parameter->GetType() == AAX_eParameterType_Discrete && parameter->GetNumberOfSteps() == 2) {
            const int32_t on = value >= 0.5 ? 1 : 0;
            controller_->PostPacket(packet.field, &on, sizeof on);
        } else {
            const float x = static_cast<float>(value);
            controller_->PostPacket(packet.field, &x, sizeof x);
        }
    }
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = static_cast<int32_t>(parameters_.size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(std::string* id) const
{
    if (id == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *id = AAX_MASTER_BYPASS_ID;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource)
{
    AAX_IParameter* parameter = GetParameter(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // The value is stored before it is posted, as postPackets reads it back from the parameter.
    parameter->UpdateNormalizedValue(value);
    postPackets(parameter);
    // Relaxed is enough for a bare count; it does not order the parameter values for a reader on
    // another thread.
    changes_.fetch_add(1, std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    AAX_IParameter* parameter = GetParameter(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Only hands the value to the parameter; posting and counting happen in
    // UpdateParameterNormalizedValue.
    parameter->SetNormalizedValue(value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
    AAX_IParameter* parameter = GetParameter(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (value == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *value = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    AAX_IParameter* parameter = GetParameter(id);
    return parameter != nullptr ? parameter->Touch() : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    AAX_IParameter* parameter = GetParameter(id);
    return parameter != nullptr ? parameter->Release() : AAX_ERROR_INVALID_PARAMETER_ID;
}

// ---- Algorithm context ----

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) const
{
    // A null pointer is an error only when there are bytes to clear; a field of size 0 succeeds.
    if (data == nullptr && size > 0)
        return AAX_ERROR_NULL_OBJECT;
    if (size > 0)
        std::memset(data, 0, size);
    return AAX_SUCCESS;
}

// ---- Chunks ----

std::vector<char> AAX_CEffectParameters::controlsChunkData() const
{
    std::vector<char> out;
    // Written as 0 to hold the place and patched at the end, because filtered parameters make the
    // final count unknown until the loop is over.
    int32_t count = 0;
    putBytes(out, &count, sizeof count);
    for (const auto& parameter : parameters_) {
        const char* id = parameter->Identifier();
        if (IsFilteredOnSave(id))
            continue;
        const size_t length = std::min(std::strlen(id), kMaxIdLength);
        const uint8_t length8 = static_cast<uint8_t>(length);
        const double value = parameter->GetNormalizedValue();
        putBytes(out, &length8, 1);
        putBytes(out, id, length);
        putBytes(out, &value, sizeof value);
        ++count;
    }
    std::memcpy(out.data(), &count, sizeof count);
    return out;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const
{
    if (id == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // There is a single chunk, so 0 is the only valid index; for others the id is cleared before
    // the error.
    if (index != 0) {
        *id = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *id = AAX_CONTROLS_CHUNK_ID;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size)
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_CONTROLS_CHUNK_ID) {
        *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    *size = static_cast<uint32_t>(controlsChunkData().size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk, int32_t recordBytes)
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_CONTROLS_CHUNK_ID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    const std::vector<char> data = controlsChunkData();
    return AAX_WriteChunkRecord(chunk, recordBytes, kControlsChunkVersion, kControlsChunkName, data.data(),
                                data.size());
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk, int32_t recordBytes)
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_CONTROLS_CHUNK_ID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    int32_t size = 0;
    const char* data = AAX_ChunkRecordData(chunk, recordBytes, &size);
    if (data == nullptr)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;

    // Read every entry first; nothing is applied unless the whole chunk reads.
    struct Entry {
        std::string id;
        double value;
    };
    std::vector<Entry> entries;
    int32_t count = 0;
    if (size < static_cast<int32_t>(sizeof count))
        return AAX_ERROR_CHUNK_REFUSED;
    std::memcpy(&count, data, sizeof count);
    size_t at = sizeof count;
    const size_t end = static_cast<size_t>(size);
    // An entry takes at least 9 bytes, so a count above the byte size cannot be real and is
    // refused before the loop.
    if (count < 0 || static_cast<size_t>(count) > end)
        return AAX_ERROR_CHUNK_REFUSED;
    for (int32_t i = 0; i < count; ++i) {
        if (at + 1 > end)
            return AAX_ERROR_CHUNK_REFUSED;
        const size_t length = static_cast<uint8_t>(data[at++]);
        // For the 17-byte "gain" chunk, at is 5 here and 5 + 4 + 8 = 17 just fits; with one byte
        // less the chunk is refused.
        if (at + length + sizeof(double) > end)
            return AAX_ERROR_CHUNK_REFUSED;
        Entry entry{std::string(data + at, length), 0.0};
        at += length;
        // Copied bytewise, since a double after an id of varying length may be unaligned.
        std::memcpy(&entry.value, data + at, sizeof(double));
        at += sizeof(double);
        entries.push_back(std::move(entry));
    }
    // Ids without a parameter, and filtered ones, are skipped without an error, and parameters the
    // chunk doesn't name keep their values. Each applied entry posts its packets and counts as one
    // change.
    for (const Entry& entry : entries)
        if (GetParameter(entry.id.c_str()) != nullptr && !IsFilteredOnSave(entry.id.c_str()))
            UpdateParameterNormalizedValue(entry.id.c_str(), entry.value, AAX_eUpdateSource_Chunk);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, int32_t recordBytes,
                                                     bool* isEqual) const
{
    if (chunk == nullptr || isEqual == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *isEqual = false;
    // A foreign chunk or an unreadable record is an answer, not an error: the result stays false
    // and the call succeeds.
    if (chunk->fChunkID != AAX_CONTROLS_CHUNK_ID)
        return AAX_SUCCESS;
    int32_t size = 0;
    const char* data = AAX_ChunkRecordData(chunk, recordBytes, &size);
    if (data == nullptr)
        return AAX_SUCCESS;
    // The comparison is bytewise, so equality needs the same parameters in the same order with
    // bit-identical values. The sizes are compared first, which keeps memcmp within both buffers.
    const std::vector<char> now = controlsChunkData();
    *isEqual = static_cast<size_t>(size) == now.size() && std::memcmp(data, now.data(), now.size()) == 0;
    return AAX_SUCCESS;
}

// The count rises with each successful UpdateParameterNormalizedValue, even when the value stays
// the same, so a caller should compare it with an earlier reading.
AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* count)
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = changes_.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}
