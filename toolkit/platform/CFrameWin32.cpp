/*
 * Connects one platform child window to one CFrame. Input enters through onWindowInput, which
 * converts positions with the editor's toViewPoint, translates buttons and keys, calls the frame's
 * handler and answers whether the event was consumed; kinds it has no case for go on to onDrag.
 * Output runs the other way: invalidRect converts a frame rectangle to window coordinates and
 * marks it, and onWindowPaint copies the frame's offscreen there. The drag container is reached
 * through one global pointer, set on drag enter and released on leave or drop.
 */
#include "toolkit/platform/CFrameWin32.h"

#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/platform/CDragContainer.h"
#include "toolkit/platform/CMenuWindows.h"
#include "toolkit/platform/CMessageBoxWindow.h"
#include "toolkit/platform/COptionMenu_WIN32.h"
#include "toolkit/platform/CTextFieldWindow.h"
#include "toolkit/platform/Vesto_TextEditWin32.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/CVestopiaEditor.h"

#include <cmath>

namespace Vesto {

namespace {

// One drag at a time in the whole process.
CDragContainer* g_currentDrag = nullptr;

// The effect a drop target answers: copy when allowed, else move, else link, else what was offered.
int narrowEffect(int effect)
{
    // The order of the tests is the preference: a source offering copy and move together is
    // answered with copy alone.
    if ((effect & kPlatDropCopy) != 0)
        return kPlatDropCopy;
    if ((effect & kPlatDropMove) != 0)
        return kPlatDropMove;
    if ((effect & kPlatDropLink) != 0)
        return kPlatDropLink;
    return effect;
}

uint8_t keyModifiers(unsigned modifiers)
{
    uint8_t bits = 0;
    if ((modifiers & kPlatModShift) != 0)
        bits |= kModifierShift;
    if ((modifiers & kPlatModControl) != 0)
        bits |= kModifierControl;
    if ((modifiers & kPlatModAlt) != 0)
        bits |= kModifierAlt;
    return bits;
}

// Reads the same three keys as keyModifiers but answers in the bits of the button word, so the
// result can be or-ed with the button bits. Key events take the other form.
int32_t modifierWord(unsigned modifiers)
{
    int32_t word = 0;
    if ((modifiers & kPlatModShift) != 0)
        word |= kShift;
    if ((modifiers & kPlatModControl) != 0)
        word |= kControl;
    if ((modifiers & kPlatModAlt) != 0)
        word |= kAlt;
    return word;
}

} // namespace

// The result 0 doubles as "unknown key": onWindowInput then reports the key as not handled instead
// of passing it to the frame.
uint8_t translateVirtualKey(int key)
{
    switch (key) {
    case kPlatKeyBackspace:
        return kVKeyBack;
    case kPlatKeyTab:
        return kVKeyTab;
    case kPlatKeyClear:
        return kVKeyClear;
    case kPlatKeyReturn:
        return kVKeyReturn;
    case kPlatKeyPause:
        return kVKeyPause;
    case kPlatKeyEscape:
        return kVKeyEscape;
    case kPlatKeySpace:
        return kVKeySpace;
    case kPlatKeyEnd:
        return kVKeyEnd;
    case kPlatKeyHome:
        return kVKeyHome;
    case kPlatKeyLeft:
        return kVKeyLeft;
    case kPlatKeyUp:
        return kVKeyUp;
    case kPlatKeyRight:
        return kVKeyRight;
    case kPlatKeyDown:
        return kVKeyDown;
    case kPlatKeyPageUp:
        return kVKeyPageUp;
    case kPlatKeyPageDown:
        return kVKeyPageDown;
    case kPlatKeySelect:
        return kVKeySelect;
    case kPlatKeyPrint:
        return kVKeyPrint;
    case kPlatKeyPrintScreen:
        return kVKeySnapshot;
    case kPlatKeyInsert:
        return kVKeyInsert;
    case kPlatKeyDelete:
        return kVKeyDelete;
    case kPlatKeyHelp:
        return kVKeyHelp;
    case kPlatKeyMultiply:
        return kVKeyMultiply;
    case kPlatKeyAdd:
        return kVKeyAdd;
    case kPlatKeySeparator:
        return kVKeySeparator;
    case kPlatKeySubtract:
        return kVKeySubtract;
    case kPlatKeyDecimal:
        return kVKeyDecimal;
    case kPlatKeyDivide:
        return kVKeyDivide;
    case kPlatKeyNumLock:
        return kVKeyNumLock;
    case kPlatKeyScrollLock:
        return kVKeyScroll;
    case kPlatKeyShift:
        return kVKeyShift;
    case kPlatKeyControl:
        return kVKeyControl;
    case kPlatKeyAlt:
        return kVKeyAlt;
    case kPlatKey9:
        return kVKeyDigit9;
    default:
        break;
    }
    // Both ranges are mapped by their distance from the first key, so the codes must be
    // consecutive on both sides: numpad 3 becomes kVKeyNumpad0 + 3 and F5 becomes kVKeyF1 + 4.
    if (key >= kPlatKeyNumpad0 && key <= kPlatKeyNumpad9)
        return static_cast<uint8_t>(kVKeyNumpad0 + (key - kPlatKeyNumpad0));
    if (key >= kPlatKeyF1 && key <= kPlatKeyF12)
        return static_cast<uint8_t>(kVKeyF1 + (key - kPlatKeyF1));
    return 0;
}

IFrame* createPlatformFrame(CFrame* frame, const CViewRect& size, void* parent)
{
    return new CFrameWin32(frame, size, parent);
}

CDragContainer* CFrameWin32::getCurrentDrag()
{
    return g_currentDrag;
}

CFrameWin32::CFrameWin32(CFrame* owner, const CViewRect& size, void* parent)
    : frame(owner), parentWindow(parent), windowRect(size), frameRect(size)
{
    CVestopiaEditor* editor = frame != nullptr ? frame->getEditor() : nullptr;
    if (editor != nullptr) {
        CViewRect* rect = nullptr;
        // The editor's rectangle, when it has one, replaces the frame's size both for the window
        // created below and as the destination of the paint copy; frameRect keeps the size passed
        // in as the source.
        if (editor->getRect(&rect) && rect != nullptr)
            windowRect = *rect;
    }
    // The window gets this object as its owner and calls back into it. Creation may yield null,
    // which is why the methods below test window before using it.
    window = plat_window_create(parentWindow, 0, 0, static_cast<int>(windowRect.getWidth()),
                                static_cast<int>(windowRect.getHeight()), this);
    if (window != nullptr && window->isNative()) {
        // The native stand-ins of a frame on the display are windows of ours beside it.
        CMenuWindows::install();
        CMessageBoxWindow::install();
        CTextFieldWindow::install();
    }
}

CFrameWin32::~CFrameWin32()
{
    // The window holds this object as its owner, so it must go before the object does.
    delete window;
    window = nullptr;
}

bool CFrameWin32::getPosition(CViewPoint& out)
{
    if (window == nullptr)
        return false;
    const PlatPoint p = window->getScreenPosition();
    out = CViewPoint(p.x, p.y);
    return true;
}

bool CFrameWin32::setSize(const CViewRect& rect)
{
    if (window == nullptr)
        return false;
    window->setSize(static_cast<int>(rect.getWidth()), static_cast<int>(rect.getHeight()));
    // The rectangle is in frame coordinates here; invalidRect converts it for the window.
    invalidRect(rect);
    return true;
}

bool CFrameWin32::getSize(CViewRect& out)
{
    if (window == nullptr)
        return false;
    // A child window without a border: its client area starts at its own top-left corner.
    out = CViewRect(0.0, 0.0, window->getWidth(), window->getHeight());
    return true;
}

CViewPoint CFrameWin32::toViewPoint(const PlatPoint& p)
{
    // Without an editor, window coordinates are taken as frame coordinates unchanged.
    CViewPoint point(p.x, p.y);
    CVestopiaEditor* editor = frame != nullptr ? frame->getEditor() : nullptr;
    if (editor != nullptr)
        editor->toViewPoint(point);
    return point;
}

bool CFrameWin32::getCurrentMousePosition(CViewPoint& out)
{
    if (window == nullptr)
        return false;
    out = toViewPoint(window->getPointer());
    return true;
}

bool CFrameWin32::getCurrentMouseButtons(int32_t& out)
{
    // With no window the answer is still true, with no buttons and no modifiers set.
    out = 0;
    if (window == nullptr)
        return true;
    // The window reports physical buttons here, so a swapped mouse has to be undone by hand: with
    // swapping on, the physical left button yields kRButton and the physical right one kLButton.
    // The middle button is not affected.
    const bool swapped = plat_window_buttons_swapped();
    const unsigned physical = window->getPhysicalButtons();
    if ((physical & kPlatButtonLeft) != 0)
        out |= swapped ? kRButton : kLButton;
    if ((physical & kPlatButtonMiddle) != 0)
        out |= kMButton;
    if ((physical & kPlatButtonRight) != 0)
        out |= swapped ? kLButton : kRButton;
    out |= modifierWord(window->getModifiers());
    return true;
}

bool CFrameWin32::setCursor(int32_t type)
{
    // Indexed by the toolkit's cursor type. Type 7 is an arrow in the table, and a type outside 0
    // to 9 falls back to the arrow as well, so the index never leaves the array.
    static const PlatCursor kCursors[10] = {kPlatCursorArrow,    kPlatCursorWait,     kPlatCursorSizeWE,
                                            kPlatCursorSizeNS,   kPlatCursorSizeAll,  kPlatCursorSizeNESW,
                                            kPlatCursorSizeNWSE, kPlatCursorArrow,    kPlatCursorNo,
                                            kPlatCursorHand};
    if (window != nullptr)
        window->setCursor(type >= 0 && type < 10 ? kCursors[type] : kPlatCursorArrow);
    return true;
}

bool CFrameWin32::invalidRect(const CViewRect& rect)
{
    if (window == nullptr)
        return true;
    CViewRect r = rect;
    CVestopiaEditor* editor = frame != nullptr ? frame->getEditor() : nullptr;
    if (editor != nullptr)
        editor->toWindowRect(r);
    // The left and top are cut down and the right and bottom rounded up, so pixels that are partly
    // covered get repainted: 10.4 to 20.2 becomes 10 to 21.
    window->invalidate(PlatRect{static_cast<int>(r.left), static_cast<int>(r.top),
                                static_cast<int>(std::ceil(r.right)), static_cast<int>(std::ceil(r.bottom))});
    return true;
}

IOSTextEdit* CFrameWin32::createTextEdit(CFrame*, ITextEditCallback* owner)
{
    return new Vesto_TextEditWin32(window, owner);
}

IOSOptionMenu* CFrameWin32::createOptionMenu(CFrame*)
{
    return new COptionMenu_WIN32(window);
}

void CFrameWin32::paint()
{
    if (frame == nullptr)
        return;
    // The context lives on the stack for this one paint: no allocation per redraw.
    CPaintContext context(frame, nullptr, window);
    frame->draw(&context);
}

void CFrameWin32::onWindowPaint(PlatWindow&, PlatSurface& surface)
{
    // Nothing is drawn by the frame at this point; the window receives what the offscreen already
    // holds, copied from frameRect to windowRect. Without an offscreen the surface is left as it
    // is.
    CWin32Bitmap* offscreen = frame != nullptr ? frame->getOffscreen() : nullptr;
    if (offscreen != nullptr)
        offscreen->blit(&surface, &windowRect, &frameRect);
}

// Takes the event's button bits as they come, without the swap that getCurrentMouseButtons applies
// to physical buttons.
int32_t CFrameWin32::buttonWord(const PlatInputEvent& event) const
{
    int32_t word = 0;
    if ((event.buttons & kPlatButtonLeft) != 0)
        word |= kLButton;
    if ((event.buttons & kPlatButtonRight) != 0)
        word |= kRButton;
    if ((event.buttons & kPlatButtonMiddle) != 0)
        word |= kMButton;
    if ((event.buttons & kPlatButtonX1) != 0)
        word |= kButton4;
    if ((event.buttons & kPlatButtonX2) != 0)
        word |= kButton5;
    return word | modifierWord(event.modifiers);
}

bool CFrameWin32::onWindowInput(PlatWindow& w, PlatInputEvent& event)
{
    // Events that arrive while the frame or its editor is missing are swallowed.
    if (frame == nullptr || frame->getEditor() == nullptr)
        return true;
    switch (event.kind) {
    case kPlatInputButtonDown: {
        // Focus is taken on a press, before the frame sees the event.
        if (!w.hasFocus())
            w.setFocus();
        const int32_t buttons = buttonWord(event) + (event.doubleClick ? kDoubleClick : 0);
        // The mouse is captured only when the frame handled the press, so the moves and the
        // release of that gesture still arrive here when the pointer leaves the window.
        if (frame->onMouseDown(toViewPoint(event.where), buttons) == kMouseHandled)
            w.setCapture();
        return true;
    }
    case kPlatInputButtonUp:
        frame->onMouseUp(toViewPoint(event.where), buttonWord(event));
        // Released whether or not the press was captured, and only after the frame has seen the
        // release.
        w.releaseCapture();
        return true;
    case kPlatInputCaptureLost:
        frame->onCaptureLost();
        w.releaseCapture();
        return true;
    case kPlatInputMove:
        // Leave tracking is requested once per visit: the first move arms it, further moves skip
        // the call, and the leave event clears the flag so that the next entry arms it again.
        if (!leaveTracking) {
            leaveTracking = true;
            w.trackLeave();
        }
        frame->onMouseMoved(toViewPoint(event.where), buttonWord(event));
        return true;
    case kPlatInputLeave: {
        CViewPoint point;
        int32_t buttons = 0;
        // The position and buttons reported for the exit are asked from the window, not taken from
        // the event. If the window gives no position, point keeps its default.
        getCurrentMousePosition(point);
        getCurrentMouseButtons(buttons);
        frame->onMouseExited(point, buttons);
        leaveTracking = false;
        return true;
    }
    case kPlatInputWheel: {
        if (event.horizontal)
            return false; // the frame's wheel has one axis
        // One wheel notch is 120 units: a delta of 120 gives 1.0 and a delta of -60 gives -0.5, so
        // finer wheels pass fractions on.
        const float distance = static_cast<float>(event.wheelDelta / 120.0);
        frame->onWheel(toViewPoint(event.where), distance, modifierWord(event.modifiers));
        return true;
    }
    case kPlatInputKeyDown:
    case kPlatInputKeyUp: {
        const uint8_t virt = translateVirtualKey(event.key);
        if (virt == 0)
            return false;
        CKeyCode key;
        key.character = 0;
        key.virt = virt;
        // Key modifiers come from the window's current state, whereas the mouse cases use those
        // stored in the event.
        key.modifier = keyModifiers(w.getModifiers());
        const int32_t answer = event.kind == kPlatInputKeyDown ? frame->onKeyDown(key) : frame->onKeyUp(key);
        // Only a positive answer counts as handled; 0 or a negative one reports the key as unused
        // to the window.
        return answer > 0;
    }
    default:
        return onDrag(event);
    }
}

bool CFrameWin32::onDrag(PlatInputEvent& event)
{
    CViewPoint point;
    switch (event.kind) {
    case kPlatInputDragEnter:
        // No container is made for a drag without data, and the source is told that nothing will
        // be accepted.
        if (event.drop == nullptr) {
            event.dropEffect = kPlatDropNone;
            return true;
        }
        // A container left from a drag that got neither leave nor drop is given up here before the
        // pointer is overwritten; otherwise its reference would be lost.
        if (g_currentDrag != nullptr)
            g_currentDrag->forget();
        g_currentDrag = new CDragContainer(event.drop);
        getCurrentMousePosition(point);
        frame->onDragEnter(g_currentDrag, point);
        // On entry dropEffect holds what the source offers; it is narrowed to one effect whatever
        // the frame's views did with the drag.
        event.dropEffect = narrowEffect(event.dropEffect);
        return true;
    case kPlatInputDragOver:
        // Without a container the event is consumed and the effect left as it came.
        if (g_currentDrag == nullptr)
            return true;
        getCurrentMousePosition(point);
        frame->onDragMove(g_currentDrag, point);
        event.dropEffect = narrowEffect(event.dropEffect);
        return true;
    case kPlatInputDragLeave:
    case kPlatInputDrop: {
        if (g_currentDrag == nullptr)
            return true;
        getCurrentMousePosition(point);
        // The global pointer stays set during the frame's call, so getCurrentDrag still answers
        // inside onDrop and onDragLeave. It is cleared before forget, so that it never names a
        // container whose reference has been given up.
        CDragContainer* drag = g_currentDrag;
        if (event.kind == kPlatInputDrop)
            frame->onDrop(drag, point);
        else
            frame->onDragLeave(drag, point);
        g_currentDrag = nullptr;
        drag->forget();
        return true;
    }
    default:
        return false;
    }
}

} // namespace Vesto
