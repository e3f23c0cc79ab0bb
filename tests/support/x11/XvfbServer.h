// Tests on a real X server: an Xvfb of the test's own (started with -displayfd, no TCP, ended with the test) and a
// client of the test's own on it, which plays the host's and the user's part: top-level windows, the tree of
// windows, pixels read back, pointer and keys through XTEST, the clients the server has.
//
// Every wait is on a condition with a deadline; nothing hopes that time alone made something happen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct xcb_connection_t;
struct xcb_screen_t;

namespace TestX11 {

class XvfbServer {
public:
    XvfbServer() = default;
    // Ends the server and puts $DISPLAY back as it was.
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb (1280 x 1024, 24 bits) on a free display and points $DISPLAY at it; false with a message.
    bool start(std::string& error);
    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
    bool hadDisplay_ = false;
    std::string oldDisplay_;
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects to $DISPLAY.
    bool connect();
    xcb_connection_t* connection() const { return c_; }
    uint32_t root() const;

    // A top-level window of the given size at (x, y), mapped (waits until it is viewable).
    uint32_t createTopLevel(int x, int y, int width, int height);
    void destroyWindow(uint32_t window);
    // Unmaps a window (as a host hides its window, or a window manager minimises it) and maps it again; each waits
    // until the server has done it.
    void hideWindow(uint32_t window);
    void showWindow(uint32_t window);
    std::vector<uint32_t> children(uint32_t window);
    // False when the window does not exist.
    bool geometry(uint32_t window, Geometry& out);
    bool exists(uint32_t window);
    std::string name(uint32_t window);
    bool overrideRedirect(uint32_t window);
    // The window's pixels as 0xRRGGBB, row by row; empty when it cannot be read.
    std::vector<uint32_t> pixels(uint32_t window, int width, int height);
    // The window's position on the screen.
    bool screenPosition(uint32_t window, int& x, int& y);

    // XTEST: the pointer to screen pixels, buttons, keys (by keysym: the keycode that types it, with Shift when
    // the keysym lies in the second column).
    void movePointer(int x, int y);
    void button(int button, bool down);
    void click(int x, int y, int button = 1);
    void key(uint32_t keysym, bool down);
    void typeKey(uint32_t keysym);
    void typeText(const std::string& ascii);

    // Waits until every request so far has been handled by the server.
    void sync();
    // The window that holds the keyboard focus, as the server has it now (0 for none).
    uint32_t inputFocus();
    // Number of clients connected to the server (X-Resource).
    int clientCount();
    // The top-level windows (children of the root) that are viewable.
    std::vector<uint32_t> viewableTopLevels();

private:
    bool keycodeOf(uint32_t keysym, uint8_t& code, bool& shift);

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// The monotonic clock in milliseconds, and a pause of ms milliseconds.
int64_t nowMs();
void pauseMs(int ms);

// Calls step() and checks done() until done() answers true, in rounds that each end with a 5 ms pause, at most
// timeoutMs / 5 rounds; the answer of the last check. The limit counts rounds, not time: a busy machine that makes
// each round longer gives the other processes (the X server, the plug-in's timers) more time per round, never
// fewer rounds than a quiet one.
bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs = 5000);

// Plays the user's part (user) on a thread of its own while this thread calls step, in rounds that each end with a
// 5 ms pause, until the user is through: the user's own waits bound it, so what the user waits for gets every round
// it needs.
void stepWhileUserActs(const std::function<void()>& user, const std::function<void()>& step);

// Saves 0xRRGGBB pixels as a PNG in the build's test folder; false when it could not be written.
bool savePng(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height);

} // namespace TestX11
