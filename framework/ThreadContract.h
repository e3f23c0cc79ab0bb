// The threads the code names. Every entry point's comment starts with its thread contract in square brackets, one
// of these words, optionally followed by a comma and a qualifier ("[main thread, processing stopped]"):
//
//   [main thread]     the host's control thread: creation, set-up, state loads, lifecycle
//   [UI thread]       the thread that runs the editor's windows and their idle pass
//   [audio thread]    the thread inside a block (process and what it calls): no allocation, lock wait or I/O
//   [any thread]      any of them, the audio thread included, at the same time as the others
//   [owning thread]   the one thread that uses the object at a time (whichever it is)
//   [worker thread]   a thread of our own that does one job (a download, an update check)
//
// In builds with NORIX_THREAD_CHECKS (the sanitizer builds and builds without NDEBUG) the entry points that must run on the audio
// thread, or off it, check the calling thread against the block running now and count what breaks the contract,
// rather than stopping the audio thread; the test binaries fail when the count grows. The block runner marks the
// thread inside a block.
//
// The UI thread is the thread that runs the UI an object belongs to (platform/plat_ui.h): for an editor in a host the
// thread inside the window layer's UI scope, whichever it is; for what a thread makes outside any scope (tests, the
// headless rendering of tools) that thread. Objects whose [UI thread] side is checked keep a UiThread.
#pragma once

#include <atomic>
#include <thread>

namespace Norix::ThreadContract {

// [any thread] Breaches counted so far (always 0 without NORIX_THREAD_CHECKS).
long breaches() noexcept;
// [any thread] Takes back count breaches a test made on purpose.
void acknowledge(long count) noexcept;

// The thread inside a block of one effect, for the checks of that effect's entry points.
class BlockThread {
public:
    // [any thread] Counts a breach when an [audio thread] entry point runs on another thread while a block of
    // this effect runs.
    void expectAudio(const char* where) const noexcept;

private:
    friend class BlockScope;
    std::atomic<std::thread::id> thread_{};
};

// [audio thread] Marks the calling thread as inside a block of the effect for the scope.
class BlockScope {
public:
    explicit BlockScope(BlockThread& block) noexcept;
    ~BlockScope();
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;

private:
    BlockThread& block_;
    std::thread::id previous_;
};

// [any thread] Counts a breach when a [main thread] entry point that rebuilds state runs inside a block.
void expectOffAudio(const char* where) noexcept;

// The UI an object belongs to, for the checks of its [UI thread] entry points.
class UiThread {
public:
    // [any thread] The UI the calling thread runs now.
    UiThread() noexcept;
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // [UI thread] From now on the UI the calling thread runs (an object made before its window opened takes the
    // window's UI when it opens).
    void takeCurrent() noexcept;
    // [any thread] True on the thread that runs the UI now.
    bool isCurrent() const noexcept;
    // [any thread] Counts a breach when a [UI thread] entry point runs on a thread that does not run the UI.
    void expectUi(const char* where) const noexcept;

private:
    std::atomic<const void*> ui_;
};

} // namespace Norix::ThreadContract

#if !defined(NORIX_THREAD_CHECKS) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG))
#define NORIX_THREAD_CHECKS 1
#endif

#ifdef NORIX_THREAD_CHECKS
#define NORIX_EXPECT_AUDIO_THREAD(block) (block).expectAudio(__func__)
#define NORIX_EXPECT_OFF_AUDIO_THREAD() ::Norix::ThreadContract::expectOffAudio(__func__)
#define NORIX_EXPECT_UI_THREAD(ui) (ui).expectUi(__func__)
#else
#define NORIX_EXPECT_AUDIO_THREAD(block) ((void)0)
#define NORIX_EXPECT_OFF_AUDIO_THREAD() ((void)0)
#define NORIX_EXPECT_UI_THREAD(ui) ((void)0)
#endif
