// The X11 back end of the window stand-in on an X server of the test's own: a child window of a host's window that
// shows the surface (through shared memory and in strips), hears the pointer, the wheel and keys, ends a press whose
// window goes away under it, keeps no connection once its last window is gone, and survives a host that destroys
// its window first.
#include "platform/plat_timer.h"
#include "platform/plat_window.h"
#include "platform/plat_x11.h"
#include "tests/support/x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using TestX11::Client;
using TestX11::Geometry;
using TestX11::waitUntil;

// A pattern every pixel of which differs from its neighbours.
uint32_t patternAt(int x, int y)
{
    return static_cast<uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x + y) & 0xFF));
}

class PatternOwner : public PlatWindowOwner {
public:
    bool onWindowInput(PlatWindow&, PlatInputEvent& event) override
    {
        events.push_back(event);
        return event.kind != kPlatInputKeyDown || event.key != kPlatKeyF1;
    }
    void onWindowPaint(PlatWindow&, PlatSurface& s) override
    {
        for (int y = s.clip.top; y < s.clip.bottom; ++y)
            for (int x = s.clip.left; x < s.clip.right; ++x) {
                const uint32_t v = patternAt(x, y) | 0xFF000000u;
                memcpy(s.pixels + y * s.stride + 4 * x, &v, 4);
            }
    }
    void onWindowLost(PlatWindow&) override { ++lost; }
    void onWindowFocus(PlatWindow&, bool focused) override { focusChanges.push_back(focused); }

    bool saw(PlatInputKind kind) const
    {
        for (const PlatInputEvent& e : events)
            if (e.kind == kind)
                return true;
        return false;
    }
    const PlatInputEvent* last(PlatInputKind kind) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }

    std::vector<PlatInputEvent> events;
    std::vector<bool> focusChanges;
    int lost = 0;
};

// Paints the pattern of its generation (each pixel differs from the previous generation's).
class GenerationOwner : public PlatWindowOwner {
public:
    static uint32_t at(int x, int y, int generation)
    {
        return patternAt(x, y) ^ (static_cast<uint32_t>(generation) * 0x00405060u);
    }
    bool onWindowInput(PlatWindow&, PlatInputEvent&) override { return true; }
    void onWindowPaint(PlatWindow&, PlatSurface& s) override
    {
        for (int y = s.clip.top; y < s.clip.bottom; ++y)
            for (int x = s.clip.left; x < s.clip.right; ++x) {
                const uint32_t v = at(x, y, generation) | 0xFF000000u;
                memcpy(s.pixels + y * s.stride + 4 * x, &v, 4);
            }
    }
    int generation = 0;
};

uint32_t surfaceAt(const PlatSurface& s, int x, int y)
{
    uint32_t v;
    memcpy(&v, s.pixels + y * s.stride + 4 * x, 4);
    return v & 0xFFFFFFu;
}

bool inside(const PlatRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!server.start(error))
            GTEST_SKIP() << "no X server for this test: " << error;
        ASSERT_TRUE(client.connect());
        host = client.createTopLevel(50, 60, 400, 300);
        baseClients = client.clientCount(); // the server counts itself and this test's client
    }
    void TearDown() override { plat_x11_set_test_limits(true, 0); }

    // Waits until the host window has a viewable child of the given size.
    uint32_t waitForChild(int width, int height)
    {
        uint32_t found = 0;
        waitUntil(
            [&] {
                for (uint32_t w : client.children(host)) {
                    Geometry g;
                    if (client.geometry(w, g) && g.viewable && g.width == width && g.height == height)
                        found = w;
                }
                return found != 0;
            },
            [] { plat_window_idle(); });
        return found;
    }

    bool showsPattern(uint32_t window, int width, int height)
    {
        const std::vector<uint32_t> pixels = client.pixels(window, width, height);
        if (pixels.empty())
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[static_cast<size_t>(y) * width + x] != patternAt(x, y))
                    return false;
        return true;
    }

    TestX11::XvfbServer server;
    Client client;
    uint32_t host = 0;
    int baseClients = 0;
};

TEST_F(X11WindowTest, ChildShowsItsSurfaceHearsTheUserAndLeavesNothingBehind)
{
    PlatX11Parent* parent = plat_x11_parent_create(host);
    PatternOwner owner;
    EXPECT_FALSE(plat_window_display_connected()) << "no connection before a window is made";
    PlatWindow* window = plat_window_create(parent, 0, 0, 200, 100, &owner);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isNative());
    EXPECT_TRUE(plat_window_display_connected());
    EXPECT_GE(plat_window_connection_fd(), 0);
    EXPECT_EQ(client.clientCount(), baseClients + 1);
    window->setTitle("NORIX_TEST");

    const uint32_t child = waitForChild(200, 100);
    ASSERT_EQ(child, window->getNativeId());
    // The title travels on the window's own connection, in its own time.
    EXPECT_TRUE(waitUntil([&] { return client.name(child) == "NORIX_TEST"; }, [] { plat_window_idle(); }));
    window->invalidate(PlatRect{0, 0, 200, 100});
    EXPECT_TRUE(waitUntil([&] { return showsPattern(child, 200, 100); }, [] { plat_window_idle(); }));

    // The pointer: moves, buttons and the wheel in window pixels; its screen position follows.
    window->trackLeave();
    client.movePointer(50 + 30, 60 + 40);
    EXPECT_TRUE(waitUntil([&] { return owner.saw(kPlatInputMove); }, [] { plat_window_idle(); }));
    EXPECT_EQ(owner.last(kPlatInputMove)->where.x, 30);
    EXPECT_EQ(owner.last(kPlatInputMove)->where.y, 40);
    EXPECT_EQ(window->getScreenPosition().x, 50);
    EXPECT_EQ(window->getScreenPosition().y, 60);
    client.button(1, true);
    EXPECT_TRUE(waitUntil([&] { return owner.saw(kPlatInputButtonDown); }, [] { plat_window_idle(); }));
    EXPECT_EQ(owner.last(kPlatInputButtonDown)->button, kPlatButtonLeft);
    EXPECT_EQ(window->getButtons(), static_cast<unsigned>(kPlatButtonLeft));
    client.button(1, false);
    client.button(1, true); // a second press at once: a double click
    client.button(1, false);
    EXPECT_TRUE(waitUntil([&] {
        int downs = 0;
        for (const PlatInputEvent& e : owner.events)
            downs += e.kind == kPlatInputButtonDown ? 1 : 0;
        return downs == 2;
    }, [] { plat_window_idle(); }));
    EXPECT_TRUE(owner.last(kPlatInputButtonDown)->doubleClick);
    EXPECT_EQ(window->getButtons(), 0u);
    client.button(4, true);
    client.button(4, false);
    client.button(7, true);
    client.button(7, false);
    EXPECT_TRUE(waitUntil([&] {
        int wheels = 0;
        for (const PlatInputEvent& e : owner.events)
            wheels += e.kind == kPlatInputWheel ? 1 : 0;
        return wheels == 2;
    }, [] { plat_window_idle(); }));
    std::vector<PlatInputEvent> wheels;
    for (const PlatInputEvent& e : owner.events)
        if (e.kind == kPlatInputWheel)
            wheels.push_back(e);
    EXPECT_EQ(wheels[0].wheelDelta, 120);
    EXPECT_FALSE(wheels[0].horizontal);
    EXPECT_EQ(wheels[1].wheelDelta, 120);
    EXPECT_TRUE(wheels[1].horizontal);
    client.movePointer(10, 10); // out of the window
    EXPECT_TRUE(waitUntil([&] { return owner.saw(kPlatInputLeave); }, [] { plat_window_idle(); }));

    // Keys reach it while it holds the focus, as the keyboard map types them.
    window->setFocus();
    plat_window_idle();
    client.movePointer(50 + 30, 60 + 40);
    client.typeKey('a');
    client.typeKey('B');
    EXPECT_TRUE(waitUntil([&] {
        int keys = 0;
        for (const PlatInputEvent& e : owner.events)
            keys += e.kind == kPlatInputKeyDown ? 1 : 0;
        return keys == 3; // a, Shift, B
    }, [] { plat_window_idle(); }));
    std::vector<PlatInputEvent> keys;
    for (const PlatInputEvent& e : owner.events)
        if (e.kind == kPlatInputKeyDown)
            keys.push_back(e);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key, kPlatKeyA);
    EXPECT_EQ(keys[0].character, static_cast<uint32_t>('a'));
    EXPECT_EQ(keys[1].key, kPlatKeyShift);
    EXPECT_EQ(keys[2].key, kPlatKeyA + 1);
    EXPECT_EQ(keys[2].character, static_cast<uint32_t>('B'));
    EXPECT_EQ(keys[2].modifiers, static_cast<unsigned>(kPlatModShift));
    // A key the owner leaves goes on to the host's window.
    client.typeKey(0xffbe); // F1
    EXPECT_TRUE(waitUntil([&] { return !window->getPassedKeys().empty(); }, [] { plat_window_idle(); }));
    EXPECT_EQ(window->getPassedKeys().back().key, kPlatKeyF1);
    for (int cursor = kPlatCursorArrow; cursor <= kPlatCursorHand; ++cursor)
        window->setCursor(static_cast<PlatCursor>(cursor));
    plat_window_idle();

    delete window;
    plat_x11_parent_destroy(parent);
    EXPECT_FALSE(plat_window_display_connected());
    EXPECT_EQ(plat_window_connection_fd(), -1);
    EXPECT_TRUE(waitUntil([&] { return client.children(host).empty(); }, nullptr));
    EXPECT_TRUE(waitUntil([&] { return client.clientCount() == baseClients; }, nullptr));
    EXPECT_EQ(owner.lost, 0);
}

// The windows of menus and dialogs: a pop-up is an override-redirect top-level at its screen position; a dialog
// is a top-level with its title that window managers manage.
TEST_F(X11WindowTest, PopupsAndDialogsAreTopLevelsOfTheirOwn)
{
    PlatX11Parent* parent = plat_x11_parent_create(host);
    PatternOwner owner;
    PlatWindow* child = plat_window_create(parent, 0, 0, 200, 100, &owner);
    ASSERT_NE(child, nullptr);
    PatternOwner menuOwner;
    PlatWindow* popup = plat_window_create_popup(child, 300, 200, 120, 90, &menuOwner);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isNative());
    PatternOwner boxOwner;
    PlatWindow* dialog = plat_window_create_dialog(child, "Question", 240, 110, &boxOwner);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isNative());
    EXPECT_EQ(dialog->getTitle(), "Question");
    const auto viewable = [&](uint32_t id) {
        Geometry g;
        return client.geometry(id, g) && g.viewable;
    };
    EXPECT_TRUE(waitUntil([&] { return viewable(popup->getNativeId()) && viewable(dialog->getNativeId()); },
                          [] { plat_window_idle(); }));
    EXPECT_TRUE(client.overrideRedirect(popup->getNativeId()));
    EXPECT_FALSE(client.overrideRedirect(dialog->getNativeId()));
    EXPECT_EQ(client.name(dialog->getNativeId()), "Question");
    int x = 0;
    int y = 0;
    ASSERT_TRUE(client.screenPosition(popup->getNativeId(), x, y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    delete popup;
    delete dialog;
    delete child;
    plat_x11_parent_destroy(parent);
    EXPECT_FALSE(plat_window_display_connected());
    EXPECT_TRUE(waitUntil([&] { return client.clientCount() == baseClients; }, nullptr));
}

TEST_F(X11WindowTest, WithoutSharedMemoryTheSurfaceGoesInStripsWithinTheRequestLimit)
{
    plat_x11_set_test_limits(false, 8192); // a few rows per request
    PlatX11Parent* parent = plat_x11_parent_create(host);
    PatternOwner owner;
    PlatWindow* window = plat_window_create(parent, 10, 20, 300, 150, &owner);
    ASSERT_NE(window, nullptr);
    const uint32_t child = waitForChild(300, 150);
    ASSERT_NE(child, 0u);
    window->invalidate(PlatRect{0, 0, 300, 150});
    EXPECT_TRUE(waitUntil([&] { return showsPattern(child, 300, 150); }, [] { plat_window_idle(); }));
    delete window;
    plat_x11_parent_destroy(parent);
    EXPECT_FALSE(plat_window_display_connected());
}

// Only the invalid rectangles travel to the server, with shared memory and in strips without it: rectangles far
// apart in one upload, and (with shared memory) one asked for while the server still reads the segment. The window
// then shows the surface, except where the surface changed without being invalidated: there it keeps what it
// showed before.
TEST_F(X11WindowTest, OnlyTheInvalidRectanglesAreUploaded)
{
    const int width = 240;
    const int height = 160;
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared memory" : "strips");
        plat_x11_set_test_limits(shared, shared ? 0 : 8192);
        PlatX11Parent* parent = plat_x11_parent_create(host);
        GenerationOwner owner;
        PlatWindow* window = plat_window_create(parent, 0, 0, width, height, &owner);
        ASSERT_NE(window, nullptr);
        const uint32_t child = waitForChild(width, height);
        ASSERT_NE(child, 0u);
        if (!shared)
            EXPECT_FALSE(plat_x11_shared_memory());
        else if (!plat_x11_shared_memory())
            std::printf("note: this server cannot reach our shared memory: the strips are tested twice\n");

        // The window shows the surface, and inside kept the first generation.
        const auto shows = [&](const PlatRect* kept) {
            const std::vector<uint32_t> pixels = client.pixels(child, width, height);
            if (pixels.empty())
                return false;
            const PlatSurface& surface = window->getSurface();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint32_t expected = kept != nullptr && inside(*kept, x, y)
                                                  ? GenerationOwner::at(x, y, 0)
                                                  : surfaceAt(surface, x, y);
                    if (pixels[static_cast<size_t>(y) * width + x] != expected)
                        return false;
                }
            return true;
        };
        window->invalidate(PlatRect{0, 0, width, height});
        ASSERT_TRUE(waitUntil([&] { return shows(nullptr); }, [] { plat_window_idle(); }));

        // The surface changes between the rectangles to come without telling the window.
        const PlatRect hidden{100, 40, 130, 120};
        const PlatSurface& surface = window->getSurface();
        for (int y = hidden.top; y < hidden.bottom; ++y)
            memset(surface.pixels + y * surface.stride + 4 * hidden.left, 0x35,
                   4 * static_cast<size_t>(hidden.right - hidden.left));
        owner.generation = 1;
        window->invalidate(PlatRect{10, 10, 60, 50});
        window->invalidate(PlatRect{150, 100, 230, 150});
        EXPECT_EQ(plat_window_pump(), 1); // two rectangles in one upload
        window->invalidate(PlatRect{20, 120, 90, 155});
        EXPECT_EQ(plat_window_pump(), 1); // with shared memory: after the server has read the segment
        EXPECT_TRUE(waitUntil([&] { return shows(&hidden); }, [] { plat_window_idle(); }));
        EXPECT_EQ(surfaceAt(surface, 30, 130), GenerationOwner::at(30, 130, 1));
        EXPECT_EQ(surfaceAt(surface, 120, 20), GenerationOwner::at(120, 20, 0)) << "painted only where invalid";

        delete window;
        plat_x11_parent_destroy(parent);
        EXPECT_FALSE(plat_window_display_connected());
    }
}

TEST_F(X11WindowTest, NothingIsMadeForAWindowThatDoesNotExistOrADisplayThatCannotBeReached)
{
    PatternOwner owner;
    PlatX11Parent* missing = plat_x11_parent_create(0x1FFFFFu);
    EXPECT_EQ(plat_window_create(missing, 0, 0, 50, 50, &owner), nullptr);
    EXPECT_FALSE(plat_window_display_connected());
    plat_x11_parent_destroy(missing);
    EXPECT_EQ(plat_x11_parent_create(0), nullptr);

    const std::string display = server.display();
    setenv("DISPLAY", ":4711", 1); // no server there
    PlatX11Parent* parent = plat_x11_parent_create(host);
    EXPECT_EQ(plat_window_create(parent, 0, 0, 50, 50, &owner), nullptr);
    EXPECT_FALSE(plat_window_display_connected());
    setenv("DISPLAY", display.c_str(), 1);
    plat_x11_parent_destroy(parent);
    EXPECT_EQ(client.clientCount(), baseClients);
}

// An owner that takes the capture at a press and lets it go at the release, as a GUI does.
class PressOwner : public PatternOwner {
public:
    bool onWindowInput(PlatWindow& window, PlatInputEvent& event) override
    {
        PatternOwner::onWindowInput(window, event);
        if (event.kind == kPlatInputButtonDown)
            window.setCapture();
        else if (event.kind == kPlatInputButtonUp)
            window.releaseCapture();
        return true;
    }
    int count(PlatInputKind kind) const
    {
        int n = 0;
        for (const PlatInputEvent& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
};

// A press held in a window on the display ends when its release can no longer come there: the owner hears
// kPlatInputCaptureLost once, where the drag left the pointer, and from then on the window holds no button and no
// capture, also after the button is released elsewhere and the pointer comes back. The server tells of it in
// different ways: a host that hides (unmaps) its window under the press ends the press's grab with no more than the
// pointer's leaving (the window asks whether it is still viewable, and hears the loss in a later pass while it is
// hidden); the window unmapped with the pointer dragged out of it, by a leave of the grab's end; another window's
// grab of the pointer, by a leave of the grab; and a press the window counts as held whose button the next move
// shows released.
TEST_F(X11WindowTest, APressEndsWhenItsWindowGoesAwayUnderIt)
{
    enum class Way { HostHidden, WindowUnmapped, AnotherGrab, ReleasedUnseen };
    struct Case {
        const char* name;
        Way way;
        PlatPoint to; // where the drag goes (window pixels)
    };
    const Case cases[] = {
        {"the host hides its window", Way::HostHidden, {40, 35}},
        // Dragged out of the window first: the server tells of the grab's end as the pointer's leaving by an
        // ungrab.
        {"the window is unmapped", Way::WindowUnmapped, {150, 35}},
        {"another window grabs the pointer", Way::AnotherGrab, {40, 35}},
        {"a move shows the button released", Way::ReleasedUnseen, {40, 35}},
    };
    PlatX11Parent* parent = plat_x11_parent_create(host);
    const auto idle = [] { plat_window_idle(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressOwner owner;
        PlatWindow* window = plat_window_create(parent, 0, 0, 120, 80, &owner);
        ASSERT_NE(window, nullptr);
        const uint32_t child = waitForChild(120, 80);
        ASSERT_EQ(child, window->getNativeId());

        // The press at (30, 40), dragged to c.to.
        client.movePointer(50 + 30, 60 + 40);
        ASSERT_TRUE(waitUntil([&] { return owner.saw(kPlatInputMove); }, idle));
        if (c.way == Way::ReleasedUnseen) {
            // The window counts a press whose release went elsewhere.
            PlatInputEvent down;
            down.kind = kPlatInputButtonDown;
            down.button = kPlatButtonLeft;
            down.where = PlatPoint{30, 40};
            window->deliver(down);
        } else {
            client.button(1, true);
            ASSERT_TRUE(waitUntil([&] { return owner.saw(kPlatInputButtonDown); }, idle));
            client.movePointer(50 + c.to.x, 60 + c.to.y);
            ASSERT_TRUE(waitUntil(
                [&] {
                    const PlatInputEvent* m = owner.last(kPlatInputMove);
                    return m != nullptr && m->where.x == c.to.x && m->where.y == c.to.y;
                },
                idle));
            ASSERT_EQ(window->getButtons(), static_cast<unsigned>(kPlatButtonLeft));
            ASSERT_TRUE(window->hasCapture());
        }
        const PlatPoint left = window->getPointer();
        const size_t from = owner.events.size();

        PatternOwner popupOwner;
        PlatWindow* popup = nullptr;
        switch (c.way) {
        case Way::HostHidden: client.hideWindow(host); break;
        case Way::WindowUnmapped: client.hideWindow(child); break;
        case Way::AnotherGrab:
            popup = plat_window_create_popup(window, 500, 500, 40, 40, &popupOwner);
            ASSERT_NE(popup, nullptr);
            popup->grabInput();
            break;
        case Way::ReleasedUnseen: break;
        }
        if (c.way != Way::ReleasedUnseen) {
            // Heard while the button is still held, the window gone (or its pointer taken).
            EXPECT_TRUE(waitUntil([&] { return owner.count(kPlatInputCaptureLost) == 1; }, idle));
            client.button(1, false);
        }
        switch (c.way) {
        case Way::HostHidden: client.showWindow(host); break;
        case Way::WindowUnmapped: client.showWindow(child); break;
        case Way::AnotherGrab:
            popup->releaseInput();
            delete popup;
            break;
        case Way::ReleasedUnseen: break;
        }
        // Back over the window.
        client.movePointer(50 + 60, 60 + 20);
        EXPECT_TRUE(waitUntil(
            [&] {
                const PlatInputEvent* m = owner.last(kPlatInputMove);
                return m != nullptr && m->where.x == 60 && m->where.y == 20;
            },
            idle));

        std::vector<PlatInputEvent> after(owner.events.begin() + static_cast<std::ptrdiff_t>(from), owner.events.end());
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(owner.count(kPlatInputCaptureLost), 1);
        EXPECT_EQ(after[0].kind, kPlatInputCaptureLost) << "the loss comes first";
        EXPECT_EQ(after[0].where.x, left.x);
        EXPECT_EQ(after[0].where.y, left.y);
        for (const PlatInputEvent& e : after)
            EXPECT_EQ(e.buttons, 0u) << "event kind " << e.kind;
        EXPECT_EQ(window->getButtons(), 0u);
        EXPECT_FALSE(window->hasCapture());
        delete window;
        plat_window_idle();
    }
    plat_x11_parent_destroy(parent);
    EXPECT_TRUE(waitUntil([&] { return client.clientCount() == baseClients; }, nullptr));
}

TEST_F(X11WindowTest, AHostThatDestroysItsWindowFirstCostsNothing)
{
    PlatX11Parent* parent = plat_x11_parent_create(host);
    PatternOwner owner;
    PlatWindow* window = plat_window_create(parent, 0, 0, 120, 80, &owner);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(waitForChild(120, 80), 0u);
    client.destroyWindow(host);
    EXPECT_TRUE(waitUntil([&] { return owner.lost == 1; }, [] { plat_window_idle(); }));
    EXPECT_FALSE(window->isAlive());
    // Painting, cursors and focus on the lost window send nothing; the server stays happy.
    window->invalidate(PlatRect{0, 0, 120, 80});
    window->setCursor(kPlatCursorHand);
    window->setFocus();
    plat_window_idle();
    delete window;
    plat_x11_parent_destroy(parent);
    EXPECT_FALSE(plat_window_display_connected());
    EXPECT_TRUE(waitUntil([&] { return client.clientCount() == baseClients; }, nullptr));
}

} // namespace
