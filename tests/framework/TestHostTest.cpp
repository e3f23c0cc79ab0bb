// The test host itself, and a test plug-in driven through it end to end.
#include "framework/CProperty.h"
#include "tests/testhost/RecordingCallback.h"
#include "tests/testhost/TestHost.h"
#include "tests/testhost/TestPlugin.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TestHost::TestPlugin;

// Each test gets its own plug-in and a 48 kHz host that holds at most 1024 frames, with both input
// channels already filled.
class TestHostDriving : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin.setQuantizeMode(Norix::NorixOS::kQuantizeOff);
        // Channel 0 counts 1, 2, 3 and so on, and channel 1 holds the same numbers negated. Each
        // output sample therefore tells which frame and channel it came from, and no input is
        // zero, so a muted frame stands out.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < host.maxFrames(); ++i)
                host.input(c)[i] = static_cast<float>(i + 1) * (c == 0 ? 1.0f : -1.0f);
    }
    std::vector<int> subBlockFrames() const
    {
        std::vector<int> frames;
        for (const auto& s : plugin.subBlocks())
            frames.push_back(s.frames);
        return frames;
    }

    // The order matters: the plug-in takes the callback's address and the host takes the plug-in,
    // so each must be built before, and destroyed after, the one that uses it.
    TestHost::RecordingCallback callback;
    TestPlugin plugin{&callback};
    TestHost::Driver host{plugin, 48000.0, 1024};
};

TEST_F(TestHostDriving, TellsThePluginRateAndBlockSize)
{
    EXPECT_EQ(plugin.getSampleRate(), 48000.0f);
    EXPECT_EQ(plugin.getBlockSize(), 1024);
}

TEST_F(TestHostDriving, EmptyAndOneFrameBlocks)
{
    // Channel 0's input is positive throughout, so a -7 found there later can only be a frame that
    // was not written.
    host.clearOutputs(-7.0f);
    EXPECT_EQ(host.processBlock(0), 0);
    EXPECT_EQ(host.processCalls(), 0);
    EXPECT_EQ(host.output(0)[0], -7.0f);
    EXPECT_EQ(host.processBlock(1), 1);
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{1}));
    EXPECT_EQ(host.output(0)[0], 1.0f);
    EXPECT_EQ(host.output(1)[0], -1.0f);
    EXPECT_EQ(host.output(0)[1], -7.0f);
    EXPECT_EQ(host.processBlock(5000), 1024); // cut to the host's capacity
}

TEST_F(TestHostDriving, SubBlocksWalkThroughTheBuffers)
{
    host.setHostSubBlockSize(64);
    plugin.getParameter(TestPlugin::kGain)->setValue(0.5f);
    host.processBlock(200);
    // 200 frames in steps of 64 are three full sub-blocks and a rest of 8.
    EXPECT_EQ(subBlockFrames(), (std::vector<int>{64, 64, 64, 8}));
    for (int i = 0; i < 200; ++i) {
        // Frame 64 must be 32.5; a second sub-block that read from the buffer's start again would
        // give 0.5.
        ASSERT_EQ(host.output(0)[i], 0.5f * static_cast<float>(i + 1)) << i;
        ASSERT_EQ(host.output(1)[i], -0.5f * static_cast<float>(i + 1)) << i;
    }
    // The transport advances with the sub-blocks and with the blocks.
    EXPECT_EQ(plugin.subBlocks()[1].samplePos, 64.0);
    EXPECT_EQ(host.transport().samplePos, 200.0);
    // 2.0 is beats per second, that is 120 bpm.
    EXPECT_NEAR(host.transport().ppqPos, 200.0 * 2.0 / 48000.0, 1e-12);
}

TEST_F(TestHostDriving, PluginLimitOnSubBlocks)
{
    struct Limited : TestPlugin {
        Limited() : TestPlugin(nullptr) {}
        int getMaxSubBlockSize() override { return 100; }
    } limited;
    TestHost::Driver driver(limited, 44100.0, 512);
    driver.queueChange(limited.getParameter(TestPlugin::kGain), 0.0f, 150);
    driver.processBlock(300);
    std::vector<int> frames;
    for (const auto& s : limited.subBlocks())
        frames.push_back(s.frames);
    // The limit ends the first sub-block at 100 and the queued change ends the second at 150. The
    // change's frame runs alone, and the other 149 split into 100 and 49.
    EXPECT_EQ(frames, (std::vector<int>{100, 50, 1, 100, 49}));
}

TEST_F(TestHostDriving, EventsReachThePluginBeforeTheBlock)
{
    Norix::CMidiEvent e;
    // A note-on status with velocity 0 means note-off in MIDI, hence the type expected below.
    e.status = 0x91;
    e.data1 = 64;
    e.data2 = 0;
    host.addEvent(e);
    host.processBlock(16);
    ASSERT_EQ(plugin.events().size(), 1u);
    EXPECT_EQ(plugin.events()[0].type, Norix::kMidiNoteOff);
    host.processBlock(16);
    EXPECT_EQ(plugin.events().size(), 1u); // the list was emptied
}

// Automation through the change queue switches the output at exactly the frame the host asked for.
TEST_F(TestHostDriving, AutomationIsSampleAccurate)
{
    Norix::CProperty* gain = plugin.getParameter(TestPlugin::kGain);
    Norix::CProperty* mute = plugin.getParameter(TestPlugin::kMute);
    host.queueChange(gain, 0.25f, 37);  // plain 0.5
    host.queueChange(mute, 1.0f, 300);
    host.processBlock(256);
    for (int i = 0; i < 37; ++i)
        ASSERT_EQ(host.output(0)[i], static_cast<float>(i + 1)) << i;
    for (int i = 37; i < 255; ++i)
        ASSERT_EQ(host.output(0)[i], 0.5f * static_cast<float>(i + 1)) << i;
    // The mute change lay beyond the block, so it landed on its last frame.
    EXPECT_EQ(host.output(0)[255], 0.0f);
    EXPECT_TRUE(mute->getBoolValue());
    host.processBlock(256);
    EXPECT_EQ(host.output(0)[0], 0.0f);
    // One notification for each change; the second block, with nothing queued, adds none.
    EXPECT_EQ(plugin.notifications.load(), 2);
}

TEST_F(TestHostDriving, SteadyStateProcessingAllocatesNothing)
{
    Norix::CProperty* gain = plugin.getParameter(TestPlugin::kGain);
    Norix::CMidiEvent e;
    e.status = 0x90;
    e.data1 = 60;
    e.data2 = 100;
    // Whatever is set up on first use must be allocated before the counter starts.
    host.processBlock(512); // warm up
    AllocationCounter counter;
    for (int block = 0; block < 50; ++block) {
        host.queueChange(gain, static_cast<float>(block) / 50.0f, block * 7);
        host.addEvent(e);
        // Lengths run from 1 to 638 frames, and the change at block * 7 falls inside each: block 1
        // has 14 frames and its change at 7.
        host.processBlock(1 + block * 13 % 700);
        host.processBlock(0);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
