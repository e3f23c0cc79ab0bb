// The effect and its editor, through the narrow interface the engine knows: created by the registered factory,
// owned by the plug-in base, fed only while its window is open.
#include "engine/crossover/CrossoverPresetTable.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/IMBCEditor.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/IPluginEditor.h"
#include "support/RegistryTestSandbox.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class FakeEditor : public Norix::IPluginEditor, public IMBCEditor {
public:
    explicit FakeEditor(CMBCPlugin* effect) : effect(effect) { ++created; }
    ~FakeEditor() override { ++deleted; }

    bool isOpen() const override { return open; }
    void idle() override {}
    Norix::IPluginEditor* getPluginEditor() override { return this; }
    void setSampleRate(float r) override { rate = r; }
    void setPresetFolders() override { ++folderCalls; }
    void feedDisplays() noexcept override
    {
        ++feeds;
        framesSeen = effect->getLastBlockFrames();
    }
    void updateMeters(int, float) noexcept override
    {
        ++meterCalls;
        float left = 0.0f, right = 0.0f;
        effect->getBandMeterLevels(0, &left, &right);
        levelSeen = std::max(levelSeen, left);
    }

    CMBCPlugin* effect;
    bool open = false;
    float rate = 0.0f;
    int folderCalls = 0;
    int feeds = 0;
    int meterCalls = 0;
    int framesSeen = 0;
    float levelSeen = 0.0f;
    static inline int created = 0;
    static inline int deleted = 0;
};

IMBCEditor* makeFakeEditor(CMBCPlugin* effect)
{
    return new FakeEditor(effect);
}

class EffectEditor : public ::testing::Test {
protected:
    void SetUp() override { setMBCEditorFactory(makeFakeEditor); }
    void TearDown() override { setMBCEditorFactory(nullptr); }
};

} // namespace

TEST_F(EffectEditor, FactoryEditorIsOwnedByTheBaseAndFollowsTheRate)
{
    const int deletedBefore = FakeEditor::deleted;
    {
        CMBCPlugin effect(nullptr);
        auto* editor = static_cast<FakeEditor*>(effect.getMBCEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(effect.getEditor(), static_cast<Norix::IPluginEditor*>(editor));
        EXPECT_EQ(editor->rate, 44100.0f);
        effect.setSampleRate(96000.0f);
        EXPECT_EQ(editor->rate, 96000.0f);
        TestSupport::RegistrySandbox sandbox;
        effect.setPresetFolder("/tmp/x");
        EXPECT_EQ(editor->folderCalls, 1);
    }
    EXPECT_EQ(FakeEditor::deleted, deletedBefore + 1);
}

TEST_F(EffectEditor, DisplaysAreFedOnlyWhileTheWindowIsOpen)
{
    CMBCPlugin effect(nullptr);
    auto* editor = static_cast<FakeEditor*>(effect.getMBCEditor());
    TestHost::Driver host(effect, 44100.0, 512);
    host.fillInputs(0.3f);
    host.processBlock(512);
    EXPECT_EQ(editor->feeds, 0);
    EXPECT_EQ(effect.getLastBlockFrames(), 512);
    const CMBCBand& band = effect.getBand(0);
    effect.setBandMeterPeaksForTest(0, 0.09f, band.getInPeakRight(), 0.5f, band.getOutPeakRight());
    host.processBlock(300);
    EXPECT_EQ(band.getOutPeakLeft(), 0.0f); // closed: output peaks are dropped
    EXPECT_EQ(band.getInPeakLeft(), 0.09f); // input peaks stay

    editor->open = true;
    for (int block = 0; block < 20; ++block)
        host.processBlock(512);
    EXPECT_EQ(editor->feeds, 20);
    EXPECT_EQ(editor->meterCalls, 20);
    EXPECT_EQ(editor->framesSeen, 512);
    EXPECT_GT(editor->levelSeen, 0.0f);
    // The input display is the sum of the bands' split signals, aligned with the output.
    float display = 0.0f;
    for (int i = 0; i < 512; ++i)
        display = std::max(display, std::fabs(effect.getInputDisplay().left()[i]));
    EXPECT_NEAR(display, 0.3f, 0.05f);
}

// The editor's meter snapshot holds what the band getters report, the DPC positions, the output peak after the
// absolute gain and the master limiter's gain; taking it resets the peaks it read, so the next one starts afresh.
TEST_F(EffectEditor, MeterSnapshotReadsTheGettersAndResetsWhatItRead)
{
    CMBCPlugin effect(nullptr);
    TestHost::Driver host(effect, 44100.0, 512);
    host.fillInputs(0.3f);
    for (int block = 0; block < 4; ++block)
        host.processBlock(512);
    effect.setBandMeterPeaksForTest(1, 0.25f, 0.16f, 0.09f, 0.64f);
    effect.setAudibleBands(true, true, false, true);

    CMBCPlugin::MeterSnapshot meters;
    effect.takeMeterSnapshot(meters);
    EXPECT_FLOAT_EQ(meters.levelLeft[1], 0.5f);
    EXPECT_FLOAT_EQ(meters.levelRight[1], 0.4f);
    EXPECT_FLOAT_EQ(meters.peak[1], 0.8f);
    // A muted band reads neutral.
    EXPECT_EQ(meters.levelLeft[2], 0.0f);
    EXPECT_EQ(meters.peak[2], 0.0f);
    EXPECT_EQ(meters.compressorGain[2], 1.0f);
    EXPECT_EQ(meters.limiterGain[2], 1.0f);
    for (int b : {0, 1, 3}) {
        EXPECT_EQ(meters.compressorGain[b], effect.getBand(b).getCompressor().getCurrentGain()) << b;
        EXPECT_EQ(meters.limiterGain[b], effect.getBand(b).getLimiter().getCurrentGain()) << b;
    }
    for (int b = 0; b < CMBCPlugin::kBandCount; ++b)
        EXPECT_EQ(meters.dpcPosition[b], effect.getBand(b).getDpc().getPosition()) << b;
    EXPECT_NEAR(meters.outputPeak, 0.3f, 0.1f); // the crossover's step response overshoots a little
    EXPECT_EQ(meters.masterLimiterGain, effect.getMasterLimiter().getCurrentGain());

    effect.takeMeterSnapshot(meters);
    EXPECT_EQ(meters.levelLeft[1], 0.0f);
    EXPECT_EQ(meters.levelRight[1], 0.0f);
    EXPECT_EQ(meters.peak[1], 0.0f);
    EXPECT_EQ(meters.outputPeak, 0.0f);
}

// The display views cover one block of the block size set last; a new size gives new views of the new length, and
// the band scopes of an open editor hold the split signal, whose bands add up to the input.
TEST_F(EffectEditor, DisplayViewsFollowTheBlockSize)
{
    CMBCPlugin effect(nullptr);
    static_cast<FakeEditor*>(effect.getMBCEditor())->open = true;
    for (int size : {512, 96}) {
        SCOPED_TRACE(size);
        TestHost::Driver host(effect, 44100.0, size);
        ASSERT_EQ(effect.getInputDisplay().frames(), size);
        ASSERT_EQ(effect.getOutputDisplay().frames(), size);
        for (int b = 0; b < CMBCPlugin::kBandCount; ++b) {
            const CMBCBand& band = effect.getBand(b);
            EXPECT_EQ(band.getInputScope().size(), static_cast<size_t>(size));
            EXPECT_EQ(band.getOutputScope().size(), static_cast<size_t>(size));
            EXPECT_EQ(band.getGainDisplay().size(), static_cast<size_t>(size));
        }
        host.fillInputs(0.3f);
        for (int done = 0; done < 44100 / 4; done += size)
            host.processBlock(size);
        float sum = 0.0f;
        for (int b = 0; b < CMBCPlugin::kBandCount; ++b)
            sum += effect.getBand(b).getInputScope().back();
        EXPECT_NEAR(sum, 0.3f, 0.05f);
    }
}

// The editor's named calls: a DPC step reaches the band's pattern only for a band and step in range and finite
// values; the mute and solo flags are stored as given; a band's gain property is the band's output gain.
TEST(EffectEditorCalls, DpcStepsMuteSoloAndGainProperties)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    const struct {
        int band;
        int step;
        float level;
        bool taken;
    } cases[] = {{0, 0, 0.5f, true},  {3, 3, -0.25f, true}, {-1, 0, 0.5f, false},
                 {4, 0, 0.5f, false}, {1, 4, 0.5f, false},  {2, 1, NAN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.band << " " << c.step);
        EXPECT_EQ(effect->setDpcStep(c.band, c.step, c.level, 2.0f, -c.level), c.taken);
        if (c.taken) {
            const DSP::CDpcPattern::Step s = effect->getBand(c.band).getDpcPattern().getStep(c.step);
            EXPECT_EQ(s.level, c.level);
            EXPECT_EQ(s.curve, 2.0f);
            EXPECT_EQ(s.end, -c.level);
        }
    }
    // Nothing else moved: band 2's second step is as it was made.
    auto fresh = std::make_unique<CMBCPlugin>(nullptr);
    const DSP::CDpcPattern::Step made = fresh->getBand(2).getDpcPattern().getStep(1);
    const DSP::CDpcPattern::Step kept = effect->getBand(2).getDpcPattern().getStep(1);
    EXPECT_EQ(kept.level, made.level);
    EXPECT_EQ(kept.curve, made.curve);
    EXPECT_EQ(kept.end, made.end);

    const bool mute[CMBCPlugin::kBandCount] = {true, false, true, false};
    const bool user[CMBCPlugin::kBandCount] = {false, false, true, false};
    const bool solo[CMBCPlugin::kBandCount] = {false, true, false, false};
    effect->setMuteSoloFlags(mute, user, solo);
    for (int b = 0; b < CMBCPlugin::kBandCount; ++b) {
        EXPECT_EQ(effect->getMuteFlags()[b], mute[b]);
        EXPECT_EQ(effect->getUserMuteFlags()[b], user[b]);
        EXPECT_EQ(effect->getSoloFlags()[b], solo[b]);
    }

    for (int b = 0; b < CMBCPlugin::kBandCount; ++b)
        EXPECT_EQ(effect->getBandGainProperty(b), effect->getParameter(MBCParam::kBand1Volume + b)) << b;
    EXPECT_EQ(effect->getBandGainProperty(-1), nullptr);
    EXPECT_EQ(effect->getBandGainProperty(CMBCPlugin::kBandCount), nullptr);
}

// The set-up calls outside the editor: a band's own properties are handed out for band 0..3 only; a pattern speed
// goes into the pattern and "dpcSPD" together (inside a load too) or, refused, nowhere; a crossover row goes in on
// the main splitter through the parameters and is remembered, or remembered only, and other rows are refused.
TEST(EffectSetUpCalls, BandPropertiesPatternSpeedAndCrossoverRows)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    for (int b = 0; b < CMBCPlugin::kBandCount; ++b) {
        const CMBCBand& band = effect->getBand(b);
        EXPECT_EQ(effect->getBandDpcSpeedProperty(b), &band.getDpcSpeedProperty()) << b;
        EXPECT_EQ(effect->getBandCompPresetNameProperty(b), &band.getCompPresetNameProperty()) << b;
        EXPECT_EQ(effect->getBandDpcPresetNameProperty(b), &band.getDpcPresetNameProperty()) << b;
    }
    for (const int b : {-1, CMBCPlugin::kBandCount}) {
        EXPECT_EQ(effect->getBandDpcSpeedProperty(b), nullptr) << b;
        EXPECT_EQ(effect->getBandCompPresetNameProperty(b), nullptr) << b;
        EXPECT_EQ(effect->getBandDpcPresetNameProperty(b), nullptr) << b;
    }

    const struct {
        int band;
        int length;
        bool taken;
    } lengths[] = {{0, 2, true}, {3, 1, true}, {-1, 1, false}, {4, 1, false}, {1, 3, false}, {2, -1, false}};
    for (const auto& c : lengths) {
        SCOPED_TRACE(testing::Message() << c.band << " " << c.length);
        EXPECT_EQ(effect->setDpcNoteLength(c.band, c.length), c.taken);
        if (c.taken) {
            EXPECT_EQ(effect->getBand(c.band).getDpc().getNoteLength(), c.length);
            EXPECT_EQ(effect->getBand(c.band).getDpcSpeedProperty().getIntValue(), c.length);
        }
    }
    // The refused ones left bands 1 and 2 as they were made.
    auto fresh = std::make_unique<CMBCPlugin>(nullptr);
    for (const int b : {1, 2}) {
        EXPECT_EQ(effect->getBand(b).getDpc().getNoteLength(), fresh->getBand(b).getDpc().getNoteLength()) << b;
        EXPECT_EQ(effect->getBand(b).getDpcSpeedProperty().getIntValue(),
                  fresh->getBand(b).getDpcSpeedProperty().getIntValue())
            << b;
    }
    effect->beginLoad();
    EXPECT_TRUE(effect->setDpcNoteLength(1, 2));
    effect->endLoad();
    EXPECT_EQ(effect->getBand(1).getDpc().getNoteLength(), 2);
    EXPECT_EQ(effect->getBand(1).getDpcSpeedProperty().getIntValue(), 2);

    for (const int preset : {6, 3, 9}) {
        SCOPED_TRACE(preset);
        const DSP::CrossoverPreset* row = DSP::getCrossoverPreset(preset);
        ASSERT_TRUE(effect->setCrossoverPreset(preset));
        EXPECT_EQ(effect->getSplitterLeft().getPresetIndex(), preset);
        EXPECT_EQ(effect->getParameter(MBCParam::kBandCount)->getIntValue(), row->bandCount);
        for (int i = 0; i < row->bandCount - 1; ++i)
            EXPECT_FLOAT_EQ(effect->getParameter(MBCParam::kLowSplit + i)->getValue(), row->frequencies[i]) << i;
        EXPECT_FALSE(effect->getSplitterLeft().areFrequencyLimitsOpen());
    }
    const float low = effect->getParameter(MBCParam::kLowSplit)->getValue();
    EXPECT_TRUE(effect->setCrossoverPresetIndex(2));
    EXPECT_EQ(effect->getSplitterLeft().getPresetIndex(), 2);
    EXPECT_EQ(effect->getParameter(MBCParam::kLowSplit)->getValue(), low);
    for (const int preset : {-1, DSP::kCrossoverPresetCount}) {
        EXPECT_FALSE(effect->setCrossoverPreset(preset)) << preset;
        EXPECT_FALSE(effect->setCrossoverPresetIndex(preset)) << preset;
    }
    EXPECT_EQ(effect->getSplitterLeft().getPresetIndex(), 2);
    EXPECT_EQ(effect->getParameter(MBCParam::kLowSplit)->getValue(), low);
}
