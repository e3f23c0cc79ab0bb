// A window of a frame on an X server of the test's own, for the native stand-ins drawn beside it (menus, message
// boxes, text fields): the server, a client playing host and user, the host's top-level window and a window on
// the display under it. The user's part runs on a thread of its own while the UI thread sits in a modal loop.
#pragma once

#include "platform/plat_window.h"
#include "tests/support/x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace TestX11 {

inline constexpr uint32_t kKsEscape = 0xff1b;
inline constexpr uint32_t kKsReturn = 0xff0d;
inline constexpr uint32_t kKsTab = 0xff09;

class StandInTest : public ::testing::Test {
protected:
    class QuietOwner : public PlatWindowOwner {
    public:
        bool onWindowInput(PlatWindow&, PlatInputEvent&) override { return false; }
        void onWindowPaint(PlatWindow&, PlatSurface&) override {}
    };

    void SetUp() override
    {
        std::string error;
        if (!server.start(error))
            GTEST_SKIP() << "no X server for this test: " << error;
        ASSERT_TRUE(client.connect());
        host = client.createTopLevel(50, 60, 400, 300);
        parent = plat_x11_parent_create(host);
        window = plat_window_create(parent, 0, 0, 200, 100, &owner);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        delete window;
        plat_x11_parent_destroy(parent);
    }

    // Runs ui on this (the UI) thread while user plays the user's part on a thread of its own. The user starts once
    // the windows of an earlier menu or box have gone from the display (their end reaches the server on the UI's
    // connection, in its own time), so every window the user finds is one that ui shows; when they stay, ui does
    // not run and the test fails.
    template <typename Result>
    Result runWithUser(const std::function<Result()>& ui, const std::function<void()>& user)
    {
        if (!waitUntil([&] { return topLevels(true).empty() && topLevels(false).empty(); }, nullptr)) {
            ADD_FAILURE() << "the windows of an earlier menu or box stay on the display";
            return Result{};
        }
        std::thread thread(user);
        const Result result = ui();
        thread.join();
        return result;
    }

    // The viewable top-level windows that are (or are not) override-redirect, in stacking order.
    std::vector<uint32_t> topLevels(bool overrideRedirect)
    {
        std::vector<uint32_t> found;
        for (uint32_t w : client.viewableTopLevels())
            if (client.overrideRedirect(w) == overrideRedirect && w != host)
                found.push_back(w);
        return found;
    }
    // True once the pixel at (x, y) of window w (width pixels wide, height high) shows colour (0xRRGGBB).
    bool waitForPixel(uint32_t w, int width, int height, int x, int y, uint32_t colour)
    {
        return waitUntil(
            [&] {
                const std::vector<uint32_t> pixels = client.pixels(w, width, height);
                return !pixels.empty() && pixels[static_cast<size_t>(y) * width + x] == colour;
            },
            nullptr);
    }

    XvfbServer server;
    Client client;
    uint32_t host = 0;
    PlatX11Parent* parent = nullptr;
    QuietOwner owner;
    PlatWindow* window = nullptr;
};

} // namespace TestX11
