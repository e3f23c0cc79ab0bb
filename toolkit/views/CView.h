// The base class of everything shown in an editor window: a rectangle in its parent's coordinates with state flags,
// an optional background bitmap, the frame it belongs to and its parent. Views get drawing, mouse, wheel, key,
// focus and drag calls through virtual operations whose defaults do little; subclasses override what they need.
//
// Coordinates: size and mouseableArea are in the parent's coordinates, whose origin is the parent's top-left
// corner; the frame starts at (0, 0), so its children are in frame coordinates. Mouse points handed to a view are
// in the space of its size.
//
// Class names: getClassName answers the class's own name, isTypeOf the class's and its bases' names, newCopy a
// heap copy made by the copy constructor (reference count 1). Code asks isTypeOf("CViewContainer"), never the
// language's type information.
//
// Threads: views belong to the UI thread (the thread running their frame). The one call another thread may make
// is setDirty(true): there it only stores atomic marks (on the view, and a process-wide count the frames watch)
// and never waits; the frame's next idle pass turns the marks into dirty rectangles before it draws.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/base/VestoGeometry.h"
#include "toolkit/views/VestoEvents.h"

#include <atomic>
#include <cstdint>

class CFrame;
class CPaintContext;
class CPngBitmap;

namespace Vesto {

class CDragContainer;
class CVestopiaEditor;

class CView : public CBaseObject {
public:
    explicit CView(const CViewRect& size);
    // Copies size, mouseable area, the mouse, transparency, focus and wheel flags, the background (remembered)
    // and every attribute; the copy is clean, detached, visible and active, without frame or parent.
    CView(const CView& other);
    CView& operator=(const CView&) = delete;
    // Forgets the background and the frame (unless the view is the frame) and frees the attributes. Views are
    // removed from their containers before they die.
    ~CView() override;

    // ---- Drawing and dirtiness ----
    // Draws the background bitmap over size, then setDirty(false).
    virtual void draw(CPaintContext* context);
    // draw(context); the update rectangle is not used.
    virtual void drawRect(CPaintContext* context, const CViewRect& updateRect);
    // True when size and r overlap, touching edges included.
    virtual bool checkUpdate(const CViewRect& r);
    // Whether a draw of the view now sets every pixel of its rectangle (inside the clip) to bytes that do not depend
    // on what lies under it, so that its container may leave its background out there. False unless a view knows.
    virtual bool paintsOpaque(CPaintContext* context);
    // Whether a draw of the view now paints every pixel of region (inclusive pixels, caller coordinates) so: region
    // lies within the view's pixels, its rectangle lies on whole pixels and paintsOpaque.
    virtual bool coversOpaque(CPaintContext* context, const CViewRect& region);
    virtual bool isDirty();
    // [UI thread, true also from any thread] Stores the flag. True on the UI thread queues the visible rectangle (frame
    // coordinates) with the frame; on any other thread it only marks the view (see above). False only clears.
    virtual void setDirty(bool value);
    // [UI thread] Asks the window to repaint rect (parent coordinates) from the frame's offscreen; redraws no view.
    virtual void invalidRect(const CViewRect& rect);
    virtual void setVisible(bool value); // then setDirty(true)
    virtual void setActive(bool value);  // then setDirty(true)

    // ---- Mouse (where in parent coordinates; answers are Vesto::MouseResult) ----
    virtual int onMouseDown(const CViewPoint& where, const int32_t& buttons);
    virtual int onMouseUp(const CViewPoint& where, const int32_t& buttons);
    virtual int onMouseMoved(const CViewPoint& where, const int32_t& buttons);
    virtual int onMouseEntered(const CViewPoint& where, const int32_t& buttons);
    virtual int onMouseExited(const CViewPoint& where, const int32_t& buttons);
    // where lies in mouseableArea, all four edges included.
    virtual bool hitTest(const CViewPoint& where, const int32_t& buttons);
    // Axis 0 calls the plain form with -distance, any other axis with distance.
    virtual bool onWheel(const CViewPoint& where, const int32_t& axis, const float& distance,
                         const int32_t& buttons);
    virtual bool onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons);
    virtual void setWheelEnabled(bool value) { wheelEnabled = value; }
    virtual bool getWheelEnabled() { return wheelEnabled; }
    virtual void setMouseEnabled(bool value) { mouseEnabled = value; }
    virtual bool getMouseEnabled() { return mouseEnabled; }
    virtual void setMouseableArea(const CViewRect& rect) { mouseableArea = rect; }
    virtual CViewRect& getMouseableArea() { return mouseableArea; }
    virtual CViewRect& getMouseableArea(CViewRect& out);
    // A control's listener gets the first look at a click made with shift, control or alt held; a non-zero answer
    // takes the click (the control base answers through its listener; other views 0).
    virtual int modifierClicked(int32_t buttons);

    // ---- Drag and drop ----
    virtual bool onDrop(CDragContainer* drag, const CViewPoint& where);
    virtual void onDragEnter(CDragContainer* drag, const CViewPoint& where);
    virtual void onDragLeave(CDragContainer* drag, const CViewPoint& where);
    virtual void onDragMove(CDragContainer* drag, const CViewPoint& where);

    // ---- Keys (-1: not used) ----
    virtual int32_t onKeyDown(CKeyCode& key);
    virtual int32_t onKeyUp(CKeyCode& key);

    // ---- Geometry ----
    // With invalidate, the area the view leaves and the new one are both queued for redrawing; mouseableArea stays.
    virtual void setViewSize(const CViewRect& rect, bool invalidate = true);
    virtual const CViewRect& getViewSize() const { return size; }
    virtual CViewRect& getViewSize(CViewRect& out);
    // The part of size not clipped away by any ancestor, in parent coordinates; zero without parent and frame.
    virtual CViewRect& getVisibleSize(CViewRect& out);
    virtual void parentSizeChanged() {}
    // A frame point into the space of size (localToFrame the other way).
    virtual CViewPoint& frameToLocal(CViewPoint& point);
    virtual CViewPoint& localToFrame(CViewPoint& point);

    // ---- Focus ----
    virtual void looseFocus() {}
    virtual void takeFocus() {}
    virtual bool wantsFocus() { return focusEnabled; }
    virtual void setWantsFocus(bool value) { focusEnabled = value; }

    // ---- Background ----
    // Forgets the old bitmap, stores and remembers the new one (null allowed), then setDirty(true).
    virtual void setBackground(CPngBitmap* bitmap);
    virtual CPngBitmap* getBackground() { return background; }
    virtual void setTransparency(bool value) { transparencyEnabled = value; }
    virtual bool getTransparency() { return transparencyEnabled; }

    // ---- Tree ----
    // Detaches: the frame drops its references to the view, parent and frame are cleared. False when detached.
    virtual bool removed(CView* parent);
    // Attaches under parent (taking the parent's frame). False when already attached.
    virtual bool attached(CView* parent);
    virtual void setParentView(CView* parent) { parentView = parent; }
    // The frame is remembered (the old one forgotten), except when it is the view itself.
    virtual void setFrame(CFrame* newFrame);
    virtual CVestopiaEditor* getEditor();

    // ---- Class names ----
    virtual bool isTypeOf(const char* name) const;
    virtual CView* newCopy() const;
    virtual const char* getClassName() const { return "CView"; }

    // The sample rate of the effect behind the frame's editor; 44100 without frame, editor or effect.
    virtual float getSampleRate();

    // ---- Non-virtual ----
    // visible, and the view overlaps each ancestor's bounds up the chain.
    bool isVisibleInHierarchy() const;
    bool isVisible() const { return visible; }
    bool isActive() const { return active; }
    bool getAttached() const { return isAttached; }
    CFrame* getFrame() const { return frame; }
    CView* getParentView() const { return parentView; }

    // Tagged byte blocks. getAttribute copies when buffer holds the block; setAttribute always succeeds.
    bool getAttributeSize(int32_t id, int32_t& outSize) const;
    bool getAttribute(int32_t id, int32_t bufferSize, void* buffer, int32_t& outSize) const;
    bool setAttribute(int32_t id, int32_t dataSize, const void* data);

    // [UI thread] Takes the mark another thread's setDirty left (false when none).
    bool takeDirtyMark() { return markedDirty.exchange(false, std::memory_order_acq_rel); }
    // [any thread] Leaves a mark for the UI thread's next idle pass (as setDirty(true) does off the UI thread) without
    // touching the view's dirty flag or anything else.
    void markDirty();
    // [UI thread] The idle pass calls this when it takes the view's mark, before it queues the view's area: a view that
    // stored values on another thread applies them here (a control re-reads its parameters). Nothing here.
    virtual void applyMarkedChanges() {}
    // [UI thread] The idle pass's step for a view in the tree: takes the view's mark and, when there was one, applies
    // the marked changes; true when the view's area is to be redrawn. A view that holds views outside the tree (an
    // option menu's submenus) takes their marks here too.
    virtual bool takeMarks();
    // [UI thread] Queues the visible rectangle with the frame (setDirty's own step, without touching the flag).
    void queueVisibleArea();
    // [any thread] The count of marks ever set by other threads; a frame walks its views when it changed.
    static uint32_t getDirtyMarkCount();
    // [any thread] True on a thread that runs a frame's UI now (frames count themselves in and out of their UI: the
    // shared UI of the window layer's UI scope, or the thread that made them outside any scope; platform/plat_ui.h).
    static bool isUIThread();

protected:
    friend class ::CFrame;
    // sharedUi: the frame was made inside the UI scope (and counts in the shared UI), else on this thread.
    static void countFrame(bool sharedUi, int delta);

    struct AttributeNode {
        AttributeNode* next;
        void* data;
        int32_t size;
        int32_t id;
    };
    AttributeNode* findAttribute(int32_t id) const;

    CViewRect size;
    CViewRect mouseableArea;
    std::atomic<bool> dirty{false};
    bool mouseEnabled = true;
    bool transparencyEnabled = false;
    bool focusEnabled = false;
    bool isAttached = false;
    bool visible = true;
    bool active = true;
    bool wheelEnabled = true;
    CPngBitmap* background = nullptr;
    AttributeNode* attributes = nullptr;
    CFrame* frame = nullptr;
    CView* parentView = nullptr;
    // Set by setDirty(true) on a thread other than the UI thread; taken by the frame's idle pass.
    std::atomic<bool> markedDirty{false};
};

// Adds the top-left corners of view's ancestors below ancestor to rect: parent coordinates to ancestor's.
void offsetRectToAncestor(CView* ancestor, CView* view, CViewRect& rect);

} // namespace Vesto
