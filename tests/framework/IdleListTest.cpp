/*
 * Checks a list that calls editors' idle methods from one shared 25 ms timer. Time comes from a
 * counter the tests advance by hand, so pumping the timers gives exact results without waiting;
 * some tests skip the timer and run a pass directly. Removal only marks an entry and a later pass
 * drops it, which is why many checks look at the entry count before and after a tick. The last
 * tests use the list from two threads at once.
 */
#include "framework/IPluginEditor.h"
#include "framework/IdleList.h"
#include "platform/plat_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Shared by the tests and not reset between them, so they rely on time differences only. It is
// atomic because lists are also used from other threads.
std::atomic<int64_t> g_now{1000};
int64_t steppedClock() { return g_now.load(); }

// The timers' clock, stepped by hand while the test lives.
class SteppedClock {
public:
    SteppedClock() { plat_timer_set_clock(&steppedClock); }
    ~SteppedClock() { plat_timer_set_clock(nullptr); }
    int step(int ms)
    {
        // Time moves before the pump, so a timer that falls due exactly at the new time already
        // fires. The result is the number of timer calls made.
        g_now += ms;
        return plat_timer_pump();
    }
};

// The call is counted before onIdle runs, so a test can see it even while onIdle is still
// blocking. The flags are atomic because passes may run on another thread.
class FakeEditor : public Norix::IPluginEditor {
public:
    bool isOpen() const override { return open; }
    void idle() override
    {
        ++idleCalls;
        if (onIdle)
            onIdle();
    }
    std::atomic<bool> open{true};
    std::atomic<int> idleCalls{0};
    std::function<void()> onIdle;
};

class IdleListTest : public ::testing::Test {
protected:
    // Declared before the list and so destroyed after it: the list's timer starts and stops under
    // the stepped clock.
    SteppedClock clock;
    Norix::IdleList list;
    FakeEditor a, b;
};

TEST_F(IdleListTest, FirstAddStartsOneTimerOf25ms)
{
    EXPECT_EQ(list.getTimerId(), 0u);
    list.add(&a);
    uint32_t id = list.getTimerId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(plat_timer_interval(id), 25);
    list.add(&b);
    EXPECT_EQ(list.getTimerId(), id);

    EXPECT_EQ(clock.step(24), 0);
    EXPECT_EQ(a.idleCalls, 0);
    EXPECT_EQ(clock.step(1), 1); // one timer, one call
    EXPECT_EQ(a.idleCalls, 1);
    EXPECT_EQ(b.idleCalls, 1);
    // 100 ms cover four periods but bring only one call.
    EXPECT_EQ(clock.step(100), 1); // missed periods are not made up
    EXPECT_EQ(a.idleCalls, 2);
}

TEST_F(IdleListTest, RemovedEntryGoesAtNextTickAndEmptyListStopsTimer)
{
    list.add(&a);
    uint32_t id = list.getTimerId();
    list.remove(&a);
    // The entry is only marked so far; the next pass takes it out.
    EXPECT_EQ(list.getEntryCount(), 1);
    clock.step(25);
    EXPECT_EQ(a.idleCalls, 0);
    EXPECT_EQ(list.getEntryCount(), 0);
    EXPECT_EQ(list.getTimerId(), id);
    // The pass before dropped the last entry but kept the timer. This one finds the list empty and
    // stops it.
    clock.step(25);
    EXPECT_EQ(list.getTimerId(), 0u);
    EXPECT_FALSE(plat_timer_running(id));
    EXPECT_EQ(clock.step(25), 0);

    list.add(&a); // starts again
    EXPECT_NE(list.getTimerId(), 0u);
    clock.step(25);
    EXPECT_EQ(a.idleCalls, 1);
}

TEST_F(IdleListTest, ClosedEditorStaysButGetsNoIdle)
{
    a.open = false;
    list.add(&a);
    list.add(&b);
    clock.step(25);
    clock.step(25);
    EXPECT_EQ(a.idleCalls, 0);
    EXPECT_EQ(b.idleCalls, 2);
    EXPECT_EQ(list.getEntryCount(), 2);
    // Whether an editor is open is asked at each pass, so reopening is enough and no new add is
    // needed.
    a.open = true;
    clock.step(25);
    EXPECT_EQ(a.idleCalls, 1);
}

TEST_F(IdleListTest, ClientAddedTwiceGetsTwoCallsAndOneRemoveMarksBoth)
{
    list.add(&a);
    list.add(&b);
    list.add(&a);
    list.add(nullptr); // ignored
    EXPECT_EQ(list.getEntryCount(), 3);
    list.tick();
    EXPECT_EQ(a.idleCalls, 2);
    EXPECT_EQ(b.idleCalls, 1);
    list.remove(&a);
    // Both entries of a are dropped here, leaving b alone of the three.
    list.tick();
    EXPECT_EQ(a.idleCalls, 2);
    EXPECT_EQ(b.idleCalls, 2);
    EXPECT_EQ(list.getEntryCount(), 1);
}

TEST_F(IdleListTest, IdleMayAddAndRemoveClientsDuringThePass)
{
    // Destroyed before the fixture's list, so the list must not hold it when the test ends; the
    // clear below sees to that.
    FakeEditor c;
    list.add(&a);
    list.add(&b);
    // a removes b (not yet reached in this pass) and registers c behind the walk.
    a.onIdle = [&] {
        list.remove(&b);
        list.add(&c);
        a.onIdle = nullptr;
    };
    list.tick();
    EXPECT_EQ(b.idleCalls, 0); // a removed entry is never called again, even later in the same pass
    // c was added behind the walk, yet the same pass still reaches it.
    EXPECT_EQ(c.idleCalls, 1);
    list.tick();
    EXPECT_EQ(list.getEntryCount(), 2);
    EXPECT_EQ(a.idleCalls, 2);
    EXPECT_EQ(c.idleCalls, 2);

    // An idle call that clears the list ends the pass safely.
    a.onIdle = [&] { list.clear(); };
    list.tick();
    EXPECT_EQ(list.getEntryCount(), 0);
    EXPECT_EQ(list.getTimerId(), 0u);
    // Still 2: the clear came from a's call, before the walk got to c.
    EXPECT_EQ(c.idleCalls, 2);
}

TEST_F(IdleListTest, ClearStopsTimerAndDestructionStopsIt)
{
    list.add(&a);
    uint32_t id = list.getTimerId();
    list.clear();
    EXPECT_EQ(list.getEntryCount(), 0);
    EXPECT_FALSE(plat_timer_running(id));
    EXPECT_EQ(clock.step(25), 0);

    // Keeps the id outside the block, so the timer can still be asked about once its list is gone.
    uint32_t other = 0;
    {
        Norix::IdleList local;
        local.add(&b);
        other = local.getTimerId();
        EXPECT_TRUE(plat_timer_running(other));
    }
    EXPECT_FALSE(plat_timer_running(other));
    EXPECT_EQ(clock.step(25), 0);
}

TEST_F(IdleListTest, TimerRunsOnTheThreadOfTheFirstRegistration)
{
    // The first add starts the timer, so it belongs to this short-lived thread and pumping from
    // the test's thread finds nothing to run.
    std::thread([&] { list.add(&a); }).join();
    g_now += 25;
    EXPECT_EQ(plat_timer_pump(), 0); // not this thread's timer
    EXPECT_EQ(a.idleCalls, 0);
    list.clear();
}

TEST(IdleListGlobal, OneListForTheLibrary)
{
    EXPECT_EQ(&Norix::getIdleList(), &Norix::getIdleList());
}

// A tick on one thread while another thread's pass holds the list does nothing and does not wait.
TEST(ConcurrentIdleList, TickWhileListIsBusyDoesNothing)
{
    SteppedClock clock;
    Norix::IdleList list;
    FakeEditor a;
    std::atomic<bool> inIdle{false}, release{false};
    // Holds the pass open: inIdle reports that it has started, and release lets it finish.
    a.onIdle = [&] {
        inIdle = true;
        while (!release)
            std::this_thread::yield();
    };
    list.add(&a);
    std::thread busy([&] { list.tick(); });
    while (!inIdle)
        std::this_thread::yield();
    // release is set only after this call, so a tick that waited for the list would hang the test
    // here.
    list.tick();
    EXPECT_EQ(a.idleCalls, 1);
    release = true;
    busy.join();
    a.onIdle = nullptr;
    list.tick();
    EXPECT_EQ(a.idleCalls, 2);
}

// Editors open and close on another thread while the timer's thread keeps ticking.
TEST(ConcurrentIdleList, RegistrationsFromAnotherThreadWhileTicking)
{
    SteppedClock clock;
    Norix::IdleList list;
    FakeEditor editors[4];
    // Stays registered throughout, so the list does not run empty and the timer remains with this
    // thread.
    list.add(&editors[0]);
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int round = 0; round < 300; ++round) {
            // Rounds 0, 1, 2, 3 pick editors 1, 2, 3, 1, and editor 0 is left alone.
            FakeEditor& e = editors[1 + round % 3];
            list.add(&e);
            list.remove(&e);
        }
        done = true;
    });
    while (!done) {
        // A full period per turn, so the timer is due at each pump.
        g_now += 25;
        plat_timer_pump();
    }
    other.join();
    // Drops entries that were marked after the last pump, leaving only editor 0.
    list.tick();
    EXPECT_EQ(list.getEntryCount(), 1);
    EXPECT_GT(editors[0].idleCalls, 0);
    // The editors are destroyed before the list, so it must let go of them first.
    list.clear();
}

} // namespace
