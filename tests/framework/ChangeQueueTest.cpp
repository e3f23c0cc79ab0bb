#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"
#include "tests/testhost/TestHost.h"
#include "tests/testhost/TestPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Norix::CTransportInfo;
using Norix::NorixOS;
using TestHost::TestPlugin;

class ChangeQueue : public ::testing::Test {
protected:
    void SetUp() override { plugin.setQuantizeMode(NorixOS::kQuantizeOff); }
    void TearDown() override { plugin.setQuantizeMode(NorixOS::kQuantizeOff); }

    std::vector<int> subBlockFrames() const
    {
        std::vector<int> frames;
        for (const auto& s : plugin.subBlocks())
            frames.push_back(s.frames);
        return frames;
    }
    Norix::CProperty* gain() { return plugin.getParameter(TestPlugin::kGain); }

    TestPlugin plugin{nullptr};
    TestHost::Driver host{plugin, 44100.0, 4096};
};

TEST_F(ChangeQueue, ChangeSplitsTheBlockAtItsOffset)
{
    EXPECT_FALSE(host.queueChange(gain(), 0.25f, 100)); // quantising is off
    host.processBlock(512);
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{100, 1, 411}));
    EXPECT_EQ(plugin.subBlocks()[0].gain, 1.0f);
    EXPECT_EQ(plugin.subBlocks()[1].gain, 0.5f);
    EXPECT_EQ(gain()->getValue(), 0.5f);
}

TEST_F(ChangeQueue, OffsetBeyondTheBlockLandsOnItsLastFrame)
{
    host.queueChange(gain(), 0.25f, 600);
    host.processBlock(512);
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{511, 1}));
    EXPECT_EQ(gain()->getValue(), 0.5f);
}

TEST_F(ChangeQueue, ChangeDueNowGivesOneFrameSubBlock)
{
    host.queueChange(gain(), 0.0f, 0);
    host.queueChange(plugin.getParameter(TestPlugin::kMix), 0.5f, -7); // negative: due at once
    host.processBlock(64);
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{1, 63}));
    EXPECT_EQ(plugin.subBlocks()[0].gain, 0.0f);
    EXPECT_EQ(plugin.getParameter(TestPlugin::kMix)->getValue(), 0.5f);
}

TEST_F(ChangeQueue, LatestChangeOfAPropertyWins)
{
    plugin.queueParameterChange(gain(), 0.25f, 10);
    plugin.queueParameterChange(gain(), 0.75f, 20);
    CTransportInfo transport;
    plugin.scheduleQueuedChanges(&transport, 512);
    ASSERT_EQ(plugin.getQueuedChangeCount(), 1);
    const Norix::CQueuedParameterChange* entry = plugin.getQueuedChange(0);
    EXPECT_EQ(entry->delay, 20);
    EXPECT_FLOAT_EQ(entry->plainValue, 1.5f);
    EXPECT_FLOAT_EQ(entry->normalizedValue, 0.75f);
    EXPECT_EQ(plugin.getQueuedChange(1), nullptr);
    plugin.clearQueuedChanges();
    EXPECT_EQ(plugin.getQueuedChangeCount(), 0);
}

TEST_F(ChangeQueue, NullPropertyQueuesNothingButAnswersTheMode)
{
    EXPECT_FALSE(plugin.queueParameterChange(nullptr, 0.5f, 0));
    plugin.setQuantizeMode(0);
    EXPECT_TRUE(plugin.queueParameterChange(nullptr, 0.5f, 0));
    CTransportInfo transport;
    plugin.scheduleQueuedChanges(&transport, 64);
    EXPECT_EQ(plugin.getQueuedChangeCount(), 0);
}

TEST_F(ChangeQueue, OutOfRangeNormalizedIsClamped)
{
    host.queueChange(gain(), 7.0f, 0);
    host.processBlock(8);
    EXPECT_EQ(gain()->getValue(), 2.0f);
    host.queueChange(gain(), std::numeric_limits<float>::quiet_NaN(), 0);
    host.processBlock(8);
    EXPECT_EQ(gain()->getValue(), 0.0f);
}

struct QuantizeCase {
    int mode;
    double samplePos;
    bool playing;
    int frames;
    int expectedDelay;
};

TEST_F(ChangeQueue, QuantisedSchedule)
{
    plugin.setSampleRate(48000.0f);
    const QuantizeCase cases[] = {
        {0, 4500.0, true, 2048, 1500}, // 1/32 note = 3000 samples at 120 bpm
        {0, 4500.0, true, 512, 0},     // boundary beyond the block: at once
        {0, 4500.0, true, 1500, 0},    // boundary exactly at the block's end: at once, not lost
        {1, 4500.0, false, 4096, 0},   // transport stopped: at once
        {3, 0.0, true, 4096, 0},       // on a boundary
        {2, 1000.0, true, 12000, 11000},
    };
    for (const QuantizeCase& c : cases) {
        plugin.setQuantizeMode(c.mode);
        EXPECT_TRUE(plugin.queueParameterChange(gain(), 0.5f, 3));
        CTransportInfo transport;
        transport.tempo = 120.0f;
        transport.samplePos = c.samplePos;
        transport.playing = c.playing;
        plugin.scheduleQueuedChanges(&transport, c.frames);
        ASSERT_EQ(plugin.getQueuedChangeCount(), 1);
        EXPECT_EQ(plugin.getQueuedChange(0)->delay, c.expectedDelay) << c.mode << " " << c.frames;
        plugin.clearQueuedChanges();
    }
}

TEST_F(ChangeQueue, QuantisedChangeIsAppliedAtTheNoteBoundary)
{
    plugin.setQuantizeMode(0);
    host.setTempo(120.0);
    host.setPosition(1000.0); // 1/32 note at 44100 Hz: 2756.25 samples
    host.queueChange(gain(), 0.0f, 10);
    host.processBlock(4096);
    const int boundary = Norix::samplesToNextNote(1000.0, 120.0, 44100.0, 5);
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{boundary, 1, 4096 - boundary - 1}));
}

TEST_F(ChangeQueue, DerivedClassMayHandleTheChange)
{
    struct Handling : TestPlugin {
        Handling() : TestPlugin(nullptr) {}
        bool applyParameterChange(int hostIndex, float normalized, Norix::CProperty*) noexcept override
        {
            seenIndex = hostIndex;
            seenValue = normalized;
            return true;
        }
        int seenIndex = -2;
        float seenValue = -1.0f;
    } handling;
    TestHost::Driver driver(handling, 44100.0, 256);
    Norix::CProperty* mix = handling.getParameter(TestPlugin::kMix);
    driver.queueChange(mix, 0.25f, 5);
    driver.processBlock(64);
    EXPECT_EQ(handling.seenIndex, mix->getHostIndex());
    EXPECT_EQ(handling.seenValue, 0.25f);
    EXPECT_EQ(mix->getValue(), 1.0f); // not set by the queue
}

TEST_F(ChangeQueue, EmptyBlockKeepsChangesForTheNextBlock)
{
    host.queueChange(gain(), 0.0f, 3);
    host.processBlock(0);
    EXPECT_EQ(host.processCalls(), 0);
    EXPECT_EQ(gain()->getValue(), 1.0f);
    host.processBlock(8);
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(gain()->getValue(), 0.0f);
}

TEST_F(ChangeQueue, FullHandOverRefusesSoTheCallerAppliesIt)
{
    plugin.setQuantizeMode(1);
    for (int i = 0; i < NorixOS::kQueueCapacity; ++i)
        ASSERT_TRUE(plugin.queueParameterChange(gain(), 0.5f, 0)) << i;
    EXPECT_FALSE(plugin.queueParameterChange(gain(), 0.25f, 0));
    host.processBlock(16);
    EXPECT_EQ(gain()->getValue(), 1.0f);
    EXPECT_TRUE(plugin.queueParameterChange(gain(), 0.25f, 0)); // room again
}

TEST_F(ChangeQueue, TwoPolicies)
{
    // A VST 2.4-style host runs the queue only while quantising; otherwise it applies changes itself.
    host.setQueuePolicy(TestHost::Driver::QueuePolicy::OnlyWhenQuantizing);
    host.queueChange(gain(), 0.0f, 5);
    host.processBlock(32);
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{32}));
    EXPECT_EQ(gain()->getValue(), 1.0f); // the queued copy is dropped at the block's end
    host.processBlock(32);
    EXPECT_EQ(gain()->getValue(), 1.0f);
}

// A host thread automates the gain while the audio thread processes blocks: neither side waits for the other,
// no change is lost (a full hand-over is refused, and this producer retries), the changes arrive in order and the
// last value wins.
TEST(ConcurrentChangeQueue, HostThreadFeedsAudioThread)
{
    TestPlugin plugin(nullptr, 1 << 20);
    plugin.setQuantizeMode(1); // the queue takes charge of every change it accepts
    TestHost::Driver host(plugin, 44100.0, 256);
    host.setPlaying(false);    // stopped: quantised changes apply at the start of the next block
    Norix::CProperty* gain = plugin.getParameter(TestPlugin::kGain);
    gain->setValue(0.0f); // below every value the producer sends, so the recorded gains only rise
    constexpr int kChanges = 20000;
    std::atomic<bool> done{false};

    std::thread producer([&] {
        for (int i = 1; i <= kChanges; ++i) {
            const float normalized = static_cast<float>(i) / kChanges;
            while (!plugin.queueParameterChange(gain, normalized, 0))
                std::this_thread::yield();
            // A display on this thread reads the value the audio thread sets.
            ASSERT_LE(gain->getValue(), 2.0f);
        }
        done.store(true);
    });
    std::thread audio([&] {
        while (!done.load()) {
            host.processBlock(64);
            host.processBlock(1);
        }
        host.processBlock(64); // takes over what came in after the last block
    });
    producer.join();
    audio.join();
    plugin.setQuantizeMode(NorixOS::kQuantizeOff);

    EXPECT_EQ(gain->getValue(), 2.0f);
    float previous = 0.0f;
    for (const auto& s : plugin.subBlocks()) {
        ASSERT_GE(s.gain, previous);
        previous = s.gain;
    }
}

} // namespace
