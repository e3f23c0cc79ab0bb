/*
 * Carries parameter changes to a client on the UI thread. A property's slot in watched is also its
 * bit in pending: parameterChanged sets the bit on other threads, and applyPending takes the bits
 * and calls the client. Slots below count are in use.
 */
#include "editor/UiParameterRelay.h"

#include "framework/CProperty.h"

UiParameterRelay::UiParameterRelay(Client& owner) : client(owner), ownThread(plat_ui_current()) {}

UiParameterRelay::~UiParameterRelay()
{
    leaveAll();
}

bool UiParameterRelay::watch(Norix::CProperty* property)
{
    const int n = count.load(std::memory_order_relaxed);
    if (property == nullptr || n >= kMaxProperties)
        return false;
    watched[n].store(property, std::memory_order_relaxed);
    count.store(n + 1, std::memory_order_release);
    // Registered after the slot is published, so a change arriving at once from another thread
    // already finds its bit.
    property->addListener(this, true);
    return true;
}

void UiParameterRelay::leaveAll()
{
    const int n = count.exchange(0, std::memory_order_acq_rel);
    for (int i = 0; i < n; ++i)
        if (Norix::CProperty* p = watched[i].exchange(nullptr, std::memory_order_acq_rel))
            p->removeListener(this);
    // Cleared after the removals, so a bit set while they ran isn't applied to a property watched
    // later.
    pending.store(0, std::memory_order_relaxed);
}

Norix::CProperty* UiParameterRelay::getWatched(int index) const
{
    return index >= 0 && index < getWatchedCount() ? watched[index].load(std::memory_order_acquire) : nullptr;
}

void UiParameterRelay::parameterChanged(Norix::CProperty* property) noexcept
{
    if (property == nullptr)
        return;
    if (onOwnThread()) {
        client.applyRelayedChange(property);
        return;
    }
    const int n = count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        if (watched[i].load(std::memory_order_acquire) == property) {
            // The read-modify-write orders the UI thread's taking of the bit after this thread's store of the value.
            pending.fetch_or(1u << i, std::memory_order_acq_rel);
            client.relayMarked();
            return;
        }
    }
}

void UiParameterRelay::applyPending()
{
    // Takes the whole mask in one step, so a change during the loop waits for the next pass; bits
    // 0b101 hand over slots 0 and 2.
    const uint32_t bits = pending.exchange(0, std::memory_order_acq_rel);
    if (bits == 0)
        return;
    const int n = count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if ((bits & (1u << i)) != 0)
            if (Norix::CProperty* p = watched[i].load(std::memory_order_acquire))
                client.applyRelayedChange(p);
}
