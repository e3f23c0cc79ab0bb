// The frame's part in events: how the platform window's mouse, wheel and key events reach the views, the keyboard
// focus with tab navigation, and the modal view.
#include "toolkit/views/CFrame.h"

namespace {

// The guard against re-entrant focus changes, one for all frames (UI thread only).
bool g_focusChangeInProgress = false;

// The mouse buttons of a button word.
constexpr int32_t kMouseButtons = Vesto::kLButton | Vesto::kMButton | Vesto::kRButton | Vesto::kButton4 |
                                  Vesto::kButton5;

} // namespace

using namespace Vesto;

int CFrame::onMouseDown(const CViewPoint& where, const int32_t& buttonsIn)
{
    int32_t buttons = buttonsIn;
    // A left click with control held is the middle button, without modifiers.
    if ((buttons & kLButton) != 0 && (buttons & kControl) != 0)
        buttons = kMButton;
    // A press while another press is held (another button, or the same one whose release went elsewhere): the view
    // that took the first press hears its release where that press left the pointer, so that the gesture it began
    // ends there (the later releases go to the view that takes this press).
    endHeldPress();
    lastMouseButtons = buttons;
    lastMousePoint = where;
    endPress();
    if (focusView != nullptr) {
        CViewPoint local = where;
        focusView->frameToLocal(local);
        if (!focusView->hitTest(local, buttons))
            setFocusView(nullptr);
    }
    if (modalView != nullptr) {
        if (!modalView->hitTest(where, buttons))
            return kMouseNotHandled;
        if (modalView->onMouseDown(where, buttons) == kMouseHandled) {
            takePress(modalView);
            return kMouseHandled;
        }
        return kMouseNotHandled;
    }
    return CViewContainer::onMouseDown(where, buttons);
}

int CFrame::onMouseUp(const CViewPoint& where, const int32_t& buttons)
{
    lastMouseButtons = buttons;
    lastMousePoint = where;
    if (mouseDownView != nullptr) {
        const CViewRect& r = mouseDownView->getViewSize();
        const bool inside = r.left <= where.x && where.x <= r.right && r.top <= where.y && where.y <= r.bottom;
        if (!inside)
            mouseDownView->onMouseExited(where, buttons);
    }
    return CViewContainer::onMouseUp(where, buttons);
}

int CFrame::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    // A move without a button while a press is held: the press's release went elsewhere, and the press ends where
    // it left the pointer before the move is handled.
    if ((buttons & kMouseButtons) == 0)
        endHeldPress();
    lastMouseButtons = buttons;
    lastMousePoint = where;
    if (modalView != nullptr)
        return modalView->onMouseMoved(where, buttons);
    return CViewContainer::onMouseMoved(where, buttons);
}

void CFrame::onCaptureLost()
{
    endHeldPress();
}

void CFrame::endHeldPress()
{
    if (!isPressHeld())
        return;
    onMouseUp(lastMousePoint, lastMouseButtons & ~(kMouseButtons | kDoubleClick));
}

int CFrame::onMouseExited(const CViewPoint& where, const int32_t& buttons)
{
    if (mouseOverView != nullptr) {
        CView* old = mouseOverView;
        mouseOverView = nullptr;
        old->onMouseExited(where, buttons);
    }
    return kMouseHandled;
}

bool CFrame::onWheel(const CViewPoint& where, const int32_t&, const float& distance, const int32_t& buttons)
{
    lastMouseButtons = buttons;
    lastMousePoint = where;
    auto offer = [&](CView* candidate) {
        if (!candidate->isVisibleInHierarchy() || !candidate->getMouseEnabled() ||
            !candidate->hitTest(where, buttons) || !candidate->isActive())
            return false;
        if (!candidate->onWheel(where, distance, buttons))
            return false;
        // The wheel's view takes the moves, unless a press is held: that keeps its view (see takeWheel).
        if (candidate == modalView || isChild(candidate))
            takeWheel(candidate);
        return true;
    };
    if (modalView != nullptr)
        return offer(modalView);
    for (size_t i = children.size(); i-- > 0;) {
        if (i < children.size() && offer(children[i]))
            return true;
    }
    return false;
}

int32_t CFrame::onKeyDown(CKeyCode& key)
{
    if (focusView != nullptr) {
        const int32_t r = focusView->onKeyDown(key);
        if (r != -1)
            return r;
    }
    if (modalView != nullptr) {
        const int32_t r = modalView->onKeyDown(key);
        if (r != -1)
            return r;
    }
    const int32_t r = CViewContainer::onKeyDown(key);
    if (r == -1 && key.virt == kVKeyTab)
        return advanceNextFocusView(focusView, (key.modifier & kModifierShift) != 0) ? 1 : -1;
    return r;
}

int32_t CFrame::onKeyUp(CKeyCode& key)
{
    if (focusView != nullptr) {
        const int32_t r = focusView->onKeyUp(key);
        if (r != -1)
            return r;
    }
    return modalView != nullptr ? modalView->onKeyUp(key) : -1;
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView || g_focusChangeInProgress)
        return;
    g_focusChangeInProgress = true;
    CView* old = focusView;
    focusView = view;
    if (view != nullptr && view->wantsFocus())
        view->setDirty(true);
    if (old != nullptr) {
        if (old->wantsFocus())
            old->setDirty(true);
        old->looseFocus();
    }
    g_focusChangeInProgress = false;
}

bool CFrame::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    if (modalView != nullptr) {
        if (modalView->isTypeOf("CViewContainer"))
            return static_cast<CViewContainer*>(modalView)->advanceNextFocusView(oldFocus, reverse);
        if (oldFocus == modalView)
            return false;
        setFocusView(modalView);
        return true;
    }
    if (oldFocus == nullptr) {
        oldFocus = focusView;
        if (oldFocus == nullptr)
            return CViewContainer::advanceNextFocusView(nullptr, reverse);
    }
    if (isChild(oldFocus)) {
        if (CViewContainer::advanceNextFocusView(oldFocus, reverse))
            return true;
        setFocusView(nullptr);
        return false;
    }
    // Deeper: each ancestor, from the parent up, is asked for the child on the path.
    CView* child = oldFocus;
    for (CView* parent = oldFocus->getParentView(); parent != nullptr && parent->isTypeOf("CViewContainer");
         parent = parent->getParentView()) {
        if (static_cast<CViewContainer*>(parent)->advanceNextFocusView(child, reverse))
            return true;
        child = parent;
    }
    return CViewContainer::advanceNextFocusView(oldFocus, reverse);
}

bool CFrame::setModalView(CView* view)
{
    if (view != nullptr && (modalView != nullptr || view->getAttached()))
        return false;
    if (view == nullptr && modalView != nullptr)
        CFrame::removeView(modalView, false);
    modalView = view;
    if (view != nullptr)
        return CViewContainer::addView(view);
    return true;
}
