// Child windows in which a GUI shows what it drew and through which it hears the user: a window inside a host's
// window (the parent, an opaque token the host hands over), with a position, a size and a 32-bit surface.
//
// The window knows nothing of what it shows. Its owner (a PlatWindowOwner) gets every raw input event and paints
// the window's invalid area into the surface when the UI pump asks it to. Everything else a GUI needs of a window
// is here too: the cursor shape, the pointer capture, the keyboard focus, the current pointer position, buttons
// and modifier keys, a request to be told once when the pointer leaves, and the system setting that swaps the
// left and right buttons.
//
// Back ends. One window class serves every back end: the rules of input (what reaches the owner, capture, leave,
// keys the owner leaves, a press whose release will not come) live in PlatWindow::deliver, which a back end calls
// with each event it receives. The
// headless back end keeps the surface in memory; tests hand it events through deliver(), exactly as a native back
// end does, step the clock, pump, and save the surface as they like. The X11 back end (over xcb) adds a real window
// behind the same class: a window whose parent names a window of the X server (a token of plat_x11_parent_create,
// or a window that is itself on the display) is made on the display, turns the server's events into PlatInputEvent
// for deliver(), and shows the surface after each paint and on exposure. Every other parent gives a headless window.
//
// The display. The X11 back end opens one connection of its own to the display named by $DISPLAY when the first
// window on it is made, and closes it with the last one, so a process that never shows a window (a host rendering
// headless) never needs an X server. Waiting on the server happens only while a window is made (the checks that
// the parent exists and the window could be made); events are read without waiting, painting never waits, and
// errors come back per request and are dropped: a host that destroyed its window before ours costs nothing.
//
// Threads: a window belongs to the UI that created it (platform/plat_ui.h): a window made inside the UI scope to
// whichever thread is inside the scope, one made outside any scope to the thread that made it. Only that thread
// calls its operations, delivers its input and pumps it; the registries of windows and parents are the only state
// shared beyond it. The X11 back end is driven from the UI (a host's idle call or run loop, on whichever thread
// the host calls it): plat_window_dispatch reads the display's events there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatPoint {
    int x = 0;
    int y = 0;
};

// Window pixels, half-open: columns left .. right - 1, rows top .. bottom - 1.
struct PlatRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isEmpty() const { return left >= right || top >= bottom; }
    long long area() const { return isEmpty() ? 0 : static_cast<long long>(right - left) * (bottom - top); }
};

// A short list of rectangles that need painting (window pixels, half-open), none empty and no two sharing a pixel.
// A rectangle added joins every rectangle it overlaps (their bounding box, again until nothing overlaps); when the
// list is full, it joins the one whose bounding box with it grows the covered area least. A window keeps its
// invalid area in one; the X11 back end keeps what waits for the shared memory in another.
class PlatRectList {
public:
    static constexpr int kCapacity = 32;

    // Adds r (nothing for an empty rectangle).
    void add(const PlatRect& r);
    void clear() { count_ = 0; }
    bool isEmpty() const { return count_ == 0; }
    int count() const { return count_; }
    const PlatRect& operator[](int i) const { return rects_[i]; }
    // The bounding box of the list (empty for an empty list).
    PlatRect bounds() const;
    // The pixels the list covers.
    long long area() const;
    // Cuts every rectangle to columns 0 .. width - 1 and rows 0 .. height - 1, dropping those left empty.
    void cutTo(int width, int height);

private:
    void removeAt(int i) { rects_[i] = rects_[--count_]; }

    PlatRect rects_[kCapacity];
    int count_ = 0;
};

// 32-bit pixels, bytes blue, green, red, alpha in memory; rows top-down, stride bytes apart. A painter writes only
// inside clip (window pixels, half-open).
struct PlatSurface {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    PlatRect clip;
};

// Mouse buttons (logical: after the system's swap of left and right, when it is set).
enum PlatMouseButton : unsigned {
    kPlatButtonLeft = 1,
    kPlatButtonMiddle = 2,
    kPlatButtonRight = 4,
    kPlatButtonX1 = 8,
    kPlatButtonX2 = 16,
};

enum PlatModifier : unsigned {
    kPlatModShift = 1,
    kPlatModControl = 2,
    kPlatModAlt = 4,
};

enum PlatCursor : int {
    kPlatCursorArrow = 0,
    kPlatCursorWait,
    kPlatCursorSizeWE,   // west-east
    kPlatCursorSizeNS,   // north-south
    kPlatCursorSizeAll,
    kPlatCursorSizeNESW, // north-east / south-west
    kPlatCursorSizeNWSE, // north-west / south-east
    kPlatCursorNo,
    kPlatCursorHand,
};

// Keys, numbered as the system has always numbered them (the numbers its key tables are written for). Letters
// are their upper-case ASCII codes, the digit row '0' .. '9'.
enum PlatKey : int {
    kPlatKeyNone = 0,
    kPlatKeyBackspace = 8,
    kPlatKeyTab = 9,
    kPlatKeyClear = 12,
    kPlatKeyReturn = 13,
    kPlatKeyShift = 16,
    kPlatKeyControl = 17,
    kPlatKeyAlt = 18,
    kPlatKeyPause = 19,
    kPlatKeyEscape = 27,
    kPlatKeySpace = 32,
    kPlatKeyPageUp = 33,
    kPlatKeyPageDown = 34,
    kPlatKeyEnd = 35,
    kPlatKeyHome = 36,
    kPlatKeyLeft = 37,
    kPlatKeyUp = 38,
    kPlatKeyRight = 39,
    kPlatKeyDown = 40,
    kPlatKeySelect = 41,
    kPlatKeyPrint = 42,
    kPlatKeyPrintScreen = 44,
    kPlatKeyInsert = 45,
    kPlatKeyDelete = 46,
    kPlatKeyHelp = 47,
    kPlatKey0 = 48,
    kPlatKey9 = 57,
    kPlatKeyA = 65,
    kPlatKeyZ = 90,
    kPlatKeyNumpad0 = 96,
    kPlatKeyNumpad9 = 105,
    kPlatKeyMultiply = 106,
    kPlatKeyAdd = 107,
    kPlatKeySeparator = 108,
    kPlatKeySubtract = 109,
    kPlatKeyDecimal = 110,
    kPlatKeyDivide = 111,
    kPlatKeyF1 = 112,
    kPlatKeyF12 = 123,
    kPlatKeyNumLock = 144,
    kPlatKeyScrollLock = 145,
};

// What is being dragged in: file paths (UTF-8, '/' separators, any length), or a text (its bytes), or neither.
struct PlatDropData {
    std::vector<std::string> paths;
    bool hasText = false;
    std::string text;
};

enum PlatDropEffect : int {
    kPlatDropNone = 0,
    kPlatDropCopy = 1,
    kPlatDropMove = 2,
    kPlatDropLink = 4,
};

enum PlatInputKind : int {
    kPlatInputButtonDown,
    kPlatInputButtonUp,
    kPlatInputMove,
    kPlatInputLeave,     // the pointer left the window (sent once per trackLeave request)
    kPlatInputWheel,
    kPlatInputKeyDown,
    kPlatInputKeyUp,
    kPlatInputDragEnter,
    kPlatInputDragOver,
    kPlatInputDragLeave,
    kPlatInputDrop,
    // The window lost the pointer while a press was held in it: hidden or unmapped under it, or another grab took
    // it, so that the release will never come. Reaches the owner only while a button is held or the window has the
    // capture, at the last known pointer position; the held buttons and the capture are gone after it.
    kPlatInputCaptureLost,
};

// The buttons a back end can say are held at a pointer event (PlatInputEvent::heldBefore).
constexpr unsigned kPlatReportedButtons = kPlatButtonLeft | kPlatButtonMiddle | kPlatButtonRight;

// One raw input event, as a back end reports it.
struct PlatInputEvent {
    PlatInputKind kind = kPlatInputMove;
    PlatPoint where;                     // pointer, wheel and drag events: window pixels
    unsigned button = 0;                 // button events: the one logical button that went down or up
    bool doubleClick = false;            // button down: the second press of a double click
    unsigned buttons = 0;                // logical buttons held after the event (filled in by deliver)
    unsigned modifiers = 0;              // PlatModifier bits held at the event
    int wheelDelta = 0;                  // 120 per notch; positive turns away from the user
    int key = kPlatKeyNone;              // key events: PlatKey
    uint32_t character = 0;              // key events: the code point the key types, 0 for none
    const PlatDropData* drop = nullptr;  // drag events: what is dragged (the caller's, valid during the call)
    int dropEffect = kPlatDropNone;      // drag events: in, the effects the source allows; out, the owner's answer
    bool horizontal = false;             // wheel events: the wheel turns sideways (positive: to the right)
    // Pointer events and leaves: the logical buttons of kPlatReportedButtons that the device held just before the
    // event (on X11 the event's state), or -1 when the back end cannot tell.
    int heldBefore = -1;
};

class PlatWindow;
class PlatNativeWindow;
struct PlatX11Parent;

class PlatWindowOwner {
public:
    // [owning thread] A raw event for the owner. Returns true when the owner used it; a key the owner does not
    // use goes on to the host's top-level window.
    virtual bool onWindowInput(PlatWindow& window, PlatInputEvent& event) = 0;
    // [owning thread, from plat_window_pump] Writes the window's pixels inside surface.clip: one rectangle of the
    // invalid area (called once for each).
    virtual void onWindowPaint(PlatWindow& window, PlatSurface& surface) = 0;
    // [owning thread] The window on the display got (true) or lost (false) the keyboard focus. The owner may
    // destroy the window here. Focus that another program (a host) gives to a window of ours that holds this one
    // (the window the host embedded) comes back to this window: it keeps the focus, and its owner hears nothing.
    virtual void onWindowFocus(PlatWindow& window, bool focused)
    {
        (void)window;
        (void)focused;
    }
    // [owning thread] The window on the display is gone (its parent was destroyed, or the connection broke); it
    // takes no more requests. The owner may destroy the window object here.
    virtual void onWindowLost(PlatWindow& window) { (void)window; }

protected:
    ~PlatWindowOwner() = default;
};

// A key event the window passed on to the top-level window because its owner did not use it.
struct PlatPassedKey {
    PlatInputKind kind = kPlatInputKeyDown;
    int key = kPlatKeyNone;
    unsigned modifiers = 0;
};

class PlatWindow {
public:
    // Keys remembered as passed on (the oldest are dropped beyond this).
    static constexpr int kPassedKeyCapacity = 256;
    // Largest side of a window in pixels.
    static constexpr int kMaxSide = 16384;

    // [owning thread] Destroys the window; it is no longer pumped.
    ~PlatWindow();
    PlatWindow(const PlatWindow&) = delete;
    PlatWindow& operator=(const PlatWindow&) = delete;

    void* getParent() const { return parent_; }
    PlatWindowOwner* getOwner() const { return owner_; }
    // True for a window on the display (X11), false for a headless one.
    bool isNative() const { return native_ != nullptr; }
    // The X11 window id of a window on the display; 0 for a headless one.
    uint32_t getNativeId() const;
    // False once the window on the display is gone (destroyed with its parent, or the connection broke).
    bool isAlive() const;
    // The title a window manager shows (also the name tools list for a child window). Headless: kept only.
    void setTitle(const char* utf8);
    const std::string& getTitle() const { return title_; }

    // ---- Geometry ----
    // Top-left corner in the parent (the headless parent sits at the screen's origin, so this is also the
    // window's screen position). On the display the screen position is the one last seen: when the window was made
    // and with every pointer event since.
    PlatPoint getPosition() const { return position_; }
    PlatPoint getScreenPosition() const;
    void setPosition(int x, int y);
    int getWidth() const { return surface_.width; }
    int getHeight() const { return surface_.height; }
    // Resizes the window (each side clamped to 1 .. kMaxSide). The surface keeps the pixels that still fit; new
    // pixels are transparent black. False (nothing changed) when memory runs out.
    bool setSize(int width, int height);

    // ---- Painting ----
    // Adds r (cut to the window) to the invalid area, which the next plat_window_pump has the owner paint. The
    // area is a short list of rectangles (PlatRectList: overlapping ones joined, beyond its size the nearest
    // joined), so separate changes are painted and shown apart.
    void invalidate(const PlatRect& r);
    // The bounding box of the invalid area, and its rectangles.
    PlatRect getInvalidArea() const { return invalid_.bounds(); }
    const PlatRectList& getInvalidRects() const { return invalid_; }
    // The window's pixels (surface.clip is the whole window).
    const PlatSurface& getSurface() const { return surface_; }
    // [owning thread] Has the owner paint the invalid area now, if any, one rectangle at a time (surface.clip),
    // then shows those rectangles on the display; true when it painted.
    bool paintNow();

    // ---- Cursor, capture, focus ----
    void setCursor(PlatCursor cursor);
    PlatCursor getCursor() const { return cursor_; }
    // While captured, pointer events reach the window wherever the pointer is.
    void setCapture();
    void releaseCapture();
    bool hasCapture() const { return captured_; }
    // Takes the keyboard focus (on the display: asks the server for it).
    void setFocus();
    void killFocus() { focused_ = false; }
    bool hasFocus() const { return focused_; }
    // Asks for one kPlatInputLeave when the pointer next leaves the window.
    void trackLeave() { leaveTracked_ = true; }
    bool isLeaveTracked() const { return leaveTracked_; }
    // Pop-up windows: every pointer and key event of the display goes to this window until released (pointer
    // events with window pixels that may lie outside it). Implies the capture. Headless: the capture only.
    void grabInput();
    void releaseInput();

    // ---- Current input state ----
    PlatPoint getPointer() const { return pointer_; }          // window pixels, last known
    bool isPointerInside() const;
    unsigned getButtons() const { return buttons_; }           // logical buttons held
    unsigned getPhysicalButtons() const;                       // the same, as the physical buttons
    unsigned getModifiers() const { return modifiers_; }       // PlatModifier bits held

    // ---- Input ----
    // [owning thread] The input handler: a back end hands every raw event here. Updates the pointer, buttons
    // and modifiers, and gives the event to the owner when the window gets it: pointer events when the pointer
    // is inside or the window has the capture; a pointer leaving the window (a move outside without capture, or
    // a kPlatInputLeave) as one kPlatInputLeave when trackLeave asked for it; key events while the window has the
    // focus, keys the owner does not use being passed on to the top-level window; drag events always. Returns
    // what the owner answered (false when the event did not reach it).
    //
    // A press lasts only while its button is held in a window that is there. The owner hears kPlatInputCaptureLost
    // (see there) when a back end reports the loss, and also before the event itself when a pointer event or a
    // leave shows that a button the window counts as held is no longer held (heldBefore), or when a button the
    // window counts as held is pressed again: its release went elsewhere.
    bool deliver(PlatInputEvent& event);
    // Key events passed on to the top-level window, oldest first.
    const std::vector<PlatPassedKey>& getPassedKeys() const { return passedKeys_; }
    void clearPassedKeys() { passedKeys_.clear(); }

    // For the back ends: the focus as the display reports it, without asking for it again.
    void noteFocus(bool focused);
    void noteScreenPosition(PlatPoint p) { screenPosition_ = p; }
    PlatNativeWindow* getNative() const { return native_; }
    int getModalLevel() const { return modalLevel_; }

private:
    friend PlatWindow* plat_window_create(void* parent, int x, int y, int width, int height, PlatWindowOwner* owner);
    friend PlatWindow* plat_window_create_popup(PlatWindow* near, int x, int y, int width, int height,
                                                PlatWindowOwner* owner);
    friend PlatWindow* plat_window_create_dialog(PlatWindow* near, const char* title, int width, int height,
                                                 PlatWindowOwner* owner);
    PlatWindow(void* parent, PlatWindowOwner* owner);
    static PlatWindow* make(void* parent, int kind, uint32_t nativeParent, int x, int y, int width, int height,
                            PlatWindowOwner* owner);

    void passOn(const PlatInputEvent& event);
    bool leave();
    // The press held in the window is lost (kPlatInputCaptureLost); false when nothing was held.
    bool loseCapture();

    void* parent_;
    PlatWindowOwner* owner_;
    PlatPoint position_;
    PlatSurface surface_;
    PlatRectList invalid_;
    PlatCursor cursor_ = kPlatCursorArrow;
    bool captured_ = false;
    bool focused_ = false;
    bool leaveTracked_ = false;
    bool pointerInside_ = false;
    PlatPoint pointer_{-1, -1};
    unsigned buttons_ = 0;
    unsigned modifiers_ = 0;
    std::vector<PlatPassedKey> passedKeys_;
    PlatNativeWindow* native_ = nullptr; // the window on the display, null when headless
    PlatPoint screenPosition_;
    std::string title_;
    int modalLevel_ = 0;                 // the modal level the window was made at
};

// [any thread; the window belongs to its UI] Creates a child window of parent at (x, y) in the parent, of the given
// size (sides clamped to 1 .. kMaxSide), shown, with a transparent black surface, reporting to owner. Null when
// parent or owner is null or memory runs out. Under a parent on the display (an X11 parent token, or a window on
// the display) the window is made on the display: null also when the display cannot be reached, the parent window
// does not exist or the server refuses the window.
PlatWindow* plat_window_create(void* parent, int x, int y, int width, int height, PlatWindowOwner* owner);
// [UI thread] A pop-up window (a menu): a top-level window that no window manager touches, at screen pixels
// (x, y), on the display of near when near is on one; a headless window (child of near) otherwise. Null when near
// or owner is null.
PlatWindow* plat_window_create_popup(PlatWindow* near, int x, int y, int width, int height, PlatWindowOwner* owner);
// [UI thread] A small top-level dialog window titled title, kept above near's window by the window manager
// (transient for it), centred on the screen; closing it from the window manager reaches the owner as an Escape
// key. On the display of near, or on the display whenever a connection is open and near is null; headless
// otherwise. Null when owner is null.
PlatWindow* plat_window_create_dialog(PlatWindow* near, const char* title, int width, int height,
                                      PlatWindowOwner* owner);

// ---- Windows on the display (X11) ----
// [any thread] A parent token naming the X11 window xid of the display (as a host hands it over): windows made
// under it are real child windows of it. Nothing is sent to the server. Null for xid 0.
PlatX11Parent* plat_x11_parent_create(uint32_t xid);
// [any thread] Forgets a token (the X11 window is not touched).
void plat_x11_parent_destroy(PlatX11Parent* parent);
// [any thread] The X11 window a token names; 0 for null.
uint32_t plat_x11_parent_xid(const PlatX11Parent* parent);
// [UI thread] Reads every event waiting on the display (never waits) and hands each to its window: input to
// deliver(), exposure to invalidate(), focus and loss to the owner. Returns the number of events read; 0 without a
// connection.
int plat_window_dispatch();
// [UI thread] One idle step of the windows for a host's idle call or run loop: plat_window_dispatch, the timers
// (plat_timer_pump), the paint (plat_window_pump), then everything is sent to the server.
void plat_window_idle();
// [any thread] The window on the display that a service asked for by the handle handle (a window, or the parent a
// window was made under, as callers hand over their owner; null for any) should show its own windows beside: a
// window of the calling thread that is on the display and alive, handle itself or one made under it, or for a
// null handle the oldest such window. Null when there is none (the service then stays headless). Any pointer may
// be passed: only registered windows and parents are matched. "Of the calling thread": of its UI.
PlatWindow* plat_window_find_native(void* handle);
// [any thread] The file descriptor of the display connection (for a host's run loop), -1 without a connection.
int plat_window_connection_fd();
// [any thread] True while the connection to the display is open (from the first window on it to the last).
bool plat_window_display_connected();
// [UI thread] Modal loops (a menu, a message box): plat_window_begin_modal raises the modal level; windows made
// after it take input, older ones only repaint, until plat_window_end_modal. plat_window_run_modal then reads and
// hands on events, paints and flushes, waiting on the display, until done(context) answers true or the connection
// breaks; false when it broke (or there is no connection, when it returns at once).
void plat_window_begin_modal();
void plat_window_end_modal();
bool plat_window_run_modal(bool (*done)(void* context), void* context);
// [owning thread] The UI pump's paint step: has the owner of every window of the calling thread's UI with an
// invalid area paint it, then empties the area. Returns the number of windows painted.
int plat_window_pump();
// [any thread] The system setting that swaps the left and right mouse buttons (tests set it; default off).
void plat_window_set_buttons_swapped(bool swapped);
bool plat_window_buttons_swapped();
