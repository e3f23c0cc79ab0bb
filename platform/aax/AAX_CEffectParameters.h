// The effect-parameters object of the AAX stand-in: the base class of a plug-in instance's parameter side. It
// manages the instance's AAX parameters, dispatches their values to data-in ports of the algorithm context as
// packets, keeps the platform's own controls chunk ('elck', every parameter not filtered out) and answers the
// host's chunk requests for it, and runs the plug-in's EffectInit once when the host initialises the instance.
//
// Chunk records always come with the number of bytes they hold (header included): GetChunk writes into a record of
// at least AAX_kChunkHeaderSize + the size GetChunkSize gave; SetChunk and CompareActiveChunk read fSize data
// bytes, which must lie inside the record.
//
// Threads: the host's main thread initialises, asks for chunks and tears down; parameter updates may come from any
// host thread; the render procedures never call this object.
#pragma once

#include "platform/aax/AAX_Parameters.h"
#include "platform/aax/CACFUnknown.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AAX_CEffectParameters : public CACFUnknown {
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;

    // [main thread] Keeps the controller, runs EffectInit and, when it succeeds, connects every parameter to the
    // host's automation. The answer of EffectInit; AAX_ERROR_NULL_OBJECT without a controller.
    virtual AAX_Result Initialize(AAX_IController* controller);
    // [main thread] Forgets the controller and the automation.
    virtual AAX_Result Uninitialize();

    // ---- Parameters ----
    virtual AAX_Result GetNumberOfParameters(int32_t* count) const;
    // [any thread] The id of the parameter the host's master bypass drives ("MasterBypassID").
    virtual AAX_Result GetMasterBypassParameter(std::string* id) const;
    // [any thread] The host hands a value over: the parameter stores it, registered packets are posted, the
    // change is counted. AAX_ERROR_INVALID_PARAMETER_ID for an unknown id.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source);
    // [any thread] A value request for the host (see AAX_IParameter::SetNormalizedValue).
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value);
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const;
    // [UI thread] Gestures of the host's automation.
    virtual AAX_Result TouchParameter(AAX_CParamID id);
    virtual AAX_Result ReleaseParameter(AAX_CParamID id);

    // ---- Algorithm context ----
    // [main thread] The host lets the instance fill a private-data field of its context: zeroed here.
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const;

    // ---- Chunks ----
    virtual AAX_Result GetNumberOfChunks(int32_t* count) const;
    // Index 0 is the controls chunk; other indices: id 0 and AAX_ERROR_INVALID_CHUNK_INDEX.
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size);
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk, int32_t recordBytes);
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk, int32_t recordBytes);
    // Whether the chunk holds what the instance would save now (chunks of other ids: never).
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, int32_t recordBytes, bool* isEqual) const;
    // [main thread] Parameter changes so far (the host marks its project changed when the number grows).
    virtual AAX_Result GetNumberOfChanges(int32_t* count);

    // [main thread] Called once by Initialize.
    virtual AAX_Result EffectInit();

    // For the host's GUI object of the same instance.
    AAX_IController* Controller() const { return controller_; }
    AAX_IAutomationDelegate* AutomationDelegate() const { return automation_; }

    // ---- The parameter manager (for plug-ins and tests) ----
    // [main thread] Takes the parameter; refused (and deleted) when null or when its id is taken.
    AAX_Result AddParameter(AAX_IParameter* parameter);
    // [any thread] Null when no parameter has the id.
    AAX_IParameter* GetParameter(AAX_CParamID id) const;
    AAX_IParameter* GetParameterAt(int32_t index) const;
    // [main thread] The parameter is left out of the controls chunk (saved and restored elsewhere).
    void FilterParameterIDOnSave(AAX_CParamID id);
    bool IsFilteredOnSave(AAX_CParamID id) const;
    // [main thread] The parameter's value goes to the data-in port at field as a 4-byte packet (a float, or an
    // int32 0/1 for a discrete two-step parameter): now, and whenever the host hands over a new value.
    AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field);

    // The controls chunk's name.
    static constexpr const char* kControlsChunkName = AAX_CONTROLS_CHUNK_NAME;

private:
    void postPackets(AAX_IParameter* parameter) const;
    // The controls chunk's data: count (int32), then per parameter its id length (uint8), id and value (double).
    std::vector<char> controlsChunkData() const;

    AAX_IController* controller_ = nullptr;
    AAX_IAutomationDelegate* automation_ = nullptr;
    std::vector<std::unique_ptr<AAX_IParameter>> parameters_;
    std::unordered_map<std::string_view, AAX_IParameter*> byId_; // views into the parameters' own ids
    std::set<std::string, std::less<>> filteredOnSave_;
    struct Packet {
        std::string id;
        AAX_CFieldIndex field;
    };
    std::vector<Packet> packets_;
    std::atomic<int32_t> changes_{0};
};

// The create procedures an effect registers.
using AAX_CreateEffectParametersProc = AAX_CEffectParameters* (*)();
