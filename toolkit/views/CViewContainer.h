// A view that holds an ordered list of child views: the toolkit's tree (the frame is one). It owns its children's
// references, draws its background and then the children clipped to their rectangles, routes mouse, wheel, key,
// focus and drag-and-drop events to the right child, and converts coordinates between its parent's space and its
// children's.
//
// Coordinates: the children's rectangles are in the container's own coordinates, whose origin is the top-left
// corner of its size. Every event handler gets its point in the parent's coordinates and hands the children the
// "local point" (the point minus that corner).
//
// Drawing order: the first child is drawn first (behind); the last is drawn last (in front) and gets the mouse
// first.
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/views/CView.h"

#include <vector>

namespace Vesto {

// The message a container answers with 1 (compared by address, not by its characters).
extern const char* const kMsgCheckIfViewContainer;

class CViewContainer : public CView {
public:
    CViewContainer(const CViewRect& size, CFrame* frame, CPngBitmap* background = nullptr);
    // The view's copy, background colour, offset and mode, and a copy of every child (newCopy) that is not
    // attached; no mouse-over, drag or mouse-down child. The copy is not attached.
    CViewContainer(const CViewContainer& other);
    // Every child is detached (when the container is attached) and forgotten.
    ~CViewContainer() override;

    int notify(CBaseObject* sender, const char* message) override;
    void draw(CPaintContext* context) override;
    void drawRect(CPaintContext* context, const CViewRect& updateRect) override;
    bool isDirty() override;
    void invalidRect(const CViewRect& rect) override;
    // Every child's setVisible first, then the container's own.
    void setVisible(bool value) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseEntered(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseExited(const CViewPoint& where, const int32_t& buttons) override;
    bool onWheel(const CViewPoint& where, const int32_t& axis, const float& distance,
                 const int32_t& buttons) override;
    bool onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons) override;
    bool onDrop(CDragContainer* drag, const CViewPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CViewPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CViewPoint& where) override;
    void onDragMove(CDragContainer* drag, const CViewPoint& where) override;
    // Each child from last to first, whatever its state, until one answers other than -1.
    int32_t onKeyDown(CKeyCode& key) override;
    int32_t onKeyUp(CKeyCode& key) override;
    void setViewSize(const CViewRect& rect, bool invalidate = true) override;
    void parentSizeChanged() override;
    CViewPoint& frameToLocal(CViewPoint& point) override;
    CViewPoint& localToFrame(CViewPoint& point) override;
    void looseFocus() override;
    void takeFocus() override;
    bool removed(CView* parent) override;
    bool attached(CView* parent) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "CViewContainer"; }

    // ---- Children ----
    // Inserts view in front of before in the list (behind it in drawing order), at the end when before is not a
    // child; the view is not attached here. False for null or an attached view.
    virtual bool addView(CView* view, CView* before);
    // As addView(view), then setMouseEnabled and setMouseableArea.
    virtual bool addView(CView* view, const CViewRect& mouseableArea, bool mouseEnabled = true);
    // Appends view, taking over the caller's reference; attaches it and queues it for drawing when the container
    // is attached. False for null or an attached view.
    virtual bool addView(CView* view);
    // False when view is not a child. Detaches it (when attached) and forgets it with withForget; the mouse-over,
    // mouse-down and drag references to it are dropped.
    virtual bool removeView(CView* view, const bool& withForget = true);
    virtual bool removeAll(const bool& withForget = true);
    virtual bool isChild(CView* view);
    virtual int32_t getNbViews();
    virtual CView* getView(int32_t index);
    // The child under where (container coordinates), last to first; with deep, down through containers.
    virtual CView* getViewAt(const CViewPoint& where, bool deep = false);
    // The innermost container under where (parent coordinates) with deep.
    virtual CViewContainer* getContainerAt(const CViewPoint& where, bool deep = true);
    virtual void setBackgroundColor(const CRgba& color);
    virtual CRgba getBackgroundColor() { return backgroundColor; }
    virtual void setBackgroundOffset(const CViewPoint& offset) { backgroundOffset = offset; }
    virtual const CViewPoint& getBackgroundOffset() { return backgroundOffset; }
    virtual void drawBackgroundRect(CPaintContext* context, const CViewRect& rect);
    virtual void setMode(int8_t value) { mode = value; }
    // Moves the keyboard focus to the next child (after oldFocus, or the first) that wants it, down through
    // containers; backwards with reverse. False when none took it.
    virtual bool advanceNextFocusView(CView* oldFocus, bool reverse = false);
    // Asks the window to repaint the container's area.
    virtual void invalid();
    // [UI thread] The idle pass's step for other threads' setDirty: takes the mark of every view in the tree and queues
    // the visible rectangle of each marked view that is visible in the hierarchy (a marked container covers its
    // children). True.
    virtual bool invalidateDirtyViews();
    virtual void setChildrenVisible(bool value);
    // The part of childRect (container coordinates) that no ancestor clips away.
    virtual CViewRect& getVisibleSizeOfChild(CViewRect& out, const CViewRect& childRect);
    // checkUpdate(rect) and isVisibleInHierarchy of view.
    virtual bool checkUpdateRect(CView* view, const CViewRect& rect);
    // Whether one of the children drawn there paints every pixel of region (inclusive, parent coordinates) over
    // whatever lies under it (CView::coversOpaque), looking into child containers.
    bool coversOpaque(CPaintContext* context, const CViewRect& region) override;
    virtual bool hitTestSubViews(const CViewPoint& where, const int32_t& buttons);

    // Moves child to the end of the list (drawn last, first to get the mouse); no redraw.
    void bringToFront(CView* child);
    void setVisible(bool value, bool withChildren);

    CView* getMouseDownView() const { return mouseDownView; }
    // True while the child that took a press here (mouseDownView) waits for its release.
    bool isPressHeld() const { return pressHeld && mouseDownView != nullptr; }
    CView* getMouseOverView() const { return mouseOverView; }
    CView* getDragView() const { return dragView; }

protected:
    // The context's offsets saved while the container draws in its own coordinates.
    struct SavedOffsets {
        CViewPoint screenOffset;
        CViewPoint offset;
    };
    void moveContextIn(CPaintContext* context, SavedOffsets& saved) const;
    static void restoreContext(CPaintContext* context, const SavedOffsets& saved);
    // draw and drawRect: local is the area to draw in container coordinates (the context already moved in).
    void drawArea(CPaintContext* context, const CViewRect& local);
    // coversOpaque over the children, region in container coordinates (the context already moved in).
    bool childCoversOpaque(CPaintContext* context, const CViewRect& region);
    // A child takes the mouse: visible in the hierarchy, mouse-enabled, hit and active.
    bool takesMouse(CView* child, const CViewPoint& local, const int32_t& buttons);
    CViewPoint toLocal(const CViewPoint& where) const;
    void mouseOverUpdate(const CViewPoint& local, const int32_t& buttons);
    // Drops the mouse-over, mouse-down and drag references to view.
    void forgetReferencesTo(CView* view);
    // Where the moves and the release go, one rule for every level of the tree (the frame's too): the child that
    // took a press gets them until its release comes, whatever the wheel does meanwhile; with no press held, the
    // child that took the last wheel event gets the moves. takePress: child took a press; takeWheel: child took a
    // wheel event (it becomes mouseDownView only with no press held); endPress: the release came.
    void takePress(CView* child);
    void takeWheel(CView* child);
    void endPress();
    bool invalidateMarks(bool covered);
    // Each child from last to first until one answers other than -1.
    int32_t keyToChildren(CKeyCode& key, int32_t (CView::*handler)(CKeyCode&));

    std::vector<CView*> children;
    CView* mouseOverView = nullptr;
    CRgba backgroundColor = blackColor;
    CViewPoint backgroundOffset;
    int8_t mode = 0;
    CView* dragView = nullptr;
    CView* mouseDownView = nullptr;
    bool pressHeld = false; // mouseDownView took a press whose release has not come
};

} // namespace Vesto
