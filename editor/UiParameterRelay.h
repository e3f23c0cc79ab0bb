// The parameter listener of a view that follows a handful of the effect's parameters. Parameters notify on
// whatever thread changes them (the host's automation or state load, a preset loaded by a worker, the UI); the
// view's own state belongs to the UI thread. On the UI thread (the thread running the UI that made the relay,
// platform/plat_ui.h) a notification is handed to the view at once; on any other thread the relay only sets the
// property's bit in an atomic mask and asks the view to leave a mark, and the frame's next idle pass hands the
// marked properties to the view on the UI thread, in the order they were watched. A bit per property, so no change
// is lost however many properties change between two passes; a property that changes several times in between is
// handed over once, with its latest value.
//
// Threads: watch, leaveAll and applyPending [UI]; parameterChanged [any] (lock-free, allocation-free, no wait).
#pragma once

#include "framework/ParameterChangeListener.h"
#include "platform/plat_ui.h"

#include <atomic>
#include <cstdint>

namespace Norix {
class CProperty;
}

class UiParameterRelay : public Norix::ParameterChangeListener {
public:
    static constexpr int kMaxProperties = 16;

    // What the relay hands over to.
    class Client {
    public:
        // [UI] property changed (at once on the UI thread, else at the next idle pass).
        virtual void applyRelayedChange(Norix::CProperty* property) = 0;
        // [any] A change is waiting: leave a mark for the UI thread's next idle pass (CView::markDirty).
        virtual void relayMarked() noexcept = 0;

    protected:
        ~Client() = default;
    };

    explicit UiParameterRelay(Client& client);
    // Leaves every watched property.
    ~UiParameterRelay() override;
    UiParameterRelay(const UiParameterRelay&) = delete;
    UiParameterRelay& operator=(const UiParameterRelay&) = delete;

    // [UI] Registers with property (notify-now, so the client takes its state at once). Null is skipped; false
    // when it is null or the relay is full.
    bool watch(Norix::CProperty* property);
    // [UI] Removes the registration from every watched property.
    void leaveAll();
    // [UI] Hands the properties marked on other threads to the client, in watch order.
    void applyPending();
    // [any]
    void parameterChanged(Norix::CProperty* property) noexcept override;
    // True on the thread that runs the UI that made the relay.
    bool onOwnThread() const { return plat_ui_current() == ownThread; }
    int getWatchedCount() const { return count.load(std::memory_order_acquire); }
    Norix::CProperty* getWatched(int index) const;

private:
    Client& client;
    std::atomic<Norix::CProperty*> watched[kMaxProperties] = {};
    std::atomic<int> count{0};
    std::atomic<uint32_t> pending{0};
    const void* ownThread; // the UI that made the relay (plat_ui_current)
};
