/*
 * Checks at run time that code runs on the thread it is meant for, and counts what does not. A
 * block scope leaves two marks while it lives: the effect's running thread, visible to other
 * threads, and a per-thread depth. The audio check reads the first, the off-audio check the
 * second, and the UI check compares UI identities instead.
 */
#include "framework/ThreadContract.h"

#include "platform/plat_ui.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace Norix::ThreadContract {

namespace {

std::atomic<long> g_breaches{0};
thread_local int t_blockDepth = 0;

// fetch_add returns the earlier total, so a message appears while that is below 16; later breaches
// are counted silently.
void count(const char* where, const char* what) noexcept
{
    // Counted and named, never stopped: the audio thread must go on.
    if (g_breaches.fetch_add(1, std::memory_order_relaxed) < 16)
        std::fprintf(stderr, "thread contract: %s %s\n", where != nullptr ? where : "?", what);
}

} // namespace

long breaches() noexcept
{
    return g_breaches.load(std::memory_order_relaxed);
}

void acknowledge(long count) noexcept
{
    g_breaches.fetch_sub(count, std::memory_order_relaxed);
}

// The earlier id is kept so that a nested scope on the same effect hands the mark back to the
// outer one when it ends.
BlockScope::BlockScope(BlockThread& block) noexcept
    : block_(block), previous_(block.thread_.load(std::memory_order_relaxed))
{
    ++t_blockDepth;
    block_.thread_.store(std::this_thread::get_id(), std::memory_order_release);
}

BlockScope::~BlockScope()
{
    block_.thread_.store(previous_, std::memory_order_release);
    --t_blockDepth;
}

void BlockThread::expectAudio(const char* where) const noexcept
{
    // An empty id means no block is running, and then a call from any thread passes.
    const std::thread::id block = thread_.load(std::memory_order_acquire);
    if (block != std::thread::id() && block != std::this_thread::get_id())
        count(where, "ran on another thread while a block ran");
}

void expectOffAudio(const char* where) noexcept
{
    if (t_blockDepth > 0)
        count(where, "ran inside a block");
}

UiThread::UiThread() noexcept : ui_(plat_ui_current()) {}

void UiThread::takeCurrent() noexcept
{
    ui_.store(plat_ui_current(), std::memory_order_relaxed);
}

bool UiThread::isCurrent() const noexcept
{
    return plat_ui_current() == ui_.load(std::memory_order_relaxed);
}

void UiThread::expectUi(const char* where) const noexcept
{
    if (!isCurrent())
        count(where, "ran on a thread that does not run the UI");
}

} // namespace Norix::ThreadContract

// For the test binaries' check, which finds it whether or not a binary links the framework.
extern "C" long norixThreadContractBreaches() noexcept
{
    return Norix::ThreadContract::breaches();
}
