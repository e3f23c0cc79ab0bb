// The window layer's UI (platform/plat_ui.h): windows, timers and text fields made inside the UI scope are served by
// whichever thread is inside it when it pumps, and by no thread outside; what a thread makes outside any scope
// stays its own. Threads inside take turns, and a thread that uses the X11 back end from outside while another is
// inside breaks the contract, which the checked builds count.
#include "platform/plat_textfield.h"
#include "platform/plat_timer.h"
#include "platform/plat_ui.h"
#include "platform/plat_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

class CountingOwner : public PlatWindowOwner {
public:
    bool onWindowInput(PlatWindow&, PlatInputEvent&) override { return false; }
    void onWindowPaint(PlatWindow&, PlatSurface&) override { ++paints; }
    int paints = 0;
};

class QuietListener : public PlatTextFieldListener {
public:
    void onTextFieldEnd(PlatTextField&, bool) override {}
    bool onTextFieldTab(PlatTextField&, bool) override { return false; }
};

std::atomic<int64_t> g_now{0};
int64_t steppedNow()
{
    return g_now.load();
}

void countTick(void* calls)
{
    ++*static_cast<int*>(calls);
}

// Runs body on a thread of its own and waits for it.
template <typename Body>
void onAnotherThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

int g_parent = 0;

} // namespace

TEST(PlatUiScope, WhatTheUiMadeIsServedByWhicheverThreadIsInside)
{
    plat_timer_set_clock(&steppedNow);
    CountingOwner uiOwner;
    CountingOwner ownOwner;
    QuietListener listener;
    PlatWindow* uiWindow = nullptr;
    PlatTextField* uiField = nullptr;
    uint32_t uiTimer = 0;
    int uiTicks = 0;

    // One thread opens (as a host's main thread does)...
    onAnotherThread([&] {
        PlatUiScope ui;
        EXPECT_TRUE(plat_ui_inside());
        uiWindow = plat_window_create(&g_parent, 0, 0, 40, 30, &uiOwner);
        uiField = PlatTextField::create(uiWindow, PlatTextFieldSetup{}, &listener);
        uiTimer = plat_timer_start(10, &countTick, &uiTicks);
    });
    ASSERT_NE(uiWindow, nullptr);
    ASSERT_NE(uiField, nullptr);
    EXPECT_FALSE(plat_ui_inside());

    // ...this thread, outside the scope, has its own window, and serves nothing of the UI's.
    PlatWindow* own = plat_window_create(&g_parent, 0, 0, 20, 20, &ownOwner);
    ASSERT_NE(own, nullptr);
    uiWindow->invalidate(PlatRect{0, 0, 40, 30});
    own->invalidate(PlatRect{0, 0, 20, 20});
    g_now += 10;
    EXPECT_EQ(plat_timer_pump(), 0);
    EXPECT_TRUE(PlatTextField::openFields().empty());
    EXPECT_EQ(plat_window_pump(), 1);
    EXPECT_EQ(ownOwner.paints, 1);
    EXPECT_EQ(uiOwner.paints, 0);

    // ...and another thread drives it (as a host's run loop does): inside the scope it serves the UI's windows,
    // timers and fields, and not this thread's window.
    own->invalidate(PlatRect{0, 0, 20, 20});
    onAnotherThread([&] {
        PlatUiScope ui;
        EXPECT_EQ(plat_window_pump(), 1);
        EXPECT_EQ(plat_timer_pump(), 1);
        EXPECT_EQ(PlatTextField::openFields(), std::vector<PlatTextField*>{uiField});
        EXPECT_EQ(PlatTextField::focusedField(), uiField);
        EXPECT_EQ(plat_window_find_native(nullptr), nullptr); // headless: no window on the display
    });
    EXPECT_EQ(uiOwner.paints, 1);
    EXPECT_EQ(uiTicks, 1);
    EXPECT_EQ(ownOwner.paints, 1);

    // The same thread outside the scope again is on its own.
    EXPECT_EQ(plat_window_pump(), 1);
    EXPECT_EQ(ownOwner.paints, 2);

    // A third thread closes.
    onAnotherThread([&] {
        PlatUiScope ui;
        delete uiField;
        EXPECT_TRUE(PlatTextField::openFields().empty());
        EXPECT_TRUE(plat_timer_stop(uiTimer));
        delete uiWindow;
        EXPECT_EQ(plat_window_pump(), 0);
    });
    delete own;
    plat_timer_set_clock(nullptr);
}

TEST(PlatUiScope, AThreadInsideMayEnterAgain)
{
    PlatUiScope outer;
    const void* ui = plat_ui_current();
    {
        PlatUiScope inner;
        EXPECT_EQ(plat_ui_current(), ui);
    }
    EXPECT_TRUE(plat_ui_inside());
    const void* outside = nullptr;
    onAnotherThread([&] { outside = plat_ui_current(); });
    EXPECT_NE(outside, ui);
}

// Two threads that drive the same UI at once (a host's main thread and its run loop's thread, both calling the
// editor while it shows) take turns: what they share needs no lock of its own, and ThreadSanitizer finds no race.
TEST(ConcurrentPlatUiScope, TwoThreadsDrivingTheUiTakeTurns)
{
    constexpr int kRounds = 300;
    CountingOwner owner;
    PlatWindow* window = nullptr;
    {
        PlatUiScope ui;
        window = plat_window_create(&g_parent, 0, 0, 16, 16, &owner);
    }
    ASSERT_NE(window, nullptr);
    int shared = 0; // plain: only a thread inside the scope touches it
    const auto drive = [&] {
        for (int i = 0; i < kRounds; ++i) {
            PlatUiScope ui;
            ++shared;
            window->invalidate(PlatRect{0, 0, 16, 16});
            EXPECT_EQ(plat_window_pump(), 1);
            CountingOwner passing;
            delete plat_window_create(&g_parent, 0, 0, 4, 4, &passing);
        }
    };
    std::thread first(drive);
    std::thread second(drive);
    first.join();
    second.join();
    PlatUiScope ui;
    EXPECT_EQ(shared, 2 * kRounds);
    EXPECT_EQ(owner.paints, 2 * kRounds);
    delete window;
}

// A thread that uses the display's connection from outside the scope while another thread is inside it is
// counted (in builds with thread checks); inside, or with nobody inside, nothing is.
TEST(PlatUiContract, TheBackEndUsedFromOutsideWhileAnotherThreadIsInsideIsCounted)
{
    const long before = plat_ui_breaches();
    plat_window_dispatch(); // nobody inside
    {
        PlatUiScope ui;
        plat_window_dispatch();
    }
    EXPECT_EQ(plat_ui_breaches(), before);

    std::promise<void> entered;
    std::promise<void> leave;
    std::thread inside([&] {
        PlatUiScope ui;
        entered.set_value();
        leave.get_future().wait();
    });
    entered.get_future().wait();
    plat_window_dispatch();
    const long made = plat_ui_breaches() - before;
    leave.set_value();
    inside.join();
#ifdef NORIX_THREAD_CHECKS
    EXPECT_EQ(made, 1);
#else
    EXPECT_EQ(made, 0);
#endif
    plat_ui_acknowledge(made);
}
