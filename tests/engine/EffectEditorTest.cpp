// The effect and its editor, through the narrow interface the engine knows: created by the registered factory,
// owned by the plug-in base, fed only while its window is open.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/IMBCEditor.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/IPluginEditor.h"
#include "tests/CORE/RegistryTestSandbox.h"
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
        framesSeen = effect->lastBlockFrames.load();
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
    EXPECT_EQ(effect.lastBlockFrames.load(), 512);
    effect.bands[0].inPeakLeft = 0.09f;
    effect.bands[0].outPeakLeft = 0.5f;
    host.processBlock(300);
    EXPECT_EQ(effect.bands[0].outPeakLeft, 0.0f); // closed: output peaks are dropped
    EXPECT_EQ(effect.bands[0].inPeakLeft, 0.09f); // input peaks stay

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
        display = std::max(display, std::fabs(effect.inputDisplay.left()[i]));
    EXPECT_NEAR(display, 0.3f, 0.05f);
}
