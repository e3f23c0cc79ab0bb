/*
 * Translates between the VST 2 opcode interface and C++ methods, in both directions. Requests from
 * the host enter through dispatcher, which casts the untyped index, value, ptr and opt to what an
 * overridable method takes and turns its answer into an integer; an opcode without a case here
 * goes on to AudioEffect::dispatcher. Requests to the host leave through callHost, wrapped in
 * methods that fix the opcode and cast the result. The class adds no state of its own: the editor,
 * the flags and the host callback belong to the base class.
 */
#include "platform/vst2/AudioEffectX.h"

#include "platform/vst2/AEffEditor.h"

#include <cstring>

namespace {

// The deprecated request with which a 2.3 host learns that a plug-in wants MIDI.
constexpr int32_t kAudioMasterWantMidi = 6;

// Asks the host for a text into a generous buffer of our own, then copies at most 63 characters.
bool hostText(const AudioEffectX& effect, int32_t opcode, char* text)
{
    if (text == nullptr)
        return false;
    // Starts zeroed, so a host that answers without writing anything yields an empty text.
    char buffer[256] = {};
    const bool answered = effect.callHost(opcode, 0, 0, buffer) != 0;
    // Ends the buffer even if the host filled all 256 bytes.
    buffer[sizeof(buffer) - 1] = '\0';
    // A 70-character answer is cut to 63 characters with the terminator at text[63], so the
    // caller's array needs 64 bytes. Without an answer the length is 0 and text becomes empty.
    const size_t length = answered ? strnlen(buffer, 63) : 0;
    std::memcpy(text, buffer, length);
    text[length] = '\0';
    return answered;
}

} // namespace

AudioEffectX::AudioEffectX(audioMasterCallback host, int32_t programs, int32_t params)
    : AudioEffect(host, programs, params)
{
}

void AudioEffectX::resume()
{
    // A synth subscribes without canDo being asked. For other plug-ins only the answer 1 counts;
    // -1 (no) and 0 (don't know) both leave the host uninformed. A derived class that overrides
    // resume must call this one to keep the subscription.
    if (isSynthFlagSet() || canDo("receiveVstMidiEvent") == 1)
        callHost(kAudioMasterWantMidi, 0, 1);
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter) const noexcept
{
    // The host returns the record's address as an integer, so 0 becomes a null pointer that
    // callers must test for.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::ioChanged() const
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::updateDisplay() const
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::beginEdit(int32_t index) const
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(int32_t index) const
{
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::getHostVendorString(char* text) const
{
    return hostText(*this, audioMasterGetVendorString, text);
}

bool AudioEffectX::getHostProductString(char* text) const
{
    return hostText(*this, audioMasterGetProductString, text);
}

int32_t AudioEffectX::getHostVendorVersion() const
{
    return static_cast<int32_t>(callHost(audioMasterGetVendorVersion));
}

int32_t AudioEffectX::canHostDo(const char* text) const
{
    // The cast only fits the callback's non-const ptr parameter.
    return static_cast<int32_t>(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Where a case tests ptr, null gives 0 and the override is not called. setSpeakerArrangement
    // and vendorSpecific receive their pointers untested, so their overrides must check them.
    switch (opcode) {
    case effProcessEvents:
        return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        // Here value is the method's first argument and index its second, the reverse of their
        // order in the dispatcher call.
        return ptr != nullptr && getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr))
                   ? 1 : 0;
    case effGetInputProperties:
        return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr)) ? 1 : 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return ptr != nullptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr != nullptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr != nullptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return ptr != nullptr ? canDo(static_cast<const char*>(ptr)) : 0;
    case effGetTailSize:
        return getTailSize();
    case effGetParameterProperties:
        return ptr != nullptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
        return kVstVersion;
    case effEditKeyDown:
    case effEditKeyUp: {
        if (editor == nullptr)
            return 0;
        // One key is spread over three arguments: index carries the character, value the virtual
        // key and opt, although a float, the modifiers.
        VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode:
        return editor != nullptr && editor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
    case effShellGetNextPlugin:
        return ptr != nullptr ? getNextShellPlugin(static_cast<char*>(ptr)) : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    case effIdle:
        idle();
        return 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
