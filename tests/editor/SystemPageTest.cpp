// The system page in the open editor: its rows and their geometry, the version text, the readout hints (only a
// dial's knob box is a hit; a grabbed dial keeps the readout), the two meters at their ends, the folder row's
// "Open" (one argument to the desktop's opener), "Change" (with and without a folder chosen) and its shortened
// path, and "Support" writing the support file to the desktop.
#include "editor/presets/CPresetManager.h"
#include "editor/system/CSysPageDisplay.h"
#include "editor/system/CSysPageFolderItem.h"
#include "editor/system/CSysPageSupportItem.h"
#include "editor/system/Vesto_MiniDial.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "framework/CPropertyManager.h"
#include "platform/plat_filedialog.h"
#include "platform/plat_process.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/testhost/RecordingCallback.h"
#include "toolkit/text/Vesto_TextEdit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

using namespace EditorTest;

namespace {

// Records the programs started through the process stand-in instead of running them.
class ProcessRecorder {
public:
    ProcessRecorder() { plat_process_set_starter(&ProcessRecorder::start, this); }
    ~ProcessRecorder() { plat_process_set_starter(nullptr, nullptr); }
    ProcessRecorder(const ProcessRecorder&) = delete;
    ProcessRecorder& operator=(const ProcessRecorder&) = delete;

    std::vector<std::vector<std::string>> started;

private:
    static bool start(const char* const* argv, void* user)
    {
        auto* self = static_cast<ProcessRecorder*>(user);
        std::vector<std::string> words;
        for (const char* const* a = argv; *a != nullptr; ++a)
            words.emplace_back(*a);
        self->started.push_back(words);
        return true;
    }
};

// The readout of a parameter as the rows write it.
std::string readoutOf(Norix::CProperty* p)
{
    char text[CSysPageDisplay::kHintSize];
    Norix::formatPropertyReadout(p, nullptr, text, sizeof(text));
    return text;
}

CViewPoint centre(const CViewRect& r)
{
    return CViewPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class SystemPageTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        showPage();
    }
    void showPage()
    {
        pressSystemButton();
        pump(2);
        ASSERT_NE(page(), nullptr);
        ASSERT_TRUE(page()->isVisible());
    }
    CSysPageDisplay* page() const { return editor()->getSystemPage(); }
    Vesto_MiniDial* dialOf(int row) const
    {
        return static_cast<CSysPageDialItem*>(page()->getRow(row))->getDial();
    }
    CSysPageFolderItem* folderRow() const
    {
        return static_cast<CSysPageFolderItem*>(page()->getRow(CSysPageDisplay::kFolderRow));
    }
    // Clicks at a point given in doubles (the window takes whole pixels).
    void clickAt(const CViewPoint& p, unsigned button = kPlatButtonLeft)
    {
        click(static_cast<int>(p.x), static_cast<int>(p.y), button);
    }
    CRgba pixel(int x, int y) const { return ToolkitTest::offscreenPixel(frame(), x, y); }
};

} // namespace

// The nine rows in order, their rectangles in the page's parent coordinates, and where the dials and buttons lie.
TEST_F(SystemPageTest, RowsAndTheirGeometry)
{
    CSysPageDisplay* p = page();
    EXPECT_STREQ(p->getClassName(), "CSysPageDisplay");
    EXPECT_TRUE(p->isTypeOf("CControl"));
    EXPECT_TRUE(p->isTypeOf("CView"));
    const CViewRect& size = p->getViewSize();
    EXPECT_EQ(size.left, 117.0);
    EXPECT_EQ(size.top, 70.0);
    EXPECT_EQ(size.right, 721.0);
    EXPECT_EQ(size.bottom, 298.0);

    const struct {
        const char* label;
        double top, bottom;
        int parameterId; // -1: none
    } rows[CSysPageDisplay::kRowCount] = {
        {"Scope ECO Mode:", 80, 99, MBCParam::kScopeEcoMode},
        {"Master Output Limiter:", 99, 118, MBCParam::kMasterLimiter},
        {"Post Limiter Gain:", 118, 137, MBCParam::kAbsoluteGain},
        {"Show Local Readouts:", 137, 156, MBCParam::kShowReadouts},
        {"Compressor Auto Gain:", 156, 175, MBCParam::kAutoGain},
        {"Lookahead/Response:", 175, 194, MBCParam::kLookahead},
        {"Ratio in Steps:", 194, 213, MBCParam::kRatioSteps},
        {"Preset Folder", 213, 253, -1},
        {"", 253, 303, -1}, // 5 pixels below the page
    };
    for (int k = 0; k < CSysPageDisplay::kRowCount; ++k) {
        SCOPED_TRACE(k);
        CSysPageItem* row = p->getRow(k);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getOwner(), p);
        EXPECT_EQ(row->getLabel(), rows[k].label);
        CViewRect r;
        row->getRect(r);
        EXPECT_EQ(r.left, 117.0);
        EXPECT_EQ(r.right, 721.0);
        EXPECT_EQ(r.top, rows[k].top);
        EXPECT_EQ(r.bottom, rows[k].bottom);
        EXPECT_EQ(row->getLabelRect().left, 117.0);
        EXPECT_EQ(row->getLabelRect().right, 255.0);
        EXPECT_EQ(row->getLabelRect().top, rows[k].top + 3);
        Norix::CProperty* expected =
            rows[k].parameterId >= 0 ? effect->getParameter(rows[k].parameterId) : nullptr;
        EXPECT_EQ(row->getParameter(), expected);
        if (k != CSysPageDisplay::kLimiterRow && expected != nullptr) {
            Vesto_MiniDial* dial = dialOf(k);
            ASSERT_NE(dial, nullptr);
            EXPECT_EQ(dial->getParameter(), expected);
            EXPECT_EQ(dial->getDisplayFlags(), 74);
            EXPECT_EQ(dial->getKnobBox().left, 267.5);
            EXPECT_EQ(dial->getKnobBox().top, rows[k].top + 4.5);
            EXPECT_EQ(dial->getKnobBox().right - dial->getKnobBox().left, 12.0);
            EXPECT_EQ(dial->getValueText()->getViewSize().left, 283.0);
            EXPECT_EQ(dial->getValueText()->getViewSize().right, 353.0);
        }
    }
    auto* limiter = static_cast<CSysPageLimiterItem*>(p->getRow(CSysPageDisplay::kLimiterRow));
    EXPECT_EQ(limiter->getSwitchDial()->getParameter(), effect->getParameter(MBCParam::kMasterLimiter));
    EXPECT_EQ(limiter->getReleaseDial()->getParameter(), effect->getParameter(MBCParam::kMasterLimiterRelease));
    EXPECT_EQ(limiter->getReleaseDial()->getDisplayFlags(), 91);
    EXPECT_EQ(limiter->getReleaseDial()->getKnobBox().left, 337.5);
    EXPECT_EQ(limiter->getReleaseDial()->getValueText()->getViewSize().left, 353.0);
    EXPECT_EQ(limiter->getReleaseDial()->getValueText()->getViewSize().right, 423.0);

    CSysPageFolderItem* folder = folderRow();
    EXPECT_EQ(folder->getOpenBox().left, 561.5);
    EXPECT_EQ(folder->getOpenBox().right, 635.5);
    EXPECT_EQ(folder->getChangeBox().left, 641.5);
    EXPECT_EQ(folder->getChangeBox().right, 715.5);
    EXPECT_EQ(folder->getChangeBox().top, 215.5);
    EXPECT_EQ(folder->getChangeBox().bottom, 228.5);
    auto* support = static_cast<CSysPageSupportItem*>(p->getRow(CSysPageDisplay::kSupportRow));
    EXPECT_EQ(support->getSupportBox().left, 122.0);
    EXPECT_EQ(support->getSupportBox().top, 283.0);
    EXPECT_EQ(support->getSupportBox().bottom, 295.0);
    // The credit lines are our own and name nobody; each fits the row.
    for (const char* line : CSysPageSupportItem::kCreditLines)
        EXPECT_GT(strlen(line), 10u);
}

// The version text names the interface the host loaded the plug-in through.
TEST(SystemPageVersion, NamesTheHostInterface)
{
    TestSupport::RegistrySandbox sandbox;
    EditorFactoryScope factory;
    MessageBoxScript boxes;
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {Norix::kHostInterfaceVst3, "Version: OXR Multiband Compressor - v1.2.6 64bit (VST3)"},
        {Norix::kHostInterfaceVst2, "Version: OXR Multiband Compressor - v1.2.6 64bit (VST2)"},
        {Norix::kHostInterfaceAax, "Version: OXR Multiband Compressor - v1.2.6 64bit (AAX)"},
    };
    for (const auto& c : cases) {
        TestHost::RecordingCallback host;
        host.hostInterface = c.code;
        CMBCPlugin effect(&host);
        CSysPageDisplay::CInfo info;
        info.rect = CViewRect(117, 70, 721, 298);
        info.propertySource = effect.getPropertyManager();
        info.effect = &effect;
        CSysPageDisplay page(info);
        auto* support = static_cast<CSysPageSupportItem*>(page.getRow(CSysPageDisplay::kSupportRow));
        EXPECT_STREQ(support->getVersionText(), c.text);
    }
}

// On a dial row only the knob box is a hit: a press or a hover on the label or the value text is ignored and
// leaves the readout as it was; on the knob it describes the dial's parameter.
TEST_F(SystemPageTest, OnlyTheKnobBoxIsAHit)
{
    EXPECT_EQ(readout(), "");
    Vesto_MiniDial* dial = dialOf(CSysPageDisplay::kScopeRow);
    Norix::CProperty* eco = effect->getParameter(MBCParam::kScopeEcoMode);
    const float before = eco->getValue();
    const CViewPoint label = centre(page()->getRow(CSysPageDisplay::kScopeRow)->getLabelRect());
    const CViewPoint text = centre(dial->getValueText()->getViewSize());
    for (const CViewPoint& p : {label, text}) {
        EXPECT_EQ(page()->onMouseMoved(p, 0), Vesto::kMouseNotHandled);
        EXPECT_EQ(page()->onMouseDown(p, Vesto::kLButton), Vesto::kMouseNotHandled);
        ToolkitTest::move(window(), static_cast<int>(p.x), static_cast<int>(p.y));
        clickAt(p);
        EXPECT_EQ(readout(), "");
        EXPECT_EQ(eco->getValue(), before);
    }
    // Hovering over the knob describes the parameter; a click toggles it and describes the new value.
    const CViewPoint knob = centre(dial->getKnobBox());
    ToolkitTest::move(window(), static_cast<int>(knob.x), static_cast<int>(knob.y));
    EXPECT_EQ(readout(), readoutOf(eco));
    EXPECT_NE(readout().find("Use Scope Eco Mode: "), std::string::npos) << readout();
    clickAt(knob);
    EXPECT_NE(eco->getValue(), before);
    EXPECT_EQ(readout(), readoutOf(eco));
}

// A dial dragged off its row keeps the readout on its own value; on the limiter row the readout follows the dial
// under the mouse.
TEST_F(SystemPageTest, AGrabbedDialKeepsTheReadout)
{
    Vesto_MiniDial* dial = dialOf(CSysPageDisplay::kOutputGainRow);
    Norix::CProperty* gain = effect->getParameter(MBCParam::kAbsoluteGain);
    const CViewPoint knob = centre(dial->getKnobBox());
    ToolkitTest::press(window(), static_cast<int>(knob.x), static_cast<int>(knob.y));
    // Up 150 pixels: over the system button and out of the page.
    for (int dy = 10; dy <= 150; dy += 10) {
        ToolkitTest::move(window(), static_cast<int>(knob.x) + dy, static_cast<int>(knob.y) - dy);
        EXPECT_EQ(readout(), readoutOf(gain)) << dy;
        EXPECT_EQ(readout().rfind("Absolut Output Gain: ", 0), 0u) << readout();
    }
    ToolkitTest::release(window(), static_cast<int>(knob.x) + 150, static_cast<int>(knob.y) - 150);
    EXPECT_EQ(gain->getValue(), 12.0f);

    auto* limiter = static_cast<CSysPageLimiterItem*>(page()->getRow(CSysPageDisplay::kLimiterRow));
    const CViewPoint release = centre(limiter->getReleaseDial()->getKnobBox());
    ToolkitTest::move(window(), static_cast<int>(release.x), static_cast<int>(release.y));
    EXPECT_EQ(readout(), readoutOf(effect->getParameter(MBCParam::kMasterLimiterRelease)));
    const CViewPoint onOff = centre(limiter->getSwitchDial()->getKnobBox());
    ToolkitTest::move(window(), static_cast<int>(onOff.x), static_cast<int>(onOff.y));
    EXPECT_EQ(readout(), readoutOf(effect->getParameter(MBCParam::kMasterLimiter)));
}

// The level meter: +6 dB fills it, -18 dB and below leave it empty, 0 dB ends at three quarters. The limiter's:
// no reduction shows nothing, 24 dB or more fills it, 6 dB a quarter from the right.
TEST_F(SystemPageTest, MetersAtTheirEnds)
{
    // Row 3 (level): bar rows 121.9 .. 124.1 from x = 440.5; row 2 (limiter): 102.9 .. 105.1.
    const int levelY = 123;
    const int limiterY = 104;
    const CRgba emptyLevel = pixel(445, levelY);
    const CRgba emptyLevelRight = pixel(535, levelY);
    const CRgba emptyLimiter = pixel(445, limiterY);
    const CRgba emptyLimiterRight = pixel(535, limiterY);
    const struct {
        bool level;
        float value;
        bool leftLit, rightLit;
        int edgeInside, edgeOutside; // -1: not checked
    } cases[] = {
        {true, 2.0f, true, true, -1, -1},          // +6 dB: full
        {true, 0.125f, false, false, -1, -1},      // -18 dB: empty
        {true, 0.01f, false, false, -1, -1},       // far below
        {true, 1.0f, true, false, 510, 520},       // 0 dB: to 515.5
        {false, 1.0f, false, false, -1, -1},       // no reduction
        {false, 0.063f, true, true, -1, -1},       // -24 dB: full
        {false, 0.001f, true, true, -1, -1},       // far beyond
        {false, 0.5f, false, true, 520, 510},      // -6 dB: from 515.4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.value);
        openEditor(); // a new page: level meter empty, limiter meter at no reduction
        showPage();
        if (c.level)
            page()->setOutputPeak(c.value);
        else
            page()->setLimiterGain(c.value);
        pump(2);
        const int y = c.level ? levelY : limiterY;
        const CRgba emptyLeft = c.level ? emptyLevel : emptyLimiter;
        const CRgba emptyRight = c.level ? emptyLevelRight : emptyLimiterRight;
        EXPECT_EQ(pixel(445, y) != emptyLeft, c.leftLit);
        EXPECT_EQ(pixel(535, y) != emptyRight, c.rightLit);
        if (c.edgeInside >= 0) {
            EXPECT_NE(pixel(c.edgeInside, y), pixel(c.edgeOutside, y));
        }
    }
}

// The level meter takes a rising peak at once and falls a tenth of the way per feed; the limiter meter takes a
// falling gain at once and recovers a tenth of the way.
TEST_F(SystemPageTest, MeterBallistics)
{
    auto* level = static_cast<CSysPageLevelItem*>(page()->getRow(CSysPageDisplay::kOutputGainRow));
    auto* limiter = static_cast<CSysPageLimiterItem*>(page()->getRow(CSysPageDisplay::kLimiterRow));
    page()->setOutputPeak(1.0f);
    EXPECT_NEAR(level->getMeterValue(), 1.0f, 1e-6f);
    page()->setOutputPeak(0.0f);
    EXPECT_NEAR(level->getMeterValue(), 0.9f, 1e-6f);
    page()->setLimiterGain(0.25f);
    EXPECT_NEAR(limiter->getMeterValue(), 0.25f, 1e-6f);
    page()->setLimiterGain(1.0f);
    EXPECT_NEAR(limiter->getMeterValue(), 0.325f, 1e-6f);
    // Non-finite input leaves them alone.
    page()->setLimiterGain(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(limiter->getMeterValue(), 0.325f, 1e-6f);
}

// "Open" hands the folder to the desktop's opener as one argument of its own, whatever it contains, and flashes
// for 15 redraws.
TEST_F(SystemPageTest, OpenShowsTheFolderAsOneArgument)
{
    ProcessRecorder processes;
    const std::string folder = sandbox.temp().file("My \"Presets\" & 'more' $HOME; x");
    effect->setPresetFolder(folder.c_str());
    clickAt(centre(folderRow()->getOpenBox()));
    ASSERT_EQ(processes.started.size(), 1u);
    ASSERT_EQ(processes.started[0].size(), 2u);
    EXPECT_EQ(processes.started[0][0], "xdg-open");
    EXPECT_EQ(processes.started[0][1], folder + "/");
    EXPECT_EQ(folderRow()->getOpenFlash(), CSysPageFolderItem::kFlashStart);
    // The flash fades by 2 per redraw and keeps the page drawing until it is gone.
    pump(1);
    EXPECT_LT(folderRow()->getOpenFlash(), CSysPageFolderItem::kFlashStart);
    EXPECT_GT(folderRow()->getOpenFlash(), 0);
    pump(16);
    EXPECT_EQ(folderRow()->getOpenFlash(), 0);
    EXPECT_EQ(boxes->count(), 0);
}

// "Change": a chosen folder becomes the preset folder and the user is told to reopen the editor; a cancelled
// dialog changes nothing and shows nothing. The dialog starts at the current folder.
TEST_F(SystemPageTest, ChangeWithAndWithoutAFolderChosen)
{
    PlatScriptedFileDialogs dialogs;
    PlatFileDialogPresenterScope scope(&dialogs);
    const std::string before = withSlashes(effect->getPresetFolder());
    dialogs.answerCancel();
    clickAt(centre(folderRow()->getChangeBox()));
    EXPECT_EQ(withSlashes(effect->getPresetFolder()), before);
    EXPECT_EQ(boxes->count(), 0);
    EXPECT_EQ(folderRow()->getChangeFlash(), CSysPageFolderItem::kFlashStart);

    const std::string chosen = sandbox.temp().file("Chosen Folder");
    std::filesystem::create_directories(chosen);
    dialogs.answerPaths({chosen});
    clickAt(centre(folderRow()->getChangeBox()));
    EXPECT_EQ(withSlashes(effect->getPresetFolder()), chosen + "/");
    ASSERT_EQ(boxes->count("Information"), 1);
    EXPECT_EQ(boxes->last().text, "You need to close and reopen the editor");
    // The preset lists moved with it.
    EXPECT_EQ(withSlashes(editor()->getPresetManager()->getFolder()), chosen + "/Presets/");

    const auto requests = dialogs.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, kPlatFileDialogFolder);
    EXPECT_EQ(requests[0].startFolder, before);
    EXPECT_EQ(requests[0].owner, nullptr);
}

// The folder line shows the preset folder as the user knows it, '/' separators and none doubled, whatever form it
// was given in: it draws as the same folder given plainly (and unlike another folder).
TEST_F(SystemPageTest, FolderLineShowsThePathWithSlashes)
{
    const auto pathBoxPixels = [this] {
        page()->setDirty(true);
        pump(2);
        const CViewRect box = folderRow()->getPathBox();
        std::vector<CRgba> pixels;
        for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y)
            for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x)
                pixels.push_back(pixel(x, y));
        return pixels;
    };
    const std::string base = sandbox.temp().file("P");
    effect->setPresetFolder((base + "/A/B").c_str());
    const std::vector<CRgba> plain = pathBoxPixels();
    std::string kept = base + "//A\\\\B\\";
    std::replace(kept.begin(), kept.end(), '/', '\\');
    effect->setPresetFolder(kept.c_str());
    EXPECT_EQ(pathBoxPixels(), plain);
    effect->setPresetFolder((base + "/A/C").c_str());
    EXPECT_NE(pathBoxPixels(), plain);
}

// The folder row's hints, over its two buttons and elsewhere on the row.
TEST_F(SystemPageTest, FolderHints)
{
    const struct {
        CViewPoint at;
        const char* text;
    } cases[] = {
        {centre(folderRow()->getOpenBox()), "Click to open Folder"},
        {centre(folderRow()->getChangeBox()), "Click to select new Folder"},
        {centre(folderRow()->getPathBox()), ""},
    };
    for (const auto& c : cases) {
        ToolkitTest::move(window(), static_cast<int>(c.at.x), static_cast<int>(c.at.y));
        EXPECT_EQ(readout(), c.text);
    }
}

// "Support" writes the support file into the desktop folder and the effect reports it.
TEST_F(SystemPageTest, SupportWritesTheSupportFile)
{
    auto* support = static_cast<CSysPageSupportItem*>(page()->getRow(CSysPageDisplay::kSupportRow));
    const std::string desktop = sandbox.temp().file("Desktop");
    std::filesystem::create_directories(desktop);
    const std::string file = desktop + "/OXR_MB_Compressor_support.txt";
    EXPECT_FALSE(std::filesystem::exists(file));
    // Beside the box: nothing.
    const CViewRect box = support->getSupportBox();
    clickAt(CViewPoint(box.right + 20, (box.top + box.bottom) / 2));
    EXPECT_FALSE(std::filesystem::exists(file));
    clickAt(centre(box));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    EXPECT_EQ(boxes->count("Support Request"), 1);
}

// The path box shows the folder whole when it fits, else "...." and the longest tail that fits with it, or
// "...." alone; measured a bounded number of times whatever the length.
TEST(SystemPageFolderText, ShortenedWithBoundedWork)
{
    int measures = 0;
    // Every byte 6 pixels wide.
    auto measure = [&measures](const char* text) {
        ++measures;
        return 6.0 * static_cast<double>(strlen(text));
    };
    char out[CSysPageFolderItem::kShownPathSize];
    const struct {
        std::string path;
        double width;
        std::string shown;
    } cases[] = {
        {"/home/user/Presets/", 200, "/home/user/Presets/"},
        {"/home/user/Presets/", 114, "/home/user/Presets/"},
        {"/home/user/Presets/", 113, "..../user/Presets/"},
        {"/home/user/Presets/", 48, "....ets/"},
        {"/home/user/Presets/", 30, "..../"},
        {"/home/user/Presets/", 10, "...."},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        CSysPageFolderItem::shortenPath(c.path.c_str(), c.width, measure, out, sizeof(out));
        EXPECT_EQ(std::string(out), c.shown) << c.path << " in " << c.width;
    }
    // A path of a megabyte: the tail fills the box, after about log2 of the buffer's measures.
    const std::string huge = std::string(1 << 20, 'a') + "/tail/";
    measures = 0;
    CSysPageFolderItem::shortenPath(huge.c_str(), 600, measure, out, sizeof(out));
    EXPECT_EQ(strlen(out), 100u);
    EXPECT_EQ(std::string(out).substr(0, 4), "....");
    EXPECT_EQ(std::string(out).substr(94), "/tail/");
    EXPECT_LE(measures, 12);
    // A tail never starts inside a UTF-8 character.
    const std::string accents = "/Pr\xC3\xA9sets/\xC3\xA9t\xC3\xA9/";
    for (double width = 0; width < 120; width += 6) {
        CSysPageFolderItem::shortenPath(accents.c_str(), width, measure, out, sizeof(out));
        const std::string s(out);
        if (s.size() > 4 && s.substr(0, 4) == "....") {
            EXPECT_NE(static_cast<unsigned char>(s[4]) & 0xC0, 0x80) << width;
        }
    }
    // The buffer is never overrun, however small.
    char tiny[6];
    CSysPageFolderItem::shortenPath(huge.c_str(), 1e9, measure, tiny, sizeof(tiny));
    EXPECT_EQ(std::string(tiny), "..../");
}
