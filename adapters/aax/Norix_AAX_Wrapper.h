// The AAX effect-parameters object of one plug-in instance. During the platform's initialisation (EffectInit) it
// creates the effect through the plug-in factory and publishes every host-visible property as an AAX parameter
// (id and name: the property key; a linear float parameter over the normalized value). From then on it translates
// both ways: host updates set the effect's properties, the effect's edits become touch, value requests and
// releases. It keeps the effect's whole state as its own chunk 'dAUD' ("NorixOSChunk", after the platform's
// controls chunk), serves the effect's host services, and renders the instance for the render procedures.
//
// Threads: the host's main thread initialises, handles chunks and tears down; parameter updates may come from any
// host thread; edits come from the UI thread; renderInstance runs on the audio thread. Requests that rebuild the
// effect's state (chunk loads and saves, the master bypass of an effect without a bypass property) are kept apart
// from a running block by a process gate: the audio thread never waits, it renders silence while one holds it.
#pragma once

#include "adapters/aax/NorixAAXContext.h"
#include "adapters/aax/NorixAAXRender.h"
#include "framework/CBlockRunner.h"
#include "framework/CProcessGate.h"
#include "framework/CMidiEvent.h"
#include "framework/CPluginDescriptor.h"
#include "framework/CStereoBuffer.h"
#include "framework/NorixCallback.h"
#include "platform/aax/AAX_CEffectParameters.h"

#include <atomic>
#include <string>
#include <vector>

namespace Norix {
class CProperty;
class NorixOS;
} // namespace Norix

class Norix_AAX_Wrapper : public AAX_CEffectParameters, public Norix::NorixCallback {
public:
    static constexpr AAX_CTypeID kChunkId = AAX_FourCC('d', 'A', 'U', 'D');
    static constexpr const char* kChunkName = "NorixOSChunk";
    static constexpr int32_t kChunkVersion = 1;
    // The block size the effect is prepared for.
    static constexpr int kBlockSize = 1024;
    // MIDI events taken per render call; later ones of the same call are dropped.
    static constexpr int kEventCapacity = 1024;
    // Frames of the private stereo pair a mono output is rendered into; longer blocks go in pieces.
    static constexpr int kMonoPieceFrames = 1024;

    // [main thread] A wrapper for descriptor (copied); the effect is made by EffectInit.
    explicit Norix_AAX_Wrapper(const Norix::CPluginDescriptor& descriptor);
    // [main thread] Deletes the effect (and with it its editor).
    ~Norix_AAX_Wrapper() override;

    // ---- AAX_CEffectParameters ----
    AAX_Result GetMasterBypassParameter(std::string* id) const override;
    // [any thread] Values restored from a chunk, and the echo of a value the wrapper itself is sending, are not
    // applied to the effect; otherwise the effect's property takes the value (or, without a bypass property, the
    // master bypass sets the effect's bypass); then the platform keeps the value.
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    // Field 8: the wrapper's address; other fields as the platform does.
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
    // 'dAUD': takes a copy of the effect's whole state and answers its size.
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
    // 'dAUD': writes the copy the preceding GetChunkSize took; AAX_ERROR_INCORRECT_CHUNK_SIZE without one or for
    // a record too small for it.
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk, int32_t recordBytes) override;
    // 'dAUD': hands the data to the effect; an error, with the effect's state unchanged, without an effect, for a
    // size field outside the record, or when the effect refuses the chunk.
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk, int32_t recordBytes) override;
    // One more on every call.
    AAX_Result GetNumberOfChanges(int32_t* count) override;
    // Creates the effect; AAX_ERROR_NULL_OBJECT (and no effect) when it cannot be made.
    AAX_Result EffectInit() override;

    // ---- Norix::NorixCallback ----
    bool getHostProductString(char* text) override;                      // [main thread]
    int setLatency(int samples) override;                                // [main thread]
    bool beginEdit(int hostIndex) override;                              // [UI thread]
    bool endEdit(int hostIndex) override;                                // [UI thread]
    void setParameterAutomated(int hostIndex, float normalized) override; // [UI thread]
    float getTempo() override;                                           // [any thread]
    int getHostInterface() override;                                     // [any thread]

    // [audio thread] Renders one instance's call of a render procedure.
    void renderInstance(const NorixAAXContext& context, NorixAAXLayout layout) noexcept;

    Norix::NorixOS* getPlugin() const { return plugin_; }
    const Norix::CPluginDescriptor& getDescriptor() const { return descriptor_; }
    bool receivesMidi() const { return receivesMidi_; }
    int getParameterCount() const { return static_cast<int>(parameterIds_.size()); }
    // The AAX id of a host index; null out of range.
    const char* getParameterId(int hostIndex) const;

private:
    // [audio thread] Zeroes the outputs of a call that renders nothing.
    void silenceOutputs(const NorixAAXContext& context, NorixAAXLayout layout, int frames) const noexcept;
    // [main thread] The AAX parameters take the properties' values (after a state load), without a host round trip.
    void mirrorProperties();

    Norix::NorixOS* plugin_ = nullptr; // owned
    Norix::CPluginDescriptor descriptor_;
    Norix::CProperty* bypassProperty_ = nullptr;
    std::string masterBypassId_ = AAX_MASTER_BYPASS_ID;
    std::vector<std::string> parameterIds_;
    std::vector<char> chunkCopy_;       // the state the last GetChunkSize took
    bool haveChunk_ = false;
    std::atomic<int32_t> changeCounter_{0};
    bool receivesMidi_ = false;
    std::atomic<int> sendingIndex_{-1}; // host index whose value the wrapper is sending to the host
    int32_t ownChunkIndex_ = 0;

    // Audio thread: made in EffectInit, never resized while rendering.
    std::vector<Norix::CMidiEvent> events_;
    Norix::CStereoBuffer monoOut_;
    CProcessGate gate_;
    // Runs each render call's block (the interface's outputs are the host's as the effect left them).
    Norix::CBlockRunner runner_{Norix::CBlockRunner::Guard::Off};
};

// The create procedures of the effect-parameters object, one per position 0 to 9 of the product description.
extern const AAX_CreateEffectParametersProc kNorixAAXCreateEffectParameters[10];
