// The library's one idle list: every open editor of every plug-in instance in the process registers here, and
// one 25 ms timer, running in the UI of the thread that made the first registration (the editor's UI, on whichever
// thread the host drives it from; platform/plat_ui.h), gives each registered editor that is open its idle call. The timer starts with the first registration and stops by itself
// once the list is empty.
#pragma once

#include "core/CoreThreads.h"

#include <cstdint>
#include <vector>

namespace Norix {

class IPluginEditor;

class IdleList {
public:
    static constexpr int kIntervalMs = 25;

    IdleList();
    // Stops the timer and forgets every entry.
    virtual ~IdleList();
    IdleList(const IdleList&) = delete;
    IdleList& operator=(const IdleList&) = delete;

    // [any thread] Appends an entry for client (the same client may be registered more than once) and starts the
    // timer in the calling thread's UI when none runs. Null is ignored.
    void add(IPluginEditor* client);
    // [any thread] Marks every entry of client as removed; the next tick erases them. Marked entries get no
    // further idle calls, not even later in a pass that is running now.
    void remove(IPluginEditor* client);
    // [owning thread] One timer period: erases the removed entries, then calls idle on every open client in
    // registration order. Only try-locks: when another thread holds the list, the tick does nothing. A tick that
    // finds the list empty stops the timer.
    void tick();
    // [any thread] Stops the timer and erases every entry.
    void clear();

    // [any thread] The running timer's id, 0 while none runs.
    uint32_t getTimerId();
    // [any thread] Entries held now, removed ones included until a tick erases them.
    int getEntryCount();

private:
    struct Entry {
        IPluginEditor* client;
        bool removed;
    };

    static void timerProc(void* self);
    void stopTimer(); // lock held

    std::vector<Entry> clients_;      // in order of registration
    Core::Threads::CriticalSection lock_; // guards clients_ and timerId_
    int interval_ = kIntervalMs;
    uint32_t timerId_ = 0;
};

// [any thread] The list shared by the whole library.
IdleList& getIdleList();

} // namespace Norix
