// The AAX GUI object of one plug-in instance. It draws nothing itself: it finds the effect through the instance's
// effect-parameters object (Norix_AAX_Wrapper), opens the effect's editor as a child of the host's native window
// when the host gives it a view container, closes it when the host takes the container away, and tells the host
// the editor's size on the next timer call after opening. The editor belongs to the effect; the GUI object only
// opens and closes it.
//
// The host's native window is an X11 window id: the GUI object turns it into the parent the window layer expects
// (a parent token of plat_x11_parent_create), as the VST 2.4 and VST 3 editors do, and the editor opens as a real
// child window of the host's window on the display. The host's periodic timer call is the editor's clock: it
// reads the display's events, runs the editor's timers and paints.
//
// Threads: all operations come from the host's UI thread; those that touch the editor enter the window layer's UI
// (platform/plat_ui.h).
#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

struct PlatX11Parent;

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
    // Once after each opening: the host's view takes the editor's size. While the editor is open, one idle step of
    // its windows (the display's events, the timers, the paint).
    AAX_Result TimerWakeup() override;

    // [UI thread] Opens the effect's editor in parentWindow (the host's X11 window id); nothing without an effect
    // or editor, for a null window, or when the editor cannot open there (no display, no such window).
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
    PlatX11Parent* hostParent_ = nullptr;     // the host's window while the editor is open in it
    bool needsResize_ = true;
};

// The create procedure of the GUI object; null when it cannot be made.
AAX_CEffectGUI* createEffectGUI();
