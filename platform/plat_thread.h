// Threads, recursive locks, manual-reset events and sleeping, for the Core threading layer.
#pragma once

#include <cstdint>

// ---- Threads ----------------------------------------------------------------------------------------------
// A thread handle stays valid after the thread has ended, until platThreadRelease; it can be waited for any
// number of times.
struct PlatThread;
using PlatThreadProc = uint32_t (*)(void* arg);

// Starts proc(arg) at once. priority < 0 runs the thread below normal priority (a higher nice value);
// limitToFirst32Cpus restricts it to processors 0..31. Returns null when no thread could be created.
PlatThread* platThreadCreate(PlatThreadProc proc, void* arg, int priority, bool limitToFirst32Cpus);
// Waits until the thread's routine has returned; timeoutMs < 0 waits without limit. True when it has ended.
bool platThreadWait(PlatThread* thread, int timeoutMs);
// Gives up the handle; a running thread goes on and cleans up after itself.
void platThreadRelease(PlatThread* thread);
// True when called on that thread.
bool platThreadIsCurrent(const PlatThread* thread);
// Cooperative stop: sets a flag that the thread's routine reads through platThreadStopRequested().
void platThreadRequestStop(PlatThread* thread);
// True on a thread started by platThreadCreate whose stop has been requested.
bool platThreadStopRequested();

// ---- Recursive lock ---------------------------------------------------------------------------------------
struct PlatLock;
PlatLock* platLockCreate();
void platLockEnter(PlatLock* lock);
bool platLockTryEnter(PlatLock* lock);   // never blocks
void platLockLeave(PlatLock* lock);
void platLockDestroy(PlatLock* lock);

// ---- Manual-reset event -----------------------------------------------------------------------------------
struct PlatEvent;
enum class PlatWaitResult { Signalled, TimedOut, Failed };
PlatEvent* platEventCreate(bool initiallySignalled);
void platEventSet(PlatEvent* event);
void platEventReset(PlatEvent* event);
// timeoutMs < 0 waits without limit. A null event fails at once.
PlatWaitResult platEventWait(PlatEvent* event, int timeoutMs);
void platEventDestroy(PlatEvent* event);

// ---- Time -------------------------------------------------------------------------------------------------
int64_t platMonotonicNanos();
// Sleeps until the monotonic clock reaches deadlineNanos (returns at once when it has).
void platSleepUntil(int64_t deadlineNanos);
// Offers the rest of the time slice to other threads.
void platYield();
