// The whole window for a person to look at: the effect runs a few seconds of music-like material with a playing
// transport while the idle list ticks on the stepped clock (band 1 on its DPC area, band 2 on the gain-reduction
// history, readouts on); the 838 x 727 window goes to editor-main.png, then the system page to
// editor-system.png. The meters, scopes, pattern editor and spectra must have drawn: lit pixels where the bare
// background has none.
#include "editor/common/EditorLayout.h"
#include "editor/system/CSysPageDisplay.h"
#include "engine/effect/MBCParamTable.h"
#include "host/audio/DemoSignal.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/testhost/TestHost.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <string>

using namespace EditorTest;
namespace L = EditorLayout;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 1024;

class EditorWindowTest : public EditorWindowFixture {
protected:
    // Settings that make every view move: compressors and limiters working, band 1's DPC pattern ducking.
    void setUpSound()
    {
        for (int b = 0; b < 4; ++b) {
            setParam(*effect, MBCParam::bandId(b, MBCParam::kCompOn), 1.0f);
            setParam(*effect, MBCParam::bandId(b, MBCParam::kThreshold), -30.0f + 4.0f * b);
            setParam(*effect, MBCParam::bandId(b, MBCParam::kRatio), 4.0f);
            setParam(*effect, MBCParam::bandId(b, MBCParam::kLimiterOn), 1.0f);
            setParam(*effect, MBCParam::bandId(b, MBCParam::kGain), 2.0f);
        }
        setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcOn), 1.0f);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcStrength), 0.8f);
        const float steps[4][3] = {{-0.9f, 0.4f, 0.0f}, {0.0f, -0.3f, 0.6f}, {0.6f, 0.0f, -0.5f}, {-0.5f, 0.7f, -0.9f}};
        for (int s = 0; s < 4; ++s)
            effect->setDpcStep(0, s, steps[s][0], steps[s][1], steps[s][2]);
        setParam(*effect, MBCParam::kMasterLimiter, 1.0f);
        setParam(*effect, MBCParam::kShowReadouts, 1.0f);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kDisplayType), 2.0f);
        setParam(*effect, MBCParam::bandId(1, MBCParam::kDisplayType), 1.0f);
    }

    // seconds more of the demo through the effect, a UI step after every block.
    void play(double seconds)
    {
        if (!driver) {
            driver = std::make_unique<TestHost::Driver>(*effect, kRate, kBlock);
            driver->setTempo(Host::kDemoTempo);
            driver->setPlaying(true);
            driver->setPosition(0.0);
            demo = Host::makeDemoSignal(kRate);
        }
        const int length = static_cast<int>(demo.frames());
        const int end = played + static_cast<int>(seconds * kRate);
        for (; played + kBlock <= end; played += kBlock) {
            for (int i = 0; i < kBlock; ++i) {
                const size_t at = static_cast<size_t>((played + i) % length);
                driver->input(0)[i] = demo.channels[0][at];
                driver->input(1)[i] = demo.channels[1][at];
            }
            driver->processBlock(kBlock);
            ToolkitTest::pumpUi(static_cast<int64_t>(kBlock * 1000.0 / kRate + 0.5));
        }
    }

    std::unique_ptr<TestHost::Driver> driver;
    Host::AudioBuffer demo;
    int played = 0;

    // Pixels of rect (window coordinates) brighter than the bare background by more than 40 in some channel.
    int litPixels(const L::Rect& r) const
    {
        const PlatSurface& surface = window()->getSurface();
        CPngBitmap* background = CMBCEditor::getSharedBitmap(CMBCEditor::kBackgroundBitmap);
        const CanvasImage& image = background->getImage();
        int lit = 0;
        for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
            for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
                const CRgba drawn = ToolkitTest::surfacePixel(surface, x, y);
                const unsigned char* px = image.firstRow + y * image.stride + x * 4;
                if (drawn.red > px[2] + 40 || drawn.green > px[1] + 40 || drawn.blue > px[0] + 40)
                    ++lit;
            }
        return lit;
    }
};

} // namespace

TEST_F(EditorWindowTest, MainWindowAndSystemPageForTheEye)
{
    setUpSound();
    play(4.0);
    // A hint in the readout line, as the mouse over a knob gives it.
    ToolkitTest::move(window(), 404 + 14, 48 + 14);
    pump(2);

    const PlatSurface& surface = window()->getSurface();
    EXPECT_EQ(surface.width, 838);
    EXPECT_EQ(surface.height, 727);
    EXPECT_FALSE(ToolkitTest::saveSurface(surface, "editor-main.png").empty());

    const struct {
        const char* what;
        L::Rect area;
        int minimum;
    } moving[] = {
        {"input meter", L::kInputMeter, 40},
        {"output meter", L::kOutputMeter, 40},
        {"band 2 gain history", L::kScopeArea.moved(L::kBandColumnWidth, 0), 100},
        {"band 3 envelopes", L::kScopeArea.moved(2 * L::kBandColumnWidth, 0), 100},
        {"band 1 pattern editor", L::kDpcPatternEditor.moved(L::kScopeArea.left, L::kScopeArea.top), 50},
        {"band 3 level meter", L::kLevelMeter.moved(2 * L::kBandColumnWidth, L::kBandPanel.top), 20},
        {"readout line", L::kReadoutDisplay, 10},
    };
    for (const auto& m : moving)
        EXPECT_GE(litPixels(m.area), m.minimum) << m.what;

    // The system page with its meters moving.
    pressSystemButton();
    play(0.5);
    ASSERT_TRUE(editor()->isSystemPageShown());
    auto* level = static_cast<CSysPageLevelItem*>(editor()->getSystemPage()->getRow(CSysPageDisplay::kOutputGainRow));
    EXPECT_GT(level->getMeterValue(), 0.125f);
    EXPECT_FALSE(ToolkitTest::saveSurface(surface, "editor-system.png").empty());
    EXPECT_GE(litPixels(L::kSystemPage), 1000);
}
