/*
 * Checks how CBlockRunner cuts a host block into slices and smaller process calls, moves the
 * transport along, guards against non-finite output and schedules parameter changes. ProbeEffect
 * records what a process call received, while ArraySlices hands out pointers into plain arrays and
 * records the slice lengths, so a test can compare both logs with numbers worked out by hand. The
 * guard test calls beginBlock before run, because a reset owed by one block is carried out at the
 * start of the next. The last two tests replace the probe with a TestPlugin and its gain property.
 */
#include "framework/CBlockRunner.h"
#include "framework/CProcessContext.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "tests/testhost/TestHost.h"
#include "tests/testhost/TestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Norix::CBlockRunner;
using Norix::NorixOS;

// Logs the transport and size of every process call; writes a NaN into one output channel while asked to.
class ProbeEffect : public NorixOS {
public:
    struct Call {
        int frames;
        double samplePos;
        double ppqPos;
        int samplesToNextBeat;
    };
    // Room for 64 calls up front keeps push_back inside the noexcept process from reallocating
    // while a test stays below that count.
    ProbeEffect() : NorixOS(nullptr) { calls.reserve(64); }

    void process(Norix::CProcessContext* context) noexcept override
    {
        calls.push_back({context->frames, context->transport.samplePos, context->transport.ppqPos,
                         context->transport.samplesToNextBeat});
        // Left and right get different constants, so a test can tell them from each other, from a
        // silenced channel (0) and from the -1 that ArraySlices starts with.
        for (int b = 0; b < context->numOutputs; ++b)
            for (int i = 0; i < context->frames; ++i) {
                context->outputs[b].left()[i] = 0.5f;
                context->outputs[b].right()[i] = 0.25f;
            }
        // Comes after the fill, which would otherwise overwrite the NaN. Only sample 0 turns bad.
        if (nanChannel >= 0 && context->numOutputs > 0)
            (nanChannel == 0 ? context->outputs[0].left() : context->outputs[0].right())[0] =
                std::numeric_limits<float>::quiet_NaN();
    }
    int getMaxSubBlockSize() override { return maxSubBlock; }
    void reset() override { ++resets; }

    std::vector<Call> calls;
    // Negative writes no NaN, 0 picks the left channel of the first output bus, anything higher
    // its right channel.
    int nanChannel = -1;
    int maxSubBlock = -1;
    int resets = 0;
};

// One stereo bus each way over plain arrays, sliced as an adapter with buffers of limited room would.
struct ArraySlices : Norix::IBlockSlices {
    std::vector<float> in[2], out[2];
    std::vector<int> slices;
    // The one pointer guards() answers false for. The comparison is exact, so out[0].data() stands
    // for the left output of a slice at offset 0.
    const float* unguarded = nullptr;

    explicit ArraySlices(int frames)
    {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(static_cast<size_t>(frames), 1.0f);
            out[c].assign(static_cast<size_t>(frames), -1.0f);
        }
    }
    // The offset counts frames from the start of the block. The pointers lead straight into the
    // arrays, so the effect's output needs no copying back; offset + frames must not exceed the
    // size given to the constructor.
    void beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept override
    {
        slices.push_back(frames);
        for (int c = 0; c < 2; ++c) {
            channels.inputs[c] = in[c].data() + offset;
            channels.outputs[c] = out[c].data() + offset;
        }
        channels.numInputs = channels.numOutputs = 1;
    }
    bool guards(const float* channel) const noexcept override { return channel != unguarded; }
};

// Round starting values keep the expectations simple: after n samples samplePos is 1000 + n and
// samplesToNextBeat is 500 - n.
Norix::CTransportInfo playingAt(float tempo)
{
    Norix::CTransportInfo t;
    t.tempo = tempo;
    t.playing = true;
    t.samplePos = 1000.0;
    t.ppqPos = 2.0;
    t.samplesToNextBeat = 500;
    return t;
}

TEST(BlockRunner, SlicesAndSubBlocksCarryTheTransportOn)
{
    ProbeEffect effect;
    effect.maxSubBlock = 100;
    ArraySlices io(300);
    CBlockRunner runner(CBlockRunner::Guard::Channel);
    Norix::CTransportInfo t = playingAt(120.0f);
    CBlockRunner::Block block;
    block.transport = &t;
    block.frames = 300;
    block.sampleRate = 48000.0;
    block.sliceFrames = 128;
    ASSERT_TRUE(runner.run(effect, block, io));

    // 300 frames at no more than 128 a slice: 128 + 128 + 44.
    EXPECT_EQ(io.slices, (std::vector<int>{128, 128, 44}));
    std::vector<int> frames;
    for (const auto& c : effect.calls)
        frames.push_back(c.frames);
    // Each slice is cut again at 100 frames and no call crosses a slice border, so 128 becomes 100
    // + 28 twice and 44 stays whole.
    EXPECT_EQ(frames, (std::vector<int>{100, 28, 100, 28, 44}));
    int done = 0;
    // done is the number of frames before the call. For the second call it is 100: samplePos 1100,
    // 400 samples to the next beat, and 100 * 120 / 2880000, about 0.00417 beats, further on.
    for (const auto& c : effect.calls) {
        EXPECT_EQ(c.samplePos, 1000.0 + done);
        EXPECT_NEAR(c.ppqPos, 2.0 + done * 120.0 / (60.0 * 48000.0), 1e-12);
        EXPECT_EQ(c.samplesToNextBeat, 500 - done);
        done += c.frames;
    }
    EXPECT_EQ(t.samplePos, 1300.0); // the block's transport ends where the block ends
    EXPECT_EQ(io.out[0][299], 0.5f);

    // No buffer room: nothing runs, and the caller's outputs stay its own.
    effect.calls.clear();
    block.sliceFrames = 0;
    EXPECT_FALSE(runner.run(effect, block, io));
    EXPECT_TRUE(effect.calls.empty());
}

TEST(BlockRunner, PositionAdvancesAtTheFloorTempoWhenNoTempoIsKnown)
{
    // Every interface alike: a tempo at or below zero (or NaN) counts at the floor tempo the beat distance uses.
    for (float tempo : {0.0f, -120.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(tempo);
        ProbeEffect effect;
        effect.maxSubBlock = 64;
        ArraySlices io(128);
        CBlockRunner runner(CBlockRunner::Guard::Channel);
        Norix::CTransportInfo t = playingAt(tempo);
        CBlockRunner::Block block{&t, 128, 44100.0, 128};
        runner.run(effect, block, io);
        // 128 frames in sub-blocks of 64 give two calls, and the difference of their positions is
        // the advance over 64 samples. A NaN tempo let through would make that difference NaN,
        // which EXPECT_NEAR rejects.
        ASSERT_EQ(effect.calls.size(), 2u);
        EXPECT_NEAR(effect.calls[1].ppqPos - effect.calls[0].ppqPos,
                    64 * CBlockRunner::kFloorTempo / (60.0 * 44100.0), 1e-15);
    }
    EXPECT_EQ(CBlockRunner::beatsPerSample(120.0, 0.0), 0.0);
}

TEST(BlockRunner, GuardSilencesNonFiniteOutputAndResetsBeforeTheNextBlock)
{
    struct Case {
        CBlockRunner::Guard guard;
        float left, right; // expected output after a NaN in the left channel
        int resets;
    };
    for (const Case& c : {Case{CBlockRunner::Guard::Channel, 0.0f, 0.25f, 1},
                          Case{CBlockRunner::Guard::AllChannels, 0.0f, 0.0f, 1},
                          Case{CBlockRunner::Guard::Off, 0.5f, 0.25f, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.guard));
        ProbeEffect effect;
        effect.nanChannel = 0;
        ArraySlices io(64);
        CBlockRunner runner(c.guard);
        Norix::CTransportInfo t = playingAt(120.0f);
        CBlockRunner::Block block{&t, 64, 44100.0, 64};
        runner.beginBlock(effect);
        runner.run(effect, block, io);
        // Sample 5 was finite when the effect wrote it, so a 0 here means that the whole channel
        // was cleared, not just the NaN.
        EXPECT_EQ(io.out[0][5], c.left);
        EXPECT_EQ(io.out[1][5], c.right);
        // run only notes that a reset is due. The next beginBlock carries it out and uses the
        // request up, which the third beginBlock shows.
        EXPECT_EQ(effect.resets, 0);
        runner.beginBlock(effect);
        EXPECT_EQ(effect.resets, c.resets);
        runner.beginBlock(effect);
        EXPECT_EQ(effect.resets, c.resets); // once
    }

    // A channel the slices exempt (a scratch channel no host reads) is left alone.
    ProbeEffect effect;
    effect.nanChannel = 0;
    ArraySlices io(64);
    io.unguarded = io.out[0].data();
    CBlockRunner runner(CBlockRunner::Guard::Channel);
    Norix::CTransportInfo t = playingAt(120.0f);
    CBlockRunner::Block block{&t, 64, 44100.0, 64};
    runner.run(effect, block, io);
    EXPECT_TRUE(std::isnan(io.out[0][0]));
    runner.beginBlock(effect);
    // An exempt channel does not ask for a reset either.
    EXPECT_EQ(effect.resets, 0);
}

// Through the in-process test host, which drives its plug-in with the runner.
TEST(BlockRunner, HeldChangesWaitForTheNextBlock)
{
    TestHost::TestPlugin plugin(nullptr);
    plugin.setQuantizeMode(NorixOS::kQuantizeOff);
    TestHost::Driver host(plugin, 44100.0, 512);
    Norix::CProperty* gain = plugin.getParameter(TestHost::TestPlugin::kGain);

    EXPECT_EQ(plugin.handOverParameterChange(gain, 0.25f, 100), NorixOS::HandOver::AtOffset);
    host.processBlock(256);
    // The change at offset 100 splits the 256 frames into 100 before it, a single frame, and the
    // remaining 155.
    EXPECT_EQ(host.lastSubBlocks(), (std::vector<int>{100, 1, 155}));
    EXPECT_EQ(gain->getValue(), 0.5f);

    // A host block the runner was told not to schedule (a VST 2.4 setParameter under way) leaves the change
    // handed in; the next block takes it.
    EXPECT_EQ(plugin.handOverParameterChange(gain, 1.0f, 10), NorixOS::HandOver::AtOffset);
    ArraySlices io(64);
    CBlockRunner runner(CBlockRunner::Guard::Channel);
    Norix::CTransportInfo t = playingAt(120.0f);
    CBlockRunner::Block held{&t, 64, 44100.0, 64};
    held.scheduleChanges = false;
    runner.run(plugin, held, io);
    EXPECT_EQ(gain->getValue(), 0.5f);
    host.processBlock(64);
    // The offset counts from the start of the block that takes the change: 10 + 1 + 53 = 64.
    EXPECT_EQ(host.lastSubBlocks(), (std::vector<int>{10, 1, 53}));
    EXPECT_EQ(gain->getValue(), 2.0f);
}

TEST(BlockRunner, HandOverTellsQuantisedFromAtOffsetFromFull)
{
    TestHost::TestPlugin plugin(nullptr);
    Norix::CProperty* gain = plugin.getParameter(TestHost::TestPlugin::kGain);
    plugin.setQuantizeMode(NorixOS::kQuantizeOff);
    EXPECT_EQ(plugin.handOverParameterChange(gain, 0.5f, 0), NorixOS::HandOver::AtOffset);
    plugin.setQuantizeMode(1);
    EXPECT_EQ(plugin.handOverParameterChange(gain, 0.5f, 0), NorixOS::HandOver::Quantised);
    NorixOS::HandOver last = NorixOS::HandOver::Quantised;
    // No block is processed here, so the changes pile up until one is refused. The bound ends the
    // loop if Full never comes.
    for (int i = 0; i < 4 * NorixOS::kQueueCapacity && last != NorixOS::HandOver::Full; ++i)
        last = plugin.handOverParameterChange(gain, 0.5f, 0);
    EXPECT_EQ(last, NorixOS::HandOver::Full);
    EXPECT_FALSE(plugin.queueParameterChange(gain, 0.5f, 0)); // the old answer folds both into false
    plugin.setQuantizeMode(NorixOS::kQuantizeOff);
}

} // namespace
