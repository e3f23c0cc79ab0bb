// The X11 back end of the window stand-in, over xcb. One connection per process to the display of $DISPLAY,
// opened with the first window on it and closed with the last. xcb hands errors back per request (here they
// arrive as events and are dropped), so a host that destroys its window before ours never ends the process, and
// nothing of ours replaces a handler of the host's.
//
// Threads. The connection, its list of windows, the keyboard map, the double-click memory and every window's
// state are shared by everything on the display and guarded by no lock of their own: they belong to the UI
// (platform/plat_ui.h). Every function of this file runs on the UI thread, which for windows of an editor is the
// thread inside the UI scope: a host that opens and closes the editor on one thread and drives it from another
// (effEditIdle's thread, the VST 3 run loop's thread) enters the scope on each, so they take turns. Builds with
// thread checks count every call made from outside the scope while another thread is inside it
// (PLAT_EXPECT_UI_THREAD at each entry below). Only plat_x11_fd and plat_x11_connected answer any thread.
#include "platform/plat_x11.h"

#include "platform/plat_ui.h"
#include "platform/plat_xdnd.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Keysyms of the X protocol's keyboard encoding that the window stand-in knows.
enum : uint32_t {
    kKsBackSpace = 0xff08, kKsTab = 0xff09, kKsClear = 0xff0b, kKsReturn = 0xff0d, kKsPause = 0xff13,
    kKsScrollLock = 0xff14, kKsEscape = 0xff1b, kKsHome = 0xff50, kKsLeft = 0xff51, kKsUp = 0xff52,
    kKsRight = 0xff53, kKsDown = 0xff54, kKsPrior = 0xff55, kKsNext = 0xff56, kKsEnd = 0xff57,
    kKsSelect = 0xff60, kKsPrint = 0xff61, kKsInsert = 0xff63, kKsHelp = 0xff6a, kKsNumLock = 0xff7f,
    kKsKpEnter = 0xff8d, kKsKpHome = 0xff95, kKsKpLeft = 0xff96, kKsKpUp = 0xff97, kKsKpRight = 0xff98,
    kKsKpDown = 0xff99, kKsKpPrior = 0xff9a, kKsKpNext = 0xff9b, kKsKpEnd = 0xff9c, kKsKpInsert = 0xff9e,
    kKsKpDelete = 0xff9f, kKsKpMultiply = 0xffaa, kKsKpDivide = 0xffaf, kKsKp0 = 0xffb0, kKsKp9 = 0xffb9,
    kKsF1 = 0xffbe, kKsF12 = 0xffc9, kKsShiftL = 0xffe1, kKsShiftR = 0xffe2, kKsControlL = 0xffe3,
    kKsControlR = 0xffe4, kKsMetaL = 0xffe7, kKsAltR = 0xffea, kKsDelete = 0xffff, kKsIsoLeftTab = 0xfe20,
    kKsModeSwitch = 0xff7e, kKsEuro = 0x20ac, kKsUnicodeBase = 0x01000000,
};

// Glyphs of the X cursor font, per PlatCursor.
constexpr uint16_t kCursorGlyphs[9] = {
    68,  // arrow: left_ptr
    150, // wait: watch
    108, // west-east: sb_h_double_arrow
    116, // north-south: sb_v_double_arrow
    52,  // all: fleur
    12,  // north-east / south-west: bottom_left_corner
    14,  // north-west / south-east: bottom_right_corner
    0,   // no: X_cursor
    60,  // hand: hand2
};

// A second press of the same button within this time and distance is a double click.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickPixels = 4;

class X11Window;

// The connection and what every window shares.
struct Display {
    xcb_connection_t* c = nullptr;
    int refs = 0;
    // The 24-bit TrueColor visual windows are made with, and how its pixels lie in an image.
    xcb_visualid_t visual = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    int redShift = 0, greenShift = 0, blueShift = 0;
    bool msbFirst = false;
    bool plainLayout = false; // 32 bits per pixel, least significant byte first, 0x00RRGGBB: rows copy as they are
    xcb_colormap_t colormap = 0; // made on first need: for parents of another visual
    bool shm = false;
    uint8_t shmCompletion = 0;
    uint32_t maxRequestBytes = 0;
    xcb_atom_t wmProtocols = 0, wmDeleteWindow = 0, netWmName = 0, utf8String = 0, netWmWindowType = 0,
               typePopupMenu = 0, typeDialog = 0;
    xcb_font_t cursorFont = 0;
    xcb_cursor_t cursors[9] = {};
    // Keyboard map.
    uint8_t minKeycode = 8;
    uint8_t keysymsPerCode = 0;
    std::vector<xcb_keysym_t> keysyms;
    uint16_t numLockMask = 0;
    uint16_t modeSwitchMask = 0;
    bool keymapPending = false;
    unsigned keymapSequence = 0;
    unsigned modmapSequence = 0;
    bool modmapPending = false;
    // Double clicks.
    uint32_t lastPressTime = 0;
    uint8_t lastPressButton = 0;
    xcb_window_t lastPressWindow = 0;
    int lastPressX = 0, lastPressY = 0;
    // The keyboard focus: the window of ours that last asked for it, until it arrives; and a window of ours that
    // lost it to one of its ancestors in this pass over the events, until the pass shows where it went (see
    // focusWentUp).
    xcb_window_t focusAsked = 0;
    xcb_window_t focusLostUpward = 0;
    std::vector<X11Window*> windows;
    PlatXdnd* xdnd = nullptr; // things other programs drop on our windows
};

Display* g_display = nullptr;
bool g_allowShm = true;
uint32_t g_requestLimit = 0;
std::mutex g_displayLock; // guards g_display's life against the any-thread queries
std::atomic<int> g_fd{-1};
int g_modalLevel = 0;

int lowestBit(uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

xcb_screen_t* screenOfRoot(xcb_connection_t* c, xcb_window_t root)
{
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it))
        if (it.data->root == root)
            return it.data;
    return nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
    free(reply);
    return atom;
}

void readKeyboardMap(Display& d, xcb_get_keyboard_mapping_reply_t* reply)
{
    if (reply == nullptr)
        return;
    d.keysymsPerCode = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    d.keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
}

// Which modifier bits Num Lock and Mode_switch sit on.
void readModifierMap(Display& d, xcb_get_modifier_mapping_reply_t* reply)
{
    if (reply == nullptr || d.keysymsPerCode == 0)
        return;
    d.numLockMask = 0;
    d.modeSwitchMask = 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < per; ++k) {
            const xcb_keycode_t code = codes[mod * per + k];
            if (code < d.minKeycode)
                continue;
            const size_t base = static_cast<size_t>(code - d.minKeycode) * d.keysymsPerCode;
            for (int s = 0; s < d.keysymsPerCode && base + s < d.keysyms.size(); ++s) {
                if (d.keysyms[base + s] == kKsNumLock)
                    d.numLockMask = static_cast<uint16_t>(d.numLockMask | (1u << mod));
                if (d.keysyms[base + s] == kKsModeSwitch)
                    d.modeSwitchMask = static_cast<uint16_t>(d.modeSwitchMask | (1u << mod));
            }
        }
    }
}

void requestKeyboardMaps(Display& d)
{
    const xcb_setup_t* setup = xcb_get_setup(d.c);
    d.minKeycode = setup->min_keycode;
    d.keymapSequence =
        xcb_get_keyboard_mapping(d.c, setup->min_keycode, static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1))
            .sequence;
    d.modmapSequence = xcb_get_modifier_mapping(d.c).sequence;
    d.keymapPending = true;
    d.modmapPending = true;
}

// Takes the keyboard map replies when they are there (never waits).
void pollKeyboardMaps(Display& d)
{
    if (d.keymapPending) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(d.c, d.keymapSequence, &reply, &error) != 0) {
            d.keymapPending = false;
            readKeyboardMap(d, static_cast<xcb_get_keyboard_mapping_reply_t*>(reply));
            free(reply);
            free(error);
        }
    }
    if (!d.keymapPending && d.modmapPending) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(d.c, d.modmapSequence, &reply, &error) != 0) {
            d.modmapPending = false;
            readModifierMap(d, static_cast<xcb_get_modifier_mapping_reply_t*>(reply));
            free(reply);
            free(error);
        }
    }
}

void closeDisplay(Display* d)
{
    if (d->c != nullptr) {
        plat_xdnd_close(d->xdnd);
        for (xcb_cursor_t cursor : d->cursors)
            if (cursor != 0)
                xcb_free_cursor(d->c, cursor);
        if (d->cursorFont != 0)
            xcb_close_font(d->c, d->cursorFont);
        if (d->colormap != 0)
            xcb_free_colormap(d->c, d->colormap);
        xcb_flush(d->c);
        xcb_disconnect(d->c);
    }
    delete d;
}

// Opens the connection (waits for the server's set-up and its answers about visuals and extensions: only here).
Display* openDisplay()
{
    auto* d = new (std::nothrow) Display;
    if (d == nullptr)
        return nullptr;
    int screenNumber = 0;
    d->c = xcb_connect(nullptr, &screenNumber);
    if (d->c == nullptr || xcb_connection_has_error(d->c) != 0) {
        closeDisplay(d);
        return nullptr;
    }
    xcb_prefetch_extension_data(d->c, &xcb_shm_id);
    xcb_prefetch_maximum_request_length(d->c);
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DIALOG"};
    xcb_intern_atom_cookie_t cookies[7];
    for (int i = 0; i < 7; ++i)
        cookies[i] = xcb_intern_atom(d->c, 0, static_cast<uint16_t>(strlen(names[i])), names[i]);
    requestKeyboardMaps(*d);
    xcb_shm_query_version_cookie_t shmCookie{};
    const xcb_query_extension_reply_t* shmExt = xcb_get_extension_data(d->c, &xcb_shm_id);
    const bool shmPresent = shmExt != nullptr && shmExt->present != 0;
    if (shmPresent)
        shmCookie = xcb_shm_query_version(d->c);

    xcb_atom_t* atoms[7] = {&d->wmProtocols, &d->wmDeleteWindow, &d->netWmName, &d->utf8String, &d->netWmWindowType,
                            &d->typePopupMenu, &d->typeDialog};
    for (int i = 0; i < 7; ++i)
        *atoms[i] = internAtom(d->c, cookies[i]);
    if (shmPresent) {
        xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(d->c, shmCookie, nullptr);
        d->shm = version != nullptr;
        d->shmCompletion = static_cast<uint8_t>(shmExt->first_event + XCB_SHM_COMPLETION);
        free(version);
    }
    d->maxRequestBytes = xcb_get_maximum_request_length(d->c) * 4u;
    if (g_requestLimit != 0)
        d->maxRequestBytes = std::min(d->maxRequestBytes, g_requestLimit);
    d->shm = d->shm && g_allowShm;
    // The keyboard maps: their replies are there by now.
    xcb_get_keyboard_mapping_reply_t* keymap = xcb_get_keyboard_mapping_reply(d->c, {d->keymapSequence}, nullptr);
    readKeyboardMap(*d, keymap);
    free(keymap);
    d->keymapPending = false;
    xcb_get_modifier_mapping_reply_t* modmap = xcb_get_modifier_mapping_reply(d->c, {d->modmapSequence}, nullptr);
    readModifierMap(*d, modmap);
    free(modmap);
    d->modmapPending = false;

    // A 24-bit TrueColor visual of the default screen (the root's when it is one).
    const xcb_setup_t* setup = xcb_get_setup(d->c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    xcb_visualtype_t* chosen = nullptr;
    for (xcb_depth_iterator_t di = xcb_screen_allowed_depths_iterator(screen); di.rem > 0 && chosen == nullptr;
         xcb_depth_next(&di)) {
        if (di.data->depth != 24)
            continue;
        for (xcb_visualtype_iterator_t vi = xcb_depth_visuals_iterator(di.data); vi.rem > 0; xcb_visualtype_next(&vi))
            if (vi.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                (chosen == nullptr || vi.data->visual_id == screen->root_visual))
                chosen = vi.data;
    }
    if (chosen == nullptr) {
        closeDisplay(d);
        return nullptr;
    }
    d->visual = chosen->visual_id;
    d->redMask = chosen->red_mask;
    d->greenMask = chosen->green_mask;
    d->blueMask = chosen->blue_mask;
    d->redShift = lowestBit(d->redMask);
    d->greenShift = lowestBit(d->greenMask);
    d->blueShift = lowestBit(d->blueMask);
    d->msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    int bpp = 0;
    for (xcb_format_iterator_t fi = xcb_setup_pixmap_formats_iterator(setup); fi.rem > 0; xcb_format_next(&fi))
        if (fi.data->depth == 24)
            bpp = fi.data->bits_per_pixel;
    if (bpp != 32) {
        // Every server in use packs depth 24 into 32 bits; one that does not is not served.
        closeDisplay(d);
        return nullptr;
    }
    d->plainLayout = !d->msbFirst && d->redMask == 0xFF0000 && d->greenMask == 0xFF00 && d->blueMask == 0xFF;
    d->xdnd = plat_xdnd_open(d->c); // without it, nothing can be dropped on our windows
    return d;
}

// The display for a new window (opened for the first), or null.
Display* acquireDisplay()
{
    std::lock_guard<std::mutex> guard(g_displayLock);
    if (g_display == nullptr) {
        g_display = openDisplay();
        if (g_display == nullptr)
            return nullptr;
        g_fd.store(xcb_get_file_descriptor(g_display->c), std::memory_order_release);
    }
    ++g_display->refs;
    return g_display;
}

void releaseDisplay()
{
    Display* closing = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_displayLock);
        if (g_display == nullptr || --g_display->refs > 0)
            return;
        closing = g_display;
        g_display = nullptr;
        g_fd.store(-1, std::memory_order_release);
    }
    closeDisplay(closing);
}

xcb_cursor_t cursorFor(Display& d, PlatCursor cursor)
{
    const int index = cursor >= 0 && cursor < 9 ? cursor : 0;
    if (d.cursors[index] != 0)
        return d.cursors[index];
    if (d.cursorFont == 0) {
        d.cursorFont = xcb_generate_id(d.c);
        xcb_open_font(d.c, d.cursorFont, 6, "cursor");
    }
    const xcb_cursor_t id = xcb_generate_id(d.c);
    const uint16_t glyph = kCursorGlyphs[index];
    xcb_create_glyph_cursor(d.c, id, d.cursorFont, d.cursorFont, glyph, static_cast<uint16_t>(glyph + 1), 0, 0, 0,
                            0xFFFF, 0xFFFF, 0xFFFF);
    d.cursors[index] = id;
    return id;
}

// ---- Keys ----

bool isKeypad(xcb_keysym_t ks)
{
    return ks >= 0xff80 && ks <= 0xffbd;
}

xcb_keysym_t upperCase(xcb_keysym_t ks)
{
    if ((ks >= 'a' && ks <= 'z') || (ks >= 0xe0 && ks <= 0xfe && ks != 0xf7))
        return ks - 0x20;
    return ks;
}

xcb_keysym_t lowerCase(xcb_keysym_t ks)
{
    if ((ks >= 'A' && ks <= 'Z') || (ks >= 0xc0 && ks <= 0xde && ks != 0xd7))
        return ks + 0x20;
    return ks;
}

// The keysym a key types with the modifiers of state (the core protocol's rules: group by Mode_switch, the
// second column with Shift, Caps Lock upper-cases letters, Num Lock the keypad).
xcb_keysym_t keysymOf(const Display& d, xcb_keycode_t code, uint16_t state)
{
    if (d.keysymsPerCode == 0 || code < d.minKeycode)
        return 0;
    const size_t base = static_cast<size_t>(code - d.minKeycode) * d.keysymsPerCode;
    if (base + d.keysymsPerCode > d.keysyms.size())
        return 0;
    const xcb_keysym_t* syms = &d.keysyms[base];
    int column = (state & d.modeSwitchMask) != 0 && d.keysymsPerCode >= 4 ? 2 : 0;
    if (column == 2 && syms[2] == 0 && syms[3] == 0)
        column = 0;
    xcb_keysym_t first = syms[column];
    xcb_keysym_t second = d.keysymsPerCode > column + 1 ? syms[column + 1] : 0;
    if (second == 0) {
        second = upperCase(first);
        first = lowerCase(first);
    }
    const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
    const bool lock = (state & XCB_MOD_MASK_LOCK) != 0;
    if ((state & d.numLockMask) != 0 && isKeypad(second))
        return shift ? first : second;
    if (shift)
        return second;
    return lock ? upperCase(first) : first;
}

// The stand-in's key and the character a keysym types.
void translateKeysym(xcb_keysym_t ks, int& key, uint32_t& character)
{
    key = kPlatKeyNone;
    character = 0;
    switch (ks) {
    case kKsBackSpace: key = kPlatKeyBackspace; return;
    case kKsTab: case kKsIsoLeftTab: key = kPlatKeyTab; return;
    case kKsClear: key = kPlatKeyClear; return;
    case kKsReturn: case kKsKpEnter: key = kPlatKeyReturn; return;
    case kKsPause: key = kPlatKeyPause; return;
    case kKsEscape: key = kPlatKeyEscape; return;
    case kKsScrollLock: key = kPlatKeyScrollLock; return;
    case kKsHome: case kKsKpHome: key = kPlatKeyHome; return;
    case kKsLeft: case kKsKpLeft: key = kPlatKeyLeft; return;
    case kKsUp: case kKsKpUp: key = kPlatKeyUp; return;
    case kKsRight: case kKsKpRight: key = kPlatKeyRight; return;
    case kKsDown: case kKsKpDown: key = kPlatKeyDown; return;
    case kKsPrior: case kKsKpPrior: key = kPlatKeyPageUp; return;
    case kKsNext: case kKsKpNext: key = kPlatKeyPageDown; return;
    case kKsEnd: case kKsKpEnd: key = kPlatKeyEnd; return;
    case kKsSelect: key = kPlatKeySelect; return;
    case kKsPrint: key = kPlatKeyPrintScreen; return;
    case kKsInsert: case kKsKpInsert: key = kPlatKeyInsert; return;
    case kKsHelp: key = kPlatKeyHelp; return;
    case kKsNumLock: key = kPlatKeyNumLock; return;
    case kKsDelete: case kKsKpDelete: key = kPlatKeyDelete; return;
    case kKsShiftL: case kKsShiftR: key = kPlatKeyShift; return;
    case kKsControlL: case kKsControlR: key = kPlatKeyControl; return;
    case kKsEuro: character = 0x20AC; return;
    default: break;
    }
    if (ks >= kKsMetaL && ks <= kKsAltR) {
        key = kPlatKeyAlt;
        return;
    }
    if (ks >= kKsF1 && ks <= kKsF12) {
        key = kPlatKeyF1 + static_cast<int>(ks - kKsF1);
        return;
    }
    if (ks >= kKsKp0 && ks <= kKsKp9) {
        key = kPlatKeyNumpad0 + static_cast<int>(ks - kKsKp0);
        character = '0' + (ks - kKsKp0);
        return;
    }
    if (ks >= kKsKpMultiply && ks <= kKsKpDivide) {
        static const char kOps[6] = {'*', '+', ',', '-', '.', '/'};
        key = kPlatKeyMultiply + static_cast<int>(ks - kKsKpMultiply);
        character = static_cast<unsigned char>(kOps[ks - kKsKpMultiply]);
        return;
    }
    if (ks == ' ')
        key = kPlatKeySpace;
    else if (ks >= '0' && ks <= '9')
        key = static_cast<int>(ks);
    else if (ks >= 'a' && ks <= 'z')
        key = static_cast<int>(ks - 0x20);
    else if (ks >= 'A' && ks <= 'Z')
        key = static_cast<int>(ks);
    if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff))
        character = ks;
    else if ((ks & 0xFF000000u) == kKsUnicodeBase)
        character = ks & 0x00FFFFFFu;
}

unsigned modifiersOf(uint16_t state)
{
    unsigned modifiers = 0;
    if ((state & XCB_MOD_MASK_SHIFT) != 0)
        modifiers |= kPlatModShift;
    if ((state & XCB_MOD_MASK_CONTROL) != 0)
        modifiers |= kPlatModControl;
    if ((state & XCB_MOD_MASK_1) != 0)
        modifiers |= kPlatModAlt;
    return modifiers;
}

// The logical buttons (of kPlatReportedButtons) a pointer event's state shows held: the pointer's first three
// buttons, numbered as the button events number them.
int heldButtonsOf(uint16_t state)
{
    unsigned held = 0;
    if ((state & XCB_BUTTON_MASK_1) != 0)
        held |= kPlatButtonLeft;
    if ((state & XCB_BUTTON_MASK_2) != 0)
        held |= kPlatButtonMiddle;
    if ((state & XCB_BUTTON_MASK_3) != 0)
        held |= kPlatButtonRight;
    return static_cast<int>(held);
}

// ---- Windows ----

class X11Window : public PlatNativeWindow {
public:
    X11Window(Display& d, PlatWindow* owner) : d_(d), window_(owner) {}
    ~X11Window() override;

    bool make(int kind, uint32_t parentId, int x, int y, int width, int height, const char* title);

    uint32_t id() const override { return id_; }
    bool alive() const override { return alive_ && xcb_connection_has_error(d_.c) == 0; }
    void present(const PlatSurface& surface, const PlatRectList& areas) override;
    void resize(int width, int height) override;
    void setCursor(PlatCursor cursor) override;
    void takeFocus() override;
    void passOnKey() override;
    void setTitle(const char* utf8) override;
    void grab(bool on) override;

    PlatWindow* window() const { return window_; }
    // The X11 window this one was made in (the root for pop-ups and dialogs).
    xcb_window_t parentId() const { return parent_; }
    void lost() { alive_ = false; }
    bool markedAlive() const { return alive_; }
    // The server has finished the puts from segment seg; a completion of a segment given up on a resize is ignored.
    void shmDone(xcb_shm_seg_t seg);
    void rememberKey(const xcb_key_press_event_t& event) { lastKey_ = event; }
    // A press reached the window.
    void notePress() { ++presses_; }
    // The pointer left the window while a press is held in it: it may have gone because the window did (a host
    // that hides its window unmaps it, and the press's grab ends without a release). Asks the server whether the
    // window is still viewable; the answer comes in a later pass (takeViewableAnswer). Never waits.
    void checkViewable();
    // The answer of checkViewable once it has come: true, with lost set, when the window was no longer viewable and
    // no press reached it since the question (a later press is a press of its own, in a window that is there).
    bool takeViewableAnswer(bool& lost);

private:
    bool attachShm(int width, int height);
    void detachShm();
    void putShared(const PlatSurface& surface, const PlatRectList& areas);
    void putStrips(const PlatSurface& surface, const PlatRect& area);
    void convertRow(uint8_t* out, const uint8_t* in, int pixels) const;

    Display& d_;
    PlatWindow* window_;
    xcb_window_t id_ = 0;
    xcb_window_t parent_ = 0;
    xcb_gcontext_t gc_ = 0;
    bool alive_ = false;
    int width_ = 0;
    int height_ = 0;
    // Shared memory: one segment the size of the window; puts the server has not finished with, and the
    // rectangles that wait for them.
    xcb_shm_seg_t seg_ = 0;
    uint8_t* shmPixels_ = nullptr;
    bool inFlight_ = false;
    PlatRectList pending_;
    std::vector<uint8_t> strip_; // rows of one request without shared memory
    xcb_key_press_event_t lastKey_{};
    bool grabbed_ = false;
    // Presses that reached the window, and the question of checkViewable while its answer is awaited.
    unsigned presses_ = 0;
    bool viewCheckPending_ = false;
    unsigned viewCheckSequence_ = 0;
    unsigned viewCheckPresses_ = 0;
};

X11Window* findWindow(Display& d, xcb_window_t id)
{
    for (X11Window* w : d.windows)
        if (w->id() == id)
            return w;
    return nullptr;
}

bool X11Window::make(int kind, uint32_t parentId, int x, int y, int width, int height, const char* title)
{
    xcb_connection_t* c = d_.c;
    xcb_window_t root = 0;
    xcb_visualid_t parentVisual = 0;
    xcb_screen_t* screen = nullptr;
    if (kind == kPlatNativeChild) {
        // The one wait of a child: does the parent exist, and which visual and screen is it on.
        xcb_get_geometry_cookie_t gc = xcb_get_geometry(c, parentId);
        xcb_get_window_attributes_cookie_t ac = xcb_get_window_attributes(c, parentId);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, gc, nullptr);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, ac, nullptr);
        if (geometry != nullptr && attributes != nullptr) {
            root = geometry->root;
            parentVisual = attributes->visual;
        }
        free(geometry);
        free(attributes);
        if (root == 0)
            return false;
        screen = screenOfRoot(c, root);
        // The screen position: the parent's origin on the root plus ours in it.
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, parentId, root, 0, 0), nullptr);
        if (origin != nullptr)
            window_->noteScreenPosition(PlatPoint{origin->dst_x + x, origin->dst_y + y});
        free(origin);
    } else {
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen != nullptr ? screen->root : 0;
        parentVisual = screen != nullptr ? screen->root_visual : 0;
        if (kind == kPlatNativeDialog && screen != nullptr) {
            x = std::max(0, (screen->width_in_pixels - width) / 2);
            y = std::max(0, (screen->height_in_pixels - height) / 2);
        }
        window_->noteScreenPosition(PlatPoint{x, y});
        parentId = kind == kPlatNativeDialog ? parentId : 0;
    }
    if (screen == nullptr)
        return false;
    parent_ = kind == kPlatNativeChild ? parentId : root;

    // A window of our visual: with our own colormap when the parent's visual differs.
    if (parentVisual != d_.visual && d_.colormap == 0) {
        d_.colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, d_.colormap, root, d_.visual);
    }
    id_ = xcb_generate_id(c);
    uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK;
    uint32_t values[5];
    int n = 0;
    values[n++] = XCB_BACK_PIXMAP_NONE; // never cleared by the server: the surface paints every pixel
    values[n++] = 0;
    if (kind == kPlatNativePopup) {
        mask |= XCB_CW_OVERRIDE_REDIRECT;
        values[n++] = 1;
    }
    values[n++] = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                  XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                  XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE |
                  XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (parentVisual != d_.visual) {
        mask |= XCB_CW_COLORMAP;
        values[n++] = d_.colormap;
    }
    xcb_void_cookie_t made = xcb_create_window_checked(c, 24, id_, parent_, static_cast<int16_t>(x),
                                                       static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                                       static_cast<uint16_t>(height), 0,
                                                       XCB_WINDOW_CLASS_INPUT_OUTPUT, d_.visual, mask, values);
    xcb_generic_error_t* error = xcb_request_check(c, made);
    if (error != nullptr) {
        free(error);
        id_ = 0;
        return false;
    }
    alive_ = true;
    width_ = width;
    height_ = height;
    gc_ = xcb_generate_id(c);
    const uint32_t gcValues[1] = {0};
    xcb_create_gc(c, gc_, id_, XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    if (title != nullptr)
        setTitle(title);
    if (kind == kPlatNativePopup) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, d_.netWmWindowType, XCB_ATOM_ATOM, 32, 1,
                            &d_.typePopupMenu);
    } else if (kind == kPlatNativeDialog) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, d_.wmProtocols, XCB_ATOM_ATOM, 32, 1, &d_.wmDeleteWindow);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, d_.netWmWindowType, XCB_ATOM_ATOM, 32, 1,
                            &d_.typeDialog);
        if (parentId != 0)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                                &parentId);
        // WM_NORMAL_HINTS: program position, fixed size (flags PPosition | PMinSize | PMaxSize).
        uint32_t hints[18] = {};
        hints[0] = 4 | 16 | 32;
        hints[1] = static_cast<uint32_t>(x);
        hints[2] = static_cast<uint32_t>(y);
        hints[5] = hints[7] = static_cast<uint32_t>(width);
        hints[6] = hints[8] = static_cast<uint32_t>(height);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
    }
    if (kind == kPlatNativeChild && findWindow(d_, parentId) == nullptr)
        plat_xdnd_add(d_.xdnd, id_, root, window_); // in a host's window: takes what other programs drop
    if (d_.shm && !attachShm(width, height))
        d_.shm = false; // the server cannot reach our memory (a remote display): strips from now on
    xcb_map_window(c, id_);
    xcb_flush(c);
    return true;
}

X11Window::~X11Window()
{
    if (viewCheckPending_ && xcb_connection_has_error(d_.c) == 0)
        xcb_discard_reply(d_.c, viewCheckSequence_);
    if (grabbed_)
        grab(false);
    if (id_ != 0 && xcb_connection_has_error(d_.c) == 0) {
        if (alive_)
            xcb_destroy_window(d_.c, id_);
        if (gc_ != 0)
            xcb_free_gc(d_.c, gc_);
    }
    detachShm();
}

bool X11Window::attachShm(int width, int height)
{
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0)
        return false;
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmId, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(d_.c);
    xcb_generic_error_t* error =
        xcb_request_check(d_.c, xcb_shm_attach_checked(d_.c, seg, static_cast<uint32_t>(shmId), 0));
    // Marked for removal now: it goes when both sides have detached, even if the process ends abruptly.
    shmctl(shmId, IPC_RMID, nullptr);
    if (error != nullptr) {
        free(error);
        shmdt(address);
        return false;
    }
    seg_ = seg;
    shmPixels_ = static_cast<uint8_t*>(address);
    return true;
}

void X11Window::detachShm()
{
    if (seg_ != 0 && xcb_connection_has_error(d_.c) == 0)
        xcb_shm_detach(d_.c, seg_);
    if (shmPixels_ != nullptr)
        shmdt(shmPixels_);
    seg_ = 0;
    shmPixels_ = nullptr;
    inFlight_ = false;
}

void X11Window::convertRow(uint8_t* out, const uint8_t* in, int pixels) const
{
    if (d_.plainLayout) {
        memcpy(out, in, static_cast<size_t>(pixels) * 4);
        return;
    }
    for (int i = 0; i < pixels; ++i) {
        const uint32_t b = in[4 * i], g = in[4 * i + 1], r = in[4 * i + 2];
        const uint32_t v = ((r << d_.redShift) & d_.redMask) | ((g << d_.greenShift) & d_.greenMask) |
                           ((b << d_.blueShift) & d_.blueMask);
        if (d_.msbFirst) {
            out[4 * i] = static_cast<uint8_t>(v >> 24);
            out[4 * i + 1] = static_cast<uint8_t>(v >> 16);
            out[4 * i + 2] = static_cast<uint8_t>(v >> 8);
            out[4 * i + 3] = static_cast<uint8_t>(v);
        } else {
            memcpy(out + 4 * i, &v, 4);
        }
    }
}

void X11Window::present(const PlatSurface& surface, const PlatRectList& wanted)
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive())
        return;
    if (shmPixels_ != nullptr && inFlight_) {
        // The server still reads the segment: these go out when it has finished.
        for (int i = 0; i < wanted.count(); ++i)
            pending_.add(wanted[i]);
        return;
    }
    PlatRectList areas = wanted;
    areas.cutTo(std::min(surface.width, width_), std::min(surface.height, height_));
    if (shmPixels_ != nullptr) {
        putShared(surface, areas);
        return;
    }
    for (int i = 0; i < areas.count(); ++i)
        putStrips(surface, areas[i]);
}

void X11Window::putShared(const PlatSurface& surface, const PlatRectList& areas)
{
    if (areas.isEmpty())
        return;
    // Every rectangle into the segment first (they share no pixel), then one put each; the server finishes them
    // in order, so the last one's completion says the segment is free.
    const size_t stride = static_cast<size_t>(width_) * 4;
    for (int i = 0; i < areas.count(); ++i) {
        const PlatRect& area = areas[i];
        for (int y = area.top; y < area.bottom; ++y)
            convertRow(shmPixels_ + y * stride + static_cast<size_t>(area.left) * 4,
                       surface.pixels + static_cast<size_t>(y) * surface.stride + static_cast<size_t>(area.left) * 4,
                       area.right - area.left);
    }
    for (int i = 0; i < areas.count(); ++i) {
        const PlatRect& area = areas[i];
        const uint8_t last = i + 1 == areas.count() ? 1 : 0;
        xcb_shm_put_image(d_.c, id_, gc_, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
                          static_cast<uint16_t>(area.left), static_cast<uint16_t>(area.top),
                          static_cast<uint16_t>(area.right - area.left), static_cast<uint16_t>(area.bottom - area.top),
                          static_cast<int16_t>(area.left), static_cast<int16_t>(area.top), 24,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, last, seg_, 0);
    }
    inFlight_ = true;
}

void X11Window::shmDone(xcb_shm_seg_t seg)
{
    if (seg != seg_)
        return; // a late completion of the segment a resize replaced: the new one may still be in flight
    inFlight_ = false;
    if (pending_.isEmpty())
        return;
    const PlatRectList areas = pending_;
    pending_.clear();
    present(window_->getSurface(), areas);
}

void X11Window::putStrips(const PlatSurface& surface, const PlatRect& area)
{
    const int columns = area.right - area.left;
    const size_t rowBytes = static_cast<size_t>(columns) * 4;
    const size_t room = d_.maxRequestBytes > 1024 ? d_.maxRequestBytes - 1024 : rowBytes;
    const int rowsPerStrip = std::max(1, static_cast<int>(room / rowBytes));
    for (int top = area.top; top < area.bottom; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, area.bottom - top);
        strip_.resize(rowBytes * static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            convertRow(strip_.data() + r * rowBytes,
                       surface.pixels + static_cast<size_t>(top + r) * surface.stride + static_cast<size_t>(area.left) * 4,
                       columns);
        xcb_put_image(d_.c, XCB_IMAGE_FORMAT_Z_PIXMAP, id_, gc_, static_cast<uint16_t>(columns),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(area.left), static_cast<int16_t>(top), 0, 24,
                      static_cast<uint32_t>(strip_.size()), strip_.data());
    }
}

void X11Window::resize(int width, int height)
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive() || (width == width_ && height == height_))
        return;
    const uint32_t values[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(d_.c, id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    width_ = width;
    height_ = height;
    if (shmPixels_ != nullptr) {
        detachShm();
        if (!attachShm(width, height))
            d_.shm = false;
    }
}

void X11Window::setCursor(PlatCursor cursor)
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive())
        return;
    const uint32_t value = cursorFor(d_, cursor);
    xcb_change_window_attributes(d_.c, id_, XCB_CW_CURSOR, &value);
}

void X11Window::takeFocus()
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive())
        return;
    d_.focusAsked = id_;
    xcb_set_input_focus(d_.c, XCB_INPUT_FOCUS_PARENT, id_, XCB_CURRENT_TIME);
}

void X11Window::passOnKey()
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive() || lastKey_.response_type == 0 || parent_ == 0)
        return;
    xcb_key_press_event_t event = lastKey_;
    event.event = parent_;
    event.child = 0;
    const uint32_t mask = (event.response_type & 0x7F) == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                                                        : XCB_EVENT_MASK_KEY_RELEASE;
    xcb_send_event(d_.c, 1, parent_, mask, reinterpret_cast<const char*>(&event));
}

void X11Window::setTitle(const char* utf8)
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive() || utf8 == nullptr)
        return;
    const uint32_t length = static_cast<uint32_t>(strlen(utf8));
    xcb_change_property(d_.c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, length, utf8);
    xcb_change_property(d_.c, XCB_PROP_MODE_REPLACE, id_, d_.netWmName, d_.utf8String, 8, length, utf8);
}

void X11Window::grab(bool on)
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive())
        return;
    if (on) {
        // Everything goes to this window (the answers are not waited for: a refused grab leaves the menu usable
        // inside its own windows).
        xcb_discard_reply(d_.c, xcb_grab_pointer(d_.c, 0, id_,
                                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                                     XCB_EVENT_MASK_POINTER_MOTION,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                                 XCB_CURRENT_TIME)
                                    .sequence);
        xcb_discard_reply(d_.c, xcb_grab_keyboard(d_.c, 0, id_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC)
                                    .sequence);
        grabbed_ = true;
    } else if (grabbed_) {
        xcb_ungrab_pointer(d_.c, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(d_.c, XCB_CURRENT_TIME);
        grabbed_ = false;
    }
}

void X11Window::checkViewable()
{
    PLAT_EXPECT_UI_THREAD();
    if (!alive() || viewCheckPending_)
        return;
    viewCheckSequence_ = xcb_get_window_attributes(d_.c, id_).sequence;
    viewCheckPresses_ = presses_;
    viewCheckPending_ = true;
}

bool X11Window::takeViewableAnswer(bool& lost)
{
    lost = false;
    if (!viewCheckPending_)
        return false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(d_.c, viewCheckSequence_, &reply, &error) == 0)
        return false;
    viewCheckPending_ = false;
    const auto* attributes = static_cast<const xcb_get_window_attributes_reply_t*>(reply);
    lost = attributes != nullptr && attributes->map_state != XCB_MAP_STATE_VIEWABLE && presses_ == viewCheckPresses_;
    free(reply);
    free(error);
    return true;
}

// ---- Events ----

bool takesInput(const X11Window* w)
{
    return w->window()->getModalLevel() >= g_modalLevel;
}

void pointerEvent(Display& d, X11Window* w, PlatInputKind kind, int16_t x, int16_t y, int16_t rootX, int16_t rootY,
                  uint16_t state)
{
    (void)d;
    PlatWindow* window = w->window();
    window->noteScreenPosition(PlatPoint{rootX - x, rootY - y});
    PlatInputEvent event;
    event.kind = kind;
    event.where = PlatPoint{x, y};
    event.modifiers = modifiersOf(state);
    event.heldBefore = heldButtonsOf(state);
    window->deliver(event);
}

// The press held in w's window has lost its release (the window went, or another grab took the pointer).
void captureLost(X11Window* w)
{
    PlatInputEvent event;
    event.kind = kPlatInputCaptureLost;
    event.modifiers = w->window()->getModifiers();
    w->window()->deliver(event);
}

void buttonEvent(Display& d, X11Window* w, const xcb_button_press_event_t& e, bool down)
{
    PlatWindow* window = w->window();
    window->noteScreenPosition(PlatPoint{e.root_x - e.event_x, e.root_y - e.event_y});
    PlatInputEvent event;
    event.where = PlatPoint{e.event_x, e.event_y};
    event.modifiers = modifiersOf(e.state);
    event.heldBefore = heldButtonsOf(e.state);
    switch (e.detail) {
    case 4: case 5: case 6: case 7:
        if (!down)
            return; // a wheel step is the press alone
        event.kind = kPlatInputWheel;
        event.horizontal = e.detail >= 6;
        event.wheelDelta = (e.detail == 4 || e.detail == 7) ? 120 : -120;
        window->deliver(event);
        return;
    case 1: event.button = kPlatButtonLeft; break;
    case 2: event.button = kPlatButtonMiddle; break;
    case 3: event.button = kPlatButtonRight; break;
    case 8: event.button = kPlatButtonX1; break;
    case 9: event.button = kPlatButtonX2; break;
    default: return;
    }
    event.kind = down ? kPlatInputButtonDown : kPlatInputButtonUp;
    if (down) {
        w->notePress();
        event.doubleClick = d.lastPressButton == e.detail && d.lastPressWindow == e.event &&
                            e.time - d.lastPressTime <= kDoubleClickMs &&
                            std::abs(e.event_x - d.lastPressX) <= kDoubleClickPixels &&
                            std::abs(e.event_y - d.lastPressY) <= kDoubleClickPixels;
        // A third press starts over.
        d.lastPressButton = event.doubleClick ? 0 : e.detail;
        d.lastPressWindow = e.event;
        d.lastPressTime = e.time;
        d.lastPressX = e.event_x;
        d.lastPressY = e.event_y;
    }
    window->deliver(event);
}

void keyEvent(Display& d, X11Window* w, const xcb_key_press_event_t& e, bool down)
{
    PlatInputEvent event;
    event.kind = down ? kPlatInputKeyDown : kPlatInputKeyUp;
    event.modifiers = modifiersOf(e.state);
    translateKeysym(keysymOf(d, e.detail, e.state), event.key, event.character);
    if (event.key == kPlatKeyNone && event.character == 0)
        return;
    w->rememberKey(e);
    w->window()->deliver(event);
}

// True when w lies inside the window ancestor (a window of ours), through windows of ours.
bool inside(Display& d, const X11Window* w, xcb_window_t ancestor)
{
    for (const X11Window* at = w; at != nullptr; at = findWindow(d, at->parentId()))
        if (at->parentId() == ancestor)
            return true;
    return false;
}

// The window's owner hears that it lost the focus (once).
void focusLost(X11Window* w)
{
    PlatWindow* window = w->window();
    if (!window->hasFocus())
        return;
    window->noteFocus(false);
    window->getOwner()->onWindowFocus(*window, false); // the last thing done: the owner may destroy the window
}

// The window of ours that lost the focus upward, if any, hears of the loss: no window of ours took the focus.
void settleLostUpward(Display& d)
{
    X11Window* w = d.focusLostUpward != 0 ? findWindow(d, d.focusLostUpward) : nullptr;
    d.focusLostUpward = 0;
    if (w != nullptr && w->alive())
        focusLost(w);
}

// The focus came up to the window of ours at, from inside it. A window of ours that had it and lost it so hears of
// the loss when at asked for the focus itself (a click on at: editing below ends); when somebody else gave it to at
// (a host hands the focus to the window it embedded, which is ours), it takes the focus back and keeps it, and its
// owner hears nothing.
void focusWentUp(Display& d, const X11Window* at)
{
    const bool asked = d.focusAsked == at->id();
    if (asked)
        d.focusAsked = 0;
    X11Window* below = d.focusLostUpward != 0 ? findWindow(d, d.focusLostUpward) : nullptr;
    if (below == nullptr || asked || !inside(d, below, at->id())) {
        settleLostUpward(d);
        return;
    }
    d.focusLostUpward = 0;
    if (below->alive())
        below->takeFocus();
}

void handle(Display& d, xcb_generic_event_t* ev)
{
    const uint8_t type = ev->response_type & 0x7F;
    if (type == 0)
        return; // an error of a request whose window had gone: nothing to do
    if (plat_xdnd_handle(d.xdnd, ev))
        return; // a drag from another program
    if (d.shm && type == d.shmCompletion) {
        auto* e = reinterpret_cast<xcb_shm_completion_event_t*>(ev);
        if (X11Window* w = findWindow(d, e->drawable))
            w->shmDone(e->shmseg);
        return;
    }
    switch (type) {
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
        if (X11Window* w = findWindow(d, e->window))
            w->window()->invalidate(PlatRect{e->x, e->y, e->x + e->width, e->y + e->height});
        return;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_press_event_t*>(ev);
        X11Window* w = findWindow(d, e->event);
        if (w != nullptr && takesInput(w))
            buttonEvent(d, w, *e, type == XCB_BUTTON_PRESS);
        return;
    }
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
        X11Window* w = findWindow(d, e->event);
        if (w != nullptr && takesInput(w))
            pointerEvent(d, w, kPlatInputMove, e->event_x, e->event_y, e->root_x, e->root_y, e->state);
        return;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(ev);
        X11Window* w = findWindow(d, e->event);
        if (w == nullptr || !takesInput(w))
            return;
        const xcb_window_t id = w->id();
        if (type == XCB_LEAVE_NOTIFY && e->mode != XCB_NOTIFY_MODE_NORMAL && w->window()->getButtons() != 0) {
            // A grab began or ended while a press is held in the window: the press's own grab went to another
            // window or ended without its release reaching the window (the release will not come).
            captureLost(w);
            w = findWindow(d, id);
            if (w == nullptr)
                return;
        }
        if (e->mode == XCB_NOTIFY_MODE_GRAB)
            return;
        if (type == XCB_ENTER_NOTIFY) {
            pointerEvent(d, w, kPlatInputMove, e->event_x, e->event_y, e->root_x, e->root_y, e->state);
        } else if (e->detail != XCB_NOTIFY_DETAIL_INFERIOR) {
            PlatInputEvent event;
            event.kind = kPlatInputLeave;
            event.where = PlatPoint{e->event_x, e->event_y};
            event.modifiers = modifiersOf(e->state);
            event.heldBefore = heldButtonsOf(e->state);
            w->window()->deliver(event);
            // Still held as the pointer leaves: dragged out, or the window went away under it (see checkViewable).
            w = findWindow(d, id);
            if (w != nullptr && w->window()->getButtons() != 0)
                w->checkViewable();
        }
        return;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        auto* e = reinterpret_cast<xcb_key_press_event_t*>(ev);
        X11Window* w = findWindow(d, e->event);
        if (w != nullptr && takesInput(w))
            keyEvent(d, w, *e, type == XCB_KEY_PRESS);
        return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        auto* e = reinterpret_cast<xcb_focus_in_event_t*>(ev);
        X11Window* w = findWindow(d, e->event);
        if (w == nullptr || e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB ||
            e->detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        const bool focused = type == XCB_FOCUS_IN;
        if (e->detail == XCB_NOTIFY_DETAIL_INFERIOR) {
            // Between the window and one inside it: the window's own state stays. Focus coming up to it from
            // inside settles where a loss upward went.
            if (focused)
                focusWentUp(d, w);
            return;
        }
        if (!focused && e->detail == XCB_NOTIFY_DETAIL_ANCESTOR) {
            // Up to one of the window's ancestors: the focus coming to a window of ours in this pass says which
            // (focusWentUp); otherwise the pass ends with the loss (plat_x11_dispatch).
            const xcb_window_t id = w->id();
            if (d.focusLostUpward != id) {
                settleLostUpward(d); // an earlier loss went nowhere of ours; its owner may close windows
                if (g_display != &d)
                    return;
            }
            w = findWindow(d, id);
            if (w != nullptr && w->window()->hasFocus())
                d.focusLostUpward = id;
            return;
        }
        if (focused && d.focusAsked == w->id())
            d.focusAsked = 0;
        PlatWindow* window = w->window();
        if (window->hasFocus() == focused)
            return;
        window->noteFocus(focused);
        window->getOwner()->onWindowFocus(*window, focused);
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        X11Window* w = e->event == e->window ? findWindow(d, e->window) : nullptr;
        if (w != nullptr && w->alive()) {
            // Destroyed with its parent: it takes no more requests.
            w->lost();
            w->window()->getOwner()->onWindowLost(*w->window());
        }
        return;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
        X11Window* w = findWindow(d, e->window);
        if (w != nullptr && e->type == d.wmProtocols && e->data.data32[0] == d.wmDeleteWindow) {
            // The window manager's close button: the owner hears it as Escape.
            PlatInputEvent event;
            event.kind = kPlatInputKeyDown;
            event.key = kPlatKeyEscape;
            PlatWindow* window = w->window();
            window->noteFocus(true);
            window->getOwner()->onWindowInput(*window, event);
        }
        return;
    }
    case XCB_MAPPING_NOTIFY: {
        auto* e = reinterpret_cast<xcb_mapping_notify_event_t*>(ev);
        if (e->request != XCB_MAPPING_POINTER)
            requestKeyboardMaps(d);
        return;
    }
    default:
        return;
    }
}

// The answers of checkViewable that have come: a window that was gone under its held press loses the press.
void takeViewableAnswers(Display& d)
{
    for (size_t i = 0; g_display == &d && i < d.windows.size();) {
        X11Window* w = d.windows[i++];
        bool lost = false;
        if (w->takeViewableAnswer(lost) && lost && takesInput(w)) {
            captureLost(w);
            // The owner may have closed windows (the display with the last one): from the start again, where the
            // windows already answered wait for nothing.
            i = 0;
        }
    }
}

} // namespace

PlatNativeWindow* plat_x11_create(PlatWindow* window, int kind, uint32_t parentId, int x, int y, int width,
                                  int height, const char* title)
{
    PLAT_EXPECT_UI_THREAD();
    Display* d = acquireDisplay();
    if (d == nullptr)
        return nullptr;
    auto* native = new (std::nothrow) X11Window(*d, window);
    if (native == nullptr || !native->make(kind, parentId, x, y, width, height, title)) {
        delete native;
        releaseDisplay();
        return nullptr;
    }
    d->windows.push_back(native);
    return native;
}

void plat_x11_destroy(PlatNativeWindow* native)
{
    if (native == nullptr)
        return;
    PLAT_EXPECT_UI_THREAD();
    Display* d = g_display;
    if (d != nullptr) {
        std::erase(d->windows, static_cast<X11Window*>(native));
        plat_xdnd_remove(d->xdnd, native->id());
    }
    delete native;
    if (d != nullptr)
        xcb_flush(d->c);
    releaseDisplay();
}

int plat_x11_dispatch()
{
    PLAT_EXPECT_UI_THREAD();
    Display* d = g_display;
    if (d == nullptr || xcb_connection_has_error(d->c) != 0)
        return 0;
    pollKeyboardMaps(*d);
    int count = 0;
    // An event may close the last window and with it the connection: each round starts from the current one.
    while ((d = g_display) != nullptr) {
        xcb_generic_event_t* ev = xcb_poll_for_event(d->c);
        if (ev == nullptr)
            break;
        ++count;
        handle(*d, ev);
        free(ev);
    }
    // The focus went up from a window of ours and no window of ours took it in this pass: it left our windows.
    if (g_display != nullptr)
        settleLostUpward(*g_display);
    if (g_display != nullptr)
        takeViewableAnswers(*g_display);
    if (g_display != nullptr)
        plat_xdnd_poll(g_display->xdnd); // the replies a drag from another program waits for
    d = g_display;
    if (d != nullptr && xcb_connection_has_error(d->c) != 0) {
        // The server went away: every window of ours is lost.
        const std::vector<X11Window*> windows = d->windows;
        for (X11Window* w : windows) {
            // An owner may destroy other windows when it hears of its own: only those still there are told.
            if (g_display == nullptr ||
                std::find(g_display->windows.begin(), g_display->windows.end(), w) == g_display->windows.end() ||
                !w->markedAlive())
                continue;
            w->lost();
            w->window()->getOwner()->onWindowLost(*w->window());
        }
    }
    return count;
}

void plat_x11_flush()
{
    PLAT_EXPECT_UI_THREAD();
    if (g_display != nullptr)
        xcb_flush(g_display->c);
}

int plat_x11_fd()
{
    return g_fd.load(std::memory_order_acquire);
}

bool plat_x11_connected()
{
    std::lock_guard<std::mutex> guard(g_displayLock);
    return g_display != nullptr;
}

bool plat_x11_wait(int timeoutMs)
{
    PLAT_EXPECT_UI_THREAD();
    Display* d = g_display;
    if (d == nullptr || xcb_connection_has_error(d->c) != 0)
        return false;
    pollfd p{xcb_get_file_descriptor(d->c), POLLIN, 0};
    poll(&p, 1, timeoutMs);
    return xcb_connection_has_error(d->c) == 0;
}

int plat_x11_modal_level()
{
    return g_modalLevel;
}

void plat_x11_set_modal_level(int level)
{
    g_modalLevel = level;
}

bool plat_x11_shared_memory()
{
    PLAT_EXPECT_UI_THREAD();
    return g_display != nullptr && g_display->shm;
}

void plat_x11_set_test_limits(bool sharedMemory, uint32_t maxRequestBytes)
{
    g_allowShm = sharedMemory;
    g_requestLimit = maxRequestBytes;
}
