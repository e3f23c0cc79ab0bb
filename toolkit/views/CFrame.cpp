/*
 * Runs the root of a view tree, from building its window and offscreen to taking them down again.
 * Changed areas gather in pendingRects through addDirtyRect, idle has the platform frame paint,
 * and draw moves the gathered list to drawingRects, draws it into the offscreen and then asks the
 * window to copy the result. The dirty flag stands above both lists: when it is set, one pass over
 * the whole frame replaces them. Edits take a separate path, where openEdits counts nested
 * brackets for each property before the editor hears of them.
 */
#include "toolkit/views/CFrame.h"

#include "canvas/VectorCanvas.h"
#include "platform/plat_timer.h"
#include "platform/plat_ui.h"
#include "toolkit/drawing/CDirtyRectHelper.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/views/CVestopiaEditor.h"
#include "toolkit/views/IFrame.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace Vesto;

CFrame::CFrame(const CViewRect& rect, void* parent, CVestopiaEditor* owner)
    : CViewContainer(rect, nullptr, nullptr), parentWindow(parent), editor(owner), inSharedUi(plat_ui_inside())
{
    countFrame(inSharedUi, +1);
    drawLock.create();
    pendingRects = new CDirtyRectHelper();
    drawingRects = new CDirtyRectHelper();
    isAttached = true;
    setFrame(this);
    platformFrame = createPlatformFrame(this, rect, parent);
    offscreen = new CWin32Bitmap();
    // Fractions are cut off, so a width of 300.7 gives an offscreen 300 pixels wide.
    offscreen->create(static_cast<int>(rect.getWidth()), static_cast<int>(rect.getHeight()));
    canvas = new VectorCanvas();
    offscreen->attachCanvas(*canvas);
    // Marks made before this point need no walk of the tree, because the request set next draws
    // the whole frame anyway.
    seenDirtyMarks = getDirtyMarkCount();
    dirty.store(true);
}

CFrame::~CFrame()
{
    // The modal view is taken out without a forget before removeAll(true) runs, which would
    // otherwise release it along with the other children.
    if (modalView != nullptr)
        CViewContainer::removeView(modalView, false);
    if (platformFrame != nullptr)
        platformFrame->setCursor(0);
    modalView = nullptr;
    focusView = nullptr;
    mouseOverView = nullptr;
    // The window, the canvas and the rectangle lists still exist here, so a view that reacts to
    // its removal can still call into the frame.
    CViewContainer::removeAll(true);
    if (platformFrame != nullptr)
        platformFrame->forget();
    platformFrame = nullptr;
    deleteOffscreen(offscreen, canvas);
    delete pendingRects;
    delete drawingRects;
    pendingRects = drawingRects = nullptr;
    drawLock.destroy();
    countFrame(inSharedUi, -1);
}

// ---- The redraw cycle ----

void CFrame::idle()
{
    // Marks that other threads left since the last pass become rectangles before anything is drawn.
    const uint32_t marks = getDirtyMarkCount();
    if (marks != seenDirtyMarks) {
        // The count is stored before the walk, so a mark left by another thread during the walk
        // changes it again and causes another walk at the next idle.
        seenDirtyMarks = marks;
        invalidateDirtyViews();
    }
    if (platformFrame != nullptr)
        platformFrame->paint();
}

void CFrame::drawOneArea(CPaintContext* context, const CViewRect& area)
{
    context->remember();
    CViewRect oldClip;
    context->getClipRect(oldClip);
    CViewRect clip = area;
    clip.intersect(oldClip);
    context->setClipRect(clip);
    // The call names the container's drawRect because the frame's own one leads back here and
    // would recurse without end.
    if (area.getWidth() > 0.0 && area.getHeight() > 0.0)
        CViewContainer::drawRect(context, area);
    context->setClipRect(oldClip);
    context->forget();
}

void CFrame::draw(CPaintContext* context)
{
    if (context == nullptr)
        return;
    drawLock.enter();
    if (VectorCanvas* c = context->getCanvas())
        c->setMasterAlpha(1.0);
    bool whole = false;
    if (isDirty()) {
        // Cleared before drawing, so a request made while the views draw survives for the next
        // pass.
        dirty.store(false);
        pendingRects->clear();
        drawOneArea(context, size);
        whole = true;
    } else {
        // Drawing works on a copy, so rectangles queued by views during the loop land in
        // pendingRects and wait for the next pass instead of changing the list being walked.
        drawingRects->copyFrom(*pendingRects);
        pendingRects->clear();
        for (int32_t i = 0; i < drawingRects->getCount(); ++i)
            drawOneArea(context, drawingRects->getRect(i));
    }
    context->resetClipRect();
    drawLock.leave();
    // The window copies what was drawn, nothing else: the whole frame, or each rectangle drawn.
    if (whole)
        invalidRect(size);
    // After a whole-frame pass this loop has nothing to do, since drawingRects was emptied at the
    // end of the previous draw.
    for (int32_t i = 0; i < drawingRects->getCount(); ++i)
        invalidDrawnArea(drawingRects->getRect(i));
    drawingRects->clear();
}

void CFrame::invalidDrawnArea(const CViewRect& area)
{
    if (area.getWidth() <= 0.0 || area.getHeight() <= 0.0)
        return;
    // The added 1.0 takes in the pixel that holds the right or bottom edge: an area from 10.4 to
    // 20.0 becomes 10 to 21, which covers pixels 10 to 20.
    CViewRect pixels(std::floor(area.left), std::floor(area.top), std::floor(area.right) + 1.0,
                     std::floor(area.bottom) + 1.0);
    pixels.intersect(size);
    if (!pixels.isEmpty())
        invalidRect(pixels);
}

void CFrame::drawRect(CPaintContext* context, const CViewRect& rect)
{
    if (context == nullptr) {
        CPaintContext* own = createDrawContext();
        drawOneArea(own, rect);
        own->forget();
        return;
    }
    drawOneArea(context, rect);
}

bool CFrame::isDirty()
{
    return dirty.load(std::memory_order_acquire);
}

void CFrame::setDirty(bool value)
{
    dirty.store(value, std::memory_order_release);
}

void CFrame::invalidRect(const CViewRect& rect)
{
    if (platformFrame != nullptr)
        platformFrame->invalidRect(rect);
}

void CFrame::invalid()
{
    // The window repaints from the offscreen; a whole-frame redraw already asked for is still due.
    invalidRect(size);
}

void CFrame::addDirtyRect(const CViewRect& r)
{
    if (pendingRects == nullptr)
        return;
    // The limit is tested before containment, so with 64 pending even a rectangle already covered
    // asks for the whole frame. The pending ones may stay, as the whole-frame pass clears them.
    if (pendingRects->getCount() >= kMaxDirtyRects) {
        setDirty(true);
        return;
    }
    if (isRectPending(r))
        return;
    pendingRects->add(r);
}

bool CFrame::isRectPending(const CViewRect& r) const
{
    // Only full cover by a single pending rectangle counts. With (0, 0, 100, 50) pending, (10, 10,
    // 20, 20) is dropped, while (90, 10, 120, 20) is queued whole, overlap included.
    for (int32_t i = 0; i < pendingRects->getCount(); ++i) {
        const CViewRect& p = pendingRects->getRect(i);
        if (r == p || (r.left >= p.left && r.top >= p.top && r.right <= p.right && r.bottom <= p.bottom))
            return true;
    }
    return false;
}

int32_t CFrame::getPendingRectCount() const
{
    return pendingRects->getCount();
}

const CViewRect& CFrame::getPendingRect(int32_t index) const
{
    return pendingRects->getRect(index);
}

void CFrame::addDirtyView(CView* view)
{
    if (view == nullptr || view == this || pendingRects == nullptr)
        return;
    CViewRect r = view->getViewSize();
    offsetRectToAncestor(this, view, r);
    CView* parent = view->getParentView();
    // Both rectangles are in frame coordinates by now, so they can be intersected. Only the direct
    // parent narrows the area; farther ancestors do not.
    if (parent != nullptr && parent != this) {
        CViewRect bounds = parent->getViewSize();
        offsetRectToAncestor(this, parent, bounds);
        r.intersect(bounds);
    }
    if (r.isEmpty())
        return;
    addDirtyRect(r);
}

CPaintContext* CFrame::createDrawContext()
{
    return new CPaintContext(this, nullptr, platformFrame != nullptr ? platformFrame->getSystemWindow() : nullptr);
}

// ---- Size and position ----

void CFrame::setViewSize(const CViewRect& rect, bool invalidate)
{
    setSize(rect.getWidth(), rect.getHeight());
    CViewContainer::setViewSize(rect, invalidate);
}

bool CFrame::setSize(double width, double height)
{
    bool result = false;
    // The result tells only whether the window was resized; the redraw below is queued even when
    // that fails or there is no window.
    if (platformFrame != nullptr)
        result = platformFrame->setSize(CViewRect(size.left, size.top, size.left + width, size.top + height));
    // Queues the visible area and sets the whole-frame request (setDirty is the frame's); the children hear of it.
    CViewContainer::setViewSize(size, true);
    return result;
}

bool CFrame::getPosition(double& x, double& y)
{
    CViewPoint p;
    if (platformFrame == nullptr || !platformFrame->getPosition(p)) {
        x = y = 0.0;
        return false;
    }
    x = p.x;
    y = p.y;
    return true;
}

bool CFrame::getSize(CViewRect* out)
{
    return out != nullptr && getSize(*out);
}

bool CFrame::getSize(CViewRect& out)
{
    return platformFrame != nullptr && platformFrame->getSize(out);
}

uint32_t CFrame::getTicks()
{
    // The value is cut to 32 bits and wraps after about 49.7 days of milliseconds, so intervals
    // should be taken as unsigned differences.
    return static_cast<uint32_t>(plat_timer_now());
}

// ---- Zoom ----

void CFrame::windowToFrame(CViewPoint& out, CViewPoint& in)
{
    if (editor != nullptr)
        editor->toViewPoint(in);
    out = in;
}

void CFrame::windowToFrameRect(CViewRect& rect)
{
    if (editor != nullptr)
        editor->toViewRect(rect);
}

void CFrame::frameToWindowRect(CViewRect& rect)
{
    if (editor != nullptr)
        editor->toWindowRect(rect);
}

// ---- Edits, editor, platform ----

void CFrame::beginEdit(Norix::CProperty* property)
{
    if (editor == nullptr || property == nullptr)
        return;
    for (auto& open : openEdits)
        if (open.first == property) {
            ++open.second;
            return;
        }
    // Entered before the editor is told, so a begin of the same property that comes back during
    // that call is only counted.
    openEdits.emplace_back(property, 1);
    editor->beginEdit(property);
}

void CFrame::endEdit(Norix::CProperty* property)
{
    if (editor == nullptr || property == nullptr)
        return;
    for (size_t i = 0; i < openEdits.size(); ++i) {
        if (openEdits[i].first != property)
            continue;
        // Two begins followed by two ends give counts 1, 2, 1, 0, and only the step to 0 goes on
        // to the editor.
        if (--openEdits[i].second > 0)
            return;
        // Removed before the editor is called, so isEditing is already false during that call and
        // the index is not used after the list may have changed.
        openEdits.erase(openEdits.begin() + static_cast<std::ptrdiff_t>(i));
        editor->endEdit(property);
        return;
    }
}

bool CFrame::isEditing(const Norix::CProperty* property) const
{
    for (const auto& open : openEdits)
        if (open.first == property)
            return true;
    return false;
}

void CFrame::endOpenEdits()
{
    std::vector<std::pair<Norix::CProperty*, int>> open;
    // The swap empties openEdits first, so ends arriving during or after the loop find no entry.
    // Each property gets one end here, however high its count was.
    open.swap(openEdits);
    if (editor != nullptr)
        for (const auto& edit : open)
            editor->endEdit(edit.first);
}

void CFrame::performEdit(Norix::CProperty* property)
{
    if (editor != nullptr && property != nullptr)
        editor->performEdit(property);
}

float CFrame::getTempo()
{
    return editor != nullptr ? editor->getTempo() : -1.0f;
}

bool CFrame::getCurrentMouseLocation(CViewPoint& out)
{
    // Until the first mouse event this is (-1, -1), and the return value is true even then.
    out = lastMousePoint;
    return true;
}

int32_t CFrame::getCurrentMouseButtons()
{
    int32_t buttons = 0;
    if (platformFrame != nullptr && platformFrame->getCurrentMouseButtons(buttons))
        return buttons;
    return lastMouseButtons;
}

void CFrame::setCursor(int32_t type)
{
    if (platformFrame != nullptr)
        platformFrame->setCursor(type);
}

IOSOptionMenu* CFrame::createPlatformOptionMenu()
{
    return platformFrame != nullptr ? platformFrame->createOptionMenu(this) : nullptr;
}

IOSTextEdit* CFrame::createPlatformTextEdit(ITextEditCallback* callback, CTextEdit*)
{
    return platformFrame != nullptr ? platformFrame->createTextEdit(this, callback) : nullptr;
}

void CFrame::setHintText(const char*) {}

// ---- Tree ----

bool CFrame::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CFrame") == 0 || CViewContainer::isTypeOf(name));
}

bool CFrame::removeView(CView* view, const bool& withForget)
{
    // Clearing the pointer here ends the modal state whichever way the view is removed, so events
    // are no longer sent to a view outside the tree.
    if (view != nullptr && view == modalView)
        modalView = nullptr;
    return CViewContainer::removeView(view, withForget);
}

bool CFrame::removeAll(const bool& withForget)
{
    // Dropped before the children are released, so none of the three can point to a destroyed
    // view.
    modalView = nullptr;
    focusView = nullptr;
    mouseOverView = nullptr;
    return CViewContainer::removeAll(withForget);
}

void CFrame::onViewRemoved(CView* view)
{
    if (mouseOverView == view)
        mouseOverView = nullptr;
    // The reference is just dropped: unlike setFocusView, this does not call looseFocus on the
    // view.
    if (focusView == view)
        focusView = nullptr;
}
