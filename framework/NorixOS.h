// The plug-in base class: the one virtual interface through which every host-format adapter drives an effect.
// Every operation has a working default, so a bare NorixOS is a complete, silent plug-in. It keeps the timing
// state the host sets, the bypass state, the bus counts, the program number, the editor and the host services,
// and it owns the tempo-quantised parameter-change queue.
#pragma once

#include "framework/CParameterChangeInbox.h"
#include "framework/CProcessContext.h"
#include "framework/CMidiEvent.h"
#include "framework/CTransportInfo.h"
#include "framework/ParameterChangeListener.h"
#include "framework/ThreadContract.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Norix {

class CProperty;
class IPluginEditor;
class NorixCallback;

// One pending change of the block's parameter-change queue.
struct CQueuedParameterChange {
    int32_t delay = 0;            // frames from the start of the current sub-block until it is due; <= 0: now
    float plainValue = 0.0f;
    float normalizedValue = 0.0f;
    CProperty* property = nullptr; // null once applied
};

class NorixOS : public ParameterChangeListener {
public:
    // Changes the queue holds per block, and changes that may wait in the hand-over between two blocks.
    static constexpr int kQueueCapacity = 1024;
    // Quantise modes: -1 off, 0 a 1/32 note, 1 a 1/16 note, 2 a 1/8 note, 3 a whole note of four beats.
    static constexpr int kQuantizeOff = -1;
    static constexpr int kQuantizeMax = 3;

    // [main thread] host may be null; it must outlive the plug-in.
    explicit NorixOS(NorixCallback* host);
    // [main thread] Deletes the editor, then releases the rest.
    ~NorixOS() override;
    NorixOS(const NorixOS&) = delete;
    NorixOS& operator=(const NorixOS&) = delete;

    // [any thread] A property this plug-in listens to changed.
    void parameterChanged(CProperty* property) noexcept override;

    // Programs. [main thread] Names are written into buffers of at least 64 bytes.
    virtual void setProgramName(char* name);
    virtual int getProgramName(char* name);
    virtual bool getProgramNameIndexed(int index, char* text);

    // Parameters. [any thread] Lookups return null when nothing matches.
    virtual CProperty* getParameterByKey(const char* key);
    virtual CProperty* getParameter(int index);      // index into all parameters
    virtual CProperty* getParameterById(int id);
    virtual CProperty* getHostParameter(int index);  // index into the host-visible parameters
    virtual int getParameterIndex(CProperty* property); // host-visible index by id; -1 when none
    virtual int getParameterCount();
    virtual int getHostParameterCount();

    // [audio thread] Processes context->frames frames from the input views into the output views.
    virtual void process(CProcessContext* context) noexcept;
    // [main thread] Timing.
    virtual void setSampleRate(float rate);
    virtual float getSampleRate();
    virtual void setBlockSize(int frames);
    virtual int getBlockSize();

    // [audio thread] Events. processEvents decodes every event in place (no allocation), then hands each to
    // processEvent in list order.
    virtual void processEvent(CMidiEvent* event) noexcept;
    virtual void processEvents(std::vector<CMidiEvent>* events) noexcept;

    // [main thread] State. *data stays owned by the plug-in until the next call. getChunk and getBankChunk only
    // read, while blocks run (hosts save their projects while they play): no wrapper holds the audio out for them.
    virtual int getChunk(void** data);
    virtual void setChunk(const void* data, int size);
    virtual int getBankChunk(void** data);
    virtual void setBankChunk(const void* data, int size);
    // [main thread] Loads a program (isPreset) or bank chunk and answers whether it was applied; false leaves the
    // state as it was. The default hands the chunk to setChunk or setBankChunk, announces the load and answers
    // true: effects that can refuse a chunk override this.
    virtual bool loadState(const void* data, int size, bool isPreset);
    virtual void setProgram(int index);
    virtual int getProgram();

    // [main thread] Latency: stores it and reports it to the host; the host's answer (0 without a host).
    virtual int setInitialDelay(int samples);
    virtual int getInitialDelay();
    virtual int reservedSlot();

    // [main thread] Lifecycle.
    virtual void resume();
    virtual void suspend();
    virtual void reset(); // suspend, then resume

    // [UI thread] Edits of a property; they reach the host only for automatable properties with a host index.
    virtual void beginParameterEdit(CProperty* property);
    virtual void beginEdit(int hostIndex);
    virtual void endParameterEdit(CProperty* property);
    virtual void endEdit(int hostIndex);
    virtual void automateParameter(CProperty* property);
    virtual void setParameterAutomated(int hostIndex, float normalized);

    // [main thread] Brackets a state load.
    virtual void beginLoad();
    virtual void endLoad();
    // [the thread that loads] Tells the adapter that a whole state or preset has been loaded (see
    // NorixCallback::valuesLoaded); loadState does this for the chunks it applies.
    void announceValuesLoaded();

    // [main thread] setBypass(true) suspends and setBypass(false) resumes, on every call.
    virtual void setBypass(bool on);
    virtual bool getBypass();
    // [main thread] Stereo bus counts (clamped to 0..24); the host is told the same stereo bus count.
    virtual void setNumInputs(int busses);
    virtual void setNumOutputs(int busses);
    virtual int getNumInputs();
    virtual int getNumOutputs();

    virtual void masterIdle();                 // [main thread]
    virtual float getTempo();                  // [any thread] 10.0 without a host
    virtual int getMaxSubBlockSize();          // [any thread] -1: no limit
    // [any thread] "-", "VST2", "VST3", "RTAS", "AU", "AAX" or "Norix" for host codes 0 to 6; "" for other codes;
    // "NO_CALLBACK" without a host. The texts are static.
    virtual const char* getHostInterfaceName();
    // [any thread] The title hosts show for a host-visible property, into out (cut to capacity - 1 bytes,
    // terminated). The default is the property's name; an effect whose parameters share names gives each its own.
    virtual void copyHostParameterTitle(CProperty* property, char* out, size_t capacity);
    // [audio thread] Called by the change queue before it sets a due change itself; true when handled here.
    virtual bool applyParameterChange(int hostIndex, float normalized, CProperty* property) noexcept;
    // [any thread] The process-wide quantise mode (shared by every instance). Values outside -1..3 are ignored.
    virtual void setQuantizeMode(int mode);
    virtual int getQuantizeMode();

    // The parameter-change queue, in the order an adapter drives it for one host block: queue the block's
    // changes, scheduleQueuedChanges, then per sub-block processQueuedChanges and process, then
    // clearQueuedChanges.
    //
    // What became of a change handed over: Quantised (quantising is on: the queue applies it at the next note
    // boundary), AtOffset (quantising is off: the queue applies it sampleOffset frames into the next block), or
    // Full (the hand-over has no room: nothing was queued, and the caller applies the change itself).
    enum class HandOver { Quantised, AtOffset, Full };
    // [any thread] Hands a change over to the audio thread, never blocking. A null property is not queued (the
    // answer then only tells whether quantising is on).
    HandOver handOverParameterChange(CProperty* property, float normalized, int sampleOffset) noexcept;
    // [any thread] handOverParameterChange answering only whether the queue takes charge of the change
    // (Quantised); false both when quantising is off and when the hand-over is full.
    bool queueParameterChange(CProperty* property, float normalized, int sampleOffset) noexcept;
    // [audio thread] Before the first sub-block of a block of frames frames: takes over the changes handed in
    // since the last block (one entry per property, the latest winning) and schedules them. A block of no frames
    // leaves them waiting for the next block.
    void scheduleQueuedChanges(const CTransportInfo* transport, int frames) noexcept;
    // [audio thread] Before each sub-block: *frames comes in as the size asked for and goes out as the size to
    // process now (ending at the next pending change, never below 1); the changes due now are applied.
    void processQueuedChanges(int* frames) noexcept;
    // [audio thread] After the last sub-block: empties the block's queue.
    void clearQueuedChanges() noexcept;
    // [audio thread] Entries in the block's queue (pending and applied).
    int getQueuedChangeCount() const noexcept { return queueCount_; }
    const CQueuedParameterChange* getQueuedChange(int index) const noexcept;

    IPluginEditor* getEditor() const { return editor_; }
    // [any thread] The thread inside a block of this effect, for the thread-contract checks (see ThreadContract.h).
    ThreadContract::BlockThread& blockThread() noexcept { return blockThread_; }
    NorixCallback* getHost() const { return host_; }

protected:
    // [main thread] Takes ownership of the editor (deleting one set before).
    void setEditor(IPluginEditor* editor);

    // An embedded context the framework never fills; adapters build their own for each block.
    CProcessContext context_;

private:
    void takeOverHandedInChanges() noexcept;

    int32_t initialDelay_ = 0;
    int32_t blockSize_ = 0;
    float sampleRate_ = 44100.0f;
    IPluginEditor* editor_ = nullptr;
    int32_t program_ = 0;
    NorixCallback* host_ = nullptr;
    bool bypass_ = false;
    int32_t numInputs_ = 1;
    int32_t numOutputs_ = 1;
    // The block's change queue (audio thread only) and the hand-over that fills it from any thread.
    std::unique_ptr<CQueuedParameterChange[]> queue_;
    int queueCount_ = 0;
    CParameterChangeInbox inbox_;
    ThreadContract::BlockThread blockThread_;
};

} // namespace Norix
