#include "framework/CRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Norix::CRequest;

TEST(Request, TakesEachRunOfPostsOnce)
{
    CRequest request;
    EXPECT_FALSE(request.take());
    request.post();
    request.post(); // two posts before a look are one request
    EXPECT_TRUE(request.take());
    EXPECT_FALSE(request.take());

    request.rearm();
    EXPECT_TRUE(request.take());
    request.post();
    request.skip();
    EXPECT_FALSE(request.take());

    // A second reader sees the same posts on its own.
    CRequest::Reader second;
    request.post();
    EXPECT_TRUE(request.take());
    EXPECT_TRUE(second.take(request));
    EXPECT_FALSE(second.take(request));
}

// A value stored before each post is seen by the take that answers it: the taker never sees a request without
// its value, and the last value posted is the one it ends with.
TEST(ConcurrentRequest, TakeSeesWhatWasStoredBeforeThePost)
{
    constexpr int kPosts = 20000;
    CRequest request;
    std::atomic<int> value{0};
    std::atomic<bool> done{false};

    std::thread poster([&] {
        for (int i = 1; i <= kPosts; ++i) {
            value.store(i, std::memory_order_relaxed);
            request.post();
        }
        done.store(true, std::memory_order_release);
    });

    int seen = 0;
    int takes = 0;
    bool finished = false;
    while (!finished) {
        finished = done.load(std::memory_order_acquire); // read before the last look, so that look sees every post
        if (request.take()) {
            const int v = value.load(std::memory_order_relaxed);
            EXPECT_GE(v, seen); // never older than what an earlier take saw
            EXPECT_GT(v, 0);    // never a request before its value
            seen = v;
            ++takes;
        }
    }
    poster.join();
    EXPECT_EQ(seen, kPosts);
    EXPECT_GE(takes, 1);
    EXPECT_LE(takes, kPosts);
    EXPECT_FALSE(request.take());
}

} // namespace
