/*
 * Locks, a latch and threads are thin layers over the platform calls, each holding an opaque
 * handle. A CriticalSection must be created before it is entered and destroyed after its last
 * leave. A WorkerThread starts its thread from the constructor; threadProc runs the task and then
 * either deletes the object or leaves that to the owner. Stopping a thread is a request followed
 * by a wait, so it depends on the routine returning.
 */
#include "core/CoreThreads.h"

#include "platform/plat_thread.h"

#include <new>

namespace Core::Threads {

// ---- CriticalSection --------------------------------------------------------------------------------------

void CriticalSection::create()
{
    // A second create() keeps the existing lock, so threads already using it are not split across
    // two.
    if (!impl_)
        impl_ = platLockCreate();
}

void CriticalSection::enter() { platLockEnter(static_cast<PlatLock*>(impl_)); }

bool CriticalSection::tryEnter() { return impl_ && platLockTryEnter(static_cast<PlatLock*>(impl_)); }

void CriticalSection::leave() { platLockLeave(static_cast<PlatLock*>(impl_)); }

void CriticalSection::destroy()
{
    platLockDestroy(static_cast<PlatLock*>(impl_));
    // Clearing the pointer makes isCreated() false and lets create() be called again.
    impl_ = nullptr;
}

// ---- ThreadEvent ------------------------------------------------------------------------------------------

struct ThreadEvent::Handles {
    PlatEvent* event = nullptr; // manual reset, never reset: a one-shot latch
};

ThreadEvent::ThreadEvent()
{
    handles_ = new (std::nothrow) Handles;
    if (handles_)
        handles_->event = platEventCreate(false);
}

ThreadEvent::~ThreadEvent()
{
    if (handles_)
        platEventDestroy(handles_->event);
    delete handles_;
}

void ThreadEvent::set()
{
    // The flag is stored before the event is set, and its release pairs with the acquire in
    // isSignalled(): a thread that sees true also sees what was written before set().
    signalled_.store(true, std::memory_order_release);
    if (handles_)
        platEventSet(handles_->event);
}

bool ThreadEvent::isSignalled() const { return signalled_.load(std::memory_order_acquire); }

bool ThreadEvent::wait()
{
    if (isSignalled())
        return true;
    PlatEvent* event = handles_ ? handles_->event : nullptr;
    for (;;) {
        switch (platEventWait(event, 50)) {
        case PlatWaitResult::Signalled:
            return true;
        // A timeout is no result: the loop yields and waits again until the event is signalled or
        // the wait fails.
        case PlatWaitResult::TimedOut:
            platYield();
            break;
        case PlatWaitResult::Failed:
            return false;
        }
    }
}

// ---- WorkerThread -----------------------------------------------------------------------------------------

WorkerThread::WorkerThread(std::function<void()> task, int flags) : task_(std::move(task)), flags_(flags)
{
    // The new thread may finish its task before thread_ is assigned. A self-deleting worker takes
    // this mutex before its delete, so it waits for the constructor body to end.
    std::lock_guard<std::mutex> constructing(constructing_);
    thread_ = platThreadCreate(&WorkerThread::threadProc, this, kThreadPriorityBelowNormal, true);
}

WorkerThread::~WorkerThread()
{
    if (thread_) {
        // A self-deleting worker runs this destructor on its own thread, where waiting for itself
        // would never end.
        if (!platThreadIsCurrent(thread_))
            platThreadWait(thread_, -1);
        platThreadRelease(thread_);
    }
}

uint32_t WorkerThread::threadProc(void* p)
{
    WorkerThread* self = static_cast<WorkerThread*>(p);
    // Read before the task runs, so the decision to delete needs no member afterwards.
    const bool deleteWhenDone = (self->flags_ & kDeleteWhenDone) != 0;
    if (self->task_)
        self->task_();
    if (deleteWhenDone) {
        { std::lock_guard<std::mutex> constructed(self->constructing_); }
        // The block above has already released the mutex, which must not be held when it is
        // destroyed with the object.
        delete self;
    }
    return 0;
}

void WorkerThread::join()
{
    if (thread_ && !platThreadIsCurrent(thread_))
        platThreadWait(thread_, -1);
}

bool WorkerThread::isOtherThread() const { return !platThreadIsCurrent(thread_); }

// ---- Free functions ---------------------------------------------------------------------------------------

ThreadHandle createThread(ThreadProc start, void* parameter, int priority)
{
    return platThreadCreate(start, parameter, priority, true);
}

void killThread(ThreadHandle thread)
{
    if (!thread)
        return;
    platThreadRequestStop(thread);
    // A thread may stop itself: it skips the wait, but its handle is still released and must not
    // be used again.
    if (!platThreadIsCurrent(thread))
        platThreadWait(thread, -1);
    platThreadRelease(thread);
}

bool stopRequested() { return platThreadStopRequested(); }

void closeHandle(ThreadHandle thread) { platThreadRelease(thread); }

WaitResult waitForThread(ThreadHandle thread)
{
    // A thread waiting for itself would hang, so that is reported as Failed. The handle stays open
    // in either case.
    if (!thread || platThreadIsCurrent(thread))
        return WaitResult::Failed;
    platThreadWait(thread, -1);
    return WaitResult::Ended;
}

void sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // The cast widens before multiplying: 3000 ms is 3,000,000,000 ns, already too much for a
    // 32-bit int.
    platSleepUntil(platMonotonicNanos() + static_cast<int64_t>(milliseconds) * 1000000);
}

} // namespace Core::Threads
