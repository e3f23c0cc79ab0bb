// The compressor editor object: what the effect gets from the factory, its own properties, opening headless at
// 838 x 727 with a CMBCFrame, hints reaching "READOUT", close holding the meter lock, the preset folders it sets
// up, and the bitmaps shared by every editor of the library.
#include "editor/common/CMBCFrame.h"
#include "editor/common/EditorIds.h"
#include "editor/common/EditorLayout.h"
#include "editor/common/GuiColours.h"
#include "editor/window/CMBCEditor.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPropertyManager.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

using namespace EditorTest;

namespace {

// Records every notification of the properties it listens to.
class CountingListener : public Norix::ParameterChangeListener {
public:
    void parameterChanged(Norix::CProperty* property) noexcept override
    {
        ++calls;
        const char* text = static_cast<const char*>(property->getUserData());
        last = text != nullptr ? text : "(null)";
    }
    int calls = 0;
    std::string last;
};

// A view that, when the editor's close removes it, looks from another thread whether the meter lock is free.
class MeterLockProbe : public Vesto::CView {
public:
    MeterLockProbe(CMBCEditor* editor, bool* heldDuringRemoval)
        : CView(CViewRect(0, 0, 10, 10)), editor_(editor), held_(heldDuringRemoval)
    {
    }
    bool removed(CView* parent) override
    {
        std::thread audio([this] {
            Core::Threads::CriticalSection& lock = editor_->getMeterLock();
            const bool entered = lock.tryEnter();
            if (entered)
                lock.leave();
            *held_ = !entered;
        });
        audio.join();
        return CView::removed(parent);
    }

private:
    CMBCEditor* editor_;
    bool* held_;
};

class EditorObjectTest : public EditorFixture {
protected:
    void TearDown() override
    {
        EditorFixture::TearDown();
        // One tick lets the idle list drop the closed editor and stop its timer.
        ToolkitTest::pumpUi();
    }
    ToolkitTest::SteppedClock clock;
};

} // namespace

TEST_F(EditorObjectTest, TheEffectOwnsItsEditor)
{
    CMBCEditor* e = editor();
    EXPECT_EQ(e->getMBCPlugin(), effect.get());
    EXPECT_EQ(effect->getEditor(), static_cast<Norix::IPluginEditor*>(e));
    EXPECT_EQ(e->getPluginEditor(), effect->getEditor());
    EXPECT_EQ(CMBCEditor::getInstanceCount(), 1);
    EXPECT_FALSE(e->isOpen());
    Norix::EditorRect r;
    ASSERT_TRUE(e->getRect(&r));
    EXPECT_EQ(r.left, 0.0);
    EXPECT_EQ(r.top, 0.0);
    EXPECT_EQ(r.right, 838.0);
    EXPECT_EQ(r.bottom, 727.0);
    // The effect's rate reaches the editor; the feeds do nothing while closed.
    effect->setSampleRate(48000.0f);
    EXPECT_EQ(e->getSampleRate(), 48000.0f);
    e->feedDisplays();
    e->updateMeters(512, 48000.0f);

    effect.reset();
    EXPECT_EQ(CMBCEditor::getInstanceCount(), 0);
    // Without a registered factory an effect has no editor.
    setMBCEditorFactory(nullptr);
    CMBCPlugin bare(nullptr);
    EXPECT_EQ(bare.getMBCEditor(), nullptr);
    EXPECT_EQ(bare.getEditor(), nullptr);
}

// The editor's properties carry their ids, texts and values, and none of them is the effect's: not in its list,
// not found by key, and a state or preset saved and loaded again leaves them alone.
TEST_F(EditorObjectTest, TheEditorsPropertiesStayOutOfTheEffect)
{
    CMBCEditor* e = editor();
    Norix::CProperty* readout = e->getReadoutParameter();
    EXPECT_EQ(readout->getId(), fourCC("DRpp"));
    EXPECT_STREQ(readout->getKey(), "READOUT");
    EXPECT_EQ(readout->getType(), Norix::CProperty::kTypeText);
    EXPECT_STREQ(static_cast<const char*>(readout->getUserData()), "");
    std::vector<Norix::CProperty*> own = {readout};
    for (int b = 0; b < 4; ++b) {
        const char digit = static_cast<char>('1' + b);
        const struct {
            Norix::CProperty* p;
            char letter;
        } switches[] = {{e->getBandPresetSwitch(b), 'C'}, {e->getBandMixSwitch(b), 'B'}, {e->getDpcStrengthSwitch(b), 'D'}};
        for (const auto& s : switches) {
            ASSERT_NE(s.p, nullptr);
            EXPECT_EQ(s.p->getId(), (s.letter << 8) | digit);
            EXPECT_EQ(s.p->getValue(), 1.0f);
            own.push_back(s.p);
        }
    }
    EXPECT_EQ(e->getBandPresetSwitch(4), nullptr);
    EXPECT_EQ(e->getDpcStrengthSwitch(-1), nullptr);
    for (int id = 0; id < effect->getParameterCount(); ++id)
        for (Norix::CProperty* p : own)
            EXPECT_NE(effect->getParameter(id), p);
    EXPECT_EQ(effect->getParameterByKey("READOUT"), nullptr);
    for (Norix::CProperty* p : own)
        EXPECT_EQ(effect->getPropertyManager()->findPropertyById(p->getId()), nullptr) << p->getId();

    // A state round trip does not touch them.
    e->getBandMixSwitch(2)->setValue(0.0f);
    void* data = nullptr;
    const int size = effect->getChunk(&data);
    const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    e->getBandMixSwitch(2)->setValue(1.0f);
    effect->setChunk(state.data(), static_cast<int>(state.size()));
    EXPECT_EQ(e->getBandMixSwitch(2)->getValue(), 1.0f);
}

// The editor's construction sets up the preset folders under the content root: "Presets/", "comps/" and "dpc/"
// exist, and the nine managers point at them with their bands.
TEST_F(EditorObjectTest, ConstructionSetsUpThePresetFolders)
{
    CMBCEditor* e = editor();
    for (const char* folder : {"Presets", "comps", "dpc"})
        EXPECT_TRUE(std::filesystem::is_directory(under(folder))) << folder;
    EXPECT_EQ(e->getPresetManager()->getBand(), -1);
    EXPECT_EQ(withSlashes(e->getPresetManager()->getFolder()), root() + "Presets/");
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(e->getBandCompPresetManager(b)->getBand(), b + 1);
        EXPECT_EQ(e->getBandDpcPresetManager(b)->getBand(), b + 1);
        EXPECT_EQ(withSlashes(e->getBandCompPresetManager(b)->getFolder()), root() + "comps/");
        EXPECT_EQ(withSlashes(e->getBandDpcPresetManager(b)->getFolder()), root() + "dpc/");
    }
    // A new content root moves all nine and creates its folders.
    const std::string moved = sandbox.temp().file("Moved Root");
    effect->setPresetFolder(moved.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(moved + "/Presets"));
    EXPECT_TRUE(std::filesystem::is_directory(moved + "/comps"));
    EXPECT_TRUE(std::filesystem::is_directory(moved + "/dpc"));
    EXPECT_EQ(withSlashes(e->getBandDpcPresetManager(3)->getFolder()), moved + "/dpc/");
}

TEST_F(EditorObjectTest, OpensHeadlessWithItsFrameAndClosesCleanly)
{
    CMBCEditor* e = editor();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(e->open(ToolkitTest::hostWindow()));
        EXPECT_TRUE(e->isOpen());
        CFrame* frame = e->getFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isTypeOf("CMBCFrame"));
        EXPECT_TRUE(frame->isTypeOf("CFrame"));
        EXPECT_STREQ(frame->getClassName(), "CMBCFrame");
        EXPECT_EQ(frame->getViewSize().right - frame->getViewSize().left, 838.0);
        EXPECT_EQ(frame->getViewSize().bottom - frame->getViewSize().top, 727.0);
        CPngBitmap* background = frame->getBackground();
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background, CMBCEditor::getSharedBitmap(CMBCEditor::kBackgroundBitmap));
        EXPECT_EQ(background->getWidth(), 838.0);
        EXPECT_EQ(background->getHeight(), 727.0);
        ToolkitTest::pumpUi();
        ToolkitTest::pumpUi();
        // The background reached the window: its top-left pixel is the image's.
        const CRgba drawn = ToolkitTest::offscreenPixel(frame, 5, 5);
        const unsigned char* px = background->getImage().firstRow + 5 * background->getImage().stride + 5 * 4;
        EXPECT_EQ(drawn, CRgba(px[2], px[1], px[0], 255));

        bool heldDuringRemoval = false;
        frame->addView(new MeterLockProbe(e, &heldDuringRemoval));
        e->close();
        EXPECT_TRUE(heldDuringRemoval);
        EXPECT_FALSE(e->isOpen());
        EXPECT_EQ(e->getFrame(), nullptr);
        EXPECT_TRUE(e->viewPointersCleared());
        // The meter lock is free again, and the feeds return at once.
        ASSERT_TRUE(e->getMeterLock().tryEnter());
        e->getMeterLock().leave();
        e->updateMeters(256, 44100.0f);
    }
}

// Hints of the control under the mouse go to "READOUT": at most 511 bytes, never a broken character, and every
// listener of the readout hears of it.
TEST_F(EditorObjectTest, HintsReachTheReadout)
{
    CMBCEditor* e = editor();
    ASSERT_TRUE(e->open(ToolkitTest::hostWindow()));
    auto* frame = static_cast<CMBCFrame*>(e->getFrame());
    Norix::CProperty* readout = e->getReadoutParameter();
    CountingListener listener;
    readout->addListener(&listener, false);

    const struct {
        std::string hint;
        std::string shown;
    } cases[] = {
        {"Threshold: -12.0 dB", "Threshold: -12.0 dB"},
        {std::string(600, 'x'), std::string(511, 'x')},
        {std::string(510, 'a') + "\xC3\xA9" + "z", std::string(510, 'a')}, // a two-byte character cut at byte 511
        {"", ""},
        {"%s %n", "%s %n"},
    };
    int calls = 0;
    for (const auto& c : cases) {
        frame->setHintText(c.hint.c_str());
        EXPECT_EQ(listener.calls, ++calls);
        EXPECT_EQ(listener.last, c.shown);
        EXPECT_EQ(std::string(static_cast<const char*>(readout->getUserData())), c.shown);
    }
    // With its notification off the readout takes the text silently.
    readout->setNotify(false);
    frame->setHintText("quiet");
    EXPECT_EQ(listener.calls, calls);
    readout->setNotify(true);

    e->close();
    // The frame's buffer went with the frame; the readout shows the editor's own (empty) text again.
    EXPECT_STREQ(static_cast<const char*>(readout->getUserData()), "");
    readout->removeListener(&listener);
}

TEST(EditorColours, ThePalette)
{
    const struct {
        CRgba colour;
        CRgba expected;
    } cases[] = {
        {kGuiAmber, {250, 200, 60, 225}},      {kGuiPaleBlue20, {161, 163, 193, 20}},
        {kGuiPaleBlue60, {161, 163, 193, 60}}, {kGuiPaleBlue120, {161, 163, 193, 120}},
        {kGuiPaleBlue130, {161, 163, 193, 130}}, {kGuiPaleBlue200, {161, 163, 193, 200}},
        {kGuiOlive, {162, 152, 43, 225}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.colour, c.expected);
        EXPECT_LT(c.colour.alpha, 255);
    }
    static_assert(kGuiPaleBlue60.red == 161 && kGuiPaleBlue60.alpha == 60, "usable at compile time");
}

// The first editor loads the table, later ones share it, the last one frees it, and a new one loads it again.
TEST(EditorSharedBitmaps, LoadedByTheFirstEditorFreedByTheLast)
{
    TestSupport::RegistrySandbox sandbox;
    ASSERT_EQ(CMBCEditor::getInstanceCount(), 0);
    EXPECT_FALSE(CMBCEditor::sharedBitmapsLoaded());
    EXPECT_EQ(CMBCEditor::getSharedBitmap(CMBCEditor::kBackgroundBitmap), nullptr);
    const int loads = CMBCEditor::getSharedBitmapLoads();

    auto first = std::make_unique<CMBCEditor>(nullptr);
    EXPECT_TRUE(CMBCEditor::sharedBitmapsLoaded());
    EXPECT_EQ(CMBCEditor::getSharedBitmapLoads(), loads + 1);
    // Every bitmap decoded whole at the size the layout gives.
    for (int i = 0; i < CMBCEditor::kSharedBitmapCount; ++i) {
        const char* name = CMBCEditor::getSharedBitmapName(i);
        const EditorLayout::ImageSpec* spec = nullptr;
        for (const EditorLayout::ImageSpec& s : EditorLayout::kAllImages)
            if (strcmp(s.name, name) == 0)
                spec = &s;
        ASSERT_NE(spec, nullptr) << name;
        CPngBitmap* bitmap = CMBCEditor::getSharedBitmap(i);
        ASSERT_NE(bitmap, nullptr) << name;
        EXPECT_TRUE(bitmap->isLoaded()) << name;
        EXPECT_EQ(bitmap->getWidth(), spec->width) << name;
        EXPECT_EQ(bitmap->getHeight(), spec->height * spec->frames) << name;
    }
    EXPECT_STREQ(CMBCEditor::getSharedBitmapName(0), "MBCBackground.png");
    EXPECT_STREQ(CMBCEditor::getSharedBitmapName(28), "ArrowDownBig.png");
    EXPECT_EQ(CMBCEditor::getSharedBitmapName(29), nullptr);
    EXPECT_EQ(CMBCEditor::getSharedBitmap(CMBCEditor::kSharedBitmapCount), nullptr);
    auto second = std::make_unique<CMBCEditor>(nullptr);
    EXPECT_EQ(CMBCEditor::getSharedBitmapLoads(), loads + 1);
    EXPECT_EQ(CMBCEditor::getInstanceCount(), 2);
    first.reset();
    EXPECT_TRUE(CMBCEditor::sharedBitmapsLoaded());
    second.reset();
    EXPECT_FALSE(CMBCEditor::sharedBitmapsLoaded());
    EXPECT_EQ(CMBCEditor::getInstanceCount(), 0);
    auto third = std::make_unique<CMBCEditor>(nullptr);
    EXPECT_EQ(CMBCEditor::getSharedBitmapLoads(), loads + 2);
    third.reset();
}

// Hosts create and destroy instances on several threads: two effects with their editors are built and destroyed
// on two threads at once; while both live the table was loaded once, and the last one frees it.
TEST(ConcurrentEditorLifetime, TwoThreadsShareTheBitmaps)
{
    TestSupport::RegistrySandbox sandbox;
    EditorFactoryScope factory;
    MessageBoxScript boxes;
    ASSERT_EQ(CMBCEditor::getInstanceCount(), 0);
    for (int round = 0; round < 2; ++round) {
        const int loads = CMBCEditor::getSharedBitmapLoads();
        std::atomic<int> built{0};
        std::atomic<int> loadsWhileBoth{-1};
        auto host = [&] {
            auto effect = std::make_unique<CMBCPlugin>(nullptr);
            EXPECT_NE(effect->getMBCEditor(), nullptr);
            // Both effects exist before either goes.
            if (built.fetch_add(1) + 1 == 2)
                loadsWhileBoth = CMBCEditor::getSharedBitmapLoads();
            while (built.load() < 2)
                std::this_thread::yield();
            EXPECT_TRUE(CMBCEditor::sharedBitmapsLoaded());
            effect.reset();
        };
        std::thread a(host);
        std::thread b(host);
        a.join();
        b.join();
        EXPECT_EQ(loadsWhileBoth.load(), loads + 1);
        EXPECT_EQ(CMBCEditor::getInstanceCount(), 0);
        EXPECT_FALSE(CMBCEditor::sharedBitmapsLoaded());
    }
}
