#include "platform/plat_timer.h"

#include "platform/plat_ui.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct Timer {
    uint32_t id;
    const void* owner; // the UI that started it (plat_ui_current)
    int interval;
    int64_t due;
    PlatTimerProc proc;
    void* context;
};

struct Registry {
    std::mutex lock;
    std::vector<Timer> timers; // in start order
    uint32_t nextId = 1;
};

// Never destroyed: timers may be stopped from destructors of other static objects at unload. It lives in static
// storage, and its list gives its memory back when it empties, so a library that is loaded and unloaded again and
// again leaves nothing behind on the heap.
Registry& registry()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* r = new (storage) Registry;
    return *r;
}

std::atomic<PlatClockProc> g_clock{nullptr};

int64_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

int64_t plat_timer_now()
{
    PlatClockProc clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : monotonicMs();
}

void plat_timer_set_clock(PlatClockProc clock)
{
    g_clock.store(clock, std::memory_order_release);
}

uint32_t plat_timer_start(int intervalMs, PlatTimerProc proc, void* context)
{
    if (proc == nullptr || intervalMs < 1)
        return 0;
    int64_t now = plat_timer_now();
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    uint32_t id = r.nextId++;
    if (r.nextId == 0)
        r.nextId = 1;
    r.timers.push_back(Timer{id, plat_ui_current(), intervalMs, now + intervalMs, proc, context});
    return id;
}

bool plat_timer_stop(uint32_t id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.timers.begin(); it != r.timers.end(); ++it) {
        if (it->id == id) {
            r.timers.erase(it);
            if (r.timers.empty())
                std::vector<Timer>().swap(r.timers);
            return true;
        }
    }
    return false;
}

bool plat_timer_running(uint32_t id)
{
    return plat_timer_interval(id) > 0;
}

int plat_timer_interval(uint32_t id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const Timer& t : r.timers) {
        if (t.id == id)
            return t.interval;
    }
    return 0;
}

int plat_timer_pump()
{
    Registry& r = registry();
    const void* self = plat_ui_current();
    int calls = 0;
    // Each round takes the first due timer of this UI that has not fired in this pump yet; the registry lock
    // is not held during the call, so a procedure may start and stop timers.
    std::vector<uint32_t> fired;
    for (;;) {
        const int64_t now = plat_timer_now();
        PlatTimerProc proc = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> guard(r.lock);
            for (Timer& t : r.timers) {
                if (t.owner != self || t.due > now)
                    continue;
                bool done = false;
                for (uint32_t f : fired)
                    done = done || f == t.id;
                if (done)
                    continue;
                t.due = now + t.interval;
                proc = t.proc;
                context = t.context;
                fired.push_back(t.id);
                break;
            }
        }
        if (proc == nullptr)
            return calls;
        proc(context);
        ++calls;
    }
}
