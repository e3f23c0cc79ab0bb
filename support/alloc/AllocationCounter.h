// Counts heap allocations made by the calling thread, so that tests can prove that a process routine allocates
// nothing in steady state:
//
//     AllocationCounter counter;
//     effect.process(context);
//     EXPECT_EQ(counter.count(), 0u);
#pragma once

#include <cstddef>
#include <thread>

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    // Allocations (operator new, new[] and their aligned forms) made by this thread since construction.
    size_t count() const;

private:
    size_t start_;
};

// Runs f on a thread of its own (another thread than the UI's, as a host's automation does) and answers the
// allocations it made there; the caller waits for it.
template <class F>
size_t allocationsOnAnotherThread(F&& f)
{
    size_t allocations = 0;
    std::thread other([&] {
        AllocationCounter counter;
        f();
        allocations = counter.count();
    });
    other.join();
    return allocations;
}
