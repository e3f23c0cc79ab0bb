// What the effect needs of its editor. The editor library implements it and registers a factory; the engine never
// sees more of the editor than this, so it builds and runs without the GUI. With no factory registered an effect
// has no editor, and every editor call is skipped.
//
// The editor object is owned by the plug-in base as its Norix::IPluginEditor (getPluginEditor, the same object):
// the base deletes it, never this interface.
#pragma once

namespace Norix {
class IPluginEditor;
}

class CMBCPlugin;

class IMBCEditor {
public:
    // [main thread] The same editor as the plug-in base sees it (never null); deleting it deletes the editor.
    virtual Norix::IPluginEditor* getPluginEditor() = 0;
    // [main thread] Stores the rate for the editor's displays.
    virtual void setSampleRate(float rate) = 0;
    // [UI thread] Points the preset managers at the effect's content root ("Presets/", and per band "comps/" and
    // "dpc/") and lets them rescan.
    virtual void setPresetFolders() = 0;
    // [audio thread] After each processed block while the window is open: takes the effect's display signals
    // under a try-lock of the editor's lock (skipped when busy). Must not block or allocate.
    virtual void feedDisplays() noexcept = 0;
    // [audio thread] After each processed block while the window is open: at most every 25 ms of audio reads the
    // effect's meter getters under the same try-lock. Must not block or allocate.
    virtual void updateMeters(int frames, float sampleRate) noexcept = 0;

protected:
    ~IMBCEditor() = default;
};

// Makes the editor of an effect (null: no editor). The effect hands it to its plug-in base, which owns it.
using MBCEditorFactory = IMBCEditor* (*)(CMBCPlugin* effect);

// [main thread, before effects are created] The plug-in library registers its editor here; null unregisters.
void setMBCEditorFactory(MBCEditorFactory factory);
// [any thread] The registered factory, or null.
MBCEditorFactory getMBCEditorFactory();
