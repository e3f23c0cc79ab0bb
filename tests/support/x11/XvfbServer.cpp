/*
 * Runs an X server as a child process and plays its users and windows over an XCB connection.
 * XvfbServer::start goes first, because it sets the $DISPLAY through which Client::connect finds
 * the server; the destructor ends the child and puts the variable back. The other Client methods
 * use c_ and screen_ unchecked, so connect must have returned true before them. Requests are only
 * queued by XCB, so the methods end with a reply or with sync(), which makes their effect visible
 * to whatever the test does next.
 */
#include "tests/support/x11/XvfbServer.h"

#include "support/PngWriter.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace TestX11 {

int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void pauseMs(int ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs)
{
    constexpr int kRoundMs = 5;
    // The timeout turns into a number of rounds: 5000 ms gives 1000, 12 ms gives 2, and 5 ms or
    // less still gives one step and one check.
    const int rounds = timeoutMs > kRoundMs ? timeoutMs / kRoundMs : 1;
    for (int round = 1;; ++round) {
        if (step)
            step();
        if (done())
            return true;
        // Tested after done() and before the pause, so the last round's step still counts and no
        // pause follows it.
        if (round >= rounds)
            return false;
        pauseMs(kRoundMs);
    }
}

void stepWhileUserActs(const std::function<void()>& user, const std::function<void()>& step)
{
    // The release store and the acquire load pair up: once the loop sees true, whatever user()
    // wrote is visible here. Neither callback may throw, since an exception out of the thread, or
    // past the unjoined thread, ends the process. When user() finishes at once, step may not run
    // at all.
    std::atomic<bool> through{false};
    std::thread thread([&] {
        user();
        through.store(true, std::memory_order_release);
    });
    while (!through.load(std::memory_order_acquire)) {
        step();
        pauseMs(5);
    }
    thread.join();
}

// ---- Server ----

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the server to be gone, which also reaps the child so that no zombie stays
        // behind.
        waitpid(pid_, &status, 0);
    }
    if (hadDisplay_)
        setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

bool XvfbServer::start(std::string& error)
{
    // Noted before anything can fail, so the destructor restores the right value even after a
    // start that returned false.
    if (const char* old = getenv("DISPLAY")) {
        hadDisplay_ = true;
        oldDisplay_ = old;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "no pipe";
        return false;
    }
    // The server writes to descriptor 3: the pipe's end goes there (dup2 clears close-on-exec, unless it is
    // already 3, which is moved away first).
    if (fds[1] == 3) {
        fds[1] = fcntl(3, F_DUPFD_CLOEXEC, 10);
        close(3);
    }
    // The server ends with this process, even when a test crashes: it is told so before it starts.
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-nocursor",
                          nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come; the
        // changed parent id gives that case away.
        if (getppid() != parent)
            _exit(127);
        // Descriptor 3 may be the child's copy of the read end; dup2 then replaces that copy, and
        // the parent's own end stays open.
        if (dup2(fds[1], 3) < 0)
            _exit(127);
        execvp("Xvfb", const_cast<char* const*>(argv));
        _exit(127);
    }
    // The parent must give up its write end: only then does read report end of file when the child
    // exits early, instead of the loop sitting out the 20 seconds.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error = "Xvfb could not be started (is the xvfb package installed?)";
        return false;
    }
    // Stored before the wait below, so the destructor ends the server also when start gives up on
    // it.
    pid_ = pid;
    // The server writes its display number when it is ready for clients.
    std::string number;
    const int64_t deadline = nowMs() + 20000;
    // The number can come in pieces, say "4" and then "2\n", so only the newline proves it
    // complete. A timeout, end of file or error leaves the loop without one, which the check after
    // it turns into the failure.
    while (number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        const int left = static_cast<int>(deadline - nowMs());
        if (left <= 0 || poll(&p, 1, left) <= 0)
            break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not start or did not report its display (is the xvfb package installed?)";
        return false;
    }
    char name[32];
    snprintf(name, sizeof name, ":%d", atoi(number.c_str()));
    display_ = name;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

// ---- Client ----

Client::~Client()
{
    if (c_ != nullptr)
        xcb_disconnect(c_);
}

bool Client::connect()
{
    int screen = 0;
    // xcb_connect returns an object even when the connection fails, so the error state must be
    // asked for. The object stays in c_ either way and the destructor frees it.
    c_ = xcb_connect(nullptr, &screen);
    if (c_ == nullptr || xcb_connection_has_error(c_) != 0)
        return false;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    return screen_ != nullptr;
}

uint32_t Client::root() const
{
    return screen_->root;
}

// A round trip: the server handles one client's requests in order, so the reply to this one proves
// the earlier ones done. Its content does not matter. It says nothing about whether other clients
// have reacted to the events yet.
void Client::sync()
{
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

uint32_t Client::inputFocus()
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    // No reply also gives 0. The server may answer 1 (PointerRoot), which is no window but means
    // that the focus follows the pointer.
    const uint32_t focus = reply != nullptr ? reply->focus : 0;
    free(reply);
    return focus;
}

uint32_t Client::createTopLevel(int x, int y, int width, int height)
{
    const uint32_t id = xcb_generate_id(c_);
    // The values must stand in the order of their mask bits: background pixel first, then event
    // mask.
    const uint32_t values[2] = {0x303030, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, screen_->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, id);
    xcb_flush(c_);
    Geometry g;
    // The id is returned even if the window never became viewable in the 1000 rounds; a caller
    // that depends on it has to ask geometry().
    waitUntil([&] { return geometry(id, g) && g.viewable; }, nullptr, 5000);
    return id;
}

void Client::destroyWindow(uint32_t window)
{
    xcb_destroy_window(c_, window);
    sync();
}

void Client::hideWindow(uint32_t window)
{
    xcb_unmap_window(c_, window);
    sync();
}

void Client::showWindow(uint32_t window)
{
    xcb_map_window(c_, window);
    sync();
}

// Lists the children from the bottom of the stack to the top. A window that does not exist gives
// the same empty list as one without children.
std::vector<uint32_t> Client::children(uint32_t window)
{
    std::vector<uint32_t> out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
    if (tree == nullptr)
        return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    out.assign(kids, kids + xcb_query_tree_children_length(tree));
    free(tree);
    return out;
}

// Position is relative to the parent, and viewable means that the ancestors are mapped too. The
// window can vanish between the two requests, so both replies must be there; otherwise out stays
// untouched.
bool Client::geometry(uint32_t window, Geometry& out)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool ok = g != nullptr && a != nullptr;
    if (ok) {
        out.x = g->x;
        out.y = g->y;
        out.width = g->width;
        out.height = g->height;
        out.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    free(g);
    free(a);
    return ok;
}

bool Client::exists(uint32_t window)
{
    Geometry g;
    return geometry(window, g);
}

bool Client::overrideRedirect(uint32_t window)
{
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool on = a != nullptr && a->override_redirect != 0;
    free(a);
    return on;
}

std::string Client::name(uint32_t window)
{
    // The length is in 32-bit units, so up to 4096 bytes of the name are read. A missing property
    // gives an empty string.
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string out;
    if (p != nullptr)
        out.assign(static_cast<const char*>(xcb_get_property_value(p)),
                   static_cast<size_t>(xcb_get_property_value_length(p)));
    free(p);
    return out;
}

bool Client::screenPosition(uint32_t window, int& x, int& y)
{
    // Translates the window's own origin to the root, so it holds for nested windows, where
    // geometry() only gives the place inside the parent.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, screen_->root, 0, 0), nullptr);
    if (t == nullptr)
        return false;
    x = t->dst_x;
    y = t->dst_y;
    free(t);
    return true;
}

std::vector<uint32_t> Client::pixels(uint32_t window, int width, int height)
{
    std::vector<uint32_t> out;
    // The server refuses the request when the window is not viewable or the area reaches outside
    // it, which ends in an empty result.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (image == nullptr)
        return out;
    const uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    // Takes four bytes per pixel, so 2 x 1 pixels need 8; a shorter image also gives an empty
    // result. The top byte is padding at this depth and is masked off: 0xFF112233 becomes
    // 0x112233.
    if (length >= width * height * 4) {
        out.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < out.size(); ++i) {
            uint32_t v;
            memcpy(&v, data + 4 * i, 4);
            out[i] = v & 0xFFFFFF;
        }
    }
    free(image);
    return out;
}

void Client::movePointer(int x, int y)
{
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    sync();
}

void Client::button(int button, bool down)
{
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void Client::click(int x, int y, int b)
{
    // Button events carry no position of their own and act where the pointer is, so the move comes
    // first.
    movePointer(x, y);
    button(b, true);
    button(b, false);
}

// The map holds one row of keysyms per keycode, starting at min_keycode. With a minimum of 8 and 7
// keysyms per row, a match at index 211 is row 30, column 1: keycode 38 with Shift. The lowest
// matching keycode wins, and code and shift are left alone when nothing matches.
bool Client::keycodeOf(uint32_t keysym, uint8_t& code, bool& shift)
{
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (map == nullptr)
        return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    bool found = false;
    for (int k = 0; k < count && !found; ++k) {
        for (int col = 0; col < 2 && col < per; ++col) {
            if (syms[k * per + col] == keysym) {
                code = static_cast<uint8_t>(setup->min_keycode + k);
                shift = col == 1;
                found = true;
                break;
            }
        }
    }
    free(map);
    return found;
}

// Sends the bare keycode without Shift, so a keysym of the second column needs Shift held by the
// caller. A keysym the layout lacks sends nothing.
void Client::key(uint32_t keysym, bool down)
{
    uint8_t code = 0;
    bool shift = false;
    if (!keycodeOf(keysym, code, shift))
        return;
    xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void Client::typeKey(uint32_t keysym)
{
    uint8_t code = 0;
    bool shift = false;
    if (!keycodeOf(keysym, code, shift))
        return;
    uint8_t shiftCode = 0;
    bool unused = false;
    if (shift && keycodeOf(0xffe1, shiftCode, unused))
        xcb_test_fake_input(c_, XCB_KEY_PRESS, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Shift goes up after the key, and only if it went down: shiftCode is still 0 when no keycode
    // for it was found.
    if (shift && shiftCode != 0)
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void Client::typeText(const std::string& ascii)
{
    for (char ch : ascii)
        typeKey(static_cast<unsigned char>(ch));
}

int Client::clientCount()
{
    xcb_res_query_clients_reply_t* r = xcb_res_query_clients_reply(c_, xcb_res_query_clients(c_), nullptr);
    // The count includes this connection; -1 means that no reply came.
    const int n = r != nullptr ? static_cast<int>(r->num_clients) : -1;
    free(r);
    return n;
}

std::vector<uint32_t> Client::viewableTopLevels()
{
    std::vector<uint32_t> out;
    for (uint32_t w : children(screen_->root)) {
        Geometry g;
        // A window destroyed since the list was read fails geometry() and is skipped.
        if (geometry(w, g) && g.viewable)
            out.push_back(w);
    }
    return out;
}

bool savePng(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height)
{
    if (pixels.size() < static_cast<size_t>(width) * height)
        return false;
    std::vector<unsigned char> bgra(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Bytes go out as blue, green, red, opaque alpha: 0x112233 becomes 33 22 11 FF.
        bgra[4 * i] = static_cast<unsigned char>(pixels[i]);
        bgra[4 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        bgra[4 * i + 2] = static_cast<unsigned char>(pixels[i] >> 16);
        bgra[4 * i + 3] = 255;
    }
    return TestSupport::writePng(TestSupport::testOutputPath(name), bgra.data(), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), width * 4);
}

} // namespace TestX11
