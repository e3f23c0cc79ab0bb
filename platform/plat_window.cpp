/*
 * Gives each window a pixel buffer in memory that its owner paints, and shows it through an X11
 * window when there is one; without one the same code runs headless. Areas to repaint collect in a
 * short list of rectangles until a pump hands them to the owner and presents the result. Input
 * enters at PlatWindow::deliver, which keeps the state of buttons, focus, capture and pointer and
 * decides what reaches the owner. A registry shared by all threads ties every finished window to
 * the UI that made it, so that a pump serves only the calling thread's UI.
 */
#include "platform/plat_window.h"

#include "platform/plat_timer.h"
#include "platform/plat_small_list.h"
#include "platform/plat_ui.h"
#include "platform/plat_x11.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// A token that lets a bare X11 window id be handed over as a parent pointer; nativeParentId
// recognises it by its address in the registry.
struct PlatX11Parent {
    uint32_t xid;
};

namespace {

struct Registered {
    PlatWindow* window;
    const void* ui; // the UI that made it (plat_ui_current)
};

// The mutex guards both lists and is not recursive. It is held for lookups and edits only, not
// while an owner is called, so a paint can create or destroy windows without deadlock.
struct Registry {
    std::mutex lock;
    std::vector<Registered> windows; // in creation order
    std::vector<PlatX11Parent*> parents;
};

// Never destroyed: windows may go away in destructors of other static objects at unload. It lives in static
// storage, and its lists give their memory back when they empty, so a library that is loaded and unloaded again
// and again leaves nothing behind on the heap.
Registry& registry()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    // The language runs this initialisation once even when several threads arrive together, so the
    // storage receives a single Registry.
    static Registry* r = new (storage) Registry;
    return *r;
}

template <typename T>
void trimWhenEmpty(std::vector<T>& list)
{
    // Swapping with a temporary frees the capacity, which erase and clear would keep.
    if (list.empty())
        std::vector<T>().swap(list);
}

std::atomic<bool> g_buttonsSwapped{false};

int clampSide(int side)
{
    // Zero and negative sides become 1, so a surface has at least one pixel and setSize never
    // allocates zero bytes.
    return std::clamp(side, 1, PlatWindow::kMaxSide);
}

// Logical left and right exchanged when the system swaps them (the same mapping both ways).
unsigned swapLeftRight(unsigned buttons)
{
    // Both bits are read before they are cleared. Left alone becomes right alone, both held stay
    // both held, and other buttons pass through unchanged.
    const unsigned left = buttons & kPlatButtonLeft;
    const unsigned right = buttons & kPlatButtonRight;
    buttons &= ~(kPlatButtonLeft | kPlatButtonRight);
    return buttons | (left != 0 ? kPlatButtonRight : 0u) | (right != 0 ? kPlatButtonLeft : 0u);
}

bool isPointerEvent(PlatInputKind kind)
{
    return kind == kPlatInputButtonDown || kind == kPlatInputButtonUp || kind == kPlatInputMove ||
           kind == kPlatInputWheel;
}

// The X11 window a parent names: a token's window, or a window on the display; 0 for a headless parent.
uint32_t nativeParentId(void* parent)
{
    // The pointer is only compared with registered addresses, not dereferenced, so it may be of
    // any kind. The lock keeps a matching entry from being destroyed while its id is read.
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (PlatX11Parent* p : r.parents)
        if (p == parent)
            return p->xid;
    for (const Registered& e : r.windows)
        if (e.window == parent)
            return e.window->getNativeId();
    return 0;
}

} // namespace

// ---- Rectangle lists ----

namespace {

bool overlap(const PlatRect& a, const PlatRect& b)
{
    // Right and bottom edges are exclusive: a rectangle ending at x = 10 and one starting at x =
    // 10 touch but do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

PlatRect boundingBox(const PlatRect& a, const PlatRect& b)
{
    return PlatRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
}

} // namespace

// Keeps the list free of overlaps and within kCapacity. The new rectangle absorbs everything it
// overlaps, and if no slot is left it also absorbs its cheapest neighbour and starts over. Every
// join removes an entry, so the loops end.
void PlatRectList::add(const PlatRect& r)
{
    if (r.isEmpty())
        return;
    PlatRect joined = r;
    for (;;) {
        // Join every rectangle joined overlaps; a join may reach rectangles passed before, so until none is left.
        for (bool grew = true; grew;) {
            grew = false;
            for (int i = 0; i < count_;) {
                if (overlap(rects_[i], joined)) {
                    joined = boundingBox(joined, rects_[i]);
                    // The index stays where it is, because another rectangle may now occupy this
                    // slot.
                    removeAt(i);
                    grew = true;
                } else {
                    ++i;
                }
            }
        }
        if (count_ < kCapacity) {
            rects_[count_++] = joined;
            return;
        }
        // Full: joined takes in the rectangle whose bounding box with it adds the fewest pixels.
        int best = 0;
        long long bestGrowth = 0;
        for (int i = 0; i < count_; ++i) {
            // Growth is the number of pixels in the joint box that neither rectangle covers: for
            // 0..10 and 20..30 across, both 10 high, 300 - 100 - 100 = 100.
            const long long growth = boundingBox(rects_[i], joined).area() - rects_[i].area() - joined.area();
            if (i == 0 || growth < bestGrowth) {
                best = i;
                bestGrowth = growth;
            }
        }
        // The larger box may now overlap others, so the outer loop joins again; with a slot freed,
        // that round stores the result.
        joined = boundingBox(rects_[best], joined);
        removeAt(best);
    }
}

PlatRect PlatRectList::bounds() const
{
    if (count_ == 0)
        return PlatRect{};
    PlatRect box = rects_[0];
    for (int i = 1; i < count_; ++i)
        box = boundingBox(box, rects_[i]);
    return box;
}

long long PlatRectList::area() const
{
    // The plain sum counts no pixel twice, because add keeps the rectangles apart.
    long long pixels = 0;
    for (int i = 0; i < count_; ++i)
        pixels += rects_[i].area();
    return pixels;
}

// Cutting can make edges cross: 90..100 cut to width 80 becomes 90..80. isEmpty has to hold for
// such a rectangle too, so that it is removed.
void PlatRectList::cutTo(int width, int height)
{
    for (int i = 0; i < count_;) {
        PlatRect& r = rects_[i];
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, width);
        r.bottom = std::min(r.bottom, height);
        if (r.isEmpty())
            removeAt(i);
        else
            ++i;
    }
}

PlatX11Parent* plat_x11_parent_create(uint32_t xid)
{
    // 0 is refused because it means "no X11 window" throughout this code.
    if (xid == 0)
        return nullptr;
    auto* parent = new (std::nothrow) PlatX11Parent{xid};
    if (parent == nullptr)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.parents.push_back(parent);
    return parent;
}

void plat_x11_parent_destroy(PlatX11Parent* parent)
{
    if (parent == nullptr)
        return;
    {
        // The token leaves the registry before it is deleted, so nativeParentId on another thread
        // cannot read a freed one.
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        std::erase(r.parents, parent);
        trimWhenEmpty(r.parents);
    }
    delete parent;
}

uint32_t plat_x11_parent_xid(const PlatX11Parent* parent)
{
    return parent != nullptr ? parent->xid : 0;
}

void plat_window_set_buttons_swapped(bool swapped)
{
    // Relaxed order is enough, as the flag publishes no other data.
    g_buttonsSwapped.store(swapped, std::memory_order_relaxed);
}

bool plat_window_buttons_swapped()
{
    return g_buttonsSwapped.load(std::memory_order_relaxed);
}

PlatWindow::PlatWindow(void* parent, PlatWindowOwner* owner) : parent_(parent), owner_(owner) {}

PlatWindow::~PlatWindow()
{
    {
        // Unregistering comes first, so that pumps and lookups no longer find the window while its
        // native side and pixels go away.
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        std::erase_if(r.windows, [this](const Registered& e) { return e.window == this; });
        trimWhenEmpty(r.windows);
    }
    plat_x11_destroy(native_);
    native_ = nullptr;
    free(surface_.pixels);
}

// A negative kind makes a headless window. Any failure deletes the half-made window and returns
// null; the destructor copes with a missing native window, missing pixels and a missing registry
// entry.
PlatWindow* PlatWindow::make(void* parent, int kind, uint32_t nativeParent, int x, int y, int width, int height,
                             PlatWindowOwner* owner)
{
    PlatWindow* window = new (std::nothrow) PlatWindow(parent, owner);
    if (window == nullptr)
        return nullptr;
    window->position_ = PlatPoint{x, y};
    window->screenPosition_ = window->position_;
    window->modalLevel_ = plat_x11_modal_level();
    // The buffer comes before the native window, so plat_x11_create receives the clamped size and
    // setSize has nothing native to resize yet.
    if (!window->setSize(width, height)) {
        delete window;
        return nullptr;
    }
    if (kind >= 0) {
        window->native_ = plat_x11_create(window, kind, nativeParent, x, y, window->getWidth(), window->getHeight(),
                                          nullptr);
        if (window->native_ == nullptr) {
            delete window;
            return nullptr;
        }
    }
    // Registered last, so a pump meets only complete windows. The lock must not be taken earlier,
    // since the failure paths above run the destructor, which locks it itself.
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.windows.push_back(Registered{window, plat_ui_current()});
    return window;
}

PlatWindow* plat_window_create(void* parent, int x, int y, int width, int height, PlatWindowOwner* owner)
{
    if (parent == nullptr || owner == nullptr)
        return nullptr;
    // A parent without an X11 window yields 0, and its child is then made headless as well.
    const uint32_t nativeParent = nativeParentId(parent);
    return PlatWindow::make(parent, nativeParent != 0 ? kPlatNativeChild : -1, nativeParent, x, y, width, height,
                            owner);
}

PlatWindow* plat_window_create_popup(PlatWindow* near, int x, int y, int width, int height, PlatWindowOwner* owner)
{
    if (near == nullptr || owner == nullptr)
        return nullptr;
    return PlatWindow::make(near, near->isNative() ? kPlatNativePopup : -1, near->getNativeId(), x, y, width, height,
                            owner);
}

PlatWindow* plat_window_create_dialog(PlatWindow* near, const char* title, int width, int height,
                                      PlatWindowOwner* owner)
{
    if (owner == nullptr)
        return nullptr;
    // The dialog follows the window it belongs to; without one, an open display connection
    // decides.
    const bool native = near != nullptr ? near->isNative() : plat_x11_connected();
    // A headless dialog without a window to sit by hangs on a parent token of its own making: itself.
    static char headlessParent;
    PlatWindow* window = PlatWindow::make(near != nullptr ? static_cast<void*>(near) : &headlessParent,
                                          native ? kPlatNativeDialog : -1, near != nullptr ? near->getNativeId() : 0,
                                          0, 0, width, height, owner);
    if (window != nullptr)
        window->setTitle(title);
    return window;
}

uint32_t PlatWindow::getNativeId() const
{
    return native_ != nullptr ? native_->id() : 0;
}

bool PlatWindow::isAlive() const
{
    // A headless window has no native side to lose, so it counts as alive.
    return native_ == nullptr || native_->alive();
}

void PlatWindow::setTitle(const char* utf8)
{
    title_ = utf8 != nullptr ? utf8 : "";
    if (native_ != nullptr)
        native_->setTitle(title_.c_str());
}

PlatPoint PlatWindow::getScreenPosition() const
{
    return native_ != nullptr ? screenPosition_ : position_;
}

void PlatWindow::setCursor(PlatCursor cursor)
{
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    if (native_ != nullptr)
        native_->setCursor(cursor);
}

void PlatWindow::setFocus()
{
    focused_ = true;
    if (native_ != nullptr)
        native_->takeFocus();
}

void PlatWindow::noteFocus(bool focused)
{
    focused_ = focused;
}

void PlatWindow::grabInput()
{
    captured_ = true;
    focused_ = true;
    if (native_ != nullptr)
        native_->grab(true);
}

void PlatWindow::releaseInput()
{
    // The native grab goes first, because releaseCapture may call the owner.
    if (native_ != nullptr)
        native_->grab(false);
    releaseCapture();
}

void PlatWindow::setPosition(int x, int y)
{
    position_ = PlatPoint{x, y};
}

// Resizes the buffer, keeping the pixels both sizes share and zeroing the rest. The new block is
// allocated before the old one is touched, so on failure the window keeps its size and contents.
// Nothing is marked for repainting here.
bool PlatWindow::setSize(int width, int height)
{
    width = clampSide(width);
    height = clampSide(height);
    // The pixel test makes the first call allocate whatever size the surface starts with.
    if (surface_.pixels != nullptr && width == surface_.width && height == surface_.height)
        return true;
    const size_t stride = 4 * static_cast<size_t>(width);
    auto* pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(height), stride));
    if (pixels == nullptr)
        return false;
    if (surface_.pixels != nullptr) {
        const int rows = std::min(height, surface_.height);
        // Rows are copied one by one because the stride changes with the width: from 100 to 120
        // pixels it goes from 400 to 480 bytes, of which 400 are copied.
        const size_t bytes = 4 * static_cast<size_t>(std::min(width, surface_.width));
        for (int y = 0; y < rows; ++y)
            memcpy(pixels + y * stride, surface_.pixels + static_cast<size_t>(y) * surface_.stride, bytes);
        free(surface_.pixels);
    }
    surface_.pixels = pixels;
    surface_.width = width;
    surface_.height = height;
    surface_.stride = static_cast<int>(stride);
    surface_.clip = PlatRect{0, 0, width, height};
    // Pending areas must not reach past the smaller buffer, or the owner would be given a clip
    // outside it.
    invalid_.cutTo(width, height);
    if (native_ != nullptr)
        native_->resize(width, height);
    return true;
}

// Cut to the surface first, so every pending rectangle lies inside the buffer; one wholly outside
// ends up empty and add ignores it.
void PlatWindow::invalidate(const PlatRect& r)
{
    invalid_.add(PlatRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, surface_.width),
                          std::min(r.bottom, surface_.height)});
}

bool PlatWindow::paintNow()
{
    if (invalid_.isEmpty())
        return false;
    // Rectangles asked for while the owner paints wait for the next pump.
    const PlatRectList areas = invalid_;
    invalid_.clear();
    // The clip is changed on a copy, so surface_ keeps the full-window clip that setSize gave it.
    PlatSurface target = surface_;
    for (int i = 0; i < areas.count(); ++i) {
        target.clip = areas[i];
        owner_->onWindowPaint(*this, target);
    }
    // Presented once, after all areas are painted.
    if (native_ != nullptr)
        native_->present(surface_, areas);
    return true;
}

void PlatWindow::setCapture()
{
    captured_ = true;
}

void PlatWindow::releaseCapture()
{
    if (!captured_)
        return;
    // Cleared before leave calls the owner, so a nested releaseCapture returns at once.
    captured_ = false;
    // The pointer may have left while the window held it: the owner hears of it now.
    if (!isPointerInside() && pointerInside_)
        leave();
}

bool PlatWindow::isPointerInside() const
{
    return pointer_.x >= 0 && pointer_.y >= 0 && pointer_.x < surface_.width && pointer_.y < surface_.height;
}

unsigned PlatWindow::getPhysicalButtons() const
{
    // buttons_ holds logical buttons; the exchange is its own inverse, so applying it again gives
    // the physical ones.
    return plat_window_buttons_swapped() ? swapLeftRight(buttons_) : buttons_;
}

bool PlatWindow::leave()
{
    pointerInside_ = false;
    // The owner hears of a departure only if it was tracked, and once per tracking: the flag is
    // cleared before the call, so the owner can set it again from inside.
    if (!leaveTracked_)
        return false;
    leaveTracked_ = false;
    PlatInputEvent event;
    event.kind = kPlatInputLeave;
    event.where = pointer_;
    event.buttons = buttons_;
    event.modifiers = modifiers_;
    return owner_->onWindowInput(*this, event);
}

void PlatWindow::passOn(const PlatInputEvent& event)
{
    // Holds the newest kPassedKeyCapacity unused keys; when full, the oldest makes room.
    if (static_cast<int>(passedKeys_.size()) >= kPassedKeyCapacity)
        passedKeys_.erase(passedKeys_.begin());
    passedKeys_.push_back(PlatPassedKey{event.kind, event.key, event.modifiers});
    if (native_ != nullptr)
        native_->passOnKey();
}

// Ends a press or capture from outside the normal release. With nothing held the owner is not
// called. The owner gets the capture-lost event first, and releaseCapture may follow with a leave
// event.
bool PlatWindow::loseCapture()
{
    if (buttons_ == 0 && !captured_)
        return false;
    buttons_ = 0;
    PlatInputEvent lost;
    lost.kind = kPlatInputCaptureLost;
    lost.where = pointer_;
    lost.modifiers = modifiers_;
    const bool used = owner_->onWindowInput(*this, lost);
    releaseCapture();
    return used;
}

// Brings the window's input state up to date and passes on what concerns the owner. The result is
// the owner's answer, or false when the event stops here.
bool PlatWindow::deliver(PlatInputEvent& event)
{
    modifiers_ = event.modifiers;
    if (event.kind == kPlatInputCaptureLost)
        return loseCapture();
    // A press whose button the device no longer holds, or whose button goes down again, has lost its release: it
    // ends, where the pointer was last seen, before the event is taken.
    if (isPointerEvent(event.kind) || event.kind == kPlatInputLeave) {
        // A negative heldBefore means the device state is unknown and proves nothing. Otherwise,
        // if left is on record but missing from heldBefore, its release was lost; buttons outside
        // kPlatReportedButtons are not judged this way.
        const bool released = event.heldBefore >= 0 &&
                              (buttons_ & kPlatReportedButtons & ~static_cast<unsigned>(event.heldBefore)) != 0;
        // Needs no device report: a button already on record cannot go down again without a
        // release in between.
        const bool pressedAgain = event.kind == kPlatInputButtonDown && (buttons_ & event.button) != 0;
        if (released || pressedAgain)
            loseCapture();
    }
    switch (event.kind) {
    case kPlatInputKeyDown:
    case kPlatInputKeyUp: {
        // Without focus the key is dropped here and is not recorded by passOn either.
        if (!focused_)
            return false;
        const bool used = owner_->onWindowInput(*this, event);
        if (!used)
            passOn(event);
        return used;
    }
    case kPlatInputLeave:
        return pointerInside_ && !captured_ ? leave() : false;
    case kPlatInputDragEnter:
    case kPlatInputDragOver:
    case kPlatInputDragLeave:
    case kPlatInputDrop:
        // Drag events move the known pointer position but skip the inside and capture tests below.
        pointer_ = event.where;
        event.buttons = buttons_;
        return owner_->onWindowInput(*this, event);
    default:
        break;
    }
    if (!isPointerEvent(event.kind))
        return false;
    pointer_ = event.where;
    // The record changes before it is copied into the event, so a press includes its own button
    // and a release no longer does. It also changes before the inside test, so a release outside
    // is not forgotten.
    if (event.kind == kPlatInputButtonDown)
        buttons_ |= event.button;
    else if (event.kind == kPlatInputButtonUp)
        buttons_ &= ~event.button;
    event.buttons = buttons_;
    const bool inside = isPointerInside();
    if (!inside && !captured_) {
        // Outside and not held: the window gets nothing but, once, the news that the pointer has gone.
        if (pointerInside_)
            leave();
        return false;
    }
    // While the window holds the pointer, leaving is only noticed when it lets go (releaseCapture).
    if (inside)
        pointerInside_ = true;
    return owner_->onWindowInput(*this, event);
}

// Works from a snapshot of this UI's windows, so the lock is free while owners paint. Windows
// created during a paint wait for the next pump.
int plat_window_pump()
{
    Registry& r = registry();
    const void* self = plat_ui_current();
    PlatSmallList<PlatWindow*, 16> mine;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        for (const Registered& e : r.windows) {
            if (e.ui == self)
                mine.push(e.window);
        }
    }
    int painted = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        PlatWindow* window = mine[i];
        // A paint may destroy other windows of this UI: only those still registered are painted.
        bool alive = false;
        {
            std::lock_guard<std::mutex> guard(r.lock);
            for (const Registered& e : r.windows)
                alive = alive || e.window == window;
        }
        if (alive && window->paintNow())
            ++painted;
    }
    return painted;
}

int plat_window_dispatch()
{
    return plat_x11_dispatch();
}

void plat_window_idle()
{
    // Input and timers may invalidate areas, so painting follows them and shows their effect in
    // the same call; the flush then sends the requests out.
    plat_x11_dispatch();
    plat_timer_pump();
    plat_window_pump();
    plat_x11_flush();
}

// A null handle takes the first live native window of the caller's UI in creation order; otherwise
// the handle may be the window itself or its parent.
PlatWindow* plat_window_find_native(void* handle)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const void* self = plat_ui_current();
    for (const Registered& e : r.windows) {
        if (e.ui != self || !e.window->isNative() || !e.window->isAlive())
            continue;
        if (handle == nullptr || e.window == handle || e.window->getParent() == handle)
            return e.window;
    }
    return nullptr;
}

int plat_window_connection_fd()
{
    return plat_x11_fd();
}

bool plat_window_display_connected()
{
    return plat_x11_connected();
}

void plat_window_begin_modal()
{
    // Levels nest: two begins go from 0 to 2, and each end takes one back. PlatWindow::make stamps
    // new windows with the level in force.
    plat_x11_set_modal_level(plat_x11_modal_level() + 1);
}

void plat_window_end_modal()
{
    // Stops at 0, so an end without a begin cannot make the level negative.
    plat_x11_set_modal_level(std::max(0, plat_x11_modal_level() - 1));
}

// Serves events and paints until done says so (true) or the display is lost (false). Timers are
// not pumped here, unlike in plat_window_idle.
bool plat_window_run_modal(bool (*done)(void* context), void* context)
{
    for (;;) {
        const int events = plat_x11_dispatch();
        plat_window_pump();
        plat_x11_flush();
        // Asked before the connection test, so done gets its say at least once even without a
        // display.
        if (done(context))
            return true;
        if (!plat_x11_connected())
            return false;
        // After a round with events the wait is skipped, and the next dispatch follows at once.
        if (events == 0 && !plat_x11_wait(50))
            return false;
    }
}
