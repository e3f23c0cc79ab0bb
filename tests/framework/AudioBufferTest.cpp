/*
 * Checks the audio buffer classes: a stereo buffer that is empty, owns its samples or views those
 * of others, a set of channels with a try-lock, and a context that wraps host channel pointers in
 * stereo views. Much of it concerns limits, since counts that are negative, too large or paired
 * with null pointers must not lead to access outside the memory. The last test runs a writer and a
 * reader thread against one channel set, where the try-lock is the only thing that keeps a block
 * whole.
 */
#include "framework/CChannelBufferSet.h"
#include "framework/CProcessContext.h"
#include "framework/CStereoBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using Norix::CChannelBufferSet;
using Norix::CProcessContext;
using Norix::CStereoBuffer;

TEST(StereoBuffer, StatesEmptyOwnerView)
{
    CStereoBuffer b;
    EXPECT_EQ(b.ownership(), CStereoBuffer::kEmpty);
    EXPECT_EQ(b.left(), nullptr);
    b.allocate(512);
    EXPECT_EQ(b.ownership(), CStereoBuffer::kOwner);
    EXPECT_EQ(b.frames(), 512);
    // Counts one channel: 512 frames of 4 bytes, not the 4096 of both.
    EXPECT_EQ(b.bytes(), 2048);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(b.left()[i] + b.right()[i], 0.0f);

    // The view shares the owner's samples and may cover fewer frames, so the owner's memory has to
    // stay in place while the view is in use.
    CStereoBuffer view(b, 100);
    EXPECT_EQ(view.ownership(), CStereoBuffer::kView);
    EXPECT_EQ(view.left(), b.left());
    EXPECT_EQ(view.frames(), 100);
}

TEST(StereoBuffer, AdvanceMovesOnlyViews)
{
    CStereoBuffer owner;
    owner.allocate(256);
    CStereoBuffer view(owner, 256);
    // Only the pointers move. frames() stays at 256 although 192 frames of the owner are left
    // behind the new start, so a caller that advances must keep count of the remainder itself.
    view.advance(64);
    EXPECT_EQ(view.left(), owner.left() + 64);
    EXPECT_EQ(view.right(), owner.right() + 64);
    EXPECT_EQ(view.frames(), 256);
    float* before = owner.left();
    owner.advance(64);
    EXPECT_EQ(owner.left(), before);
    CStereoBuffer empty;
    empty.advance(64);
    EXPECT_EQ(empty.left(), nullptr);
}

TEST(StereoBuffer, CopyFromGrowsOwnerButNotView)
{
    CStereoBuffer source;
    source.allocate(64);
    for (int i = 0; i < 64; ++i) {
        source.left()[i] = static_cast<float>(i);
        source.right()[i] = static_cast<float>(-i);
    }
    CStereoBuffer owner;
    owner.allocate(16);
    // An owner with too little room is enlarged, here from 16 to 64 frames.
    owner.copyFrom(source, 64);
    ASSERT_EQ(owner.frames(), 64);
    EXPECT_EQ(owner.left()[63], 63.0f);
    EXPECT_EQ(owner.right()[63], -63.0f);

    std::vector<float> l(16, 9.0f), r(16, 9.0f);
    CStereoBuffer view;
    view.borrow(l.data(), r.data(), 16);
    // A view cannot enlarge memory it merely borrows, and the copy is dropped whole rather than
    // cut to the 16 frames that would fit.
    view.copyFrom(source, 64);
    EXPECT_EQ(l[0], 9.0f); // too short: nothing copied

    // Never reads past the source.
    CStereoBuffer big;
    big.allocate(128);
    big.copyFrom(source, 128);
    EXPECT_EQ(big.frames(), 128);
    EXPECT_EQ(big.left()[63], 63.0f);
    EXPECT_EQ(big.left()[64], 0.0f);
}

TEST(StereoBuffer, ClearZeroMeansWholeLength)
{
    CStereoBuffer b;
    b.allocate(512);
    for (int i = 0; i < 512; ++i)
        b.left()[i] = b.right()[i] = 1.0f;
    // Clears frames 0 to 9 only; the call with 0 further down clears all 512, so a computed count
    // of zero does not mean "do nothing" here.
    b.clear(10);
    EXPECT_EQ(b.left()[9], 0.0f);
    EXPECT_EQ(b.left()[10], 1.0f);
    b.clear(0);
    EXPECT_TRUE(b.isSilent(512));
    b.clear(100000); // cut at the end
}

TEST(StereoBuffer, SilenceThreshold)
{
    CStereoBuffer b;
    b.allocate(8);
    // With two arguments the first is the channel, 0 for left and 1 for right, and the second a
    // frame count. Channels 2 and -1 do not exist, and the answer is false even though the buffer
    // holds zeros.
    EXPECT_FALSE(b.isSilent(2, 4));
    EXPECT_FALSE(b.isSilent(-1, 4));
    EXPECT_TRUE(b.isSilent(0, 0));
    EXPECT_FALSE(b.isSilent(0, 9)); // longer than the buffer
    EXPECT_FALSE(b.isSilent(9));
    // The comparison is on the squared sample, with a limit between the two squares used here:
    // 3.1e-6 still counts as silent, 3.2e-6 does not.
    b.left()[3] = 3.1e-6f; // square 9.61e-12
    EXPECT_TRUE(b.isSilent(0, 8));
    EXPECT_TRUE(b.isSilent(8));
    b.right()[7] = 3.2e-6f; // square 1.024e-11
    EXPECT_FALSE(b.isSilent(1, 8));
    // Seven frames end at index 6, just before the loud sample at index 7.
    EXPECT_TRUE(b.isSilent(1, 7));
    EXPECT_FALSE(b.isSilent(8));
    CStereoBuffer empty;
    // Zero frames are silent in an allocated buffer, but an empty buffer is not silent for any
    // count tried here.
    EXPECT_FALSE(empty.isSilent(0, 0));
    EXPECT_FALSE(empty.isSilent(0));
}

TEST(ChannelBufferSet, AllocateClearAndRanges)
{
    CChannelBufferSet set;
    set.clear(); // nothing allocated: harmless
    set.allocate(512, 2);
    ASSERT_EQ(set.count(), 2u);
    ASSERT_EQ(set.frames(), 512u);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 512; ++i)
            set.channel(c)[i] = 1.0f;
    // The length is cut at the end of the buffer: 500 + 100 runs past 512, so frames 500 to 511
    // are cleared, in both channels.
    set.clearRange(500, 100);
    EXPECT_EQ(set.channel(0)[499], 1.0f);
    EXPECT_EQ(set.channel(0)[500], 0.0f);
    EXPECT_EQ(set.channel(1)[511], 0.0f);
    set.clearRange(1000, 10); // start beyond the end: nothing
    set.clear(4);
    EXPECT_EQ(set.channel(1)[3], 0.0f);
    EXPECT_EQ(set.channel(1)[4], 1.0f);
    set.clear(100000);
    EXPECT_EQ(set.channel(0)[400], 0.0f);
    EXPECT_EQ(set.channel(2), nullptr);
    set.freeChannels();
    EXPECT_EQ(set.count(), 0u);
    EXPECT_EQ(set.channels(), nullptr);
}

TEST(ChannelBufferSet, CopiesAreBoundedByChannelsAndFrames)
{
    CChannelBufferSet set;
    set.allocate(8, 2);
    std::vector<float> a(16, 1.0f), b(16, 2.0f);
    float* one[] = {a.data()};
    // The list holds a single pointer, so the channel count must also bound how many entries are
    // read from it.
    set.copyIn(one, 1, 8);
    EXPECT_EQ(set.channel(0)[7], 1.0f);
    EXPECT_EQ(set.channel(1)[0], 0.0f); // only channel 0

    float* two[] = {a.data(), b.data()};
    set.copyIn(two, 2, 16); // more frames than the set holds: cut to 8
    EXPECT_EQ(set.channel(1)[7], 2.0f);
    set.copyIn(two, 2, -3); // nothing
    float* withNull[] = {nullptr, a.data()};
    // A null entry keeps its position: the second pointer still goes to channel 1, whose 2.0
    // becomes 1.0, while channel 0 keeps its earlier samples.
    set.copyIn(withNull, 2, 8); // the null channel is skipped
    EXPECT_EQ(set.channel(0)[0], 1.0f);
    EXPECT_EQ(set.channel(1)[0], 1.0f);

    std::vector<float> out(16, -1.0f);
    float* dst[] = {out.data()};
    set.copyOut(dst, 1, 16);
    EXPECT_EQ(out[7], 1.0f);
    EXPECT_EQ(out[8], -1.0f); // never past the set's frames
    set.copyOut(nullptr, 1, 8);
}

TEST(ChannelBufferSet, TryLockPairsWithUnlock)
{
    CChannelBufferSet set;
    ASSERT_TRUE(set.tryLock());
    set.unlock();
    // Succeeds only if the unlock before it really released the lock.
    ASSERT_TRUE(set.tryLock());
    set.unlock();
}

TEST(ProcessContext, ViewsOverHostChannels)
{
    std::vector<float> l(128), r(128), ol(128), or_(128);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), or_.data()};
    CProcessContext ctx(in, 1, out, 1, 128);
    EXPECT_EQ(ctx.inputs[0].left(), l.data());
    EXPECT_EQ(ctx.inputs[0].right(), r.data());
    EXPECT_EQ(ctx.inputs[0].frames(), 128);
    EXPECT_EQ(ctx.outputs[0].left(), ol.data());
    for (int i = 1; i < CProcessContext::kMaxBusses; ++i) {
        EXPECT_EQ(ctx.inputs[i].ownership(), CStereoBuffer::kEmpty);
        EXPECT_EQ(ctx.outputs[i].ownership(), CStereoBuffer::kEmpty);
    }
    EXPECT_EQ(ctx.frames, 128);
    EXPECT_EQ(ctx.transport.samplePos, 0.0);
    // Inputs and outputs advance separately, so the two sides may stand at different offsets.
    ctx.advanceInputs(64);
    ctx.advanceOutputs(32);
    EXPECT_EQ(ctx.inputs[0].left(), l.data() + 64);
    EXPECT_EQ(ctx.outputs[0].right(), or_.data() + 32);
}

// Bus counts from outside are clamped to the 24 views (and a null channel list gives none).
TEST(ProcessContext, BusCountsAreClamped)
{
    // Each bus takes two channels in a row, so the largest request, 30 busses, is backed by 60
    // real pointers.
    std::vector<std::vector<float>> storage(60, std::vector<float>(4));
    std::vector<float*> channels;
    for (auto& c : storage)
        channels.push_back(c.data());
    struct Case {
        int requested;
        int expected;
    };
    for (Case c : {Case{30, 24}, Case{24, 24}, Case{-3, 0}, Case{0, 0}, Case{2, 2}}) {
        CProcessContext ctx(channels.data(), c.requested, channels.data(), c.requested, 4);
        EXPECT_EQ(ctx.numInputs, c.expected) << c.requested;
        EXPECT_EQ(ctx.numOutputs, c.expected) << c.requested;
        ctx.advanceInputs(1);
        ctx.advanceOutputs(1);
        if (c.expected == 24) {
            // Bus 23 is the last view; its right channel is 2 * 23 + 1 = 47, moved on by the one
            // frame advanced above.
            EXPECT_EQ(ctx.inputs[23].right(), channels[47] + 1);
        }
    }
    CProcessContext none(nullptr, 2, nullptr, 2, 4);
    EXPECT_EQ(none.numInputs, 0);
    EXPECT_EQ(none.numOutputs, 0);
    // A negative block length becomes 0, so loops over the frames do not run.
    CProcessContext negativeFrames(channels.data(), 1, channels.data(), 1, -5);
    EXPECT_EQ(negativeFrames.frames, 0);
}

} // namespace

namespace {

// The audio thread hands blocks over through the set only when its try-lock succeeds; the reader sees whole blocks.
// The audio thread keeps making blocks until a fixed number got through (a failed try-lock drops its block, as on
// the audio thread), and the reader yields between reads, so every run hands blocks over, however it is scheduled.
TEST(ConcurrentChannelBufferSet, TryLockHandOverKeepsBlocksWhole)
{
    constexpr int kHandOvers = 500;
    Norix::CChannelBufferSet set;
    set.allocate(256, 2);
    std::atomic<bool> done{false};
    std::atomic<int> blocksMade{0};
    // A plain int is enough: only the audio thread touches it while running, and the test reads it
    // after the join.
    int handedOver = 0;
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        float* channels[] = {l.data(), r.data()};
        for (int block = 1; handedOver < kHandOvers; ++block) {
            std::fill(l.begin(), l.end(), static_cast<float>(block));
            // The right channel is the negated left one, so a read that mixed two blocks shows up
            // between the channels as well as within one.
            std::fill(r.begin(), r.end(), static_cast<float>(-block));
            // Stored before the copy, so the counter is never behind the samples. Were it stored
            // afterwards, the reader could find block 7 in the set while the counter still said 6,
            // and its upper bound would fail.
            blocksMade.store(block);
            if (set.tryLock()) { // never waits
                set.copyIn(channels, 2, 256);
                set.unlock();
                ++handedOver;
            }
        }
        done.store(true);
    });
    std::vector<float> l(256), r(256);
    float* out[] = {l.data(), r.data()};
    int reads = 0;
    // The second condition gets at least one read done even if the writer finishes before the
    // reader first obtains the lock.
    while (!done.load() || reads == 0) {
        if (set.tryLock()) {
            set.copyOut(out, 2, 256);
            set.unlock();
            ++reads;
            // Zero is allowed because the reader may come before the first hand-over, when the set
            // still holds its cleared samples.
            ASSERT_GE(l[0], 0.0f);
            ASSERT_LE(l[0], static_cast<float>(blocksMade.load()));
            // The check runs on the reader's own copy after the unlock, so the lock is held just
            // for the copying and fewer of the writer's blocks are dropped.
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(l[i], l[0]);
                ASSERT_EQ(r[i], -l[0]);
            }
        }
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_EQ(handedOver, kHandOvers);
    EXPECT_GT(reads, 0);
}

} // namespace
