#include "toolkit/views/TimerService.h"

#include "core/CoreThreads.h"
#include "platform/plat_timer.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>

namespace {

struct ServiceState {
    std::vector<TimerService::Entry> entries; // in registration order
    uint32_t timerId = 0;                      // 0 while no timer runs
    int32_t baseInterval = 0;                  // milliseconds per tick of the running timer
    bool ticking = false;                      // a tick is walking the entries (the lock is re-entrant)
    Core::Threads::CriticalSection lock;       // re-entrant

    ServiceState() { lock.create(); }
    ~ServiceState();
};

// Set when the service goes at unload; clients destroyed later find nothing to leave.
bool g_serviceGone = false;

ServiceState::~ServiceState()
{
    if (timerId != 0)
        plat_timer_stop(timerId);
    timerId = 0;
    lock.destroy();
    entries.clear();
    g_serviceGone = true;
}

ServiceState* service()
{
    if (g_serviceGone)
        return nullptr;
    static ServiceState state;
    return &state;
}

void timerProc(void*)
{
    TimerService::onTimer();
}

// Under the lock: base := intervalMs, every entry's ticks recomputed, the timer (re)started at intervalMs.
void restart(ServiceState& s, int intervalMs)
{
    if (s.timerId != 0)
        plat_timer_stop(s.timerId);
    s.baseInterval = intervalMs;
    for (TimerService::Entry& e : s.entries)
        e.countdown = e.reload = e.interval / s.baseInterval;
    s.timerId = plat_timer_start(intervalMs, &timerProc, nullptr);
}

int smallestOf(const ServiceState& s)
{
    int smallest = 0;
    bool first = true;
    for (const TimerService::Entry& e : s.entries) {
        if (first || e.interval < smallest || smallest == 0)
            smallest = e.interval;
        first = false;
    }
    return smallest;
}

} // namespace

namespace Vesto {

CTimerObject::~CTimerObject()
{
    TimerService::unregisterTimer(this);
}

void CTimerObject::onTimer(int) {}

} // namespace Vesto

bool TimerService::registerTimer(Vesto::CTimerObject* client, int intervalMs, bool fireNow)
{
    ServiceState* s = service();
    if (s == nullptr || client == nullptr || intervalMs <= 0)
        return false;
    Core::Threads::ScopedLock guard(s->lock);
    const int smallest = smallestOf(*s);
    if ((s->timerId != 0 && intervalMs < smallest) || s->timerId == 0)
        restart(*s, intervalMs);
    const int32_t ticks = s->baseInterval > 0 ? intervalMs / s->baseInterval : 0;
    auto it = std::find_if(s->entries.begin(), s->entries.end(), [client](const Entry& e) { return e.client == client; });
    if (it != s->entries.end()) {
        it->interval = intervalMs;
        it->countdown = it->reload = ticks;
        it->removed = false;
        if (fireNow)
            client->onTimer(0);
    } else {
        if (fireNow)
            client->onTimer(0);
        s->entries.push_back(Entry{client, intervalMs, ticks, ticks, false});
    }
    client->lastTick = static_cast<int32_t>(getTickCountMs());
    return s->timerId != 0;
}

bool TimerService::unregisterTimer(Vesto::CTimerObject* client)
{
    ServiceState* s = service();
    if (s == nullptr || client == nullptr)
        return true;
    Core::Threads::ScopedLock guard(s->lock);
    if (s->entries.empty())
        return true;
    if (s->entries.size() == 1) {
        // The only entry goes at once, and the timer with it.
        if (s->entries.front().client == client) {
            if (s->timerId != 0)
                plat_timer_stop(s->timerId);
            s->timerId = 0;
            s->entries.clear();
        }
        return true;
    }
    for (Entry& e : s->entries) {
        if (e.client == client)
            e.removed = true;
    }
    return true;
}

void TimerService::onTimer()
{
    ServiceState* s = service();
    if (s == nullptr || !s->lock.tryEnter())
        return;
    // A tick reached from a callback of the tick that runs (a nested pump) is skipped like a busy one.
    if (!s->ticking && !s->entries.empty()) {
        s->ticking = true;
        std::erase_if(s->entries, [](const Entry& e) { return e.removed; });
        const uint32_t now = getTickCountMs();
        // By index: a callback may append entries, erase the last one or mark others removed.
        for (size_t i = 0; i < s->entries.size(); ++i) {
            Entry& e = s->entries[i];
            if (e.client == nullptr || e.removed || --e.countdown > 0)
                continue;
            Vesto::CTimerObject* client = e.client;
            client->onTimer(static_cast<int32_t>(now - static_cast<uint32_t>(client->lastTick)));
            if (s->entries.empty())
                break;
            // A client that left during its own call (it may be gone) is not touched again.
            if (i >= s->entries.size() || s->entries[i].client != client || s->entries[i].removed)
                continue;
            client->lastTick = static_cast<int32_t>(now);
            s->entries[i].countdown = s->entries[i].reload;
        }
        s->ticking = false;
    }
    s->lock.leave();
}

void TimerService::stop(bool clearEntries)
{
    ServiceState* s = service();
    if (s == nullptr)
        return;
    Core::Threads::ScopedLock guard(s->lock);
    if (s->timerId != 0)
        plat_timer_stop(s->timerId);
    s->timerId = 0;
    if (clearEntries)
        s->entries.clear();
}

int TimerService::smallestInterval()
{
    ServiceState* s = service();
    if (s == nullptr)
        return 0;
    Core::Threads::ScopedLock guard(s->lock);
    return smallestOf(*s);
}

uint32_t TimerService::getTimerId()
{
    ServiceState* s = service();
    return s != nullptr ? s->timerId : 0;
}

int32_t TimerService::getBaseInterval()
{
    ServiceState* s = service();
    return s != nullptr ? s->baseInterval : 0;
}

std::vector<TimerService::Entry> TimerService::getEntries()
{
    ServiceState* s = service();
    if (s == nullptr)
        return {};
    Core::Threads::ScopedLock guard(s->lock);
    return s->entries;
}
