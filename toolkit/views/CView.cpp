/*
 * Gives views their base behaviour: a rectangle in the parent's coordinates, a dirty state,
 * counted references to a frame and a background, and data blocks stored by id. A change on a UI
 * thread sets the dirty flag and queues the view's visible area with the frame; on another thread
 * it leaves an atomic mark, which takeMarks picks up later. attached links the view to its parent
 * and the parent's frame, through which the editor and the effect are reached, and removed undoes
 * this. The input handlers here answer that nothing was handled.
 */
#include "toolkit/views/CView.h"

#include "framework/NorixOS.h"
#include "platform/plat_ui.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/CVestopiaEditor.h"
#include "toolkit/views/CViewContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vesto {

namespace {

// Frames alive in the shared UI (made inside the UI scope), and those this thread made outside any scope: a thread
// that runs a frame's UI is a UI thread.
std::atomic<int> g_framesInSharedUi{0};
thread_local int t_framesOnThread = 0;
// Marks set by threads other than the UI thread, ever; frames compare it with the count they last saw.
std::atomic<uint32_t> g_dirtyMarks{0};

// Guards the static_casts to CViewContainer below; false for null, so callers need no null check
// of their own.
bool isContainer(const CView* view)
{
    return view != nullptr && view->isTypeOf("CViewContainer");
}

} // namespace

// A frame must be counted out with the same sharedUi as it was counted in, and outside the shared
// UI on the same thread, since that count is per thread.
void CView::countFrame(bool sharedUi, int delta)
{
    if (sharedUi)
        g_framesInSharedUi.fetch_add(delta, std::memory_order_relaxed);
    else
        t_framesOnThread += delta;
}

bool CView::isUIThread()
{
    // Inside the scope the thread's own count is not looked at: with no shared frame alive the
    // answer is false, and setDirty(true) then leaves a mark.
    if (plat_ui_inside())
        return g_framesInSharedUi.load(std::memory_order_relaxed) > 0;
    return t_framesOnThread > 0;
}

uint32_t CView::getDirtyMarkCount()
{
    // The acquire pairs with the release in markDirty: a reader that sees the new count also sees
    // the view's mark.
    return g_dirtyMarks.load(std::memory_order_acquire);
}

CView::CView(const CViewRect& rect) : size(rect), mouseableArea(rect) {}

// Parent, frame and attached state are not taken over, so the copy has to be attached on its own.
CView::CView(const CView& other)
    : CBaseObject(other),
      size(other.size),
      mouseableArea(other.mouseableArea),
      mouseEnabled(other.mouseEnabled),
      transparencyEnabled(other.transparencyEnabled),
      focusEnabled(other.focusEnabled),
      wheelEnabled(other.wheelEnabled),
      background(other.background)
{
    if (background != nullptr)
        background->remember();
    // Each block is copied into memory of the new view's own; setAttribute appends, so the order
    // stays the same.
    for (const AttributeNode* node = other.attributes; node != nullptr; node = node->next)
        setAttribute(node->id, node->size, node->data);
}

CView::~CView()
{
    if (background != nullptr)
        background->forget();
    background = nullptr;
    AttributeNode* node = attributes;
    while (node != nullptr) {
        AttributeNode* next = node->next;
        free(node->data);
        free(node);
        node = next;
    }
    attributes = nullptr;
    // A frame that is its own frame holds no reference to itself (see setFrame), so there is none
    // to give back.
    if (frame != nullptr && static_cast<CView*>(frame) != this)
        frame->forget();
    frame = nullptr;
}

// ---- Drawing and dirtiness ----

void CView::draw(CPaintContext* context)
{
    if (background != nullptr) {
        if (transparencyEnabled)
            background->drawTransparent(context, size, CViewPoint());
        else
            background->draw(context, size, CViewPoint());
    }
    // Clears the flag alone: an area already queued with the frame and a mark from another thread
    // both stay.
    setDirty(false);
}

void CView::drawRect(CPaintContext* context, const CViewRect&)
{
    draw(context);
}

// Edges count as overlap: a view from 0 to 10 answers true for an area that starts at 10.
bool CView::checkUpdate(const CViewRect& r)
{
    return size.left <= r.right && r.left <= size.right && size.top <= r.bottom && r.top <= size.bottom;
}

bool CView::paintsOpaque(CPaintContext*)
{
    return false;
}

// With a view from 0 to 100, a region ending at 99 is covered and one ending at 100 is not.
// Fractional edges are refused because they may fill their pixels only in part. paintsOpaque is
// asked last, once the geometry fits.
bool CView::coversOpaque(CPaintContext* context, const CViewRect& region)
{
    // The view's pixels run from left to right - 1 and from top to bottom - 1.
    return size.left <= region.left && size.top <= region.top && size.right - 1.0 >= region.right &&
           size.bottom - 1.0 >= region.bottom && std::floor(size.left) == size.left &&
           std::floor(size.top) == size.top && std::floor(size.right) == size.right &&
           std::floor(size.bottom) == size.bottom && paintsOpaque(context);
}

bool CView::isDirty()
{
    return dirty.load(std::memory_order_acquire);
}

void CView::setDirty(bool value)
{
    dirty.store(value, std::memory_order_release);
    if (!value)
        return;
    // The frame and the parent chain belong to the UI thread, so this test comes before anything
    // that walks them.
    if (!isUIThread()) {
        // Another thread (a meter feed, the host's automation): leave a mark for the UI thread and go.
        markDirty();
        return;
    }
    queueVisibleArea();
}

void CView::markDirty()
{
    // The mark is stored before the count goes up; the other way round, a frame could see the new
    // count and find no mark.
    markedDirty.store(true, std::memory_order_release);
    g_dirtyMarks.fetch_add(1, std::memory_order_acq_rel);
}

bool CView::takeMarks()
{
    if (!takeDirtyMark())
        return false;
    applyMarkedChanges();
    return true;
}

void CView::queueVisibleArea()
{
    if (frame == nullptr)
        return;
    CViewRect r;
    getVisibleSize(r);
    // The visible area is in the parent's coordinates. For a view at (5, 5) in a container at
    // (100, 50) directly below the frame, it starts at (105, 55) after this.
    offsetRectToAncestor(frame, this, r);
    frame->addDirtyRect(r);
}

void CView::invalidRect(const CViewRect& rect)
{
    if (!isAttached || !visible)
        return;
    // The request climbs one parent at a time, so an ancestor running this same code stops it when
    // it is hidden or not attached.
    if (parentView != nullptr)
        parentView->invalidRect(rect);
    else if (frame != nullptr)
        frame->invalidRect(rect);
}

void CView::setVisible(bool value)
{
    // Hiding marks the view dirty too, so that the area it leaves is painted again.
    visible = value;
    setDirty(true);
}

void CView::setActive(bool value)
{
    active = value;
    setDirty(true);
}

// ---- Mouse ----

int CView::onMouseDown(const CViewPoint&, const int32_t&)
{
    return kMouseNotImplemented;
}

int CView::onMouseUp(const CViewPoint&, const int32_t&)
{
    return kMouseNotImplemented;
}

int CView::onMouseMoved(const CViewPoint&, const int32_t&)
{
    return kMouseNotImplemented;
}

int CView::onMouseEntered(const CViewPoint&, const int32_t&)
{
    return kMouseNotImplemented;
}

int CView::onMouseExited(const CViewPoint&, const int32_t&)
{
    return kMouseNotImplemented;
}

bool CView::hitTest(const CViewPoint& where, const int32_t&)
{
    // All four edges are inside, so a point on an edge shared by two views hits both. The
    // mouseable area is tested, not the view's size.
    return mouseableArea.left <= where.x && where.x <= mouseableArea.right && mouseableArea.top <= where.y &&
           where.y <= mouseableArea.bottom;
}

bool CView::onWheel(const CViewPoint& where, const int32_t& axis, const float& distance, const int32_t& buttons)
{
    // Axis 0 has its sign turned, so 1.5 becomes -1.5; other axes keep theirs. Both then end in
    // the overload without an axis.
    const float d = axis == 0 ? -distance : distance;
    return onWheel(where, d, buttons);
}

bool CView::onWheel(const CViewPoint&, const float&, const int32_t&)
{
    return false;
}

CViewRect& CView::getMouseableArea(CViewRect& out)
{
    out = mouseableArea;
    return out;
}

int CView::modifierClicked(int32_t)
{
    return 0;
}

// ---- Drag and drop ----

bool CView::onDrop(CDragContainer*, const CViewPoint&)
{
    return false;
}

void CView::onDragEnter(CDragContainer*, const CViewPoint&) {}

void CView::onDragLeave(CDragContainer*, const CViewPoint&) {}

void CView::onDragMove(CDragContainer*, const CViewPoint&) {}

// ---- Keys ----

int32_t CView::onKeyDown(CKeyCode&)
{
    // Counts as not handled: the editor reports a key as used for answers above 0.
    return -1;
}

int32_t CView::onKeyUp(CKeyCode&)
{
    return -1;
}

// ---- Geometry ----

void CView::setViewSize(const CViewRect& rect, bool invalidate)
{
    // The old area has to be queued before size changes, and setDirty queues the new one
    // afterwards; otherwise a moved view would leave its old picture behind. This call has no
    // thread check, so it needs the UI thread.
    if (invalidate)
        queueVisibleArea();
    // The mouseable area is not moved along with the size here.
    size = rect;
    if (invalidate)
        setDirty(true);
}

CViewRect& CView::getViewSize(CViewRect& out)
{
    out = size;
    return out;
}

CViewRect& CView::getVisibleSize(CViewRect& out)
{
    if (isContainer(parentView))
        static_cast<CViewContainer*>(parentView)->getVisibleSizeOfChild(out, size);
    else if (frame != nullptr)
        frame->getVisibleSizeOfChild(out, size);
    else
        out = CViewRect();
    return out;
}

CViewPoint& CView::frameToLocal(CViewPoint& point)
{
    // No offset is added at this level, because the view's own rectangle already lies in its
    // parent's coordinates.
    if (isContainer(parentView))
        return parentView->frameToLocal(point);
    return point;
}

CViewPoint& CView::localToFrame(CViewPoint& point)
{
    if (isContainer(parentView))
        return parentView->localToFrame(point);
    return point;
}

// ---- Background ----

void CView::setBackground(CPngBitmap* bitmap)
{
    if (background != nullptr)
        background->forget();
    background = bitmap;
    if (background != nullptr)
        background->remember();
    setDirty(true);
}

// ---- Tree ----

bool CView::removed(CView*)
{
    if (!isAttached)
        return false;
    // The frame is told while the view still has its parent and its reference to the frame;
    // setFrame(nullptr) below gives that reference back.
    if (frame != nullptr)
        frame->onViewRemoved(this);
    parentView = nullptr;
    setFrame(nullptr);
    isAttached = false;
    return true;
}

bool CView::attached(CView* parent)
{
    if (isAttached)
        return false;
    parentView = parent;
    // A parent that has no frame yet leaves this view without one as well.
    setFrame(parent != nullptr ? parent->getFrame() : nullptr);
    isAttached = true;
    return true;
}

void CView::setFrame(CFrame* newFrame)
{
    // A frame set as its own frame takes no reference; counting itself would keep it alive for
    // ever.
    if (static_cast<CView*>(newFrame) == this) {
        frame = newFrame;
        return;
    }
    // The new frame is remembered before the old one is forgotten, so setting the same frame again
    // cannot release it in between.
    if (newFrame != nullptr)
        newFrame->remember();
    if (frame != nullptr && static_cast<CView*>(frame) != this)
        frame->forget();
    frame = newFrame;
}

CVestopiaEditor* CView::getEditor()
{
    // Stopping at the frame itself keeps this from calling itself without end.
    if (frame == nullptr || static_cast<CView*>(frame) == this)
        return nullptr;
    return static_cast<CView*>(frame)->getEditor();
}

// ---- Class names ----

bool CView::isTypeOf(const char* name) const
{
    return name != nullptr && strcmp(name, "CView") == 0;
}

CView* CView::newCopy() const
{
    return new CView(*this);
}

float CView::getSampleRate()
{
    CVestopiaEditor* editor = getEditor();
    Norix::NorixOS* effect = editor != nullptr ? editor->getEffect() : nullptr;
    // The fallback rate covers a break anywhere in the chain: no frame, no editor or no effect.
    return effect != nullptr ? effect->getSampleRate() : 44100.0f;
}

// ---- Non-virtual ----

bool CView::isVisibleInHierarchy() const
{
    if (!visible)
        return false;
    if (parentView == nullptr)
        return true;
    // Children are placed from the parent's top left corner, so the bounds start at 0: in a parent
    // 200 wide, a view from 210 to 250 is not visible. Each level is compared with its direct
    // parent.
    CViewRect bounds(0.0, 0.0, parentView->size.getWidth(), parentView->size.getHeight());
    CViewRect r = size;
    r.intersect(bounds);
    if (r.isEmpty())
        return false;
    return parentView->isVisibleInHierarchy();
}

CView::AttributeNode* CView::findAttribute(int32_t id) const
{
    for (AttributeNode* node = attributes; node != nullptr; node = node->next) {
        if (node->id == id)
            return node;
    }
    return nullptr;
}

bool CView::getAttributeSize(int32_t id, int32_t& outSize) const
{
    const AttributeNode* node = findAttribute(id);
    if (node == nullptr)
        return false;
    outSize = node->size;
    return true;
}

bool CView::getAttribute(int32_t id, int32_t bufferSize, void* buffer, int32_t& outSize) const
{
    const AttributeNode* node = findAttribute(id);
    // A buffer that is too small fails with outSize untouched; getAttributeSize tells the size
    // needed. A null buffer with a large enough bufferSize succeeds and yields the size alone.
    if (node == nullptr || bufferSize < node->size)
        return false;
    outSize = node->size;
    if (node->size > 0 && buffer != nullptr)
        memcpy(buffer, node->data, static_cast<size_t>(node->size));
    return true;
}

bool CView::setAttribute(int32_t id, int32_t dataSize, const void* data)
{
    // A negative size is stored as an empty attribute.
    const int32_t bytes = dataSize > 0 ? dataSize : 0;
    AttributeNode* node = findAttribute(id);
    if (node == nullptr) {
        node = static_cast<AttributeNode*>(calloc(1, sizeof(AttributeNode)));
        if (node == nullptr)
            return false;
        node->id = id;
        AttributeNode** tail = &attributes;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = node;
    } else if (node->size < bytes || node->data == nullptr) {
        // A block is reused while the new data fits the recorded size. After 16 and then 8 bytes
        // the block is kept with size 8; 12 bytes next allocate afresh. Pointer and size are reset
        // first, so a failed malloc leaves an empty attribute.
        free(node->data);
        node->data = nullptr;
        node->size = 0;
    }
    if (bytes > 0 && node->data == nullptr) {
        node->data = malloc(static_cast<size_t>(bytes));
        if (node->data == nullptr)
            return false;
    }
    if (bytes > 0 && data != nullptr)
        memcpy(node->data, data, static_cast<size_t>(bytes));
    // The block may be larger than the bytes now stored; the recorded size is what was set.
    node->size = bytes;
    return true;
}

void offsetRectToAncestor(CView* ancestor, CView* view, CViewRect& rect)
{
    // The ancestor's own position is not added. A null view leaves rect as it is, and an ancestor
    // outside the chain means the walk goes up to the root.
    for (CView* parent = view != nullptr ? view->getParentView() : nullptr; parent != nullptr && parent != ancestor;
         parent = parent->getParentView())
        rect.offset(parent->getViewSize().getTopLeft());
}

} // namespace Vesto
