// Counts heap allocations made by the calling thread, so that tests can prove that a process routine allocates
// nothing in steady state:
//
//     AllocationCounter counter;
//     effect.process(context);
//     EXPECT_EQ(counter.count(), 0u);
#pragma once

#include <cstddef>

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    // Allocations (operator new, new[] and their aligned forms) made by this thread since construction.
    size_t count() const;

private:
    size_t start_;
};
