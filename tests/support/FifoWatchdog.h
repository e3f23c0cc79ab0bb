// Work that might wait in open() on a FIFO for a writer that never comes: the watchdog frees it after a bound, so a
// test of such work fails instead of hanging.
//
// run(work) runs work on this thread. A second thread waits for it to end; should it still run after the bound, that
// thread opens the FIFO for writing (without waiting) and closes it again, over and over until the work ends. A
// reader that waited in open() then goes on and reads the end of the file at once. fired() tells whether that was
// needed: work that never waits ends long before the bound and leaves fired() false, and work that waits cannot end
// before the watchdog frees it, so fired() is then true whatever the scheduling.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace TestSupport {

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string fifo, std::chrono::seconds bound = std::chrono::seconds(20))
        : fifo_(std::move(fifo)), bound_(bound)
    {
    }

    template <typename Work>
    auto run(Work work) -> decltype(work())
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = false;
        }
        std::thread watcher([this] { watch(); });
        struct Finish {
            FifoWatchdog* self;
            std::thread* watcher;
            ~Finish()
            {
                {
                    std::lock_guard<std::mutex> lock(self->mutex_);
                    self->done_ = true;
                }
                self->changed_.notify_all();
                watcher->join();
            }
        } finish{this, &watcher};
        return work();
    }

    bool fired() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fired_;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, bound_, [this] { return done_; }))
            return;
        while (!done_) {
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                fired_ = true;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
    }

    const std::string fifo_;
    const std::chrono::seconds bound_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool fired_ = false;
};

} // namespace TestSupport
