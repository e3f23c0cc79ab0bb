// Threads at once for the Concurrent* tests.
#pragma once

#include <atomic>
#include <thread>

namespace TestSupport {

// A second thread calls parameters(i) with i = 0, 1, 2, ... until the calling thread (the audio thread) has run
// audio(block) for blocks = 0 .. blocks - 1.
template <typename Audio, typename Parameters>
void runConcurrently(int blocks, Audio audio, Parameters parameters)
{
    std::atomic<bool> done{false};
    std::thread parameterThread([&] {
        for (unsigned i = 0; !done.load(std::memory_order_relaxed); ++i)
            parameters(i);
    });
    for (int block = 0; block < blocks; ++block)
        audio(block);
    done.store(true);
    parameterThread.join();
}

// Round after round at the same moment: in round r, first(r) and second(r) run on two threads, both let go
// together; once both have returned the calling thread runs check(r), and then the next round starts.
template <typename First, typename Second, typename Check>
void runRoundsAtOnce(int rounds, First first, Second second, Check check)
{
    std::atomic<int> round{-1};
    std::atomic<int> finished{0};
    auto loop = [&](auto& call) {
        for (int r = 0; r < rounds; ++r) {
            while (round.load() != r)
                std::this_thread::yield();
            call(r);
            finished.fetch_add(1);
        }
    };
    std::thread one([&] { loop(first); });
    std::thread two([&] { loop(second); });
    for (int r = 0; r < rounds; ++r) {
        round.store(r);
        while (finished.load() != 2 * (r + 1))
            std::this_thread::yield();
        check(r);
    }
    one.join();
    two.join();
}

} // namespace TestSupport
