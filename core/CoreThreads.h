// Locks, one-shot events and worker threads: the threading layer every subsystem uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct PlatThread;

namespace Core::Threads {

// Thread priorities as the callers pass them (relative to normal).
constexpr int kThreadPriorityNormal = 0;
constexpr int kThreadPriorityBelowNormal = -1;

// A recursive lock held through one pointer. Owners embed it as a member and call create() and destroy()
// from their constructor and destructor. tryEnter() never blocks, so the audio thread may use it.
class CriticalSection {
public:
    void create();              // [any thread]
    void enter();               // [any thread] waits; recursive for the owning thread
    bool tryEnter();            // [any thread, audio thread too] true when entered, never waits
    void leave();               // [any thread]
    void destroy();             // [any thread]
    bool isCreated() const { return impl_ != nullptr; }

private:
    void* impl_ = nullptr;
};

// Scoped enter/leave of a CriticalSection.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& lock) : lock_(lock) { lock_.enter(); }
    ~ScopedLock() { lock_.leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& lock_;
};

// The threads inside a stretch of code now, for code that several threads run at once and that must tell its own
// thread's doings from the others' ("is this thread applying a value?"), without a lock or an allocation. A thread
// marks itself on the way in and takes the mark back on the way out; a thread that enters again while marked takes
// another mark. At most kSlots marks at once: a thread beyond them goes unmarked. [any thread]
class ThreadMarks {
public:
    static constexpr int kSlots = 16;

    // Marks the calling thread; false (unmarked) when every slot is taken.
    bool enter() noexcept
    {
        const std::thread::id self = std::this_thread::get_id();
        for (std::atomic<std::thread::id>& slot : slots_) {
            std::thread::id none;
            if (slot.compare_exchange_strong(none, self))
                return true;
        }
        return false;
    }
    // Takes back one mark of the calling thread.
    void leave() noexcept
    {
        const std::thread::id self = std::this_thread::get_id();
        for (std::atomic<std::thread::id>& slot : slots_) {
            std::thread::id mine = self;
            if (slot.compare_exchange_strong(mine, std::thread::id()))
                return;
        }
    }
    // True while the calling thread is marked.
    bool holdsCurrent() const noexcept
    {
        const std::thread::id self = std::this_thread::get_id();
        for (const std::atomic<std::thread::id>& slot : slots_)
            if (slot.load() == self)
                return true;
        return false;
    }

    // The calling thread marked for the scope.
    class Scope {
    public:
        explicit Scope(ThreadMarks& marks) noexcept : marks_(marks), entered_(marks.enter()) {}
        ~Scope()
        {
            if (entered_)
                marks_.leave();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ThreadMarks& marks_;
        bool entered_;
    };

private:
    std::atomic<std::thread::id> slots_[kSlots] = {};
};

// A one-shot latch: once set(), every wait() returns at once. A user that needs to wait again makes a new one.
class ThreadEvent {
public:
    ThreadEvent();
    virtual ~ThreadEvent();
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void set();                 // [any thread]
    // [any thread] Waits until set(). Returns true when the event is set, false when the wait failed
    // (for instance when the event could not be created); a failed wait is never reported as set.
    bool wait();
    bool isSignalled() const;

private:
    struct Handles;
    Handles* handles_ = nullptr;
    std::atomic<bool> signalled_{false};
};

// Runs one task on its own thread, below normal priority. With flags bit 0 set the object deletes itself when
// the task returns; otherwise its owner joins and deletes it.
class WorkerThread {
public:
    enum Flags : int32_t { kDeleteWhenDone = 1 };

    WorkerThread(std::function<void()> task, int flags);
    // Closes the handle. An owner normally joins first; should the task still be running, the destructor waits
    // for it rather than free what the task is using (unless called from the task itself).
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void join();                // waits for the task to end, unless called on the worker thread itself
    bool isOtherThread() const; // true when called on a thread other than the worker
    bool isRunning() const { return thread_ != nullptr; }

private:
    static uint32_t threadProc(void* self);

    PlatThread* thread_ = nullptr;
    std::function<void()> task_;
    int32_t flags_ = 0;
    // Held while the constructor runs, so that a self-deleting worker never deletes a half-built object.
    std::mutex constructing_;
};

using ThreadHandle = PlatThread*;
using ThreadProc = uint32_t (*)(void* parameter);

enum class WaitResult { Ended, Failed };

// Starts start(parameter) at once; null when no thread could be created.
ThreadHandle createThread(ThreadProc start, void* parameter, int priority);
// There is no safe way to terminate a thread: this asks it to stop (see stopRequested), waits until its routine
// has returned and closes the handle. Thread routines that may be stopped poll stopRequested().
void killThread(ThreadHandle thread);
// True on a thread whose stop has been asked for by killThread.
bool stopRequested();
void closeHandle(ThreadHandle thread);
WaitResult waitForThread(ThreadHandle thread);
// Sleeps at least that many milliseconds, until the absolute deadline now + ms; returns at once for ms <= 0.
void sleep(int milliseconds);

} // namespace Core::Threads
