// The X11 back end of the window stand-in (platform/plat_window.h), over xcb: what a PlatWindow on the display
// asks of its real window. Only platform/ uses this header (the window stand-in, the back end itself, and the
// desktop's file dialogs, which keep the windows painting while they are open). Everything here runs on the UI
// thread (platform/plat_ui.h: for an editor's windows, the thread inside the UI scope), except plat_x11_fd and
// plat_x11_connected, which answer any thread.
#pragma once

#include "platform/plat_window.h"

#include <cstdint>

// The real window behind a PlatWindow on the display. [UI thread]
class PlatNativeWindow {
public:
    virtual ~PlatNativeWindow() = default;
    // The X11 window id.
    virtual uint32_t id() const = 0;
    // False once the server destroyed the window (with its parent) or the connection broke.
    virtual bool alive() const = 0;
    // Sends the rectangles areas (window pixels) of surface to the server, nothing else: through shared memory when
    // the server offers it (one put per rectangle), else each rectangle in strips within the request limit. Never
    // waits: rectangles asked for while the server still reads the shared memory are kept (as a PlatRectList) and
    // go out when it has finished.
    virtual void present(const PlatSurface& surface, const PlatRectList& areas) = 0;
    virtual void resize(int width, int height) = 0;
    virtual void setCursor(PlatCursor cursor) = 0;
    virtual void takeFocus() = 0;
    // A key the owner did not use goes on to the host's window (the parent, propagating up to whoever listens).
    virtual void passOnKey() = 0;
    virtual void setTitle(const char* utf8) = 0;
    virtual void grab(bool on) = 0;
};

enum PlatNativeKind : int {
    kPlatNativeChild = 0,  // a child of parentId at (x, y)
    kPlatNativePopup = 1,  // an override-redirect top-level at screen pixels (x, y); parentId: a window of ours
    kPlatNativeDialog = 2, // a top-level dialog, transient for parentId (0: none), centred on the screen
};

// [UI thread] Makes the real window of window (which it reports to); null when the display cannot be reached,
// the parent does not exist or the server refuses the window. The first window opens the connection.
PlatNativeWindow* plat_x11_create(PlatWindow* window, int kind, uint32_t parentId, int x, int y, int width,
                                  int height, const char* title);
// [UI thread] Destroys a real window; the last one closes the connection.
void plat_x11_destroy(PlatNativeWindow* native);
// [UI thread] The back end's halves of the public pump functions (plat_window.h).
int plat_x11_dispatch();
void plat_x11_flush();
// [any thread]
int plat_x11_fd();
bool plat_x11_connected();
// [UI thread] Waits until the connection has something to read or timeoutMs passed; false when it broke.
bool plat_x11_wait(int timeoutMs);
// The modal level windows are made at (raised by plat_window_begin_modal).
int plat_x11_modal_level();
void plat_x11_set_modal_level(int level);

// [UI thread] True while the connection sends the pictures of its windows through shared memory.
bool plat_x11_shared_memory();
// [test set-up] Limits of the next connection: shared memory allowed or not, and a request limit in bytes (0: the
// server's). Lets tests take the strip path on a server that offers shared memory.
void plat_x11_set_test_limits(bool sharedMemory, uint32_t maxRequestBytes);
