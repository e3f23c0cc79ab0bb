// The base of a VST 2.4 plug-in object: it owns the effect record a host sees, routes the record's entry
// functions to virtual operations, answers the basic dispatcher opcodes with overridable defaults, and offers the
// basic calls back into the host. AudioEffectX adds the rest of the 2.4 interface.
//
// The record's `object` field points back at this object. The host destroys the plug-in with effClose, which
// deletes it.
#pragma once

#include "platform/vst2/VstInterface.h"

class AEffEditor;

class AudioEffect {
public:
    // [main thread] host may be null (the plug-in then talks to nobody).
    AudioEffect(audioMasterCallback host, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }

    // [any thread] The dispatcher behind the record's entry; AudioEffectX extends it.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    // ---- Operations a plug-in overrides ----
    virtual void open() {}                                            // [main thread]
    virtual void close() {}                                           // [main thread] before deletion
    virtual void suspend() {}                                         // [main thread]
    virtual void resume() {}                                          // [main thread]
    virtual void idle() {}                                            // [main thread] host idle
    virtual void setSampleRate(float rate) { sampleRate = rate; }     // [main thread]
    virtual void setBlockSize(int32_t frames) { blockSize = frames; } // [main thread]
    // [audio thread]
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) noexcept;
    virtual void setParameter(int32_t index, float value);            // [any thread]
    virtual float getParameter(int32_t index);                        // [any thread]
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    // [main thread] Texts go into host buffers of the interface's sizes (VstStringConstants).
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(int32_t index, char* text);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    // [main thread] isPreset: the current program (true) or the whole bank (false).
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t size, bool isPreset);
    virtual AEffEditor* getEditor() { return editor; }

    // ---- Set-up of the record ----
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t channels) { cEffect.numInputs = channels; }
    void setNumOutputs(int32_t channels) { cEffect.numOutputs = channels; }
    void setInitialDelay(int32_t samples) { cEffect.initialDelay = samples; }
    void setNumParams(int32_t count) { cEffect.numParams = numParams = count; }
    void setNumPrograms(int32_t count) { cEffect.numPrograms = numPrograms = count; }
    void programsAreChunks(bool on = true) { setFlag(effFlagsProgramChunks, on); }
    void canProcessReplacing(bool on = true) { setFlag(effFlagsCanReplacing, on); }
    void canDoubleReplacing(bool on = true) { setFlag(effFlagsCanDoubleReplacing, on); }
    void setEditor(AEffEditor* e);
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // ---- Calls into the host (0 without a host) ----
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const noexcept;
    int32_t getMasterVersion() const;     // [main thread]
    int32_t getCurrentUniqueId() const;   // [main thread] the unique id a shell host asks for; 0 for none
    void masterIdle() const;              // [main thread]
    audioMasterCallback getAudioMaster() const { return audioMaster; }

protected:
    void setFlag(int32_t flag, bool on) { cEffect.flags = on ? (cEffect.flags | flag) : (cEffect.flags & ~flag); }

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;         // not owned
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    AEffect cEffect;
};
