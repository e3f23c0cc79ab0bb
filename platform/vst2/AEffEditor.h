// The base of a VST 2.4 editor: what the host's editor opcodes reach. Every operation has a default for an effect
// without a window. All operations run on the host's UI thread.
#pragma once

#include "platform/vst2/VstInterface.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect_(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // [main thread] Points *rect at the editor's size; false when there is none.
    virtual bool getRect(ERect** rect)
    {
        if (rect != nullptr)
            *rect = nullptr;
        return false;
    }
    // [main thread] Opens the editor inside the host's window (an X11 window id on Linux).
    virtual bool open(void* parentWindow)
    {
        parentWindow_ = parentWindow;
        return false;
    }
    virtual void close() { parentWindow_ = nullptr; }
    virtual bool isOpen() const { return parentWindow_ != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode&) { return false; }
    virtual bool onKeyUp(VstKeyCode&) { return false; }
    virtual bool onWheel(float) { return false; }
    virtual bool setKnobMode(int32_t) { return false; }

    AudioEffect* getEffect() const { return effect_; }

protected:
    AudioEffect* effect_;
    void* parentWindow_ = nullptr;
};
