// The UI of the window layer, and the thread that runs it.
//
// Hosts drive a plug-in's editor from threads of their own choosing: they open and close it on one thread (their
// main thread) and may drive it (effEditIdle, the VST 3 run loop's timer and file-descriptor handlers, keys, the
// wheel) from another, and some call the same handler from both at once while the editor shows or hides. So the
// editor's windows, their X11 connection, its timers and its text fields do not belong to a thread: they belong to
// the UI, and whichever thread enters the UI runs it.
//
//     { PlatUiScope ui; ...open, idle, close, keys... } // every editor entry point a host calls
//
// A PlatUiScope waits until no other thread is inside, then makes the calling thread the UI thread until it ends;
// a thread inside may enter again. Windows, timers and text fields made inside belong to the UI, and the pumps
// (plat_window_pump, plat_timer_pump) serve them on whichever thread is inside when it pumps. What a thread makes
// outside any scope (tests, the headless rendering of tools) belongs to that thread alone and is pumped by it
// alone.
//
// Thread contract: for the window layer, "[UI thread]" (framework/ThreadContract.h) is the thread inside the UI
// scope, or, for what a thread made outside, that thread. The UI lock is the outermost lock of the editor: nothing
// holds another lock of ours while it enters. In builds with thread checks (sanitizer builds, builds without
// NDEBUG) the X11 back end checks every call against the contract and counts what breaks it: a call from a
// thread outside the scope while another thread is inside it. The test binaries fail when the count grows.
#pragma once

#if !defined(NORIX_THREAD_CHECKS) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG))
#define NORIX_THREAD_CHECKS 1
#endif

// [any thread] Enters the UI for the life of the object (waits while another thread is inside).
class PlatUiScope {
public:
    PlatUiScope();
    ~PlatUiScope();
    PlatUiScope(const PlatUiScope&) = delete;
    PlatUiScope& operator=(const PlatUiScope&) = delete;
};

// [any thread] The UI the calling thread runs now: inside a scope the one shared UI of the process, elsewhere a
// UI of the thread's own. Whatever the window layer makes remembers it; a pump serves only what matches.
const void* plat_ui_current();
// [any thread] True while the calling thread is inside a PlatUiScope.
bool plat_ui_inside();

// [any thread] Breaches of the UI contract counted so far (always 0 without NORIX_THREAD_CHECKS), and the taking
// back of those a test made on purpose.
long plat_ui_breaches();
void plat_ui_acknowledge(long count);
// [any thread] Counts a breach when another thread is inside the UI and the calling thread is not.
void plat_ui_expect(const char* where);

#ifdef NORIX_THREAD_CHECKS
#define PLAT_EXPECT_UI_THREAD() plat_ui_expect(__func__)
#else
#define PLAT_EXPECT_UI_THREAD() ((void)0)
#endif
