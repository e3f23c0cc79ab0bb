// The platform frame: everything the platform-neutral frame (CFrame) needs of the window it lives in. The one
// implementation, CFrameWin32, keeps a child window of the host's window (platform/plat_window.h) and translates
// its raw input into the frame's events.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/base/VestoGeometry.h"

#include <cstdint>

class CFrame;

namespace Vesto {

class IOSTextEdit;
class IOSOptionMenu;
class ITextEditCallback;

class IFrame : public CBaseObject {
public:
    // The window's top-left corner on the screen.
    virtual bool getPosition(CViewPoint& out) = 0;
    // Resizes the window to rect's width and height without moving it, and repaints rect.
    virtual bool setSize(const CViewRect& rect) = 0;
    // The window rectangle in the window's own client coordinates.
    virtual bool getSize(CViewRect& out) = 0;
    // The pointer in frame coordinates.
    virtual bool getCurrentMousePosition(CViewPoint& out) = 0;
    // The button word right now (physical buttons, with the system's swap applied; shift, control, alt).
    virtual bool getCurrentMouseButtons(int32_t& out) = 0;
    // 1 wait, 2 west-east, 3 north-south, 4 all directions, 5 north-east/south-west, 6 north-west/south-east,
    // 8 no, 9 hand, anything else the arrow.
    virtual bool setCursor(int32_t type) = 0;
    // Repaints rect (frame coordinates, scaled by the zoom factor) from the frame's offscreen.
    virtual bool invalidRect(const CViewRect& rect) = 0;
    // The native text edit over the window (opened for owner; the caller deletes it) and pop-up menu (reference
    // count 1; the caller forgets it).
    virtual IOSTextEdit* createTextEdit(CFrame* frame, ITextEditCallback* owner) = 0;
    virtual IOSOptionMenu* createOptionMenu(CFrame* frame) = 0;
    // The window (a PlatWindow*), null when it could not be made.
    virtual void* getSystemWindow() = 0;
    // Draws the frame into its offscreen now (the frame's redraw cycle).
    virtual void paint() = 0;
};

// Makes the platform frame of frame: a child window of parent at (0, 0) with size's width and height (the editor's
// rectangle when the frame has an editor). Returns the object (reference count 1) even when the window could not
// be made (its window is then null).
IFrame* createPlatformFrame(CFrame* frame, const CViewRect& size, void* parent);

} // namespace Vesto
