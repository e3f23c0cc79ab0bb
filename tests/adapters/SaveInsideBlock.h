// A host that saves its project while it plays, with the meeting of a save and a running block made certain: the
// host's audio thread, called back by the plug-in from inside a block that runs, asks the host's main thread to
// save now and waits, still inside the block, until that save has returned. A save that only reads returns while the
// block waits; a save that waits for the block in progress to end cannot return before the wait runs out (and a save
// that shuts blocks out silences the block that would ask, which the tests see too). Between such asks the main
// thread saves again a millisecond after each save, as a periodic backup does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace SaveTest {

class SaveInsideBlock {
public:
    // Far beyond any save (sanitizers and one shared core included): only a save held back by the block reaches it.
    static constexpr std::chrono::seconds kPatience{5};

    // [audio thread, inside a block] Asks for a save and waits until it has returned. After the first save held
    // back (kPatience ran out) no more are asked, so that a failing run stays short.
    void saveNow()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (heldBack_)
            return;
        const long ask = ++asked_;
        changed_.notify_all();
        if (!changed_.wait_for(lock, kPatience, [&] { return answered_ >= ask; }))
            heldBack_ = true;
    }

    // [main thread] Saves (save()) whenever the audio thread asks, and a millisecond after each save between asks,
    // until finished() is true. Answers how many times it saved.
    template <class Save, class Finished>
    int serve(Save save, Finished finished)
    {
        int saves = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!finished()) {
            changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return asked_ > answered_; });
            const long ask = asked_; // this save starts after the ask: it answers it
            lock.unlock();
            save();
            ++saves;
            lock.lock();
            answered_ = ask;
            changed_.notify_all();
        }
        return saves;
    }

    // [after both threads] How many saves the audio thread asked for, and whether one of them held its block back.
    long asked() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }
    bool heldBack() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return heldBack_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    long asked_ = 0;
    long answered_ = 0;
    bool heldBack_ = false;
};

} // namespace SaveTest
