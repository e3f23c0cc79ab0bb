// Keeps host requests that rebuild or reset the effect's state (suspend, resume, bypass, sample rate, block size,
// speaker arrangement, chunk loads) from overlapping a running process call, without the audio thread ever
// waiting: the audio thread only tries to enter and skips the block when a request holds the gate; a request
// waits (yielding) until the block in progress has ended. Requests may nest on the thread that holds the gate,
// and a request made from inside a block (on the audio thread) runs at once.
#pragma once

#include <atomic>
#include <thread>

class CProcessGate {
public:
    // [audio thread] True when the block may run; then leaveAudio() afterwards.
    bool tryEnterAudio() noexcept
    {
        int expected = kFree;
        if (!state_.compare_exchange_strong(expected, kAudio, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void leaveAudio() noexcept
    {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        state_.store(kFree, std::memory_order_release);
    }

    // [main thread] Waits for the block in progress, then holds the gate until leaveControl().
    void enterControl() noexcept
    {
        const std::thread::id self = std::this_thread::get_id();
        const int state = state_.load(std::memory_order_acquire);
        if (state != kFree && owner_.load(std::memory_order_relaxed) == self) {
            // A request from inside the block in progress (a host calling back on its audio thread), or a
            // nested request: this thread already excludes every other.
            ++depth_;
            return;
        }
        int expected = kFree;
        while (!state_.compare_exchange_weak(expected, kControl, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
            expected = kFree;
            std::this_thread::yield();
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    void leaveControl() noexcept
    {
        if (--depth_ > 0 || state_.load(std::memory_order_relaxed) == kAudio)
            return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        state_.store(kFree, std::memory_order_release);
    }

    // [audio thread] Tries the gate for one block; entered() tells whether the block may run.
    class AudioScope {
    public:
        explicit AudioScope(CProcessGate& gate) noexcept : gate_(gate), entered_(gate.tryEnterAudio()) {}
        ~AudioScope()
        {
            if (entered_)
                gate_.leaveAudio();
        }
        AudioScope(const AudioScope&) = delete;
        AudioScope& operator=(const AudioScope&) = delete;
        bool entered() const noexcept { return entered_; }

    private:
        CProcessGate& gate_;
        bool entered_;
    };

    // Holds the gate for one scope on a host thread.
    class ControlScope {
    public:
        explicit ControlScope(CProcessGate& gate) : gate_(gate) { gate_.enterControl(); }
        ~ControlScope() { gate_.leaveControl(); }
        ControlScope(const ControlScope&) = delete;
        ControlScope& operator=(const ControlScope&) = delete;

    private:
        CProcessGate& gate_;
    };

private:
    static constexpr int kFree = 0;
    static constexpr int kAudio = 1;
    static constexpr int kControl = 2;

    std::atomic<int> state_{kFree};
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; // touched only by the thread that holds the gate
};
