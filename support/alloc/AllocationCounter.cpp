/*
 * Replaces the global allocation operators so that each thread counts its own requests. The
 * operators raise a thread-local total, and a counter object remembers that total at construction
 * and reports the difference, so counters can be nested. Memory comes from malloc or
 * aligned_alloc, and direct calls to those are not counted.
 */
#include "support/alloc/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
// A plain constant-initialised integer, so using it inside operator new cannot itself allocate.
thread_local size_t t_allocations = 0;

// Counts the request before trying it, so a failed one counts too. Size 0 becomes 1 because
// malloc(0) may return null, which would be taken for exhaustion.
void* allocate(size_t size)
{
    ++t_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(size_t size, std::align_val_t alignment)
{
    ++t_allocations;
    size_t a = static_cast<size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc is specified to need: 100 bytes
    // at 64 become 128. Size 0 takes one full alignment unit.
    size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a))
        return p;
    throw std::bad_alloc();
}
} // namespace

AllocationCounter::AllocationCounter() : start_(t_allocations) {}
AllocationCounter::~AllocationCounter() = default;
// Has to be called on the thread that made the counter, since start_ came from that thread's
// total.
size_t AllocationCounter::count() const { return t_allocations - start_; }

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    ++t_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    ++t_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    ++t_allocations;
    const size_t alignment = static_cast<size_t>(a);
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded ? rounded : alignment);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t& tag) noexcept
{
    // The single-object form does the counting; adding it here would count the request twice.
    return operator new(size, a, tag);
}
// Every form of delete can use free, because it accepts memory from both malloc and aligned_alloc.
// Releases leave the count unchanged.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
