// The data flow between the effect and the open editor, with the real effect driven block by block: the meter
// update's cadence, the mirrors of the band switches and the DPC strength switches that follow them, "RatioSTEPS"
// re-notifying the ratios, the page switch, a switched-off band's flat scope and both feeds kept away by a held
// meter lock.
#include "editor/bands/CAHRDisplay.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/system/CSysPageDisplay.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "framework/ParameterChangeListener.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/testhost/TestHost.h"
#include "toolkit/controls/Vesto_AnimKnob.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace EditorTest;

namespace {

class EditorDataFlowTest : public EditorWindowFixture {
protected:
    // One block of a 440 Hz tone at -6 dB through the effect.
    void process(TestHost::Driver& host, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            const float x = 0.5f * std::sin(static_cast<float>(phase++) * 2.0f * 3.14159265f * 440.0f / 48000.0f);
            host.input(0)[i] = x;
            host.input(1)[i] = x;
        }
        host.processBlock(frames);
    }

    Norix::CProperty* parameter(int id) { return effect->getParameter(id); }

    long phase = 0;
};

// Counts the notifications of the properties it listens to.
struct CountingListener : Norix::ParameterChangeListener {
    void parameterChanged(Norix::CProperty*) noexcept override { ++count; }
    int count = 0;
};

// Holds the editor's meter lock on a thread of its own until released, as close holds it on the UI thread.
class LockHolder {
public:
    explicit LockHolder(Core::Threads::CriticalSection& lock)
        : thread([this, &lock] {
              lock.enter();
              {
                  std::lock_guard<std::mutex> guard(mutex);
                  holding = true;
              }
              changed.notify_all();
              std::unique_lock<std::mutex> guard(mutex);
              changed.wait(guard, [this] { return released; });
              lock.leave();
          })
    {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [this] { return holding; });
    }
    ~LockHolder()
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            released = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    std::thread thread;
};

} // namespace

TEST_F(EditorDataFlowTest, MeterCadenceFollowsTheAudioNotTheBlocks)
{
    const struct {
        int block;
        int updatesIn20Blocks; // counting the first block, which updates at once
        int period;
    } cases[] = {{256, 4, 5}, {2048, 20, 1}, {1200, 10, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        openEditor(); // the counter starts over with every build
        TestHost::Driver host(*effect, 48000.0, 2048);
        int updates = 0;
        for (int i = 0; i < 20; ++i) {
            process(host, c.block);
            if (editor()->getMeterCounter() == 0) {
                EXPECT_EQ(i % c.period, 0) << "block " << i;
                ++updates;
            }
        }
        EXPECT_EQ(updates, c.updatesIn20Blocks);
    }
}

TEST_F(EditorDataFlowTest, BandCountSwitchesTheDpcStrengthDials)
{
    for (int b = 0; b < 4; ++b) {
        setParam(*effect, MBCParam::bandId(b, MBCParam::kBandOn), 1.0f);
        setParam(*effect, MBCParam::bandId(b, MBCParam::kDpcOn), 1.0f);
    }
    setParam(*effect, MBCParam::kBandCount, 4.0f);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(editor()->getDpcStrengthSwitch(b)->getValue(), 1.0f) << b;

    setParam(*effect, MBCParam::kBandCount, 2.0f);
    const float afterTwo[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(editor()->getDpcStrengthSwitch(b)->getValue(), afterTwo[b]) << b;
        EXPECT_EQ(editor()->isBandShown(b), b < 2);
    }

    // Counts outside 1..4 (which the effect's own parameter cannot hold) leave the flags as they were.
    Norix::CProperty count;
    count.setId(MBCParam::kBandCount);
    count.setMin(0.0f);
    count.setMax(8.0f);
    for (float outside : {0.0f, 5.0f}) {
        count.setValue(outside);
        editor()->parameterChanged(&count);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(editor()->getDpcStrengthSwitch(b)->getValue(), afterTwo[b]) << outside << " " << b;
    }

    // A band switched off, or its DPC off, makes its dial inactive; the dial follows at the next idle pass.
    setParam(*effect, MBCParam::kBandCount, 4.0f);
    setParam(*effect, MBCParam::bandId(2, MBCParam::kBandOn), 0.0f);
    setParam(*effect, MBCParam::bandId(3, MBCParam::kDpcOn), 0.0f);
    EXPECT_EQ(editor()->getDpcStrengthSwitch(2)->getValue(), 0.0f);
    EXPECT_EQ(editor()->getDpcStrengthSwitch(3)->getValue(), 0.0f);
    EXPECT_EQ(editor()->getDpcStrengthSwitch(1)->getValue(), 1.0f);
}

TEST_F(EditorDataFlowTest, APresetFolderChangeLeavesTheBandMirrors)
{
    setParam(*effect, MBCParam::bandId(1, MBCParam::kDpcOn), 1.0f);
    setParam(*effect, MBCParam::bandId(1, MBCParam::kBandOn), 0.0f);
    ASSERT_FALSE(editor()->isBandOn(1));
    editor()->setPresetFolders();
    EXPECT_FALSE(editor()->isBandOn(1));
    // Any later change recomputes the switches from the mirrors: band 2's stays off.
    setParam(*effect, MBCParam::bandId(0, MBCParam::kCompOn), 0.0f);
    EXPECT_EQ(editor()->getDpcStrengthSwitch(1)->getValue(), 0.0f);
}

TEST_F(EditorDataFlowTest, RatioStepsRenotifiesTheRatiosWithoutChangingThem)
{
    CountingListener listener;
    float before[4];
    for (int b = 0; b < 4; ++b) {
        setParam(*effect, MBCParam::bandId(b, MBCParam::kRatio), 1.7f + b);
        before[b] = param(*effect, MBCParam::bandId(b, MBCParam::kRatio));
        parameter(MBCParam::bandId(b, MBCParam::kRatio))->addListener(&listener, false);
    }
    for (float steps : {1.0f, 0.0f}) {
        listener.count = 0;
        setParam(*effect, MBCParam::kRatioSteps, steps);
        EXPECT_EQ(listener.count, 4);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(param(*effect, MBCParam::bandId(b, MBCParam::kRatio)), before[b]);
            ASSERT_NE(editor()->getRatioDial(b), nullptr);
            EXPECT_EQ(editor()->getRatioDial(b)->isStepped(), steps > 0.5f);
        }
    }
    for (int b = 0; b < 4; ++b)
        parameter(MBCParam::bandId(b, MBCParam::kRatio))->removeListener(&listener);

    // The stepping set while the editor was closed is the ratio dials' stepping at the next build.
    editor()->close();
    setParam(*effect, MBCParam::kRatioSteps, 1.0f);
    openEditor();
    EXPECT_TRUE(editor()->getRatioDial(3)->isStepped());
}

TEST_F(EditorDataFlowTest, TheSystemButtonSwitchesPagesAndABuildStartsOnTheMainPage)
{
    auto shows = [this](bool system) {
        EXPECT_EQ(editor()->isSystemPageShown(), system);
        EXPECT_EQ(editor()->getSystemPage()->isVisible(), system);
        EXPECT_EQ(editor()->getMultibandDisplay()->isVisible(), !system);
    };
    shows(false);
    pressSystemButton();
    shows(true);
    pressSystemButton();
    shows(false);
    pressSystemButton();
    shows(true);
    // Closed on the system page: the next opening shows the main page, and the first press the system page.
    openEditor();
    shows(false);
    pressSystemButton();
    shows(true);
}

TEST_F(EditorDataFlowTest, ASwitchedOffBandShowsAFlatScope)
{
    setParam(*effect, MBCParam::kBandCount, 4.0f);
    setParam(*effect, MBCParam::bandId(1, MBCParam::kBandOn), 0.0f);
    for (int b : {0, 1})
        setParam(*effect, MBCParam::bandId(b, MBCParam::kDisplayType), 0.0f);
    TestHost::Driver host(*effect, 48000.0, 1024);
    for (int i = 0; i < 100; ++i) {
        process(host, 1024);
        pump();
    }
    ScopeEnvelopeHistory& on = editor()->getBandScope(0)->getEnvelopeHistory();
    ScopeEnvelopeHistory& off = editor()->getBandScope(1)->getEnvelopeHistory();
    ASSERT_GT(off.getPoints(), 10);
    float onPeak = 0.0f;
    for (int i = 0; i < on.getPoints(); ++i)
        onPeak = std::max(onPeak, on.getPoint(i).highA);
    EXPECT_GT(onPeak, 0.05f);
    for (int i = 0; i < off.getPoints(); ++i) {
        const ScopeEnvelopeHistory::Point p = off.getPoint(i);
        EXPECT_EQ(p.lowA, 0.0f);
        EXPECT_EQ(p.highA, 0.0f);
        EXPECT_EQ(p.lowB, 0.0f);
        EXPECT_EQ(p.highB, 0.0f);
    }
}

TEST_F(EditorDataFlowTest, AHeldMeterLockKeepsBothFeedsAway)
{
    TestHost::Driver host(*effect, 48000.0, 2048);
    process(host, 2048);
    ASSERT_EQ(editor()->getMeterCounter(), 0);
    pump(2);
    const int collected = editor()->getBandScope(0)->getEnvelopeHistory().getCollected();
    const int points = editor()->getBandScope(0)->getEnvelopeHistory().getPoints();
    ASSERT_GT(points, 0);
    {
        LockHolder closing(editor()->getMeterLock());
        for (int i = 0; i < 3; ++i)
            process(host, 512);
        pump(2);
        // Not counted, not shown.
        EXPECT_EQ(editor()->getMeterCounter(), 0);
        EXPECT_EQ(editor()->getBandScope(0)->getEnvelopeHistory().getCollected(), collected);
    }
    process(host, 512);
    pump();
    EXPECT_EQ(editor()->getMeterCounter(), 512);
    EXPECT_NE(editor()->getBandScope(0)->getEnvelopeHistory().getCollected(), collected);
}
