// What a test can see of how a refused input was handled: the largest block the heap handed the calling thread while
// a watch was alive (malloc, calloc, realloc, new and their kin, from any library), and the bytes the thread read.
// For tests that show that an input refused for its size is neither read nor allocated for:
//
//     TestSupport::LargestAllocation watch;
//     const long long before = TestSupport::threadBytesRead();
//     load(hugeFile);
//     EXPECT_LT(watch.largest(), 1u << 20);
//     EXPECT_LT(TestSupport::threadBytesRead() - before, 1 << 20);
//
// The sanitizer builds, where the tests run, watch the allocator through its hooks. Other builds cannot watch it
// (available() is false, largest() stays 0).
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                        void (*free_hook)(const volatile void*));
#endif

namespace TestSupport {

class LargestAllocation {
public:
    LargestAllocation() : outer_(watching())
    {
        install();
        watching() = this;
    }
    ~LargestAllocation()
    {
        watching() = outer_;
        if (outer_ != nullptr && largest_ > outer_->largest_)
            outer_->largest_ = largest_;
    }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // Bytes of the largest block handed this thread since the watch began.
    size_t largest() const { return largest_; }

    static bool available()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return true;
#else
        return false;
#endif
    }

private:
    // The innermost watch of this thread.
    static LargestAllocation*& watching()
    {
        static thread_local LargestAllocation* current = nullptr;
        return current;
    }
    static void onAllocation(const volatile void*, size_t size)
    {
        if (LargestAllocation* watch = watching(); watch != nullptr && size > watch->largest_)
            watch->largest_ = size;
    }
    static void onRelease(const volatile void*) {}
    // The hooks stay for the life of the process (the allocator cannot take them back); they cost a check each.
    static void install()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onRelease) != 0;
        (void)installed;
#endif
    }

    LargestAllocation* outer_;
    size_t largest_ = 0;
};

// Bytes the calling thread has read through read(2) and its kin since it began (the kernel's count of the thread's
// input, /proc/thread-self/io), or -1 when the kernel does not say.
inline long long threadBytesRead()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

} // namespace TestSupport
