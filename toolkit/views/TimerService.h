// Timers for views that animate: TimerService keeps a process-wide list of clients (Vesto::CTimerObject), served by
// one periodic timer of the platform's timers that runs at the smallest interval any client asked for (the base);
// each client is called back on its own interval, counted in whole ticks of the base (a 100 ms client on a 15 ms
// base is called every 6 ticks, 90 ms).
//
// The timer belongs to the UI of the thread that registered first (platform/plat_ui.h) and fires while that UI
// pumps the platform's timers (the UI pump, on whichever thread runs it). When the base becomes smaller the timer
// restarts at the new interval and every client's tick count is recomputed; otherwise the base stays (a client then
// registering below it is called on every tick).
//
// Removing: unregistering marks the client's entries removed (they are erased at the next tick, before anybody is
// called, and a marked entry is never called again, not even later in a tick that is running); a client's only
// entry is erased at once, and the timer stops with it.
//
// [UI thread] All of it runs on the UI thread. The service's lock is re-entrant, so a client may register and
// unregister from its own callback; a tick only tries the lock and is skipped when it is held.
#pragma once

#include <cstdint>
#include <vector>

namespace Vesto {

class CTimerObject {
public:
    CTimerObject() = default;
    CTimerObject(const CTimerObject&) : CTimerObject() {}
    CTimerObject& operator=(const CTimerObject&) { return *this; }
    // Unregisters the client.
    virtual ~CTimerObject();

    // [UI thread] The client's callback: elapsedMs since its last callback or registration (0 for a registration's
    // immediate call). Nothing here.
    virtual void onTimer(int elapsedMs);

    // The tick count (milliseconds) of the last callback or registration.
    int32_t lastTick = 0;
};

} // namespace Vesto

class TimerService {
public:
    struct Entry {
        Vesto::CTimerObject* client;
        int32_t interval;  // the client's interval in milliseconds
        int32_t countdown; // ticks left until the next callback
        int32_t reload;    // interval / base interval: the countdown after each callback
        bool removed;      // unregistered; erased at the next tick
    };

    // [UI thread] Adds the client or changes its interval (one entry per client); with fireNow calls it at once with 0.
    // True when the timer runs afterwards. A null client or an interval of 0 or below is refused (false).
    static bool registerTimer(Vesto::CTimerObject* client, int intervalMs, bool fireNow);
    // [UI thread] Removes the client (see above); true.
    static bool unregisterTimer(Vesto::CTimerObject* client);
    // [UI thread] One tick: erases removed entries, then counts every client down and calls those that are due.
    static void onTimer();
    // [UI thread] Stops the timer and, with clearEntries, erases every entry.
    static void stop(bool clearEntries);
    // [UI thread] The smallest interval among the entries, 0 when there are none.
    static int smallestInterval();

    // [UI thread] The running timer's id (0 when none runs), the base interval and the entries, removed ones included.
    static uint32_t getTimerId();
    static int32_t getBaseInterval();
    static std::vector<Entry> getEntries();
};
