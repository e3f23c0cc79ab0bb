// The root of an editor's view tree: a view container the size of the editor area, living in a child window of the
// host's window (its platform frame). It owns the drawing surface (a 32-bit offscreen with a canvas attached), the
// queue of dirty rectangles views fill when they change, the keyboard focus, an optional modal view and the last
// mouse position and buttons; it forwards parameter edits to its editor.
//
// The redraw cycle: views call setDirty(true), which queues their visible rectangles (at most 64, then one
// whole-frame redraw). The framework's idle list calls the editor's idle every 25 ms on the UI thread; the editor
// calls idle here, which first turns other threads' dirty marks into rectangles and then has the platform frame
// draw: draw takes the queued rectangles under the draw lock, lets the containers draw every child that meets one
// into the offscreen, and asks the window to repaint what it drew (each rectangle, or the whole frame when it drew
// the whole frame); the window copies those pixels of the offscreen when it paints.
//
// The frame is its own frame and is attached from construction; its parent stays null and its size starts at
// (0, 0). Its own dirty flag is the whole-frame request. A frame cannot be copied.
#pragma once

#include "core/CoreThreads.h"
#include "toolkit/views/CViewContainer.h"

#include <cstdint>
#include <utility>
#include <vector>

class VectorCanvas;

namespace Norix {
class CProperty;
}

namespace Vesto {
class CDirtyRectHelper;
class CWin32Bitmap;
class CTextEdit;
class IFrame;
class IOSOptionMenu;
class IOSTextEdit;
class ITextEditCallback;
} // namespace Vesto

class CFrame : public Vesto::CViewContainer {
public:
    // Queued rectangles before the frame falls back to one whole-frame redraw.
    static constexpr int kMaxDirtyRects = 64;

    // [UI thread] Makes the platform window as a child of parentWindow, the offscreen of the frame's size and its
    // canvas.
    CFrame(const CViewRect& size, void* parentWindow, Vesto::CVestopiaEditor* editor);
    // [UI thread] Removes every view (a modal view without forgetting it), resets the cursor, releases the window, the
    // canvas, the offscreen and the rectangle lists.
    ~CFrame() override;
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    void remember() override { CBaseObject::remember(); }
    // The redraw cycle's draw (see above).
    void draw(CPaintContext* context) override;
    // Draws rect now, without lock and without asking the window to repaint; a null context makes one.
    void drawRect(CPaintContext* context, const CViewRect& rect) override;
    // The whole-frame request.
    bool isDirty() override;
    // Stores the whole-frame request only; queues nothing.
    void setDirty(bool value) override;
    // Asks the window to repaint rect from the offscreen.
    void invalidRect(const CViewRect& rect) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseExited(const CViewPoint& where, const int32_t& buttons) override;
    // [UI thread] The window lost the pointer while a press was held in it (hidden or unmapped under it, or another
    // grab took it): the press ends where the last mouse event left the pointer, the view that took it hearing its
    // release there, so that its gesture ends where the drag left it. A move without a button and a press while a
    // press is held end the held press the same way before they are handled. Nothing without a press held (the
    // wheel's view keeps the moves it takes).
    void onCaptureLost();
    bool onWheel(const CViewPoint& where, const int32_t& axis, const float& distance,
                 const int32_t& buttons) override;
    using CViewContainer::onWheel;
    int32_t onKeyDown(CKeyCode& key) override;
    int32_t onKeyUp(CKeyCode& key) override;
    // setSize with the rectangle's width and height, then the container's setViewSize.
    void setViewSize(const CViewRect& rect, bool invalidate = true) override;
    Vesto::CVestopiaEditor* getEditor() override { return editor; }
    bool isTypeOf(const char* name) const override;
    // A frame cannot be copied (its window, canvas and offscreen are its own): null.
    CView* newCopy() const override { return nullptr; }
    const char* getClassName() const override { return "CFrame"; }
    using CViewContainer::addView;
    // Clears the modal view when it is view, then the container's removeView.
    bool removeView(CView* view, const bool& withForget = true) override;
    // Clears the modal view, the focus view and the mouse-over view, then the container's removeAll.
    bool removeAll(const bool& withForget = true) override;
    bool advanceNextFocusView(CView* oldFocus, bool reverse = false) override;
    // Asks the window to repaint the whole frame. A pending whole-frame redraw stays pending.
    void invalid() override;

    // ---- The frame's own operations ----
    // [UI thread] The idle pass: other threads' marks become dirty rectangles, then the platform frame draws.
    virtual void idle();
    // Milliseconds of the toolkit's clock (the timers' clock, which tests step).
    virtual uint32_t getTicks();
    virtual bool getPosition(double& x, double& y);
    // Resizes the window and queues a whole-frame redraw; the offscreen keeps its size.
    virtual bool setSize(double width, double height);
    virtual bool getSize(CViewRect* out);
    virtual bool getSize(CViewRect& out);
    // Makes view the modal view (added to the frame, drawn in front, getting mouse and keys before all others);
    // false for a second modal view or an attached view. Null removes the modal view without forgetting it.
    virtual bool setModalView(CView* view);
    virtual CView* getModalView() { return modalView; }
    // The edit bracket, kept paired for the host: the first begin of a property reaches the editor, a begin of a
    // property already open only counts, and the end that closes the last open one reaches it; an end of a
    // property that is not open reaches nothing. So a gesture that several views bracket (or one view twice)
    // is one edit to the host, and no end comes without its begin.
    virtual void beginEdit(Norix::CProperty* property);
    virtual void endEdit(Norix::CProperty* property);
    virtual void performEdit(Norix::CProperty* property);
    // True while property is inside an edit that went through this frame.
    bool isEditing(const Norix::CProperty* property) const;
    // Ends every open edit at the editor, oldest first (the editor closes with a gesture under way); the views'
    // own ends that follow reach nothing.
    void endOpenEdits();
    virtual CViewPoint getCurrentMouseLocation() { return lastMousePoint; }
    virtual bool getCurrentMouseLocation(CViewPoint& out);
    // The platform's current button word when it answers, else the last event's.
    virtual int32_t getCurrentMouseButtons();
    virtual void setCursor(int32_t type);
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() { return focusView; }
    // Drops the mouse-over and focus references to view (called when it leaves the tree).
    virtual void onViewRemoved(CView* view);
    virtual Vesto::IOSOptionMenu* createPlatformOptionMenu();
    virtual Vesto::IOSTextEdit* createPlatformTextEdit(Vesto::ITextEditCallback* callback, Vesto::CTextEdit* textEdit);
    virtual void setHintText(const char* text);
    // -1 without an editor, else the editor's tempo (0 without an effect).
    virtual float getTempo();

    // ---- Non-virtual ----
    // [UI thread] Queues a rectangle (frame coordinates): dropped when it equals or lies inside a pending one; with 64
    // pending, the whole-frame request instead.
    void addDirtyRect(const CViewRect& r);
    // [UI thread] Asks the window to repaint the pixels that drawing area (frame coordinates, as draw and drawRect
    // draw it) may have changed: the canvas takes a clip as an inclusive box, so these reach from the truncated
    // left and top edges to the truncated right and bottom edges included. Nothing for an area without width or
    // height.
    void invalidDrawnArea(const CViewRect& area);
    Vesto::IFrame* getPlatformFrame() const { return platformFrame; }
    // [UI thread] A context on this frame for drawing outside the cycle; the caller forgets it.
    CPaintContext* createDrawContext();
    // Window pixels to frame coordinates (divide by the editor's zoom factor); in is converted too.
    void windowToFrame(CViewPoint& out, CViewPoint& in);
    void windowToFrameRect(CViewRect& rect);
    void frameToWindowRect(CViewRect& rect);
    void addDirtyView(CView* view);
    bool isRectPending(const CViewRect& r) const;
    int32_t getPendingRectCount() const;
    const CViewRect& getPendingRect(int32_t index) const;

    VectorCanvas* getCanvas() const { return canvas; }
    Vesto::CWin32Bitmap* getOffscreen() const { return offscreen; }
    void* getParentWindow() const { return parentWindow; }

private:
    void drawOneArea(CPaintContext* context, const CViewRect& area);
    // The held press, if any, ends at the last mouse point (see onCaptureLost).
    void endHeldPress();

    void* parentWindow;
    Vesto::CVestopiaEditor* editor;
    CView* modalView = nullptr;
    CView* focusView = nullptr;
    VectorCanvas* canvas = nullptr;
    Vesto::CWin32Bitmap* offscreen = nullptr;
    Vesto::CDirtyRectHelper* pendingRects = nullptr;
    Vesto::CDirtyRectHelper* drawingRects = nullptr;
    Vesto::IFrame* platformFrame = nullptr;
    CViewPoint lastMousePoint{-1.0, -1.0};
    int32_t lastMouseButtons = 0;
    Core::Threads::CriticalSection drawLock;
    uint32_t seenDirtyMarks = 0; // CView::getDirtyMarkCount when the tree was last walked for marks
    bool inSharedUi = false;     // made inside the window layer's UI scope (platform/plat_ui.h)
    std::vector<std::pair<Norix::CProperty*, int>> openEdits; // the open edits and how often each is begun
};
