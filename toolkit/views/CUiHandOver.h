// The one way a parameter change made on another thread reaches the UI thread. Properties notify their listeners
// on whatever thread changes them (the host's automation or state load, a preset loaded by a worker, the UI);
// what a view or the editor shows belongs to the UI thread. A listener passes each notification to its hand-over:
// on the UI thread the hand-over applies it at once (Client::applyHandedOver); on any other thread it only records
// the property in a small lock-free set and asks the client to leave a mark (Client::handOverMarked, a view's
// markDirty), and the UI thread's next idle pass applies what was recorded (applyPending). No change is lost: a
// property that changes several times in between is applied once, with its latest value; when more properties
// change than the set holds, the client first takes everything it follows afresh (Client::applyAllHandedOver),
// then the recorded ones.
//
// The UI thread is the one that runs the UI the hand-over belongs to (framework/ThreadContract.h, UiThread): the
// UI the calling thread runs when the hand-over is made; an object made before its window opens (the editor)
// takes its window's UI when it opens (belongToCurrentUi). In builds with thread checks applyPending counts a
// breach of the contract when it runs on another thread.
//
// Threads: parameterChanged [any thread] (no lock, no allocation, no wait); the rest [UI thread].
#pragma once

#include "framework/ThreadContract.h"

#include <atomic>

namespace Norix {
class CProperty;
}

namespace Vesto {

class CUiHandOver {
public:
    // Different properties that may wait between two idle passes before the client takes all it follows afresh.
    static constexpr int kSlots = 8;

    // What the hand-over hands to.
    class Client {
    public:
        // [UI thread] property changed: at once on the UI thread, else at the next idle pass.
        virtual void applyHandedOver(Norix::CProperty* property) = 0;
        // [UI thread] More properties changed on other threads than the hand-over holds: take the state of every
        // property followed afresh.
        virtual void applyAllHandedOver() = 0;
        // [any thread] A change waits for the UI thread: leave a mark for its next idle pass (atomics only).
        virtual void handOverMarked() noexcept = 0;

    protected:
        ~Client() = default;
    };

    // [any thread] Belongs to the UI the calling thread runs now.
    explicit CUiHandOver(Client& client) noexcept : client_(client) {}
    CUiHandOver(const CUiHandOver&) = delete;
    CUiHandOver& operator=(const CUiHandOver&) = delete;

    // [any thread] A notification of property (null is ignored): applied at once on the UI thread, else recorded
    // and the client asked to leave a mark.
    void parameterChanged(Norix::CProperty* property) noexcept;
    // [UI thread] Applies what other threads recorded: everything afresh after an overflow, then each recorded
    // property once.
    void applyPending();
    // [any thread] True on the thread that runs the hand-over's UI now.
    bool onUiThread() const noexcept { return ui_.isCurrent(); }
    // [UI thread] From now on the hand-over belongs to the UI the calling thread runs.
    void belongToCurrentUi() noexcept { ui_.takeCurrent(); }
    // [any thread] Whether anything waits for applyPending.
    bool hasPending() const noexcept;

private:
    // [any thread] Records a change made on another thread.
    void record(Norix::CProperty* property) noexcept;

    Client& client_;
    Norix::ThreadContract::UiThread ui_;
    std::atomic<Norix::CProperty*> slots_[kSlots] = {};
    std::atomic<bool> overflow_{false};
};

} // namespace Vesto
