#include "framework/NorixOS.h"
#include "framework/ThreadContract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

namespace TC = Norix::ThreadContract;

// The breaches a test makes on purpose, taken back at its end so the binary's own check stays quiet.
class ThreadContractTest : public ::testing::Test {
protected:
    void SetUp() override { before_ = TC::breaches(); }
    void TearDown() override { TC::acknowledge(TC::breaches() - before_); }
    long made() const { return TC::breaches() - before_; }

private:
    long before_ = 0;
};

using ConcurrentThreadContract = ThreadContractTest;

#ifdef NORIX_THREAD_CHECKS

TEST_F(ThreadContractTest, StateCallInsideABlockIsCounted)
{
    Norix::NorixOS effect(nullptr);
    NORIX_EXPECT_OFF_AUDIO_THREAD(); // no block runs: fine
    EXPECT_EQ(made(), 0);
    {
        TC::BlockScope inside(effect.blockThread());
        NORIX_EXPECT_AUDIO_THREAD(effect.blockThread()); // the block's own thread: fine
        EXPECT_EQ(made(), 0);
        NORIX_EXPECT_OFF_AUDIO_THREAD();
        EXPECT_EQ(made(), 1);
    }
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    EXPECT_EQ(made(), 1);
}

TEST_F(ConcurrentThreadContract, AudioCallFromAnotherThreadDuringABlockIsCounted)
{
    Norix::NorixOS effect(nullptr);
    Norix::NorixOS other(nullptr);
    std::atomic<int> stage{0};
    std::thread audio([&] {
        TC::BlockScope inside(effect.blockThread());
        stage.store(1, std::memory_order_release);
        while (stage.load(std::memory_order_acquire) != 2)
            std::this_thread::yield();
    });
    while (stage.load(std::memory_order_acquire) != 1)
        std::this_thread::yield();
    NORIX_EXPECT_AUDIO_THREAD(other.blockThread()); // another effect's block: fine
    EXPECT_EQ(made(), 0);
    int frames = 16;
    effect.processQueuedChanges(&frames); // an [audio thread] call while the block runs elsewhere
    EXPECT_EQ(made(), 1);
    stage.store(2, std::memory_order_release);
    audio.join();
    effect.processQueuedChanges(&frames); // no block runs now
    EXPECT_EQ(made(), 1);
}

#else

TEST_F(ThreadContractTest, ChecksCostNothingInARelease)
{
    Norix::NorixOS effect(nullptr);
    TC::BlockScope inside(effect.blockThread());
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    EXPECT_EQ(made(), 0);
}

#endif

} // namespace
