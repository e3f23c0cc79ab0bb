// The multiband display in the open headless editor of the real effect: its children and their places, the mute
// and solo rules, mute and solo outliving the editor, band count and splitter changes from the menus and from the
// host, the top bar's switch, indicator and fades, the main display's axis and gain mappings, its drags and hints,
// the level readings and the spectrum feeds, copies, and a picture of it fed with test signals.
#include "editor/common/EditorLayout.h"
#include "engine/crossover/CrossoverPresetTable.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "framework/CStereoBuffer.h"
#include "tests/editor/MultibandTestSupport.h"
#include "tests/support/EditPairing.h"
#include "tests/testhost/RecordingCallback.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/platform/CMenuWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace EditorTest;

namespace {

constexpr int N = SpectrumView::kFftSize;

class MultibandDisplayTest : public MultibandFixture {
protected:
    const char* readout() { return static_cast<const char*>(editor()->getReadoutParameter()->getUserData()); }
    PlatCursor cursor() { return window()->getCursor(); }
    Norix::CProperty* p(int id) { return effect->getParameter(id); }
    // The main display's handlers, with points in the display's coordinates.
    int down(double x, double y, int32_t buttons = Vesto::kLButton)
    {
        return mainDisplay()->onMouseDown(CViewPoint(x, y), buttons);
    }
    int moved(double x, double y, int32_t buttons = Vesto::kLButton)
    {
        return mainDisplay()->onMouseMoved(CViewPoint(x, y), buttons);
    }
    int up(double x, double y, int32_t buttons = Vesto::kLButton)
    {
        return mainDisplay()->onMouseUp(CViewPoint(x, y), buttons);
    }
    const CMultibandDisplay_MainDisplay::Band& band(int k)
    {
        mainDisplay()->updateLayout();
        return mainDisplay()->getBand(k);
    }
    // A point on band k's gain handle, halfway across, and on its crossover line.
    CViewPoint gainHandle(int k) { return band(k).gainHandle.getCenter(); }
    CViewPoint crossoverHandle(int k) { return CViewPoint(band(k).bandRect.right, 150); }
    // Of three points on the gain line of handle (its middle row; 20 pixels in from either end and halfway), how many
    // the window shows amber, as the line is while lit.
    int amberPointsOn(const CViewRect& handle)
    {
        const PlatSurface& surface = window()->getSurface();
        const double y = (handle.top + handle.bottom) / 2;
        int amber = 0;
        for (const double x : {handle.left + 20, (handle.left + handle.right) / 2, handle.right - 20}) {
            const CRgba c = ToolkitTest::surfacePixel(surface, static_cast<int>(kLeft + x), static_cast<int>(kTop + y));
            amber += c.red > 200 && c.green > 150 && c.blue < 120;
        }
        return amber;
    }
};

} // namespace

// ---- Building ----

TEST_F(MultibandDisplayTest, ChildrenAndTheirPlaces)
{
    EXPECT_TRUE(display->isTypeOf("CMultibandDisplay"));
    EXPECT_TRUE(display->isTypeOf("CViewContainer"));
    EXPECT_STREQ(display->getClassName(), "CMultibandDisplay");
    EXPECT_TRUE(display->getTransparency());
    EXPECT_EQ(display->getBackground(), nullptr);
    ASSERT_EQ(display->getNbViews(), 3);
    EXPECT_EQ(display->getView(0), topBar());
    EXPECT_EQ(display->getView(1), strip());
    EXPECT_EQ(display->getView(2), mainDisplay());
    EXPECT_EQ(topBar()->getViewSize(), CViewRect(0, 0, 604, 23));
    EXPECT_EQ(strip()->getViewSize(), CViewRect(0, 220, 604, 244));
    EXPECT_EQ(mainDisplay()->getViewSize(), CViewRect(0, 24, 604, 220));
    EXPECT_EQ(mainDisplay()->getPlotRect(), CViewRect(25, 26, 595, 210));
    EXPECT_STREQ(topBar()->getClassName(), "CView");
    EXPECT_STREQ(strip()->getClassName(), "CView");
    EXPECT_TRUE(mainDisplay()->isTypeOf("CControl"));
    EXPECT_STREQ(mainDisplay()->getClassName(), "CMultibandDisplay_MainDisplay");

    // The top bar's items, their images and texts.
    EXPECT_EQ(topBar()->getItem(1).clickRect, CViewRect(136, 2, 227, 19));
    EXPECT_EQ(topBar()->getItem(1).bitmapRect, CViewRect(133, -9, 236, 31));
    EXPECT_EQ(topBar()->getItem(4).bitmapRect, CViewRect(556, -9, 604, 30));
    EXPECT_EQ(topBar()->getItem(1).bitmap, topBar()->getItem(3).bitmap);
    EXPECT_NE(topBar()->getItem(4).bitmap, topBar()->getItem(1).bitmap);
    ASSERT_NE(topBar()->getBackground(), nullptr);
    EXPECT_EQ(topBar()->getBackground()->getWidth(), 604);
    EXPECT_EQ(topBar()->getItem(1).bitmap->getHeight(), 80);
    EXPECT_STREQ(topBar()->getItem(2).text, "4 Bands");
    EXPECT_STREQ(topBar()->getItem(3).text, "Input FFT");
    EXPECT_EQ(topBar()->getItem(0).text, nullptr);
    EXPECT_EQ(topBar()->getItem(4).text, nullptr);
    // The hit areas: the click rects, half-open.
    EXPECT_TRUE(topBar()->hitTest(CViewPoint(136, 2), Vesto::kLButton));
    EXPECT_FALSE(topBar()->hitTest(CViewPoint(227, 10), Vesto::kLButton));
    EXPECT_FALSE(topBar()->hitTest(CViewPoint(300, 10), Vesto::kLButton));
    // The texts by index, "" outside the table.
    EXPECT_STREQ(CMultibandDisplay_TopBar::splitterTypeText(5), "Simple 6dB");
    EXPECT_STREQ(CMultibandDisplay_TopBar::splitterTypeText(6), "");
    EXPECT_STREQ(CMultibandDisplay_TopBar::splitterTypeText(-1), "");
    EXPECT_STREQ(CMultibandDisplay_TopBar::bandCountText(0), "");

    // The strip for four bands: w = 151, boxes on pixel centres.
    for (int j = 0; j < 4; ++j) {
        const CMultibandDisplay_MuteSolo::Band& b = strip()->getBand(j);
        EXPECT_EQ(b.bandRect, CViewRect(151 * j, 220, 151 * j + 151, 243));
        EXPECT_EQ(b.muteBox, CViewRect(151 * j + 30.5, 225.5, 151 * j + 43.5, 238.5));
        EXPECT_EQ(b.soloBox, CViewRect(151 * j + 80.5, 225.5, 151 * j + 93.5, 238.5));
        EXPECT_EQ(b.colour, multibandBandColors[j]);
    }
    setParam(*effect, MBCParam::kBandCount, 3.0f);
    EXPECT_EQ(strip()->getBandCount(), 3);
    EXPECT_EQ(strip()->getBand(2).bandRect, CViewRect(402, 220, 603, 243));
}

// ---- Mute and solo ----

// The mute and solo rules as sequences of clicks: a solo silences the other bands and releasing the last solo
// restores the user's mutes; releasing one of two solos mutes that band; unmuting a band while another is soloed
// solos it; muting a soloed band clears its solo and silences it; the mute indicator resets everything. After each
// click: the mute (M), solo (S) and user mute (U) flags, the audible bands the effect got and the mute indicator.
TEST_F(MultibandDisplayTest, MuteAndSoloRules)
{
    struct Step {
        char action; // 'm' mute box, 's' solo box, 'r' the mute indicator
        int band;    // 0 .. 3
        const char* mute;
        const char* solo;
        const char* user;
        const char* audible;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"solo band 2 silences the others; releasing it restores the user's mutes",
         {{'m', 3, "0001", "0000", "0001", "1110"},
          {'s', 1, "1011", "0100", "0001", "0100"},
          {'s', 1, "0001", "0000", "0001", "1110"}}},
        {"two solos: releasing one mutes it, releasing the last restores the user's mutes",
         {{'m', 2, "0010", "0000", "0010", "1101"},
          {'s', 0, "0111", "1000", "0010", "1000"},
          {'s', 1, "0011", "1100", "0010", "1100"},
          {'s', 0, "1011", "0100", "0010", "0100"},
          {'s', 1, "0010", "0000", "0010", "1101"}}},
        {"unmuting a band while another is soloed solos it",
         {{'s', 0, "0111", "1000", "0000", "1000"}, {'m', 2, "0101", "1010", "0000", "1010"}}},
        {"muting a soloed band clears its solo and silences it",
         {{'s', 1, "1011", "0100", "0000", "0100"}, {'m', 1, "1111", "0000", "0100", "0000"}}},
        {"the indicator resets everything",
         {{'m', 0, "1000", "0000", "1000", "0111"},
          {'s', 3, "1110", "0001", "1000", "0001"},
          {'r', 0, "0000", "0000", "0000", "1111"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display->resetMuteSolo();
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            if (s.action == 'm')
                clickMute(s.band);
            else if (s.action == 's')
                clickSolo(s.band);
            else
                clickItem(CMultibandDisplay_TopBar::kMuteItem);
            EXPECT_EQ(flags(effect->getMuteFlags()), s.mute);
            EXPECT_EQ(flags(effect->getSoloFlags()), s.solo);
            EXPECT_EQ(flags(effect->getUserMuteFlags()), s.user);
            EXPECT_EQ(audible(), s.audible);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(strip()->getBand(k).muteLit, effect->getMuteFlags()[k]);
                EXPECT_EQ(strip()->getBand(k).soloLit, effect->getSoloFlags()[k]);
                EXPECT_FALSE(effect->getMuteFlags()[k] && effect->getSoloFlags()[k]);
            }
            EXPECT_EQ(topBar()->getItem(CMultibandDisplay_TopBar::kMuteItem).pressed,
                      std::string(s.audible) != "1111");
        }
    }
    // Clicking the indicator when nothing is silent still sends every band audible.
    effect->setAudibleBands(false, false, true, true);
    clickItem(CMultibandDisplay_TopBar::kMuteItem);
    EXPECT_EQ(audible(), "1111");
    // Beside the boxes the strip takes no click.
    EXPECT_EQ(strip()->onMouseDown(CViewPoint(10, 230), Vesto::kLButton), Vesto::kMouseNotHandled);
    // Box edges count.
    EXPECT_EQ(strip()->onMouseDown(CViewPoint(30.5, 238.5), Vesto::kLButton), Vesto::kMouseHandled);
    EXPECT_EQ(flags(effect->getMuteFlags()), "1000");
}

// The flags live in the effect: a band muted before the editor closed shows its lit button and the indicator
// when it opens again, and is still silent; a notification that keeps the band count keeps them; a change of the
// count resets everything and sends every band audible.
TEST_F(MultibandDisplayTest, MuteAndSoloOutliveTheEditor)
{
    clickMute(1);
    clickSolo(3);
    ASSERT_EQ(audible(), "0001");
    closeEditor();
    EXPECT_EQ(flags(effect->getMuteFlags()), "1110");
    EXPECT_EQ(audible(), "0001");

    openEditor();
    EXPECT_EQ(flags(effect->getMuteFlags()), "1110");
    EXPECT_EQ(flags(effect->getSoloFlags()), "0001");
    EXPECT_EQ(flags(effect->getUserMuteFlags()), "0100");
    EXPECT_EQ(audible(), "0001");
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(strip()->getBand(k).muteLit, k < 3) << k;
        EXPECT_EQ(strip()->getBand(k).soloLit, k == 3) << k;
    }
    EXPECT_TRUE(topBar()->getItem(CMultibandDisplay_TopBar::kMuteItem).pressed);

    // A state load notifies every parameter with its unchanged value.
    setParam(*effect, MBCParam::kBandCount, 4.0f);
    effect->getParameter(MBCParam::kBandCount)->notifyListeners(nullptr);
    EXPECT_EQ(flags(effect->getMuteFlags()), "1110");
    EXPECT_EQ(audible(), "0001");
    EXPECT_TRUE(strip()->getBand(0).muteLit);
    EXPECT_TRUE(topBar()->getItem(CMultibandDisplay_TopBar::kMuteItem).pressed);

    setParam(*effect, MBCParam::kBandCount, 3.0f);
    EXPECT_EQ(flags(effect->getMuteFlags()), "0000");
    EXPECT_EQ(flags(effect->getSoloFlags()), "0000");
    EXPECT_EQ(flags(effect->getUserMuteFlags()), "0000");
    EXPECT_EQ(audible(), "1111");
    EXPECT_FALSE(strip()->getBand(0).muteLit);
    EXPECT_FALSE(topBar()->getItem(CMultibandDisplay_TopBar::kMuteItem).pressed);
}

// ---- The top bar's menus ----

// The band count menu: the count, and the count's default crossover preset on all three splitters; a change of
// the count resets mute and solo. The crossover menu applies presets 1 to 9 to the main splitter; the splitter
// menu sets parameter 12. A menu closed without a choice changes nothing.
TEST_F(MultibandDisplayTest, MenusOfTheTopBar)
{
    const struct {
        const char* choice;
        int count;
        int preset;
    } counts[] = {{"3 Bands", 3, 3}, {"1 Band", 1, 0}, {"2 Bands", 2, 1}, {"4 Bands", 4, 6}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.choice);
        clickMute(0);
        ASSERT_EQ(audible().substr(0, 1), "0");
        menus.answerPath({c.choice});
        clickItem(CMultibandDisplay_TopBar::kBandCountItem);
        EXPECT_EQ(p(MBCParam::kBandCount)->getIntValue(), c.count);
        EXPECT_EQ(effect->getSplitterLeft().getPresetIndex(), c.preset);
        EXPECT_EQ(effect->getSplitterRight().getPresetIndex(), c.preset);
        EXPECT_EQ(effect->getSmoothSplitter().getPresetIndex(), c.preset);
        const DSP::CrossoverPreset* row = DSP::getCrossoverPreset(c.preset);
        for (int i = 0; i + 1 < c.count; ++i)
            EXPECT_FLOAT_EQ(p(MBCParam::kLowSplit + i)->getValue(), row->frequencies[i]) << i;
        EXPECT_STREQ(topBar()->getItem(2).text, CMultibandDisplay_TopBar::bandCountText(c.count));
        EXPECT_EQ(audible(), "1111");
        EXPECT_EQ(flags(effect->getMuteFlags()), "0000");
        EXPECT_FALSE(topBar()->getItem(2).pressed);
    }
    const PlatMenuRequest last = menus.requests().back();
    ASSERT_EQ(last.menu.items.size(), 4u);
    EXPECT_EQ(last.menu.items[0].title, "1 Band");
    // The menu opens under the item, in window coordinates.
    EXPECT_EQ(last.where.x, static_cast<int>(kLeft + 379));

    // Crossover presets, each after one whose splits would limit it: every row goes in exactly, on the main
    // splitter only, and the split ranges are limited again afterwards.
    for (const int preset : {8, 9, 7, 8, 6}) {
        const DSP::CrossoverPreset* row = DSP::getCrossoverPreset(preset);
        SCOPED_TRACE(row->name);
        menus.answerPath({row->name});
        clickItem(CMultibandDisplay_TopBar::kCrossoverItem);
        EXPECT_EQ(effect->getSplitterLeft().getPresetIndex(), preset);
        EXPECT_EQ(effect->getSplitterRight().getPresetIndex(), 6);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(p(MBCParam::kLowSplit + i)->getValue(), row->frequencies[i]) << i;
        EXPECT_FALSE(effect->getSplitterLeft().areFrequencyLimitsOpen());
        EXPECT_FALSE(effect->getSplitterRight().areFrequencyLimitsOpen());
        EXPECT_FALSE(effect->getSmoothSplitter().areFrequencyLimitsOpen());
        EXPECT_FLOAT_EQ(p(MBCParam::kLowSplit)->getMax(), 0.75f * row->frequencies[1]);
    }
    ASSERT_EQ(menus.requests().back().menu.items.size(), 9u);
    EXPECT_EQ(menus.requests().back().menu.items[0].title, "2 Band Default");
    // The band counts' defaults after the widest preset.
    for (const auto& c : {std::pair{"4 Band Hifi", 0}, std::pair{"3 Bands", 3}, std::pair{"4 Band Hifi", 0},
                          std::pair{"4 Bands", 6}}) {
        menus.answerPath({c.first});
        clickItem(c.second == 0 ? CMultibandDisplay_TopBar::kCrossoverItem : CMultibandDisplay_TopBar::kBandCountItem);
        if (c.second == 0)
            continue;
        const DSP::CrossoverPreset* row = DSP::getCrossoverPreset(c.second);
        for (int i = 0; i + 1 < row->bandCount; ++i)
            EXPECT_FLOAT_EQ(p(MBCParam::kLowSplit + i)->getValue(), row->frequencies[i]) << c.first << i;
    }

    menus.answerPath({"Simple 6dB"});
    clickItem(CMultibandDisplay_TopBar::kSplitterItem);
    EXPECT_EQ(menus.requests().back().menu.items.size(), 6u);
    EXPECT_EQ(p(MBCParam::kSplitterType)->getIntValue(), 5);
    EXPECT_STREQ(topBar()->getItem(1).text, "Simple 6dB");

    menus.answerCancel();
    clickItem(CMultibandDisplay_TopBar::kSplitterItem);
    EXPECT_EQ(p(MBCParam::kSplitterType)->getIntValue(), 5);
    EXPECT_EQ(frame->getFocusView(), nullptr);
}

// The switch: a click toggles parameter 99; the switch follows the parameter when it changes elsewhere (a state or
// preset load), and the main display takes it too: turning it on clears the input analyser's curve; the input
// analyser gets samples only while it is on.
TEST_F(MultibandDisplayTest, InputSpectrumSwitch)
{
    Norix::CProperty* fft = p(MBCParam::kInputFft);
    fft->setValue(0.0f);
    EXPECT_FALSE(topBar()->getItem(3).pressed);
    EXPECT_FALSE(mainDisplay()->isInputSpectrumShown());
    clickItem(CMultibandDisplay_TopBar::kInputFftItem);
    EXPECT_EQ(fft->getValue(), 1.0f);
    EXPECT_TRUE(topBar()->getItem(3).pressed);
    EXPECT_TRUE(mainDisplay()->isInputSpectrumShown());
    clickItem(CMultibandDisplay_TopBar::kInputFftItem);
    EXPECT_EQ(fft->getValue(), 0.0f);

    Norix::CStereoBuffer in, out;
    in.allocate(512);
    out.allocate(512);
    display->feedSpectra(in, out, 512);
    EXPECT_EQ(mainDisplay()->getInputAnalyser().getWritePosition(), 0);
    EXPECT_EQ(mainDisplay()->getOutputAnalyser().getWritePosition(), 512);
    // A feed never reads past a block.
    display->feedSpectra(in, out, 100000);
    EXPECT_EQ(mainDisplay()->getOutputAnalyser().getWritePosition(), 1024);

    // Parameter 99 from elsewhere.
    SpectrumView& input = mainDisplay()->getInputAnalyser();
    std::vector<float> tone(N);
    for (int i = 0; i < N; ++i)
        tone[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * M_PI * 64 * i / N));
    input.pushSamples(tone.data(), nullptr, N, 0, nullptr);
    input.paint(nullptr, CViewRect());
    ASSERT_GT(input.getDisplayCurve()[64], 0.0f);
    fft->setValue(1.0f);
    EXPECT_TRUE(topBar()->getItem(3).pressed);
    EXPECT_TRUE(mainDisplay()->isInputSpectrumShown());
    EXPECT_EQ(input.getDisplayCurve()[64], -200.0f);
    display->feedSpectra(in, out, 512);
    EXPECT_EQ(input.getWritePosition(), 512);
}

// A pressed item brightens by 15 per redraw and keeps the bar dirty until the fade ends (17 redraws); a released one
// darkens the same way. The mute indicator lights at once when pressed.
TEST_F(MultibandDisplayTest, TopBarFades)
{
    p(MBCParam::kInputFft)->setValue(0.0f);
    for (int i = 0; i < 20; ++i)
        ToolkitTest::pumpUi();
    ASSERT_EQ(topBar()->getItem(3).brightness, 0);
    clickItem(CMultibandDisplay_TopBar::kInputFftItem);
    for (int redraw = 1; redraw <= 17; ++redraw) {
        ToolkitTest::pumpUi();
        EXPECT_EQ(topBar()->getItem(3).brightness, std::min(255, 15 * redraw)) << redraw;
    }
    EXPECT_FALSE(topBar()->isDirty());
    clickItem(CMultibandDisplay_TopBar::kInputFftItem);
    ToolkitTest::pumpUi();
    EXPECT_EQ(topBar()->getItem(3).brightness, 240);
    for (int i = 0; i < 20; ++i)
        ToolkitTest::pumpUi();
    EXPECT_EQ(topBar()->getItem(3).brightness, 0);

    const CViewRect& r = topBar()->getItem(4).clickRect;
    ToolkitTest::press(window(), static_cast<int>(kLeft + r.left + 3), static_cast<int>(kTop + r.top + 3));
    ToolkitTest::pumpUi();
    EXPECT_EQ(topBar()->getItem(4).brightness, 255);
    ToolkitTest::release(window(), static_cast<int>(kLeft + r.left + 3), static_cast<int>(kTop + r.top + 3));
    ToolkitTest::pumpUi();
    EXPECT_EQ(topBar()->getItem(4).brightness, 240);
    // A band silenced by the strip fades the indicator in.
    clickMute(2);
    for (int i = 0; i < 20; ++i)
        ToolkitTest::pumpUi();
    ToolkitTest::pumpUi();
    EXPECT_EQ(topBar()->getItem(4).brightness, 255);
}

// ---- The main display ----

// The mappings on the editor's plot (25, 26, 595, 210): 1 kHz at x = 343.6, 0 dB at y = 87.33, +6 dB at 46.6,
// -6 dB at 128.1; and the band records that follow the parameters.
TEST_F(MultibandDisplayTest, MainDisplayMappings)
{
    effect->setCrossoverPreset(6);
    CMultibandDisplay_MainDisplay* d = mainDisplay();
    EXPECT_NEAR(d->frequencyToX(1000.0f), 343.6f, 0.05f);
    EXPECT_NEAR(d->frequencyToX(100.0f), 144.1f, 0.05f);
    EXPECT_NEAR(d->frequencyToX(4000.0f), 463.7f, 0.05f);
    EXPECT_NEAR(d->frequencyToX(25.0f), 24.0f, 0.01f);
    EXPECT_NEAR(d->frequencyToX(18000.0f), 594.0f, 0.01f);
    EXPECT_EQ(d->frequencyToX(20000.0f), d->frequencyToX(18000.0f));
    EXPECT_NEAR(d->gainToY(1.0f), 87.33f, 0.01f);
    EXPECT_EQ(d->gainToY(0.0f), 210.0f);
    EXPECT_NEAR(d->gainToY(3.0f), 26.0f, 1e-4f);
    for (const float g : {0.1f, 0.5f, 1.0f, 2.0f, 2.9f})
        EXPECT_NEAR(d->yToGain(d->gainToY(g)), g, 1e-4f) << g;
    EXPECT_NEAR(d->xToFrequency(d->frequencyToX(1000.0f) + 1.0f), 1000.0f, 1.0f);

    const struct {
        float db;
        float y;
        const char* text;
    } gains[] = {{0.0f, 87.33f, "0.00dB"}, {6.0f, 46.6f, "6.00dB"}, {-6.0f, 128.1f, "-6.00dB"}, {-200.0f, 210.0f, "-oodB"}};
    for (const auto& g : gains) {
        p(MBCParam::kBand1Volume + 1)->setValue(std::pow(10.0f, g.db / 20.0f));
        EXPECT_NEAR(band(1).bandRect.top, g.y, 0.05f) << g.db;
        EXPECT_STREQ(band(1).gainText, g.text);
        EXPECT_NEAR(band(1).gainHandle.top, g.y - 4, 0.05f);
    }
    // The text stays inside the plot.
    EXPECT_LE(band(1).gainTextRect.bottom, 210.0);

    p(MBCParam::kMidSplit)->setValue(1000.0f);
    EXPECT_NEAR(band(1).bandRect.right, 343.6, 0.05);
    EXPECT_EQ(band(2).bandRect.left, band(1).bandRect.right);
    EXPECT_STREQ(band(1).frequencyText, "1000Hz");
    EXPECT_NEAR(band(1).frequencyLabelRect.top, 87.33 - 20, 0.01); // the middle label sits lower
    EXPECT_NEAR(band(0).frequencyLabelRect.top, 87.33 - 30, 0.01);
    // The last band ends at the plot's right edge whatever its stored frequency, and has no crossover handle.
    EXPECT_EQ(band(3).bandRect.right, 595.0);
    int hit = -1;
    EXPECT_NE(mainDisplay()->hitTestBands(CViewPoint(595, 150), 0, hit), CMultibandDisplay_MainDisplay::kHoverCrossover);
    setParam(*effect, MBCParam::kBandCount, 2.0f);
    EXPECT_EQ(mainDisplay()->getBandCount(), 2);
    EXPECT_EQ(band(1).bandRect.right, 595.0);
}

// Gain handle drags: a value between 0.92 and 1.08 snaps to exactly 1.0 without Shift, with Shift the raw value goes
// out; above the plot the gain is 3, below it 0 with the hint "-oodB"; a right-button drag edits too.
TEST_F(MultibandDisplayTest, GainHandleDrags)
{
    Norix::CProperty* gain = p(MBCParam::kBand1Volume);
    gain->setValue(1.0f);
    const CViewPoint h = gainHandle(0);
    ASSERT_EQ(down(h.x, h.y), Vesto::kMouseHandled);
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverGain);
    EXPECT_EQ(cursor(), kPlatCursorSizeNS);
    const double nearUnity = mainDisplay()->gainToY(1.05f);
    moved(h.x, nearUnity);
    EXPECT_EQ(gain->getValue(), 1.0f);
    moved(h.x, mainDisplay()->gainToY(1.06f), Vesto::kLButton | Vesto::kShift);
    EXPECT_NEAR(gain->getValue(), 1.06f, 1e-4f);
    moved(h.x, 0.0);
    EXPECT_EQ(gain->getValue(), 3.0f);
    EXPECT_STREQ(readout(), "Band 1 Gain: 9.54dB");
    moved(h.x, 400.0);
    EXPECT_EQ(gain->getValue(), 0.0f);
    EXPECT_STREQ(readout(), "Band 1 Gain: -oodB");
    EXPECT_EQ(up(h.x, 400.0), Vesto::kMouseNotHandled);
    EXPECT_EQ(cursor(), kPlatCursorArrow);
    EXPECT_FALSE(mainDisplay()->isDragging());

    gain->setValue(1.0f);
    const CViewPoint h2 = gainHandle(0);
    down(h2.x, h2.y, Vesto::kRButton);
    moved(h2.x, mainDisplay()->gainToY(2.0f), Vesto::kRButton);
    EXPECT_NEAR(gain->getValue(), 2.0f, 1e-3f);
    up(h2.x, 0, Vesto::kRButton);
}

// Crossover drags follow x with the parameter's range as the limit; band-area drags move both borders, and with
// Shift band 2 of 4 stops as a whole when its left border reaches its limit, while without Shift the left border
// stops and the right one goes on.
TEST_F(MultibandDisplayTest, CrossoverAndBandAreaDrags)
{
    menus.answerPath({"4 Band Default"});
    clickItem(CMultibandDisplay_TopBar::kCrossoverItem);
    Norix::CProperty* low = p(MBCParam::kLowSplit);
    Norix::CProperty* mid = p(MBCParam::kMidSplit);
    ASSERT_FLOAT_EQ(mid->getValue(), 744.0f);

    const CViewPoint c = crossoverHandle(1);
    ASSERT_EQ(down(c.x, c.y), Vesto::kMouseHandled);
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverCrossover);
    EXPECT_EQ(cursor(), kPlatCursorSizeWE);
    moved(mainDisplay()->frequencyToX(1000.0f) + 1.0, c.y);
    EXPECT_NEAR(mid->getValue(), 1000.0f, 1.0f);
    EXPECT_STREQ(readout(), "Band 2 Border Freq.: 1000Hz");
    moved(590, c.y); // the range stops it
    EXPECT_EQ(mid->getValue(), mid->getMax());
    up(590, c.y);

    // Band 2 area: both borders move by the same pixels; the hint names both.
    low->setValue(124.0f);
    mid->setValue(744.0f);
    const double x0 = (band(1).bandRect.left + band(1).bandRect.right) / 2;
    ASSERT_EQ(down(x0, 180), Vesto::kMouseHandled);
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverBandArea);
    moved(x0 + 20, 180);
    EXPECT_NEAR(mainDisplay()->frequencyToX(low->getValue()), mainDisplay()->frequencyToX(124.0f) + 20, 0.2);
    EXPECT_NEAR(mainDisplay()->frequencyToX(mid->getValue()), mainDisplay()->frequencyToX(744.0f) + 20, 0.2);
    char expected[64];
    snprintf(expected, sizeof(expected), "Left: %.fHz, Right: %.fHz", low->getValue(), mid->getValue());
    EXPECT_STREQ(readout(), expected);
    up(x0 + 20, 180);

    // Far to the left with Shift: the band stops whole once its left border reaches 50 Hz.
    const float width = mainDisplay()->frequencyToX(mid->getValue()) - mainDisplay()->frequencyToX(low->getValue());
    const double x1 = (band(1).bandRect.left + band(1).bandRect.right) / 2;
    down(x1, 180);
    for (double x = x1; x > x1 - 200; x -= 5)
        moved(x, 180, Vesto::kLButton | Vesto::kShift);
    up(x1 - 200, 180);
    EXPECT_GE(low->getValue(), 50.0f);
    EXPECT_NEAR(mainDisplay()->frequencyToX(mid->getValue()) - mainDisplay()->frequencyToX(low->getValue()), width, 6.0);
    const float rightWithShift = mid->getValue();

    // Without Shift the left border stops at its limit and the right border keeps moving, so the band narrows.
    const double x2 = (band(1).bandRect.left + band(1).bandRect.right) / 2;
    down(x2, 180);
    for (double x = x2; x > x2 - 200; x -= 5)
        moved(x, 180);
    up(x2 - 200, 180);
    EXPECT_FLOAT_EQ(low->getValue(), low->getMin());
    EXPECT_LT(mid->getValue(), rightWithShift);
    EXPECT_FALSE(effect->getSplitterLeft().areFrequencyLimitsOpen());
}

// A host sets the low and mid splits and then pushes both aside with the high split at the bottom of its span; the
// user drags the high split back up on the display, by its crossover line or by the top band's area: the low and
// mid splits go back to the host's values as the drag makes room, and the high split ends where the user left it.
TEST_F(MultibandDisplayTest, SplitsAHostPushedAsideGoBackWhenADragMakesRoom)
{
    Norix::CProperty* split[3] = {p(MBCParam::kLowSplit), p(MBCParam::kMidSplit), p(MBCParam::kHighSplit)};
    auto host = [&](int i, float hz) { split[i]->setNormalizedValue(static_cast<float>(split[i]->toNormalized(hz))); };
    for (const bool byArea : {false, true}) {
        SCOPED_TRACE(byArea ? "the top band's area" : "the high crossover line");
        menus.answerPath({"4 Band Default"});
        clickItem(CMultibandDisplay_TopBar::kCrossoverItem);
        host(0, 200.0f);
        host(1, 1000.0f);
        host(2, 10.0f);
        EXPECT_NEAR(split[0]->getValue(), 50.0f, 1e-3f);
        EXPECT_NEAR(split[1]->getValue(), 66.6667f, 1e-3f);
        const double y = byArea ? 180.0 : 150.0;
        const double from = byArea ? (band(3).bandRect.left + band(3).bandRect.right) / 2 : crossoverHandle(2).x;
        ASSERT_EQ(down(from, y), Vesto::kMouseHandled);
        ASSERT_EQ(mainDisplay()->getHoverKind(), byArea ? CMultibandDisplay_MainDisplay::kHoverBandArea
                                                        : CMultibandDisplay_MainDisplay::kHoverCrossover);
        const double to = mainDisplay()->frequencyToX(3968.0f) + (from - mainDisplay()->frequencyToX(split[2]->getValue()));
        for (double x = from; x < to; x += 4.0)
            moved(x, y);
        moved(to, y);
        up(to, y);
        EXPECT_NEAR(mainDisplay()->frequencyToX(split[2]->getValue()), mainDisplay()->frequencyToX(3968.0f), 1.5);
        EXPECT_NEAR(split[0]->getValue(), 200.0f, 1e-3f);
        EXPECT_NEAR(split[1]->getValue(), 1000.0f, 1e-2f);
    }
}

// Clicks that edit nothing: a double click shows the hint and the cursor but moves nothing; a right click on a
// band's area is not taken; a click outside the bands is not taken; leaving the display clears the hint.
TEST_F(MultibandDisplayTest, ClicksThatEditNothing)
{
    Norix::CProperty* gain = p(MBCParam::kBand1Volume);
    gain->setValue(1.0f);
    const CViewPoint h = gainHandle(0);
    ASSERT_EQ(down(h.x, h.y, Vesto::kLButton | Vesto::kDoubleClick), Vesto::kMouseHandled);
    EXPECT_FALSE(mainDisplay()->isDragging());
    moved(h.x, 30, Vesto::kLButton);
    EXPECT_EQ(gain->getValue(), 1.0f);
    up(h.x, 30);

    const CViewPoint a = band(0).bandRect.getCenter();
    EXPECT_EQ(down(a.x, a.y + 40, Vesto::kRButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(mainDisplay()->getHoverBand(), -1);
    EXPECT_EQ(down(10, 100), Vesto::kMouseNotHandled);

    // Hovering without a button: the highlight and the hint, then leaving clears the hint.
    moved(h.x, h.y, 0);
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverGain);
    EXPECT_STREQ(readout(), "Band 1 Gain: 0.00dB");
    moved(a.x, a.y + 40, 0); // the area counts only with the left button alone
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverNone);
    EXPECT_STREQ(readout(), "");
    moved(h.x, h.y, 0);
    EXPECT_EQ(mainDisplay()->onMouseExited(CViewPoint(700, 10), 0), Vesto::kMouseHandled);
    EXPECT_STREQ(readout(), "");
    EXPECT_EQ(mainDisplay()->getHoverBand(), -1);

    // The same through the window.
    ToolkitTest::move(window(), static_cast<int>(kLeft + h.x), static_cast<int>(kTop + h.y + 60));
    ToolkitTest::move(window(), static_cast<int>(kLeft + h.x), static_cast<int>(kTop + h.y));
    EXPECT_STREQ(readout(), "Band 1 Gain: 0.00dB");
    ToolkitTest::move(window(), 10, 10);
    EXPECT_STREQ(readout(), "");
}

// A band count picked from the menu where its entry lies over a band's gain line. The menu's window holds the
// pointer while it is open, so the press on the item reaches the editor's window and the release does not: when the
// menu has closed the window still counts the button as held, and the pointer comes back to it at the entry's
// place, on the line. The display forgets its mark when the menu closes, as when the pointer leaves; the line is
// lit while the pointer is on it (with or without a button), and once the pointer has left the editor it is lit no
// longer, after a redraw too: the display keeps its mark outside only for a drag of its own. Written to
// multiband-display-menu-pick.png.
TEST_F(MultibandDisplayTest, AMenuPickOverAGainLineLeavesNoMarkBehind)
{
    // Lit by the pointer, which then reaches the item before the window hears of another move; the menu, closed
    // without a choice here, ends the mark.
    const CViewPoint lit = gainHandle(1);
    ToolkitTest::move(window(), static_cast<int>(kLeft + lit.x), static_cast<int>(kTop + lit.y));
    ASSERT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverGain);
    const CViewRect item = topBar()->getItem(CMultibandDisplay_TopBar::kBandCountItem).clickRect;
    const int itemX = static_cast<int>(kLeft + item.left + 5);
    const int itemY = static_cast<int>(kTop + item.top + 5);
    menus.answerCancel();
    ToolkitTest::press(window(), itemX, itemY);
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverNone);
    EXPECT_EQ(mainDisplay()->getHoverBand(), -1);
    EXPECT_STREQ(readout(), "");

    // The first entry below the plot's top, as the menu lays it out under the item; the pointer picks it 10 pixels
    // from its left and in its middle (the display's coordinates).
    const PlatMenuRequest request = menus.requests().back();
    const Vesto::CMenuLayout layout = Vesto::CMenuWindows::layout(request.menu.items);
    size_t entry = 0;
    CViewPoint pick;
    for (; entry < layout.items.size(); ++entry) {
        const PlatRect& r = layout.items[entry];
        pick = CViewPoint(request.where.x + r.left + 10 - kLeft, request.where.y + (r.top + r.bottom) / 2 - kTop);
        if (mainDisplay()->yToGain(pick.y) < 3.0f)
            break;
    }
    ASSERT_LT(entry, layout.items.size());
    const int count = static_cast<int>(entry) + 1;
    menus.answerPath({request.menu.items[entry].title});
    ToolkitTest::press(window(), itemX, itemY);
    ASSERT_EQ(p(MBCParam::kBandCount)->getIntValue(), count);
    // The layer the display keeps of what lies under it holds the editor's own display as it was: drawn again.
    mainDisplay()->dropLayers();
    // The gain line of the band under the entry put where the entry was.
    int under = 0;
    while (under + 1 < count && band(under).bandRect.right < pick.x)
        ++under;
    const float gain = mainDisplay()->yToGain(pick.y);
    ASSERT_GT(gain, 0.0f);
    p(MBCParam::kBand1Volume + under)->setValue(gain);
    const CViewRect& handle = band(under).gainHandle;
    ASSERT_TRUE(handle.left <= pick.x && pick.x <= handle.right && handle.top <= pick.y && pick.y <= handle.bottom)
        << "the entry lies over the gain line";

    ToolkitTest::move(window(), static_cast<int>(kLeft + pick.x), static_cast<int>(kTop + pick.y));
    ASSERT_EQ(window()->getPhysicalButtons(), kPlatButtonLeft) << "the release went to the menu";
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverGain);
    EXPECT_EQ(mainDisplay()->getHoverBand(), under);
    // The line's pixels, away from where the pointer is: amber while lit.
    const PlatSurface& surface = window()->getSurface();
    const auto amberPixels = [&] {
        display->setDirty(true);
        for (int i = 0; i < 3; ++i)
            ToolkitTest::pumpUi();
        return amberPointsOn(handle);
    };
    EXPECT_EQ(amberPixels(), 3);

    ToolkitTest::move(window(), static_cast<int>(kLeft + pick.x), -20); // out of the editor's window
    EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverNone);
    EXPECT_EQ(mainDisplay()->getHoverBand(), -1);
    EXPECT_STREQ(readout(), "");
    EXPECT_EQ(amberPixels(), 0);
    std::printf("picture: %s\n", ToolkitTest::saveSurface(surface, "multiband-display-menu-pick.png").c_str());
}

// A drag of band 3's gain line released where the display hears no move of it afterwards: outside the editor's
// window, and over another view of the editor. The window holds the pointer during the drag, so the moves out there
// and the release reach the display with points outside it; the display kept its mark when the pointer left it
// during the drag, and now clears the mark and the readout's hint and is drawn again, as when the pointer leaves
// without a drag; the values the drag set stay. A release outside the window with no move out there first (its
// point is the first news of the pointer's leaving) ends the same way. Written to multiband-display-drag-*.png.
TEST_F(MultibandDisplayTest, ADragReleasedOutsideLeavesNoMarkBehind)
{
    constexpr int kBand = 2;
    struct Case {
        const char* name;
        int x;            // where the drag ends, the window's x (y stays that of the drag)
        bool moveThere;   // the pointer moves there before the release
        bool insideWindow;
    };
    const Case cases[] = {
        {"outside-window", -20, true, false},
        {"outside-window-at-once", -20, false, false},
        {"over-another-view", static_cast<int>(EditorLayout::kOutputMeter.left) + 10, true, true}, // the output meter
    };
    Norix::CProperty* gain = p(MBCParam::kBand1Volume + kBand);
    const PlatSurface& surface = window()->getSurface();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            ToolkitTest::pumpUi();
    };
    const auto at = [](double x, double y) {
        return PlatPoint{static_cast<int>(kLeft + x), static_cast<int>(kTop + y)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gain->setValue(1.0f);
        settle();
        const CViewPoint h = gainHandle(kBand);
        const PlatPoint start = at(h.x, h.y);
        ToolkitTest::move(window(), start.x, start.y);
        ToolkitTest::press(window(), start.x, start.y);
        ASSERT_TRUE(mainDisplay()->isDragging());
        const PlatPoint up = at(h.x, h.y - 40);
        ToolkitTest::move(window(), up.x, up.y);
        const float dragged = gain->getValue();
        ASSERT_GT(dragged, 1.1f);
        char hint[64];
        snprintf(hint, sizeof(hint), "Band 3 Gain: %.2fdB", 20.0 * std::log10(dragged));
        EXPECT_STREQ(readout(), hint);

        const PlatPoint end{c.x, up.y};
        const bool endsInWindow = end.x >= 0 && end.y >= 0 && end.x < surface.width && end.y < surface.height;
        ASSERT_EQ(endsInWindow, c.insideWindow);
        if (c.insideWindow) {
            Vesto::CView* there = frame->getViewAt(CViewPoint(end.x, end.y));
            ASSERT_NE(there, nullptr);
            ASSERT_NE(there, display) << "another view lies there";
        }
        if (c.moveThere) {
            ToolkitTest::move(window(), end.x, end.y);
            // Held by the drag, lit, the hint kept.
            EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverGain);
            EXPECT_EQ(mainDisplay()->getHoverBand(), kBand);
            EXPECT_STREQ(readout(), hint);
        }
        settle();
        const CViewRect handle = band(kBand).gainHandle;
        ASSERT_EQ(amberPointsOn(handle), 3) << "lit while dragged";

        ToolkitTest::release(window(), end.x, end.y);
        EXPECT_FALSE(mainDisplay()->isDragging());
        EXPECT_EQ(gain->getValue(), dragged);
        EXPECT_EQ(mainDisplay()->getHoverKind(), CMultibandDisplay_MainDisplay::kHoverNone);
        EXPECT_EQ(mainDisplay()->getHoverBand(), -1);
        EXPECT_STREQ(readout(), "");
        // Drawn again at the next idle passes, nothing else asking for it.
        settle();
        EXPECT_EQ(amberPointsOn(handle), 0);
        std::printf("picture: %s\n",
                    ToolkitTest::saveSurface(surface, std::string("multiband-display-drag-") + c.name + ".png").c_str());
    }
}

// Level and peak readings rise at once and fall a tenth of the gap per reading (1.0 then silence: 0.9, 0.81,
// 0.729); the bars follow at the next draw; nothing happens without a main display.
// ---- Edits the host sees ----

namespace {

// The display in an effect whose host records the edits that reach it: begins, value reports and ends.
class DisplayEditsTest : public MultibandDisplayTest {
protected:
    DisplayEditsTest() { effectHost = &recording; }
    void SetUp() override
    {
        MultibandDisplayTest::SetUp();
        recording.clear();
    }
    std::vector<EditPairing::Report> reports() const { return EditPairing::reportsOf(recording); }
    int hostIndex(Norix::CProperty* property) const { return property->getHostIndex(); }
    // A press, ten moves by (dx, dy) in all and a release (unless release is false), through the window, at a point
    // of the display's coordinates.
    void drag(CViewPoint at, double dx, double dy, bool release = true)
    {
        const int x = static_cast<int>(kLeft + at.x);
        const int y = static_cast<int>(kTop + at.y);
        ToolkitTest::press(window(), x, y);
        for (int i = 1; i <= 10; ++i)
            ToolkitTest::move(window(), x + static_cast<int>(dx * i / 10), y + static_cast<int>(dy * i / 10));
        if (release)
            ToolkitTest::release(window(), x + static_cast<int>(dx), y + static_cast<int>(dy));
    }
    CViewPoint areaOf(int k) { return CViewPoint(band(k).bandRect.getCenter().x, band(k).bandRect.bottom - 20); }

    TestHost::RecordingCallback recording;
};

} // namespace

// Each way a drag of the display begins and ends: the host hears an edit begun of each property the drag moves (a
// band's area: the borders it moves, the last band's only its lower one) before its first value and ended after its
// last, none twice and none ended unbegun, also when a second button is pressed mid-drag, when the release goes
// elsewhere (a move or a leave without a button ends the drag), and when the editor closes in the middle of it. A
// double click moves nothing and begins nothing.
TEST_F(DisplayEditsTest, EveryDragIsOneEditOfEachPropertyItMoves)
{
    Norix::CProperty* low = p(MBCParam::kLowSplit);
    Norix::CProperty* mid = p(MBCParam::kMidSplit);
    Norix::CProperty* high = p(MBCParam::kHighSplit);
    Norix::CProperty* gain1 = effect->getBandGainProperty(0);
    Norix::CProperty* gain3 = effect->getBandGainProperty(2);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::set<int> begun; // host indices
    };
    const std::vector<Case> cases = {
        {"crossover line", [&] { drag(crossoverHandle(0), 30, 0); }, {hostIndex(low)}},
        {"band area", [&] { drag(areaOf(1), 15, 0); }, {hostIndex(low), hostIndex(mid)}},
        {"last band's area", [&] { drag(areaOf(3), -15, 0); }, {hostIndex(high)}},
        {"gain line", [&] { drag(gainHandle(0), 0, -25); }, {hostIndex(gain1)}},
        {"double click",
         [&] {
             // The second press of a double click (the first one's click is a drag that moved nothing).
             const CViewPoint h = gainHandle(0);
             ToolkitTest::press(window(), static_cast<int>(kLeft + h.x), static_cast<int>(kTop + h.y),
                                kPlatButtonLeft, 0, true);
             ToolkitTest::move(window(), static_cast<int>(kLeft + h.x), static_cast<int>(kTop + h.y - 20));
             ToolkitTest::release(window(), static_cast<int>(kLeft + h.x), static_cast<int>(kTop + h.y - 20));
         },
         {}},
        {"second button mid-drag",
         [&] {
             drag(crossoverHandle(0), 20, 0, false);
             const CViewPoint g = gainHandle(2);
             ToolkitTest::press(window(), static_cast<int>(kLeft + g.x), static_cast<int>(kTop + g.y),
                                kPlatButtonRight);
             ToolkitTest::move(window(), static_cast<int>(kLeft + g.x), static_cast<int>(kTop + g.y - 20));
             ToolkitTest::release(window(), static_cast<int>(kLeft + g.x), static_cast<int>(kTop + g.y - 20),
                                  kPlatButtonRight);
             ToolkitTest::release(window(), static_cast<int>(kLeft + g.x), static_cast<int>(kTop + g.y - 20));
         },
         {hostIndex(low), hostIndex(gain3)}},
        {"release the view did not hear (a move without a button)",
         [&] {
             const CViewPoint c = crossoverHandle(0);
             drag(c, -20, 0, false);
             moved(c.x - 20, c.y, 0);
         },
         {hostIndex(low)}},
        {"release the view did not hear (a leave without a button)",
         [&] {
             const CViewPoint c = crossoverHandle(0);
             drag(c, 20, 0, false);
             mainDisplay()->onMouseExited(CViewPoint(c.x + 20, c.y), 0);
         },
         {hostIndex(low)}},
        {"editor closes mid-drag",
         [&] {
             drag(gainHandle(1), 0, -20, false);
             closeEditor();
             openEditor();
         },
         {hostIndex(effect->getBandGainProperty(1))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each from the same place: a window that holds no button, and the splits apart.
        low->setValue(124.0f);
        mid->setValue(744.0f);
        high->setValue(4000.0f);
        ToolkitTest::pumpUi();
        recording.clear();
        c.act();
        const std::vector<EditPairing::Report> heard = reports();
        const std::vector<std::string> faults = EditPairing::faultsOf(heard);
        EXPECT_TRUE(faults.empty()) << EditPairing::describe(faults, heard);
        std::set<int> begun;
        for (const auto& [index, count] : EditPairing::countsOf(heard, EditPairing::Report::Begin))
            begun.insert(index);
        EXPECT_EQ(begun, c.begun);
        const std::map<int, int> values = EditPairing::countsOf(heard, EditPairing::Report::Value);
        if (c.begun.empty()) {
            EXPECT_TRUE(heard.empty());
        }
        for (int index : c.begun)
            EXPECT_GT(values.count(index), 0u) << "no value of " << index;
        EXPECT_FALSE(mainDisplay()->isDragging());
        EXPECT_EQ(mainDisplay()->getEditedPropertyCount(), 0);
    }
}

// The frame keeps the bracket paired for the host: a property begun twice (two views, or one view twice) is one edit
// that the last end closes, an end of a property that is not open reaches nothing, and the editor's closing ends
// every edit still open, once.
TEST_F(DisplayEditsTest, TheFrameKeepsTheBracketPaired)
{
    Norix::CProperty* low = p(MBCParam::kLowSplit);
    Norix::CProperty* gain = effect->getBandGainProperty(0);
    const int l = hostIndex(low);
    const int g = hostIndex(gain);
    using Kind = TestHost::RecordingCallback::Kind;
    const auto kinds = [&] {
        std::string text;
        for (const TestHost::RecordingCallback::Call& call : recording.calls())
            if (call.kind == Kind::BeginEdit || call.kind == Kind::EndEdit)
                text += (call.kind == Kind::BeginEdit ? "B" : "E") + std::to_string(call.index) + " ";
        return text;
    };
    frame->beginEdit(low);
    frame->beginEdit(low);
    frame->endEdit(low);
    EXPECT_TRUE(frame->isEditing(low));
    frame->endEdit(low);
    frame->endEdit(low);
    EXPECT_FALSE(frame->isEditing(low));
    EXPECT_EQ(kinds(), "B" + std::to_string(l) + " E" + std::to_string(l) + " ");

    recording.clear();
    frame->beginEdit(low);
    frame->beginEdit(gain);
    frame->beginEdit(gain);
    closeEditor();
    EXPECT_EQ(kinds(), "B" + std::to_string(l) + " B" + std::to_string(g) + " E" + std::to_string(l) + " E" +
                           std::to_string(g) + " ");
    openEditor();
}

TEST_F(MultibandDisplayTest, LevelReadings)
{
    const float one[4] = {1.0f, 0.5f, 0.25f, 2.0f};
    const float zero[4] = {};
    display->setBandLevels(one);
    display->setBandPeaks(one);
    EXPECT_EQ(band(0).level.load(), 1.0f);
    EXPECT_NEAR(band(0).levelBar.top, 87.33, 0.01);
    EXPECT_NEAR(band(3).peakBar.top, mainDisplay()->gainToY(2.0f), 0.01);
    EXPECT_EQ(band(0).levelBar.right, band(0).peakBar.left);
    float expected = 1.0f;
    for (int reading = 0; reading < 3; ++reading) {
        display->setBandLevels(zero);
        expected = expected + 1e-19f + (0.0f - expected) * 0.1f;
        EXPECT_FLOAT_EQ(band(0).level.load(), expected);
    }
    EXPECT_NEAR(expected, 0.729f, 1e-6f);
    EXPECT_EQ(band(0).peak.load(), 1.0f);
    // A silent band's bars sit on the bottom edge.
    for (int reading = 0; reading < 400; ++reading)
        display->setBandLevels(zero);
    EXPECT_NEAR(band(0).levelBar.top, mainDisplay()->gainToY(1e-5f), 0.01);
}

// Copies own what they hold: a display's copy leads to its own children, its main display's analysers are its own,
// and the copy works (and goes) after the original has gone.
TEST_F(MultibandDisplayTest, CopiesAreDeep)
{
    Vesto::CView* raw = display->newCopy();
    ASSERT_NE(raw, nullptr);
    auto* copy = static_cast<CMultibandDisplay*>(raw);
    ASSERT_NE(copy->getMainDisplay(), nullptr);
    EXPECT_NE(copy->getMainDisplay(), mainDisplay());
    EXPECT_NE(copy->getTopBar(), topBar());
    EXPECT_NE(copy->getStrip(), strip());
    EXPECT_EQ(copy->getView(2), copy->getMainDisplay());
    EXPECT_NE(copy->getTopBar()->getMenu(), topBar()->getMenu());
    EXPECT_NE(&copy->getMainDisplay()->getOutputAnalyser(), &mainDisplay()->getOutputAnalyser());
    EXPECT_EQ(copy->getMainDisplay()->getOwner(), copy);
    closeEditor(); // the original goes

    Norix::CStereoBuffer block;
    block.allocate(4096);
    copy->feedSpectra(block, block, 4096);
    const float levels[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    copy->setBandLevels(levels);
    copy->getMainDisplay()->getOutputAnalyser().paint(nullptr, CViewRect());
    copy->forget();

    // A main display copied alone.
    openEditor();
    Vesto::CView* single = mainDisplay()->newCopy();
    closeEditor();
    static_cast<CMultibandDisplay_MainDisplay*>(single)->getInputAnalyser().paint(nullptr, CViewRect());
    single->forget();
}

// The picture: the display in the editor window over its background, both analysers fed with test signals at
// 48 kHz (a falling noise-like spectrum at the output, and the input 6 dB louder), band levels with one band over
// 0 dB, band 3 muted and the gain handle of band 2 highlighted. Written to multiband-display.png.
TEST_F(MultibandDisplayTest, PictureWithTestSignals)
{
    effect->setSampleRate(48000.0f);
    p(MBCParam::kInputFft)->setValue(1.0f);
    menus.answerPath({"4 Band Default"});
    clickItem(CMultibandDisplay_TopBar::kCrossoverItem);
    p(MBCParam::kBand1Volume + 1)->setValue(1.6f);
    clickMute(2);

    // A sum of sines with a falling level: 1/f-like.
    const int frames = 4 * N;
    Norix::CStereoBuffer in, out;
    in.allocate(frames);
    out.allocate(frames);
    const double freqs[] = {60, 110, 220, 440, 1000, 2500, 5000, 9000, 15000};
    for (int i = 0; i < frames; ++i) {
        double s = 0;
        for (double f : freqs)
            s += 0.9 * std::sqrt(60.0 / f) * std::sin(2 * M_PI * f * i / 48000.0 + f);
        out.left()[i] = out.right()[i] = static_cast<float>(s * 0.25);
        in.left()[i] = in.right()[i] = static_cast<float>(s * 0.5);
    }
    display->feedSpectra(in, out, frames);
    const float levels[4] = {0.7f, 1.3f, 0.4f, 0.2f};
    const float peaks[4] = {0.9f, 1.6f, 0.5f, 0.3f};
    display->setBandLevels(levels);
    display->setBandPeaks(peaks);
    moved(gainHandle(1).x, gainHandle(1).y, 0);
    display->setDirty(true);
    for (int i = 0; i < 20; ++i)
        ToolkitTest::pumpUi();

    const PlatSurface& surface = window()->getSurface();
    const std::string path = ToolkitTest::saveSurface(surface, "multiband-display.png");
    std::printf("picture: %s\n", path.c_str());

    // Both curves peak at the same frequency, the output's at the 1 kHz tone where the axis has 1 kHz.
    SpectrumView& outView = mainDisplay()->getOutputAnalyser();
    SpectrumView& inView = mainDisplay()->getInputAnalyser();
    const int w = 570;
    auto localPeak = [&](SpectrumView& v, float lo, float hi) {
        int best = -1;
        for (int i = 0; i < w; ++i) {
            const float f = v.frequencyAtPixel(i, w);
            if (f < lo || f > hi)
                continue;
            if (best < 0 || v.valueAtPixel(v.getDisplayCurve(), N / 2, N, i, w) >
                                v.valueAtPixel(v.getDisplayCurve(), N / 2, N, best, w))
                best = i;
        }
        return best;
    };
    const int outPeak = localPeak(outView, 700, 1400);
    EXPECT_EQ(localPeak(inView, 700, 1400), outPeak);
    EXPECT_NEAR(outView.frequencyAtPixel(outPeak, w), 1000.0f, 40.0f);
    EXPECT_NEAR(inView.valueAtPixel(inView.getDisplayCurve(), N / 2, N, outPeak, w) -
                    outView.valueAtPixel(outView.getDisplayCurve(), N / 2, N, outPeak, w),
                12.0f, 0.5f); // 40 log10 of twice the amplitude

    // Pixels: a band block in its colour over the well, the muted band grey, the hover line amber, the frame.
    const auto at = [&](double x, double y) {
        return ToolkitTest::surfacePixel(surface, static_cast<int>(kLeft + x), static_cast<int>(kTop + y));
    };
    // Band 3 is muted: grey where its colour would be (above its level bars).
    const CViewPoint inBand3((band(2).bandRect.left + band(2).bandRect.right) / 2, 110);
    const CRgba muted = at(inBand3.x, inBand3.y);
    const CRgba hover = at(band(1).bandRect.left + 30, band(1).bandRect.top);
    EXPECT_GT(hover.red, 200);
    EXPECT_GT(hover.green, 150);
    EXPECT_LT(hover.blue, 120);
    // The bar over 0 dB is red above the 0 dB line.
    const CRgba over = at(band(1).levelBar.left + 5, 80);
    EXPECT_GT(over.red, over.blue);

    clickMute(2);
    display->setDirty(true);
    ToolkitTest::pumpUi();
    const CRgba coloured = at(inBand3.x, inBand3.y);
    EXPECT_NE(coloured, muted);
    EXPECT_LT(std::abs(muted.red - muted.green), std::abs(coloured.red - coloured.green));
}

// A redraw of the display alone gives the pixels of a whole redraw, whatever its rectangle held before: the views
// above it are drawn again too (the master dry/wet dial and its value straddle its top edge), and the window shows
// the result. Nothing is fed, so nothing moves between the draws in the upper part of the window, above the band
// panels (whose scopes scroll with time), where the display is.
TEST_F(MultibandDisplayTest, ARedrawOfTheDisplayAloneEqualsAWholeRedraw)
{
    Vesto::CWin32Bitmap* offscreen = frame->getOffscreen();
    const PlatSurface& surface = window()->getSurface();
    const int width = surface.width;
    const int height = static_cast<int>(EditorLayout::kBandPanel.top);
    const auto pixels = [&](bool ofSurface) {
        std::vector<uint32_t> out(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = ofSurface ? surface.pixels + y * surface.stride : offscreen->imageRow(y);
            memcpy(out.data() + static_cast<size_t>(y) * width, row, 4 * static_cast<size_t>(width));
        }
        return out;
    };
    // "" when a equals b, else the count of differing pixels and their bounding box.
    const auto difference = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int count = 0, left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                if (a[i] == b[i])
                    continue;
                ++count;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        return count == 0 ? std::string() : std::to_string(count) + " pixels in (" + std::to_string(left) + ", " +
                                                  std::to_string(top) + ") - (" + std::to_string(right) + ", " +
                                                  std::to_string(bottom) + ")";
    };
    const auto wholeRedraw = [&] {
        frame->setDirty(true);
        ToolkitTest::pumpUi();
        return pixels(false);
    };
    for (int i = 0; i < 10; ++i)
        ToolkitTest::pumpUi();
    const std::vector<uint32_t> whole = wholeRedraw();
    ASSERT_EQ(difference(wholeRedraw(), whole), "") << "a still picture";
    ASSERT_EQ(difference(pixels(true), whole), "");

    const EditorLayout::Rect& r = EditorLayout::kMultibandDisplay;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        memset(offscreen->imageRow(y) + 4 * static_cast<int>(r.left), 0xA5, 4 * static_cast<size_t>(r.right - r.left));
        memset(surface.pixels + y * surface.stride + 4 * static_cast<int>(r.left), 0x5A,
               4 * static_cast<size_t>(r.right - r.left));
    }
    display->setDirty(true);
    ToolkitTest::pumpUi();
    EXPECT_EQ(difference(pixels(false), whole), "");
    EXPECT_EQ(difference(pixels(true), whole), "");
}

// ---- The composed picture ----

namespace {

// The main display's pixels in the frame's offscreen.
std::vector<uint32_t> mainDisplayPixels(CFrame* frame, CMultibandDisplay_MainDisplay* view)
{
    CViewRect r = view->getViewSize();
    Vesto::offsetRectToAncestor(frame, view, r);
    Vesto::CWin32Bitmap* offscreen = frame->getOffscreen();
    const int left = static_cast<int>(r.left), top = static_cast<int>(r.top);
    const int width = static_cast<int>(r.getWidth()), height = static_cast<int>(r.getHeight());
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        memcpy(out.data() + static_cast<size_t>(y) * width, offscreen->imageRow(top + y) + 4 * left,
               4 * static_cast<size_t>(width));
    return out;
}

// "" when equal, else the count of differing pixels and the first one (view-local).
std::string pictureDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width)
{
    if (a.size() != b.size())
        return "sizes differ";
    int count = 0;
    size_t first = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && count++ == 0)
            first = i;
    return count == 0 ? std::string()
                      : std::to_string(count) + " pixels, the first at (" + std::to_string(first % width) + ", " +
                            std::to_string(first / width) + ")";
}

} // namespace

// Many ticks of seeded spectra and level readings, as the editor's idle pass gives them: the display composes only
// where its picture changes, the frame draws only the areas the display queued, and after every tick the display's
// pixels equal those of a whole draw of the same state, byte for byte. Between the runs of ticks the scene changes
// (band count, a gain, a crossover, the hover, a mute, the input spectrum), which composes the whole picture once.
TEST_F(MultibandDisplayTest, ComposedPictureEqualsAWholeDrawTickByTick)
{
    CMultibandDisplay_MainDisplay* main = mainDisplay();
    p(MBCParam::kInputFft)->setValue(1.0f);
    for (int i = 0; i < 10; ++i)
        ToolkitTest::pumpUi();
    const int width = static_cast<int>(main->getViewSize().getWidth());
    const long whole = static_cast<long>(width) * static_cast<long>(main->getViewSize().getHeight());

    std::mt19937 random(4317);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Norix::CStereoBuffer in, out;
    in.allocate(3 * N);
    out.allocate(3 * N);
    float phase[4] = {};
    float levels[4] = {}, peaks[4] = {};
    int partialTicks = 0;
    const auto scene = [&](int run) {
        switch (run) {
        case 1: p(MBCParam::kBandCount)->setValue(4.0f); break;
        case 2: p(MBCParam::kBand1Volume + 1)->setValue(1.6f); break;
        case 3: p(MBCParam::kMidSplit)->setValue(2500.0f); break;
        case 4: moved(gainHandle(0).x, gainHandle(0).y, 0); break;
        case 5: clickMute(2); break;
        case 6: p(MBCParam::kInputFft)->setValue(0.0f); break;
        default: break;
        }
    };
    for (int run = 0; run < 7; ++run) {
        scene(run);
        for (int tick = 0; tick < 30; ++tick) {
            // 0 to 3 frames' worth of tones over noise, at levels that rise and fall by leaps; sometimes silence.
            const int frames = static_cast<int>(unit(random) * 2.5f * N);
            const bool silent = unit(random) < 0.15f;
            const float noise = unit(random) * unit(random);
            float freq[4], amp[4];
            for (int t = 0; t < 4; ++t) {
                freq[t] = 30.0f * std::pow(600.0f, unit(random));
                amp[t] = unit(random) * unit(random);
            }
            for (int i = 0; i < frames; ++i) {
                float s = noise * (2.0f * unit(random) - 1.0f);
                for (int t = 0; t < 4; ++t) {
                    phase[t] += static_cast<float>(2 * M_PI) * freq[t] / 44100.0f;
                    s += amp[t] * std::sin(phase[t]);
                }
                s = silent ? 0.0f : s * 0.3f;
                out.left()[i] = out.right()[i] = s;
                in.left()[i] = in.right()[i] = s * (1.0f + unit(random));
            }
            display->feedSpectra(in, out, frames);
            for (int b = 0; b < 4; ++b) {
                levels[b] = unit(random) < 0.3f ? 2.0f * unit(random) : levels[b];
                peaks[b] = std::max(levels[b], unit(random) < 0.2f ? 2.2f * unit(random) : peaks[b]);
            }
            display->setBandLevels(levels);
            display->setBandPeaks(peaks);
            if (main->feedsChangePicture())
                main->markChangedAreas();
            ToolkitTest::pumpUi();
            const std::vector<uint32_t> composed = mainDisplayPixels(frame, main);
            ASSERT_TRUE(main->hasComposedPicture());
            if (main->getComposedPixels() < whole / 2)
                ++partialTicks;

            main->setComposing(false);
            display->setDirty(true);
            ToolkitTest::pumpUi();
            main->setComposing(true);
            ASSERT_EQ(pictureDifference(composed, mainDisplayPixels(frame, main), width), "")
                << "run " << run << ", tick " << tick;
        }
    }
    // Most ticks compose a small part of the picture.
    EXPECT_GT(partialTicks, 150);
}

// Once the editor's idle pass steps the spectra (one step per pass), a draw only draws them: a tick that draws the
// display twice moves the curves once.
TEST_F(MultibandDisplayTest, DrawsDoNotStepTheSpectraTheIdlePassSteps)
{
    CMultibandDisplay_MainDisplay* main = mainDisplay();
    Norix::CStereoBuffer in, out;
    in.allocate(N);
    out.allocate(N);
    for (int i = 0; i < N; ++i)
        out.left()[i] = out.right()[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 44100.0));
    display->feedSpectra(in, out, N);
    ASSERT_TRUE(main->feedsChangePicture());
    const SpectrumView& spectrum = main->getOutputAnalyser();
    const std::vector<float> stepped(spectrum.getDisplayCurve(), spectrum.getDisplayCurve() + N);
    main->markChangedAreas();
    ToolkitTest::pumpUi();
    display->setDirty(true);
    ToolkitTest::pumpUi();
    EXPECT_EQ(memcmp(stepped.data(), spectrum.getDisplayCurve(), sizeof(float) * N), 0);
    // The next pass takes the next step: the tone's curve falls toward silence.
    display->feedSpectra(in, in, N);
    ASSERT_TRUE(main->feedsChangePicture());
    EXPECT_NE(memcmp(stepped.data(), spectrum.getDisplayCurve(), sizeof(float) * N), 0);
}
