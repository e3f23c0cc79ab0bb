/*
 * Keeps a list of editors and drives their idle calls from one shared timer. The first add starts
 * the timer, its callback runs tick, and tick stops it again once the list is empty. The list and
 * the timer id are touched only under lock_, which tick holds throughout its pass.
 */
#include "framework/IdleList.h"

#include "framework/IPluginEditor.h"
#include "platform/plat_timer.h"

namespace Norix {

IdleList::IdleList()
{
    lock_.create();
}

IdleList::~IdleList()
{
    {
        Core::Threads::ScopedLock guard(lock_);
        stopTimer();
        clients_.clear();
    }
    // The guard above sits in its own scope so that the lock is released before it is destroyed.
    lock_.destroy();
}

void IdleList::add(IPluginEditor* client)
{
    if (client == nullptr)
        return;
    Core::Threads::ScopedLock guard(lock_);
    clients_.push_back(Entry{client, false});
    if (timerId_ == 0)
        timerId_ = plat_timer_start(interval_, &IdleList::timerProc, this);
}

void IdleList::remove(IPluginEditor* client)
{
    // Waits for a pass running on another thread, so client gets no idle call after this returns
    // unless it is added again.
    Core::Threads::ScopedLock guard(lock_);
    for (Entry& e : clients_) {
        if (e.client == client)
            e.removed = true;
    }
}

void IdleList::tick()
{
    if (!lock_.tryEnter())
        return;
    // Tested before the erase below, so after the last removal one tick empties the list and the
    // following one stops the timer.
    if (clients_.empty()) {
        stopTimer();
        lock_.leave();
        return;
    }
    std::erase_if(clients_, [](const Entry& e) { return e.removed; });
    // By index: an idle call may add (appended behind the walk), remove (only marks) or clear.
    for (size_t i = 0; i < clients_.size(); ++i) {
        // A copy, because an add from within idle may reallocate the vector.
        Entry e = clients_[i];
        if (e.client != nullptr && !e.removed && e.client->isOpen())
            e.client->idle();
    }
    lock_.leave();
}

void IdleList::clear()
{
    Core::Threads::ScopedLock guard(lock_);
    stopTimer();
    clients_.clear();
}

uint32_t IdleList::getTimerId()
{
    Core::Threads::ScopedLock guard(lock_);
    return timerId_;
}

int IdleList::getEntryCount()
{
    Core::Threads::ScopedLock guard(lock_);
    return static_cast<int>(clients_.size());
}

void IdleList::timerProc(void* self)
{
    static_cast<IdleList*>(self)->tick();
}

void IdleList::stopTimer()
{
    if (timerId_ != 0)
        plat_timer_stop(timerId_);
    // Zero lets the next add start a timer again.
    timerId_ = 0;
}

IdleList& getIdleList()
{
    static IdleList list;
    return list;
}

} // namespace Norix
