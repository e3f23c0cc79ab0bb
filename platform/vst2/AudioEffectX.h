// The VST 2.4 extension of AudioEffect: the 2.x dispatcher opcodes routed to overridable operations with default
// answers, and the 2.x calls back into the host.
#pragma once

#include "platform/vst2/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback host, int32_t numPrograms, int32_t numParams);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // [main thread] Subscribes to MIDI when the plug-in is a synth or can receive MIDI events.
    void resume() override;

    // ---- 2.x operations a plug-in overrides ----
    virtual int32_t processEvents(VstEvents*) noexcept { return 0; } // [audio thread]
    virtual bool canParameterBeAutomated(int32_t) { return true; }
    virtual bool getParameterProperties(int32_t, VstParameterProperties*) { return false; }
    virtual bool getProgramNameIndexed(int32_t, int32_t, char*) { return false; }
    virtual bool getInputProperties(int32_t, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(int32_t, VstPinProperties*) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement*, VstSpeakerArrangement*) { return false; }
    virtual bool setBypass(bool) { return false; }
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t, intptr_t, void*, float) { return 0; }
    virtual intptr_t canDo(const char*) { return 0; }
    virtual int32_t getPlugCategory() { return kPlugCategUnknown; }
    virtual int32_t getNextShellPlugin(char*) { return 0; }
    virtual int32_t getNumMidiInputChannels() { return 0; }
    virtual int32_t getNumMidiOutputChannels() { return 0; }
    virtual int32_t getTailSize() { return 0; }

    // ---- Set-up ----
    void isSynth(bool on = true) { setFlag(effFlagsIsSynth, on); }
    bool isSynthFlagSet() const { return (cEffect.flags & effFlagsIsSynth) != 0; }

    // ---- Calls into the host ----
    // [any thread] The host's time info with at least the fields of the filter (VstTimeInfoFlags); null when the
    // host gives none.
    VstTimeInfo* getTimeInfo(int32_t filter) const noexcept;
    bool ioChanged() const;                          // [main thread]
    bool updateDisplay() const;                      // [main thread]
    bool beginEdit(int32_t index) const;             // [UI thread]
    bool endEdit(int32_t index) const;               // [UI thread]
    // [main thread] Texts of at most 63 characters, terminated; false (and an empty text) when the host has none.
    bool getHostVendorString(char* text) const;
    bool getHostProductString(char* text) const;
    int32_t getHostVendorVersion() const;            // [main thread]
    int32_t canHostDo(const char* text) const;       // [main thread] 1 yes, -1 no, 0 don't know
};
