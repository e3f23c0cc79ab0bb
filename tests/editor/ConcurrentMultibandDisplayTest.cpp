// The multiband display with a second thread: an audio thread feeds the editor's display frame with blocks for both
// analysers and with level readings the way the editor's feeds do (under a try of the meter lock) while the UI
// thread's idle passes hand them to the editor's display and draw, at 44.1, 48 and 96 kHz; and a host thread changes
// the band count, the splitter type and the input switch while the UI thread pumps. Bounded work; the checks are
// made once both threads are done.
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "framework/CStereoBuffer.h"
#include "tests/editor/MultibandTestSupport.h"
#include "support/alloc/AllocationCounter.h"
#include "toolkit/views/VestoClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace EditorTest;

namespace {

constexpr int N = SpectrumView::kFftSize;
constexpr int kBlock = 256;
// Each rate runs until the audio thread has fed at least this many blocks and the UI thread has drawn at least
// this many passes: the audio thread goes on until the UI thread is done, so every one of those passes draws while
// blocks are being fed.
constexpr int kMinBlocks = 400;
constexpr int kMinPasses = 4;

class ConcurrentMultibandDisplay : public MultibandFixture {};

// The pixel of the 570-pixel plot where v's drawn curve is highest.
int loudestPixel(const SpectrumView& v)
{
    constexpr int w = 570;
    int best = 0;
    for (int i = 1; i < w; ++i)
        if (v.valueAtPixel(v.getDisplayCurve(), N / 2, N, i, w) > v.valueAtPixel(v.getDisplayCurve(), N / 2, N, best, w))
            best = i;
    return best;
}

} // namespace

TEST_F(ConcurrentMultibandDisplay, FedFromAnAudioThreadWhileTheUiDraws)
{
    effect->getParameter(MBCParam::kInputFft)->setValue(1.0f);
    Norix::CStereoBuffer in, out;
    in.allocate(kBlock);
    out.allocate(kBlock);
    Core::Threads::CriticalSection& meterLock = editor()->getMeterLock();
    CDisplayFrame& displayFrame = editor()->getDisplayFrame();
    CMultibandDisplay* shown = editor()->getMultibandDisplay();
    ASSERT_NE(shown, nullptr);
    // A block of the signals as the block feed copies it, and a reading as the meter feed does.
    auto feedBlock = [&] {
        CDisplayFrame::BlockSource source;
        source.tick = getTickCountMs();
        source.frames = kBlock;
        source.input = &in;
        source.output = &out;
        displayFrame.push(source);
    };
    auto feedLevels = [&] {
        CDisplayFrame::Meters reading;
        reading.tick = getTickCountMs();
        const float levels[4] = {0.5f, 0.25f, 0.125f, 1.5f};
        for (int b = 0; b < 4; ++b)
            reading.snapshot.levelLeft[b] = reading.snapshot.levelRight[b] = reading.snapshot.peak[b] = levels[b];
        displayFrame.pushMeters(reading);
    };

    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        effect->setSampleRate(rate);
        std::atomic<bool> done{false};
        std::atomic<int> passes{0};
        size_t allocations = 1;
        int fed = 0;
        int blocks = 0;
        // A 1 kHz tone, the input 6 dB above the output, block after block.
        const double step = 2.0 * M_PI * 1000.0 / rate;
        long n = 0;
        auto nextBlock = [&] {
            for (int i = 0; i < kBlock; ++i, ++n) {
                const float s = static_cast<float>(std::sin(step * static_cast<double>(n)));
                in.left()[i] = in.right()[i] = 0.5f * s;
                out.left()[i] = out.right()[i] = 0.25f * s;
            }
        };
        std::thread audio([&] {
            AllocationCounter counter;
            for (int block = 0; block < kMinBlocks || passes.load() < kMinPasses; ++block, ++blocks) {
                nextBlock();
                if (!meterLock.tryEnter())
                    continue;
                feedBlock();
                if (block % 4 == 0)
                    feedLevels();
                ++fed;
                meterLock.leave();
            }
            allocations = counter.count();
            done = true;
        });
        while (!done.load()) {
            ToolkitTest::pumpUi();
            passes.fetch_add(1);
        }
        audio.join();
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(fed, blocks); // the UI thread never holds the meter lock here
        EXPECT_GE(passes.load(), kMinPasses);

        // A few more frames of the tone, each handed over and drawn by an idle pass of its own: however few passes
        // drew while the audio thread ran, the curves have fallen from the previous rate's tone (a draw moves a curve
        // a tenth of the way down) and both peak at the axis's 1 kHz.
        for (int frame = 0; frame < 8; ++frame) {
            for (int block = 0; block < N / kBlock; ++block) {
                nextBlock();
                feedBlock();
            }
            feedLevels();
            shown->setDirty(true);
            ToolkitTest::pumpUi();
        }
        SpectrumView& input = shown->getMainDisplay()->getInputAnalyser();
        SpectrumView& output = shown->getMainDisplay()->getOutputAnalyser();
        EXPECT_EQ(output.getSampleRate(), rate);
        const int peak = loudestPixel(output);
        EXPECT_EQ(loudestPixel(input), peak);
        EXPECT_NEAR(output.frequencyAtPixel(peak, 570), 1000.0f, 30.0f);
        EXPECT_NEAR(shown->getMainDisplay()->getBand(3).level.load(), 1.5f, 1e-6f);
    }
}

// Changes a host makes on its own thread reach the views on the UI thread: nothing is reset or re-laid out on the
// host's thread, and after the next idle pass the texts, the switch and the strip show the last values; the band
// count change resets mute and solo there.
TEST_F(ConcurrentMultibandDisplay, HostChangesReachTheUiThread)
{
    clickMute(1);
    ASSERT_EQ(audible(), "1011");
    std::thread first([&] { setParam(*effect, MBCParam::kBandCount, 3.0f); });
    first.join();
    EXPECT_EQ(flags(effect->getMuteFlags()), "0100");
    EXPECT_EQ(audible(), "1011");
    EXPECT_STREQ(topBar()->getItem(2).text, "4 Bands");
    EXPECT_EQ(strip()->getBandCount(), 4);
    ToolkitTest::pumpUi();
    EXPECT_EQ(flags(effect->getMuteFlags()), "0000");
    EXPECT_EQ(audible(), "1111");
    EXPECT_STREQ(topBar()->getItem(2).text, "3 Bands");
    EXPECT_EQ(strip()->getBandCount(), 3);
    EXPECT_EQ(mainDisplay()->getBandCount(), 3);

    clickSolo(0);
    ASSERT_EQ(audible(), "1000");
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 400; ++i) {
            setParam(*effect, MBCParam::kSplitterType, static_cast<float>(i % 6));
            setParam(*effect, MBCParam::kInputFft, static_cast<float>(i % 2));
            setParam(*effect, MBCParam::kBandCount, i % 3 == 0 ? 2.0f : 3.0f);
            setParam(*effect, MBCParam::kBand1Volume + 1, 0.5f + 0.001f * static_cast<float>(i));
        }
        setParam(*effect, MBCParam::kSplitterType, 4.0f);
        setParam(*effect, MBCParam::kInputFft, 1.0f);
        setParam(*effect, MBCParam::kBandCount, 2.0f);
        done = true;
    });
    while (!done.load())
        ToolkitTest::pumpUi();
    host.join();
    ToolkitTest::pumpUi();
    EXPECT_STREQ(topBar()->getItem(1).text, "Filter 96dB");
    EXPECT_STREQ(topBar()->getItem(2).text, "2 Bands");
    EXPECT_TRUE(topBar()->getItem(3).pressed);
    EXPECT_TRUE(mainDisplay()->isInputSpectrumShown());
    EXPECT_EQ(strip()->getBandCount(), 2);
    EXPECT_EQ(mainDisplay()->getBandCount(), 2);
    EXPECT_NEAR(mainDisplay()->getBand(1).gain, 20.0f * std::log10(0.5f + 0.001f * 399), 1e-4f);
    EXPECT_EQ(flags(effect->getSoloFlags()), "0000");
    EXPECT_EQ(audible(), "1111");
}
