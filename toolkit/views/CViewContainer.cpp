/*
 * Keeps an ordered list of child views and hands drawing, mouse, wheel, drag, key and focus calls
 * on to them. List order is stacking order: drawing runs forwards, so the last child ends up on
 * top, while mouse and key calls run backwards and reach the topmost child first. Points and
 * rectangles are shifted by the container's top-left corner on the way in, so children work in
 * coordinates that start there. mouseOverView, mouseDownView and dragView point at children
 * between calls and must be cleared when a child leaves the list. Handlers may change the list
 * while it is being walked, hence loops by index and repeated isChild checks.
 */
#include "toolkit/views/CViewContainer.h"

#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vesto {

// notify compares this by address, not by text, so a sender must pass this very constant; another
// string with the same characters need not match.
const char* const kMsgCheckIfViewContainer = "kMsgCheckIfViewContainer";

namespace {

// Guards the static_casts to CViewContainer below. Null answers false, so parentView can be passed
// without a check of its own.
bool isContainer(const CView* view)
{
    return view != nullptr && view->isTypeOf("CViewContainer");
}

} // namespace

CViewContainer::CViewContainer(const CViewRect& rect, CFrame* owner, CPngBitmap* bitmap) : CView(rect)
{
    setFrame(owner);
    setBackground(bitmap);
}

// Copies the children too, each through its own newCopy. The mouse and drag pointers are not taken
// over, since they would name children of the other container.
CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other), backgroundColor(other.backgroundColor), backgroundOffset(other.backgroundOffset),
      mode(other.mode)
{
    for (CView* child : other.children) {
        CView* copy = child->newCopy();
        if (copy == nullptr)
            continue;
        // A view that already counts as attached cannot be listed here, so the reference newCopy
        // made is given back. Otherwise the list keeps that reference.
        if (copy->getAttached()) {
            copy->forget();
            continue;
        }
        children.push_back(copy);
    }
}

CViewContainer::~CViewContainer()
{
    // The list is emptied before any child is told, so a call that comes back into this container
    // during removed or forget finds no half-destroyed children. The list holds one reference per
    // child, given up here.
    std::vector<CView*> list;
    list.swap(children);
    mouseOverView = mouseDownView = dragView = nullptr;
    for (CView* child : list) {
        if (isAttached)
            child->removed(this);
        child->forget();
    }
}

int CViewContainer::notify(CBaseObject* sender, const char* message)
{
    if (message == kMsgCheckIfViewContainer)
        return 1;
    int answer = 0;
    // The first child answering 1 ends the walk. Without one, the last child's answer is returned:
    // answers of 2 and then 0 give 0.
    for (CView* child : children) {
        answer = child->notify(sender, message);
        if (answer == 1)
            break;
    }
    return answer;
}

// ---- Drawing ----

void CViewContainer::moveContextIn(CPaintContext* context, SavedOffsets& saved) const
{
    saved.screenOffset = context->getScreenOffset();
    saved.offset = context->getOffset();
    // The corner is rounded down so that children are drawn from a whole pixel: a left edge of
    // 10.6 moves the origin by 10.
    const CViewPoint corner(std::floor(size.left), std::floor(size.top));
    // Working copies are shifted, leaving the values in saved as they were for restoreContext.
    CViewPoint screen = saved.screenOffset;
    CViewPoint offset = saved.offset;
    context->setScreenOffset(screen.offset(corner));
    context->setOffset(offset.offset(corner));
}

// Must follow each moveContextIn before control returns to the caller, or whatever is drawn next
// would be shifted by this container's corner.
void CViewContainer::restoreContext(CPaintContext* context, const SavedOffsets& saved)
{
    context->setScreenOffset(saved.screenOffset);
    context->setOffset(saved.offset);
}

// Draws the background and then the children inside local, which is in the container's own
// coordinates; the context must already be moved in. The clip can only shrink from what the caller
// set, and the caller's clip is put back at the end.
void CViewContainer::drawArea(CPaintContext* context, const CViewRect& local)
{
    CViewRect oldClip;
    context->getClipRect(oldClip);
    CViewRect clip = local;
    clip.intersect(oldClip);
    context->setClipRect(clip);
    // The background bitmap sets the clip's pixels less its far column and row, each on its own. Where a child
    // paints all of those over whatever lies under them, drawing it first would change nothing.
    const bool hidden = background != nullptr && std::floor(clip.left) == clip.left &&
                        std::floor(clip.top) == clip.top && std::floor(clip.right) == clip.right &&
                        std::floor(clip.bottom) == clip.bottom && clip.right > clip.left && clip.bottom > clip.top &&
                        childCoversOpaque(context, CViewRect(clip.left, clip.top, clip.right - 1.0, clip.bottom - 1.0));
    if (!hidden)
        drawBackgroundRect(context, local);
    for (CView* child : children) {
        if (!checkUpdateRect(child, local))
            continue;
        CViewRect r = child->getViewSize();
        // The child's clip is the part of its rectangle inside the area: with a clip of 0 to 100,
        // a child from 80 to 150 may draw from 80 to 100. An empty part skips the child.
        r.intersect(clip);
        if (r.getWidth() == 0.0 || r.getHeight() == 0.0)
            continue;
        context->setClipRect(r);
        // The child gets the whole clip as its update rectangle, in the coordinates of its own
        // size; a nested container shifts it further in its drawRect.
        child->drawRect(context, clip);
    }
    context->setClipRect(oldClip);
}

// A single child has to cover the region alone; two that cover it together do not count. Region
// edges are inclusive pixels, hence the strict comparison at right and bottom: a clip of 0 to 100
// gives a region of 0 to 99, which a child from 0 to 100 holds and one from 0 to 99 does not.
bool CViewContainer::childCoversOpaque(CPaintContext* context, const CViewRect& region)
{
    for (CView* child : children) {
        const CViewRect& r = child->getViewSize();
        // Only a child whose rectangle holds the region can cover it.
        if (r.left <= region.left && r.top <= region.top && r.right > region.right && r.bottom > region.bottom &&
            checkUpdateRect(child, region) && child->coversOpaque(context, region))
            return true;
    }
    return false;
}

bool CViewContainer::coversOpaque(CPaintContext* context, const CViewRect& region)
{
    // In the container's own coordinates, as drawRect draws there.
    if (!(size.left <= region.left && size.top <= region.top && size.right > region.right &&
          size.bottom > region.bottom && std::floor(size.left) == size.left && std::floor(size.top) == size.top))
        return false;
    // Children are asked with the context moved exactly as for drawing. The corner must be whole,
    // as tested above, because moveContextIn rounds it down and would otherwise place the children
    // differently from local.
    SavedOffsets saved;
    moveContextIn(context, saved);
    CViewRect local = region;
    local.offset(-size.left, -size.top);
    const bool covered = childCoversOpaque(context, local);
    restoreContext(context, saved);
    return covered;
}

void CViewContainer::draw(CPaintContext* context)
{
    SavedOffsets saved;
    moveContextIn(context, saved);
    drawArea(context, CViewRect(0.0, 0.0, size.getWidth(), size.getHeight()));
    restoreContext(context, saved);
}

void CViewContainer::drawRect(CPaintContext* context, const CViewRect& updateRect)
{
    SavedOffsets saved;
    moveContextIn(context, saved);
    CViewRect local = updateRect;
    // From the parent's coordinates to the container's own: with the left edge at 20, an update
    // from 30 to 50 becomes 10 to 30.
    local.offset(-size.left, -size.top);
    drawArea(context, local);
    restoreContext(context, saved);
}

// A bitmap wins over the colour; with neither a bitmap nor an opaque setting nothing is painted,
// and what lies underneath stays visible.
void CViewContainer::drawBackgroundRect(CPaintContext* context, const CViewRect& rect)
{
    if (background != nullptr) {
        CViewRect oldClip;
        context->getClipRect(oldClip);
        CViewRect clip = rect;
        clip.intersect(oldClip);
        context->setClipRect(clip);
        // The bitmap is placed against the whole container and only the clip limits it, so a
        // partial redraw puts the same pixels in the same place as a full one.
        const CViewRect whole(0.0, 0.0, size.getWidth(), size.getHeight());
        if (transparencyEnabled)
            background->drawTransparent(context, whole, backgroundOffset);
        else
            background->draw(context, whole, backgroundOffset);
        context->setClipRect(oldClip);
    } else if (!transparencyEnabled) {
        context->setFillColor(backgroundColor);
        context->setLineColor(backgroundColor);
        context->drawRect(rect, 2);
    }
}

// A clean container still answers true for a dirty child, but only when that child is visible and
// some part of it lies inside the bounds. A dirty child scrolled fully outside does not count.
bool CViewContainer::isDirty()
{
    if (CView::isDirty())
        return true;
    const CViewRect bounds(0.0, 0.0, size.getWidth(), size.getHeight());
    for (CView* child : children) {
        if (!child->isDirty() || !child->isVisibleInHierarchy())
            continue;
        CViewRect r = child->getViewSize();
        r.intersect(bounds);
        if (r.getWidth() > 0.0 && r.getHeight() > 0.0)
            return true;
    }
    return false;
}

// Here rect is in the children's coordinates. Each level shifts it by its corner, cuts it to its
// size and passes it up: in a container from 100 to 110, a rect from 5 to 15 becomes 105 to 115
// and then 105 to 110.
void CViewContainer::invalidRect(const CViewRect& rect)
{
    if (!visible)
        return;
    CViewRect r = rect;
    r.offset(size.getTopLeft());
    r.intersect(size);
    if (r.isEmpty())
        return;
    if (parentView != nullptr)
        parentView->invalidRect(r);
    else if (frame != nullptr)
        static_cast<CView*>(frame)->invalidRect(r);
}

void CViewContainer::invalid()
{
    if (!visible)
        return;
    // size is already in the parent's coordinates, so it goes up without the shift that
    // invalidRect makes.
    if (parentView != nullptr)
        parentView->invalidRect(size);
    else if (frame != nullptr)
        static_cast<CView*>(frame)->invalidRect(size);
}

// Overwrites the children's own flags: a child hidden on its own before is shown again by
// setVisible(true). The form with withChildren false leaves those flags alone.
void CViewContainer::setVisible(bool value)
{
    setChildrenVisible(value);
    CView::setVisible(value);
}

void CViewContainer::setVisible(bool value, bool withChildren)
{
    if (withChildren)
        setChildrenVisible(value);
    CView::setVisible(value);
}

void CViewContainer::setChildrenVisible(bool value)
{
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->setVisible(value);
}

bool CViewContainer::invalidateMarks(bool covered)
{
    // Marks are taken everywhere, so none lingers; only visible views are queued, and nothing inside a container
    // already queued.
    bool marked = takeDirtyMark();
    // Changes are applied before the visibility test and the queueing, so both see the state they
    // lead to.
    if (marked)
        applyMarkedChanges();
    if (marked && !covered && visible && isVisibleInHierarchy()) {
        queueVisibleArea();
        // From here down marks are still taken but no area is queued: a marked visible container
        // with two marked plain children clears three marks and queues one rectangle.
        covered = true;
    }
    // By index: applying a view's changes may change the tree.
    for (size_t i = 0; i < children.size(); ++i) {
        CView* child = children[i];
        if (isContainer(child)) {
            static_cast<CViewContainer*>(child)->invalidateMarks(covered);
            continue;
        }
        // This call comes before the test of covered on purpose; testing covered first would leave
        // the child's mark set for a later pass.
        if (!child->takeMarks())
            continue;
        if (!covered && child->isVisibleInHierarchy())
            child->queueVisibleArea();
    }
    return true;
}

bool CViewContainer::invalidateDirtyViews()
{
    return invalidateMarks(false);
}

// ---- Mouse ----

CViewPoint CViewContainer::toLocal(const CViewPoint& where) const
{
    return CViewPoint(where.x - size.left, where.y - size.top);
}

// local is in this container's coordinates, the space of the child's size. A child failing any of
// these tests is passed over, and the one beneath it gets its chance.
bool CViewContainer::takesMouse(CView* child, const CViewPoint& local, const int32_t& buttons)
{
    return child->isVisibleInHierarchy() && child->getMouseEnabled() && child->hitTest(local, buttons) &&
           child->isActive();
}

int CViewContainer::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    if (children.empty())
        return kMouseNotHandled;
    const CViewPoint local = toLocal(where);
    for (size_t i = children.size(); i-- > 0;) {
        // If a handler shrank the list, the index can lie past its end; stepping down brings it
        // back into range.
        if (i >= children.size())
            continue; // a handler removed children
        CView* child = children[i];
        if (!takesMouse(child, local, buttons))
            continue;
        // True when a bit above the lowest four is set in the low byte: 1 fails, 17 passes. A
        // click taken this way records no press, so the child gets no following moves or release
        // through mouseDownView.
        if ((buttons & 0xff) > 15 && child->isTypeOf("CControl") && child->modifierClicked(buttons) != 0)
            return kMouseHandled;
        const int r = child->onMouseDown(local, buttons);
        if (r == kMouseHandled) {
            // The handler may have removed the child; only a child still in the list takes the moves and the up.
            if (isChild(child))
                takePress(child);
            return kMouseHandled;
        }
        // The click is used up, but mouseDownView stays as it was. Any other answer lets the next
        // child beneath try.
        if (r == kMouseHandledNoFollow)
            return kMouseHandledNoFollow;
    }
    return kMouseNotHandled;
}

int CViewContainer::onMouseUp(const CViewPoint& where, const int32_t& buttons)
{
    if (mouseDownView == nullptr)
        return kMouseNotHandled;
    CView* view = mouseDownView;
    // The press ends before the handler runs, so a handler that removes the view or starts another
    // press finds the state already cleared. The view's own answer is not used.
    endPress();
    view->onMouseUp(toLocal(where), buttons);
    return kMouseHandled;
}

// pressHeld separates a real press from a view that mouseDownView names only because it took the
// wheel.
void CViewContainer::takePress(CView* child)
{
    mouseDownView = child;
    pressHeld = child != nullptr;
}

// The view that used the wheel becomes the first to get mouse moves, but a press in progress keeps
// its view.
void CViewContainer::takeWheel(CView* child)
{
    if (!isPressHeld())
        mouseDownView = child;
}

void CViewContainer::endPress()
{
    mouseDownView = nullptr;
    pressHeld = false;
}

void CViewContainer::mouseOverUpdate(const CViewPoint& local, const int32_t& buttons)
{
    // Not deep: a nested container is treated as one child here and tracks its own children
    // through its enter, move and exit calls.
    CView* v = getViewAt(local, false);
    if (v == mouseOverView)
        return;
    if (mouseOverView != nullptr) {
        CView* old = mouseOverView;
        // Cleared before the call, so the exit handler may remove the old view without leaving a
        // stale pointer. The handlers may also remove v, hence the isChild tests before and after
        // entering it.
        mouseOverView = nullptr;
        old->onMouseExited(local, buttons);
    }
    if (v != nullptr && isChild(v)) {
        v->onMouseEntered(local, buttons);
        if (isChild(v))
            mouseOverView = v;
    }
}

int CViewContainer::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    const CViewPoint local = toLocal(where);
    int result = kMouseNotHandled;
    bool taken = false;
    // The pressed view gets moves first, even when the mouse is outside it. Only if it does not
    // answer kMouseHandled are the children under the mouse asked, and its other answer stands
    // when none of them handles the move.
    if (mouseDownView != nullptr) {
        result = mouseDownView->onMouseMoved(local, buttons);
        taken = result == kMouseHandled;
    }
    if (!taken) {
        for (size_t i = children.size(); i-- > 0;) {
            if (i >= children.size())
                continue;
            CView* child = children[i];
            if (takesMouse(child, local, buttons) && child->onMouseMoved(local, buttons) == kMouseHandled) {
                result = kMouseHandled;
                break;
            }
        }
    }
    // Runs whoever took the move, so enter and exit calls stay current during a press too.
    mouseOverUpdate(local, buttons);
    return result;
}

int CViewContainer::onMouseEntered(const CViewPoint& where, const int32_t& buttons)
{
    mouseOverUpdate(toLocal(where), buttons);
    return kMouseHandled;
}

int CViewContainer::onMouseExited(const CViewPoint& where, const int32_t& buttons)
{
    if (mouseOverView != nullptr) {
        CView* old = mouseOverView;
        mouseOverView = nullptr;
        old->onMouseExited(where, buttons);
    }
    return kMouseNotImplemented;
}

bool CViewContainer::onWheel(const CViewPoint& where, const int32_t& axis, const float& distance,
                             const int32_t& buttons)
{
    if (children.empty())
        return false;
    const CViewPoint local = toLocal(where);
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        CView* child = children[i];
        if (!takesMouse(child, local, buttons) || !child->getWheelEnabled())
            continue;
        if (child->onWheel(local, axis, distance, buttons)) {
            if (isChild(child))
                takeWheel(child);
            return true;
        }
    }
    return false;
}

bool CViewContainer::onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons)
{
    // Axis 1 keeps the sign of distance: the base view's axis form negates the distance for axis 0
    // and passes it on unchanged for other axes.
    return onWheel(where, 1, distance, buttons);
}

// ---- Drag and drop ----

void CViewContainer::onDragEnter(CDragContainer* drag, const CViewPoint& where)
{
    if (frame == nullptr)
        return;
    const CViewPoint local = toLocal(where);
    // A view left over from an earlier drag gets its leave call before the new target is looked
    // up.
    if (dragView != nullptr)
        dragView->onDragLeave(drag, local);
    dragView = getViewAt(local, false);
    if (dragView != nullptr)
        dragView->onDragEnter(drag, local);
}

void CViewContainer::onDragMove(CDragContainer* drag, const CViewPoint& where)
{
    if (frame == nullptr)
        return;
    const CViewPoint local = toLocal(where);
    CView* v = getViewAt(local, false);
    // On a change of target the old view gets a leave and the new one an enter; onDragMove reaches
    // the new view only with the next move.
    if (v != dragView) {
        if (dragView != nullptr)
            dragView->onDragLeave(drag, local);
        if (v != nullptr)
            v->onDragEnter(drag, local);
        dragView = v;
    } else if (dragView != nullptr) {
        dragView->onDragMove(drag, local);
    }
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CViewPoint& where)
{
    if (frame == nullptr)
        return;
    if (dragView != nullptr)
        dragView->onDragLeave(drag, toLocal(where));
    dragView = nullptr;
}

bool CViewContainer::onDrop(CDragContainer* drag, const CViewPoint& where)
{
    if (frame == nullptr)
        return false;
    const CViewPoint local = toLocal(where);
    CView* v = getViewAt(local, false);
    // The drop may land on a different view from the last move. The old one gets its leave, and
    // the new one gets the drop without an enter.
    if (v != dragView) {
        if (dragView != nullptr)
            dragView->onDragLeave(drag, local);
        dragView = v;
    }
    if (v == nullptr) {
        dragView = nullptr;
        return false;
    }
    const bool r = v->onDrop(drag, local);
    // A drop handler may remove its own view, so the closing leave call goes only to a view still
    // in the list.
    if (isChild(v))
        v->onDragLeave(drag, local);
    dragView = nullptr;
    return r;
}

// ---- Keys ----

int32_t CViewContainer::keyToChildren(CKeyCode& key, int32_t (CView::*handler)(CKeyCode&))
{
    // The call through the member pointer is still virtual, so each child's own override runs. The
    // first answer other than -1 ends the walk.
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        const int32_t r = (children[i]->*handler)(key);
        if (r != -1)
            return r;
    }
    return -1;
}

int32_t CViewContainer::onKeyDown(CKeyCode& key)
{
    return keyToChildren(key, &CView::onKeyDown);
}

int32_t CViewContainer::onKeyUp(CKeyCode& key)
{
    return keyToChildren(key, &CView::onKeyUp);
}

// ---- Geometry ----

void CViewContainer::setViewSize(const CViewRect& rect, bool invalidate)
{
    CView::setViewSize(rect, invalidate);
    // Children are told after the new size is stored, so they can read it from their parent. Their
    // own rectangles are not changed here.
    parentSizeChanged();
}

void CViewContainer::parentSizeChanged()
{
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->parentSizeChanged();
}

// Ends in the coordinates of this container's children. For a container at (10, 20) inside one at
// (100, 50), the frame point (115, 75) becomes (5, 5). The climb stops at the first parent that is
// not a container.
CViewPoint& CViewContainer::frameToLocal(CViewPoint& point)
{
    point.x -= size.left;
    point.y -= size.top;
    if (isContainer(parentView))
        return parentView->frameToLocal(point);
    return point;
}

CViewPoint& CViewContainer::localToFrame(CViewPoint& point)
{
    point.x += size.left;
    point.y += size.top;
    if (isContainer(parentView))
        return parentView->localToFrame(point);
    return point;
}

CViewRect& CViewContainer::getVisibleSizeOfChild(CViewRect& out, const CViewRect& childRect)
{
    // Copying first lets out and childRect be the same object, as in the calls further up. Each
    // level shifts to its parent's coordinates, clips, asks above, then shifts back: in a
    // container from 100 to 200, a child from 80 to 150 becomes 180 to 250, is cut to 180 to 200
    // and returns as 80 to 100.
    out = childRect;
    out.offset(size.getTopLeft());
    out.intersect(size);
    // The frame is the top of the chain, so the climb ends there.
    if (static_cast<CView*>(frame) != this) {
        if (isContainer(parentView))
            static_cast<CViewContainer*>(parentView)->getVisibleSizeOfChild(out, out);
        else if (frame != nullptr)
            frame->getVisibleSizeOfChild(out, out);
    }
    out.offset(-size.left, -size.top);
    return out;
}

bool CViewContainer::checkUpdateRect(CView* view, const CViewRect& rect)
{
    return view->checkUpdate(rect) && view->isVisibleInHierarchy();
}

bool CViewContainer::hitTestSubViews(const CViewPoint& where, const int32_t& buttons)
{
    const CViewPoint local = toLocal(where);
    for (size_t i = children.size(); i-- > 0;) {
        if (children[i]->getMouseEnabled() && children[i]->hitTest(local, buttons))
            return true;
    }
    return false;
}

// ---- Focus ----

void CViewContainer::looseFocus()
{
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->looseFocus();
}

void CViewContainer::takeFocus()
{
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->takeFocus();
}

// Looks only past oldFocus, or from the start when it is null: with children 0, 1 and 2 and old
// focus 1, forward tries 2 and reverse tries 0. False means the end was reached without a taker,
// or oldFocus is not a direct child.
bool CViewContainer::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    if (children.empty())
        return false;
    bool candidate = oldFocus == nullptr;
    const size_t n = children.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = reverse ? n - 1 - k : k;
        if (i >= children.size())
            break;
        CView* child = children[i];
        if (!candidate) {
            candidate = child == oldFocus;
            continue;
        }
        if (child->wantsFocus()) {
            if (frame != nullptr)
                frame->setFocusView(child);
            return true;
        }
        // A child container that does not want the focus itself is searched inside, from its first
        // child or, in reverse, its last.
        if (isContainer(child) && static_cast<CViewContainer*>(child)->advanceNextFocusView(nullptr, reverse))
            return true;
    }
    return false;
}

// ---- Tree ----

bool CViewContainer::removed(CView* parent)
{
    // Children go first, while this container still has its frame and parent; the base call then
    // clears both.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->removed(this);
    return CView::removed(parent);
}

bool CViewContainer::attached(CView* parent)
{
    // The frame must be set before the children are attached, because they take it from this
    // container.
    setFrame(parent != nullptr ? parent->getFrame() : nullptr);
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->attached(this);
    return CView::attached(parent);
}

bool CViewContainer::addView(CView* view, CView* before)
{
    if (view == nullptr || view->getAttached())
        return false;
    // A null or unlisted before gives the end of the list, so the view is appended on top.
    auto it = std::find(children.begin(), children.end(), before);
    children.insert(it, view);
    return true;
}

bool CViewContainer::addView(CView* view, const CViewRect& area, bool enabled)
{
    if (!addView(view))
        return false;
    view->setMouseEnabled(enabled);
    view->setMouseableArea(area);
    return true;
}

// The list takes over the caller's reference without adding one. In a container not yet attached
// the view is only listed, and attached passes the call on later.
bool CViewContainer::addView(CView* view)
{
    if (view == nullptr || view->getAttached())
        return false;
    children.push_back(view);
    if (isAttached) {
        view->attached(this);
        view->setDirty(true);
    }
    return true;
}

void CViewContainer::forgetReferencesTo(CView* view)
{
    if (mouseOverView == view)
        mouseOverView = nullptr;
    if (mouseDownView == view)
        endPress();
    if (dragView == view)
        dragView = nullptr;
}

bool CViewContainer::removeView(CView* view, const bool& withForget)
{
    // Done before the erase and before removed, so no call made on the way out can reach the view
    // through these pointers.
    forgetReferencesTo(view);
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return false;
    children.erase(it);
    if (isAttached)
        view->removed(this);
    // Without withForget the list's reference passes to the caller, who must release it.
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(const bool& withForget)
{
    std::vector<CView*> list;
    // As in the destructor, the children leave the list before any of them is called.
    list.swap(children);
    mouseOverView = dragView = nullptr;
    endPress();
    for (CView* child : list) {
        if (isAttached)
            child->removed(this);
        if (withForget)
            child->forget();
    }
    return true;
}

// Compares pointers without reading the view, so it can be asked about a view that a handler may
// have deleted.
bool CViewContainer::isChild(CView* view)
{
    return view != nullptr && std::find(children.begin(), children.end(), view) != children.end();
}

int32_t CViewContainer::getNbViews()
{
    return static_cast<int32_t>(children.size());
}

CView* CViewContainer::getView(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(children.size()))
        return nullptr;
    return children[static_cast<size_t>(index)];
}

// where is already in this container's own coordinates, unlike the point getContainerAt takes.
// With deep, the topmost child hit decides: if it is a container with nothing under the point, the
// answer is null and children beneath it are not tried.
CView* CViewContainer::getViewAt(const CViewPoint& where, bool deep)
{
    if (frame == nullptr || !visible)
        return nullptr;
    for (size_t i = children.size(); i-- > 0;) {
        CView* child = children[i];
        if (!child->isVisibleInHierarchy() || !child->hitTest(where, -1))
            continue;
        if (deep && isContainer(child))
            {
            const CViewRect& r = child->getViewSize();
            return static_cast<CViewContainer*>(child)->getViewAt(CViewPoint(where.x - r.left, where.y - r.top),
                                                                  deep);
        }
        return child;
    }
    return nullptr;
}

CViewContainer* CViewContainer::getContainerAt(const CViewPoint& where, bool deep)
{
    if (frame == nullptr)
        return nullptr;
    const CViewPoint local = toLocal(where);
    for (size_t i = children.size(); i-- > 0;) {
        CView* child = children[i];
        if (!child->isVisibleInHierarchy())
            continue;
        const CViewRect& area = child->getMouseableArea();
        if (local.x < area.left || local.x > area.right || local.y < area.top || local.y > area.bottom)
            continue;
        // local is in the space of the child's size, and the child subtracts its own corner in
        // turn.
        if (deep && isContainer(child))
            return static_cast<CViewContainer*>(child)->getContainerAt(local, deep);
        // The topmost visible child under the point ends the search, so a plain view hides a
        // container beneath it and this container is the answer.
        break;
    }
    return this;
}

// The end of the list is drawn last and asked first for mouse and keys. Only the order changes; no
// redraw is queued here.
void CViewContainer::bringToFront(CView* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    children.erase(it);
    children.push_back(child);
}

// The colour shows only without a bitmap and with transparency off.
void CViewContainer::setBackgroundColor(const CRgba& color)
{
    backgroundColor = color;
    setDirty(true);
}

// Passing unknown names to the base keeps the inherited names valid. A subclass must chain the
// same way, or isContainer would treat it as a plain view.
bool CViewContainer::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CViewContainer") == 0 || CView::isTypeOf(name));
}

// The caller owns the copy's single reference. A subclass without its own override would be copied
// as a plain CViewContainer.
CView* CViewContainer::newCopy() const
{
    return new CViewContainer(*this);
}

} // namespace Vesto
