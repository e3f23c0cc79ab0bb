/*
 * Lets a host's plain C calls reach a C++ plug-in object. The constructor fills the effect record
 * with the static entry functions and a pointer to the object; each entry recovers the object from
 * the record and forwards to a virtual method. The dispatcher sorts opcodes into further virtual
 * calls or passes them to the editor, if one is set. Defaults answer with silence, zero or empty
 * text, so a derived class overrides just what it supports. Calls in the other direction go
 * through callHost, which hands the host the same record.
 */
#include "platform/vst2/AudioEffect.h"

#include "platform/vst2/AEffEditor.h"

#include <cstring>

namespace {

AudioEffect* objectOf(AEffect* e) noexcept
{
    // The constructor stores an AudioEffect pointer in this field, so casting back to exactly that
    // type is right even when a derived class has several bases.
    return e != nullptr ? static_cast<AudioEffect*>(e->object) : nullptr;
}

extern "C" intptr_t dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    AudioEffect* object = objectOf(e);
    if (object == nullptr)
        return 0;
    try {
        // With effClose the object is deleted by the time this returns, so nothing here may use it
        // afterwards.
        return object->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0; // nothing may unwind into the host
    }
}

extern "C" void processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames)
{
    // The accumulating process of old hosts: served like processReplacing.
    if (AudioEffect* object = objectOf(e))
        object->processReplacing(inputs, outputs, frames);
}

extern "C" void processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames)
{
    // No try block is needed: processReplacing is noexcept, which binds overrides too, and an
    // exception escaping one ends the process instead of reaching the host.
    if (AudioEffect* object = objectOf(e))
        object->processReplacing(inputs, outputs, frames);
}

extern "C" void setParameterEntry(AEffect* e, int32_t index, float value)
{
    AudioEffect* object = objectOf(e);
    if (object == nullptr)
        return;
    // The entry returns nothing, so a failed set is dropped without the host hearing of it.
    try {
        object->setParameter(index, value);
    } catch (...) {
    }
}

extern "C" float getParameterEntry(AEffect* e, int32_t index)
{
    AudioEffect* object = objectOf(e);
    if (object == nullptr)
        return 0.0f;
    try {
        return object->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback host, int32_t programs, int32_t params)
    : audioMaster(host), numPrograms(programs), numParams(params)
{
    // Must come before the flags are touched: setFlag combines with the old value, and fields not
    // assigned below, such as initialDelay, rely on starting at zero.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    // One input and two outputs are starting values; a derived class changes them with
    // setNumInputs and setNumOutputs.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    canProcessReplacing(true);
}

AudioEffect::~AudioEffect()
{
    cEffect.object = nullptr;
}

void AudioEffect::setEditor(AEffEditor* e)
{
    // Pointer and flag change together, so the host is told of an editor exactly when one is set.
    // A replaced editor is not deleted.
    editor = e;
    setFlag(effFlagsHasEditor, e != nullptr);
}

void AudioEffect::processReplacing(float**, float** outputs, int32_t frames) noexcept
{
    // A plug-in that does not process writes silence.
    if (outputs == nullptr || frames <= 0)
        return;
    // The channel count comes from the record, so outputs must hold that many pointers; null ones
    // are skipped. With 2 outputs and 512 frames, 2048 bytes are cleared in each channel.
    for (int32_t c = 0; c < cEffect.numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
}

void AudioEffect::setParameter(int32_t, float) {}

float AudioEffect::getParameter(int32_t)
{
    return 0.0f;
}

void AudioEffect::getProgramName(char* name)
{
    if (name != nullptr)
        name[0] = '\0';
}

void AudioEffect::getParameterLabel(int32_t, char* text)
{
    if (text != nullptr)
        text[0] = '\0';
}

void AudioEffect::getParameterDisplay(int32_t, char* text)
{
    if (text != nullptr)
        text[0] = '\0';
}

void AudioEffect::getParameterName(int32_t, char* text)
{
    if (text != nullptr)
        text[0] = '\0';
}

int32_t AudioEffect::getChunk(void** data, bool)
{
    if (data != nullptr)
        *data = nullptr;
    return 0;
}

int32_t AudioEffect::setChunk(void*, int32_t, bool)
{
    return 0;
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const noexcept
{
    if (audioMaster == nullptr)
        return 0;
    // The host's callback takes a non-const record; the cast lets const methods such as
    // getMasterVersion call it.
    return audioMaster(const_cast<AEffect*>(&cEffect), opcode, index, value, ptr, opt);
}

int32_t AudioEffect::getMasterVersion() const
{
    const intptr_t version = callHost(audioMasterVersion);
    // An answer of 0, which is also what a missing host gives, counts as version 1; 2400 stays
    // 2400.
    return version != 0 ? static_cast<int32_t>(version) : 1;
}

int32_t AudioEffect::getCurrentUniqueId() const
{
    return static_cast<int32_t>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() const
{
    callHost(audioMasterIdle);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // close() runs first, while the derived object is still whole. The object must come from
        // new, and an override that forwards effClose here must not use members afterwards.
        delete this;
        return 1;
    case effSetProgram:
        // Compared at full width before narrowing, so a huge value cannot wrap into range. With 8
        // programs, 0 to 7 pass; -1 and 8 are ignored.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr != nullptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr != nullptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr != nullptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr != nullptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr != nullptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        return editor != nullptr && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor != nullptr && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor != nullptr)
            editor->close();
        return 0;
    case effEditIdle:
        // Once an editor is set it alone gets this call; the plug-in's own idle() is not run from
        // here.
        if (editor != nullptr)
            editor->idle();
        else
            idle();
        return 0;
    case effGetChunk:
        // A nonzero index asks for the current program, zero for the whole bank; the result is the
        // chunk's size.
        return ptr != nullptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        // Sizes outside 1 to INT32_MAX are refused, so the cast below keeps the value.
        if (value <= 0 || value > INT32_MAX)
            return 0;
        return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
        return 0;
    }
}
