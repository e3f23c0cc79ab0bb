// The AAX GUI object of one plug-in instance. It draws nothing itself: it finds the effect through the instance's
// effect-parameters object (Norix_AAX_Wrapper), opens the effect's editor as a child of the host's native window
// when the host gives it a view container, closes it when the host takes the container away, and tells the host
// the editor's size on the next timer call after opening. The editor belongs to the effect; the GUI object only
// opens and closes it. All operations come from the host's UI thread.
#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

namespace Norix {
class IPluginEditor;
class NorixOS;
} // namespace Norix

class Norix_AAX_Editor_Wrapper : public AAX_CEffectGUI {
public:
    Norix_AAX_Editor_Wrapper();
    // Closes an open editor first.
    ~Norix_AAX_Editor_Wrapper() override;

    // The platform's initialisation, then the effect of the instance's Norix_AAX_Wrapper.
    AAX_Result Initialize(AAX_IController* controller) override;
    // The open editor's rectangle (width and height); the point is left alone without an open editor.
    AAX_Result GetViewSize(AAX_Point* size) const override;
    // The editor's window paints itself.
    AAX_Result Draw(AAX_Rect* area) override;
    // Once after each opening: the host's view takes the editor's size.
    AAX_Result TimerWakeup() override;

    // [UI thread] Opens the effect's editor in parent (a native window); nothing without an effect or editor.
    virtual void openEditor(void* parentWindow);

    Norix::NorixOS* getPlugin() const { return plugin_; }
    Norix::IPluginEditor* getOpenEditor() const { return editor_; }
    bool needsResize() const { return needsResize_; }

protected:
    void CreateViewContents() override;
    // A native window container opens the editor in it; other kinds open nothing.
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    void closeEditor();

    Norix::NorixOS* plugin_ = nullptr;        // not owned
    Norix::IPluginEditor* editor_ = nullptr;  // not owned; set while open in a host window
    bool needsResize_ = true;
};

// The create procedure of the GUI object; null when it cannot be made.
AAX_CEffectGUI* createEffectGUI();
