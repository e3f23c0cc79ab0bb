/*
 * Exercises the lock, event, worker and thread-function wrappers, mostly with real threads. A lock
 * is created before its first entry and destroyed after its last leave. Tests hand results between
 * threads through joins, events or atomics, and sleeps only make a wrong order likely to show.
 * Locals captured by reference must outlive the thread that uses them, so those tests join, wait
 * or destroy the worker first.
 */
#include "core/CoreThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Core::Threads;

namespace {
int64_t elapsedMs(std::chrono::steady_clock::time_point since)
{
    // The steady clock does not jump when the system time is changed. The cast drops fractions, so
    // 29.9 ms counts as 29.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}
} // namespace

TEST(CriticalSectionTest, EntryIsRecursiveForTheOwner)
{
    CriticalSection lock;
    lock.create();
    lock.enter();
    EXPECT_TRUE(lock.tryEnter());
    // Each successful entry, tryEnter included, needs its own leave before another thread can get
    // in.
    lock.leave();
    lock.leave();
    lock.destroy();
    EXPECT_FALSE(lock.isCreated());
    EXPECT_FALSE(lock.tryEnter()) << "a destroyed lock is never entered";
}

TEST(ConcurrentCriticalSectionTest, TryEnterFromAnotherThreadFailsAtOnceWhileHeld)
{
    CriticalSection lock;
    lock.create();
    lock.enter();
    // Starts as true so that the false checked below must come from the thread. A plain bool is
    // enough because it is read only after join.
    bool entered = true;
    // The attempt needs a second thread, since the owner itself would be let in again.
    std::thread other([&] { entered = lock.tryEnter(); });
    other.join();
    EXPECT_FALSE(entered);
    lock.leave();

    std::thread again([&] {
        entered = lock.tryEnter();
        if (entered)
            lock.leave();
    });
    again.join();
    EXPECT_TRUE(entered);
    lock.destroy();
}

TEST(ConcurrentCriticalSectionTest, GuardsSharedCounter)
{
    CriticalSection lock;
    lock.create();
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            // The counter is a plain int, so without this guard increments from the two threads
            // could be lost and the sum could fall below 20000.
            ScopedLock guard(lock);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
    lock.destroy();
}

TEST(ThreadEventTest, SetBeforeWaitReturnsAtOnceEveryTime)
{
    ThreadEvent event;
    EXPECT_FALSE(event.isSignalled());
    event.set();
    // A wait does not reset the event; once set, it lets every later wait through.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(event.wait());
}

TEST(ConcurrentThreadEventTest, WaitReturnsWhenAnotherThreadSets)
{
    ThreadEvent event;
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        EXPECT_TRUE(event.wait());
        released = true;
    });
    // Gives the waiter time to reach its wait. A wait that returned too early would have set the
    // flag by now.
    sleep(20);
    EXPECT_FALSE(released.load());
    event.set();
    waiter.join();
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(event.wait());
}

TEST(ConcurrentWorkerThreadTest, RunsTaskAndJoins)
{
    std::atomic<int> runs{0};
    WorkerThread worker([&] { ++runs; }, 0);
    EXPECT_TRUE(worker.isRunning());
    worker.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(worker.isOtherThread());
}

TEST(ConcurrentWorkerThreadTest, JoinFromInsideTheTaskDoesNotWaitForItself)
{
    ThreadEvent done;
    WorkerThread* worker = nullptr;
    std::atomic<bool> wasOther{true};
    ThreadEvent ready;
    worker = new WorkerThread(
        [&] {
            // The thread may start before the new expression's result is stored in the worker
            // variable. This wait holds the task back until the pointer can be read.
            ready.wait();
            wasOther = worker->isOtherThread();
            // Waiting here for its own end would block the thread forever, so join has to return
            // at once.
            worker->join();
            done.set();
        },
        0);
    ready.set();
    EXPECT_TRUE(done.wait());
    // The join inside the task waited for nothing, so the thread may still be finishing after done
    // is set.
    worker->join();
    delete worker;
    EXPECT_FALSE(wasOther.load());
}

TEST(ConcurrentWorkerThreadTest, SelfDeletingWorkerFreesItself)
{
    // Under AddressSanitizer a worker that did not free itself shows up as a leak, one freed twice as an error.
    // The task shares the event, so that the event lives until the worker has destroyed its task.
    auto finished = std::make_shared<ThreadEvent>();
    auto taskGone = std::make_shared<ThreadEvent>();
    // Reports the moment the last shared reference goes away, which makes the destruction of the
    // task visible to the test.
    struct SetOnDestruction {
        std::shared_ptr<ThreadEvent> event;
        ~SetOnDestruction() { event->set(); }
    };
    std::shared_ptr<SetOnDestruction> guard(new SetOnDestruction{taskGone});
    new WorkerThread([finished, guard] { finished->set(); }, WorkerThread::kDeleteWhenDone);
    // The test gives up its own reference so that the task's copy can be the last. If it were
    // kept, taskGone would not be set and the wait below would not return.
    guard.reset();
    EXPECT_TRUE(finished->wait());
    EXPECT_TRUE(taskGone->wait()) << "the worker destroyed its task when it deleted itself";
}

TEST(ConcurrentWorkerThreadTest, DeletingAWorkerWhoseTaskStillRunsWaitsForIt)
{
    std::atomic<bool> finished{false};
    {
        // The inner scope destroys the worker while its task is probably still asleep. The
        // destructor has to wait, because the task writes to a local of this test.
        WorkerThread worker(
            [&] {
                sleep(30);
                finished = true;
            },
            0);
    }
    EXPECT_TRUE(finished.load());
}

namespace {
uint32_t countUntilStopped(void* p)
{
    auto* iterations = static_cast<std::atomic<int>*>(p);
    // The loop has no other end than a stop request, so the routine must keep asking for one.
    while (!stopRequested()) {
        ++*iterations;
        sleep(1);
    }
    return 7;
}

uint32_t setFlag(void* p)
{
    static_cast<std::atomic<bool>*>(p)->store(true);
    return 0;
}
} // namespace

TEST(ConcurrentThreadFunctionsTest, CreateWaitAndClose)
{
    std::atomic<bool> ran{false};
    // The address travels as void* and is cast back in setFlag, so it must point to a
    // std::atomic<bool>, and that object must live until the thread has ended.
    ThreadHandle thread = createThread(&setFlag, &ran, kThreadPriorityBelowNormal);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(waitForThread(thread), WaitResult::Ended);
    EXPECT_EQ(waitForThread(thread), WaitResult::Ended) << "an ended thread can be waited for again";
    EXPECT_TRUE(ran.load());
    closeHandle(thread);
    closeHandle(nullptr);
    EXPECT_EQ(waitForThread(nullptr), WaitResult::Failed);
}

TEST(ConcurrentThreadFunctionsTest, KillThreadStopsCooperativelyAndJoins)
{
    std::atomic<int> iterations{0};
    ThreadHandle thread = createThread(&countUntilStopped, &iterations, 0);
    ASSERT_NE(thread, nullptr);
    // Makes sure the routine is really looping. Stopped before its first step, it would leave an
    // unchanged counter that proves nothing.
    while (iterations.load() < 3)
        sleep(1);
    killThread(thread);
    const int after = iterations.load();
    sleep(10);
    EXPECT_EQ(iterations.load(), after) << "the routine has returned when killThread returns";
    EXPECT_FALSE(stopRequested()) << "only the stopped thread sees the request";
}

TEST(SleepTest, NonPositiveReturnsAtOnceAndPositiveWaitsAtLeastThatLong)
{
    auto start = std::chrono::steady_clock::now();
    sleep(0);
    sleep(-5);
    // The bound is loose to allow for a busy machine, yet it catches a negative time taken as a
    // huge unsigned one.
    EXPECT_LT(elapsedMs(start), 500);
    start = std::chrono::steady_clock::now();
    sleep(30);
    EXPECT_GE(elapsedMs(start), 30);
}
