// Two threads at once for the Concurrent* tests: a second thread calls parameters(i) with i = 0, 1, 2, ... until the
// calling thread (the audio thread) has run audio(block) for blocks = 0 .. blocks - 1.
#pragma once

#include <atomic>
#include <thread>

namespace TestSupport {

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

} // namespace TestSupport
