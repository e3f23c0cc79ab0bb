// What the framework and the host-format adapters need of an effect's editor. The GUI toolkit's editor base
// implements it; neither the framework nor the adapters see more of the editor than this. Every operation but
// isOpen and idle has a default for an editor that cannot be placed in a host window.
#pragma once

#include <cstdint>

namespace Norix {

// The editor's rectangle in pixels (zoom applied).
struct EditorRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// A key as a host hands it over: the character, the virtual key code and the modifier bits.
struct EditorKey {
    int32_t character = 0;
    int32_t virtualKey = 0;
    int32_t modifiers = 0;
};

class IPluginEditor {
public:
    // [main thread] Tears the editor down; the plug-in deletes its editor through this.
    virtual ~IPluginEditor() = default;
    // [UI thread] True while the editor is open in a host window.
    virtual bool isOpen() const = 0;
    // [UI thread] One idle step; returns at once when the editor's own lock is busy.
    virtual void idle() = 0;

    // [UI thread] Writes the editor's rectangle into *rect; true when there is one.
    virtual bool getRect(EditorRect* rect)
    {
        (void)rect;
        return false;
    }
    // [UI thread] Opens the editor as a child of the host's window (an X11 window id on Linux); true when open.
    virtual bool open(void* parentWindow)
    {
        (void)parentWindow;
        return false;
    }
    // [UI thread] Closes the editor's window; the editor object stays.
    virtual void close() {}
    // [UI thread] A key from the host; true when the editor handled it.
    virtual bool onKeyDown(const EditorKey& key)
    {
        (void)key;
        return false;
    }
    virtual bool onKeyUp(const EditorKey& key)
    {
        (void)key;
        return false;
    }
    // [UI thread] A wheel turn at the current mouse position; true when the editor handled it.
    virtual bool onWheel(float distance)
    {
        (void)distance;
        return false;
    }
};

} // namespace Norix
