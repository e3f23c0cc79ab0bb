/*
 * Wraps POSIX threads, C++ locks, a manual-reset event and the monotonic clock behind small
 * functions and opaque handles. A thread object is shared by its creator's handle and the running
 * thread, and whichever lets go last deletes it, so the handle can be released while the thread
 * still runs. Stopping is cooperative: a request only sets a flag, which the thread reads through
 * its thread-local pointer. Sleep deadlines are on the same clock that platMonotonicNanos reads.
 */
#include "platform/plat_thread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

// ---- Threads ----------------------------------------------------------------------------------------------

struct PlatThread {
    PlatThreadProc proc = nullptr;
    void* arg = nullptr;
    int priority = 0;
    bool limitCpus = false;

    std::atomic<int> refs{2}; // the handle and the running thread
    std::atomic<bool> stopRequested{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool hasEnded = false;
};

namespace {
thread_local PlatThread* t_currentThread = nullptr;

void releaseRef(PlatThread* t)
{
    if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete t;
}

void* threadEntry(void* p)
{
    PlatThread* t = static_cast<PlatThread*>(p);
    t_currentThread = t;
    if (t->priority < 0) {
        // One Win32 priority step below normal is about five nice steps here.
        errno = 0;
        // -1 is also a valid nice value, so errno, cleared before the call, tells a failure apart.
        // On Linux the id from gettid applies to this thread alone. A nice value of 0 with
        // priority -2 becomes 0 - 5 * -2 = 10.
        int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (errno == 0)
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice - 5 * t->priority);
    }
    if (t->limitCpus) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0; cpu < 32; ++cpu)
            CPU_SET(cpu, &set);
        (void)pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    }
    t->proc(t->arg);
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        t->hasEnded = true;
    }
    // The running thread still holds its own reference here, so a woken waiter that releases the
    // handle cannot delete the condition variable while it is in use.
    t->ended.notify_all();
    t_currentThread = nullptr;
    releaseRef(t);
    return nullptr;
}
} // namespace

PlatThread* platThreadCreate(PlatThreadProc proc, void* arg, int priority, bool limitToFirst32Cpus)
{
    if (!proc)
        return nullptr;
    PlatThread* t = new (std::nothrow) PlatThread;
    if (!t)
        return nullptr;
    t->proc = proc;
    t->arg = arg;
    t->priority = priority;
    t->limitCpus = limitToFirst32Cpus;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A detached thread is not joined: the system frees its resources when it ends, and
    // platThreadWait relies on hasEnded instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, threadEntry, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread started, so nobody owns the second reference and the object is deleted
        // directly.
        delete t;
        return nullptr;
    }
    return t;
}

bool platThreadWait(PlatThread* t, int timeoutMs)
{
    if (!t)
        return false;
    std::unique_lock<std::mutex> lock(t->mutex);
    if (timeoutMs < 0) {
        t->ended.wait(lock, [t] { return t->hasEnded; });
        return true;
    }
    // The predicate is checked before any waiting, so a thread that has already ended gives true
    // even with a timeout of 0.
    return t->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [t] { return t->hasEnded; });
}

void platThreadRelease(PlatThread* t)
{
    if (t)
        releaseRef(t);
}

bool platThreadIsCurrent(const PlatThread* t) { return t && t == t_currentThread; }

void platThreadRequestStop(PlatThread* t)
{
    if (t)
        t->stopRequested.store(true, std::memory_order_release);
}

bool platThreadStopRequested()
{
    // False on a thread that platThreadCreate did not start, as its pointer is null.
    return t_currentThread && t_currentThread->stopRequested.load(std::memory_order_acquire);
}

// ---- Recursive lock ---------------------------------------------------------------------------------------

struct PlatLock {
    std::recursive_mutex mutex;
};

PlatLock* platLockCreate() { return new (std::nothrow) PlatLock; }
// The owning thread may enter again and must leave as many times; lock must not be null.
void platLockEnter(PlatLock* lock) { lock->mutex.lock(); }
bool platLockTryEnter(PlatLock* lock) { return lock->mutex.try_lock(); }
void platLockLeave(PlatLock* lock) { lock->mutex.unlock(); }
void platLockDestroy(PlatLock* lock) { delete lock; }

// ---- Manual-reset event -----------------------------------------------------------------------------------

struct PlatEvent {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

PlatEvent* platEventCreate(bool initiallySignalled)
{
    PlatEvent* e = new (std::nothrow) PlatEvent;
    if (e)
        e->signalled = initiallySignalled;
    return e;
}

void platEventSet(PlatEvent* e)
{
    if (!e)
        return;
    // Notify under the lock: a waiter that returns may destroy the event at once.
    std::lock_guard<std::mutex> lock(e->mutex);
    e->signalled = true;
    e->changed.notify_all();
}

void platEventReset(PlatEvent* e)
{
    if (!e)
        return;
    std::lock_guard<std::mutex> lock(e->mutex);
    e->signalled = false;
}

PlatWaitResult platEventWait(PlatEvent* e, int timeoutMs)
{
    if (!e)
        return PlatWaitResult::Failed;
    std::unique_lock<std::mutex> lock(e->mutex);
    if (timeoutMs < 0) {
        // Waiting leaves signalled set, so later waits also pass until platEventReset.
        e->changed.wait(lock, [e] { return e->signalled; });
        return PlatWaitResult::Signalled;
    }
    bool set = e->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [e] { return e->signalled; });
    return set ? PlatWaitResult::Signalled : PlatWaitResult::TimedOut;
}

void platEventDestroy(PlatEvent* e) { delete e; }

// ---- Time -------------------------------------------------------------------------------------------------

int64_t platMonotonicNanos()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void platSleepUntil(int64_t deadlineNanos)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadlineNanos / 1000000000);
    ts.tv_nsec = static_cast<long>(deadlineNanos % 1000000000);
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait, and a
    // deadline already past returns at once. 2500000000 splits into 2 s and 500000000 ns.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void platYield() { sched_yield(); }
