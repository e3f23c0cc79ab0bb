#include "platform/plat_ui.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct UiState {
    std::recursive_mutex lock;
    std::atomic<std::thread::id> inside{}; // the thread inside the scope, none while nobody is
    char token = 0;                        // its address names the shared UI
};

// Never destroyed: an editor may close from the destructor of another static object at unload.
UiState& state()
{
    alignas(UiState) static unsigned char storage[sizeof(UiState)];
    static UiState* s = new (storage) UiState;
    return *s;
}

thread_local int t_depth = 0; // scopes the calling thread is inside
std::atomic<long> g_breaches{0};

} // namespace

PlatUiScope::PlatUiScope()
{
    UiState& s = state();
    s.lock.lock();
    if (t_depth++ == 0)
        s.inside.store(std::this_thread::get_id(), std::memory_order_release);
}

PlatUiScope::~PlatUiScope()
{
    UiState& s = state();
    if (--t_depth == 0)
        s.inside.store(std::thread::id(), std::memory_order_release);
    s.lock.unlock();
}

const void* plat_ui_current()
{
    if (t_depth > 0)
        return &state().token;
    static thread_local char own;
    return &own;
}

bool plat_ui_inside()
{
    return t_depth > 0;
}

long plat_ui_breaches()
{
    return g_breaches.load(std::memory_order_relaxed);
}

void plat_ui_acknowledge(long count)
{
    g_breaches.fetch_sub(count, std::memory_order_relaxed);
}

void plat_ui_expect(const char* where)
{
    if (t_depth > 0 || state().inside.load(std::memory_order_acquire) == std::thread::id())
        return;
    // Counted and named; the call goes on (it was made, and stopping here helps nobody).
    if (g_breaches.fetch_add(1, std::memory_order_relaxed) < 16)
        std::fprintf(stderr, "thread contract: %s ran outside the UI while another thread was inside it\n",
                     where != nullptr ? where : "?");
}

// For the test binaries' check, which finds it whether or not a binary links the window layer.
extern "C" long norixPlatformThreadContractBreaches() noexcept
{
    return plat_ui_breaches();
}
