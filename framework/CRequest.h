// A request from any thread to the audio thread ("reset", "lay out anew", "clear the delays"): posting never
// waits, and the audio thread takes every run of posts once, at its next look. Whatever the request carries is
// stored before post() (atomics of its own); take() then sees it, so a setting stored with its request is never
// missed. Two posts before one look are one request.
//
//     // [any thread]                     // [audio thread], at the start of a block
//     length_.store(n, relaxed);          if (lengthRequest_.take())
//     lengthRequest_.post();                  applyLength(length_.load(relaxed));
//
// A second stage that acts on the same posts (a derived class) keeps a Reader of its own.
#pragma once

#include <atomic>
#include <cstdint>

namespace Norix {

class CRequest {
public:
    // What one reader has taken so far. [audio thread], or while nothing processes.
    class Reader {
    public:
        // True when a post came since the last take (or skip) of this reader.
        bool take(const CRequest& request) noexcept
        {
            const uint32_t posted = request.posted_.load(std::memory_order_acquire);
            if (posted == taken_)
                return false;
            taken_ = posted;
            return true;
        }
        // Counts every post so far as taken, without acting on it.
        void skip(const CRequest& request) noexcept { taken_ = request.posted_.load(std::memory_order_acquire); }
        // The next take answers true, as if a request had been posted.
        void rearm(const CRequest& request) noexcept { taken_ = request.posted_.load(std::memory_order_acquire) - 1; }

    private:
        uint32_t taken_ = 0;
    };

    // [any thread] Never waits; what the request carries must be stored before.
    void post() noexcept { posted_.fetch_add(1, std::memory_order_release); }
    // [audio thread] The owner's reader: true once for every run of posts.
    bool take() noexcept { return reader_.take(*this); }
    void skip() noexcept { reader_.skip(*this); }
    void rearm() noexcept { reader_.rearm(*this); }

private:
    std::atomic<uint32_t> posted_{0};
    Reader reader_;
};

} // namespace Norix
