// The preset menu button and the preset browsers in the open headless editor, with the real effect on a temporary
// content root: a scripted user clicks, chooses from the pop-up menus (recorded as the model the native menu
// shows), answers the message boxes and the save dialog and types into the native name field.
#include "editor/common/CBlackoutControl.h"
#include "editor/common/EditorIds.h"
#include "editor/common/EditorLayout.h"
#include "editor/presets/CMemorySwitch.h"
#include "editor/presets/CPresetBrowser.h"
#include "editor/presets/CPresetManager.h"
#include "editor/presets/PresetActions.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPresetChunk.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CResourceArchive2.h"
#include "framework/ProductIdentity.h"
#include "framework/ResourceStore.h"
#include "framework/VstChunkFile.h"
#include "platform/plat_filedialog.h"
#include "platform/plat_popupmenu.h"
#include "platform/plat_textfield.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/SparseChunkFile.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/menus/CFileSelector.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/views/IFrame.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace EditorTest;

namespace {

constexpr int kThreshold1 = MBCParam::bandId(0, MBCParam::kThreshold);

// The titles of a recorded menu level ("-" for a separator), with "*" after a checked and "!" after a greyed one.
std::vector<std::string> titles(const std::vector<PlatMenuItem>& items)
{
    std::vector<std::string> out;
    for (const PlatMenuItem& item : items)
        out.push_back(item.separator ? "-" : item.title + (item.checked ? "*" : "") + (item.grayed ? "!" : ""));
    return out;
}

// A chunk of the effect's with its names replaced, as a project or a preset file made elsewhere may carry them: the
// preset name ("PresetName") and named text sub-chunks ("COMP2NAME").
std::vector<uint8_t> withNames(const void* data, int size, const std::string& presetName,
                               const std::map<std::string, std::string>& texts = {})
{
    Norix::CPresetChunk in;
    in.setIdent("OXR-MBC-Preset");
    EXPECT_EQ(in.load(data, size), Norix::CPresetChunk::kLoadOk);
    Norix::CPresetChunk out;
    out.setIdent("OXR-MBC-Preset");
    for (int i = 0; i < in.getEntryCount(); ++i) {
        const Norix::CPresetChunk::Entry* e = in.getEntry(i);
        const auto text = texts.find(e->name);
        if (text != texts.end())
            out.addChunk(e->name, text->second.c_str(), static_cast<int>(text->second.size()) + 1);
        else if (std::string(e->name) != "PresetName")
            out.addChunk(e->name, e->data, e->size);
    }
    out.addChunk("PresetName", presetName.c_str(), static_cast<int>(presetName.size()) + 1);
    void* packed = nullptr;
    const int packedSize = out.build(&packed);
    return std::vector<uint8_t>(static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + packedSize);
}

class PresetViewsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(editor()->open(ToolkitTest::hostWindow()));
        // These tests build their own views on the frame.
        editor()->clearWindow();
        frame = editor()->getFrame();
    }
    void TearDown() override
    {
        editor()->close();
        ToolkitTest::pumpUi();
        EditorFixture::TearDown();
    }

    // The whole-preset views of the top bar, in the editor's order: name field, browser, menu button.
    void buildTopBar()
    {
        nameField = makeNameField(EditorLayout::kPresetName, &effect->getPresetNameProperty());
        CPresetBrowser::CInfo b;
        b.rect = CViewRect(75, 10, 267, 31);
        b.effect = effect.get();
        b.manager = editor()->getPresetManager();
        b.watchedName = &effect->getPresetNameProperty();
        b.previousBitmap = CMBCEditor::getSharedBitmap(CMBCEditor::kArrowLeftBigBitmap);
        b.nextBitmap = CMBCEditor::getSharedBitmap(CMBCEditor::kArrowRightBigBitmap);
        b.menuBitmap = CMBCEditor::getSharedBitmap(CMBCEditor::kArrowDownBigBitmap);
        b.buttonOffsetX = 156;
        b.buttonOffsetY = 4;
        b.nameField = nameField;
        b.kind = kBrowserFull;
        editor()->createView(&b, nullptr);
        browser = static_cast<CPresetBrowser*>(b.result);

        CMemorySwitch::CInfo m;
        CPngBitmap* bitmap = CMBCEditor::getSharedBitmap(CMBCEditor::kMemoryButtonBitmap);
        m.rect = CViewRect(264, -10, 264 + bitmap->getWidth(), -10 + bitmap->getHeight() / 2);
        m.effect = effect.get();
        m.bitmap = bitmap;
        m.mouseArea = CViewRect(274, 6, 339, 33);
        m.manager = editor()->getPresetManager();
        m.nameField = nameField;
        m.nameProperty = &effect->getPresetNameProperty();
        editor()->createView(&m, nullptr);
        memorySwitch = static_cast<CMemorySwitch*>(m.result);
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(memorySwitch, nullptr);
    }
    Vesto::Vesto_TextEdit* makeNameField(const EditorLayout::Rect& r, Norix::CProperty* name)
    {
        Vesto::Vesto_TextEdit::CInfo t;
        t.kind = 109;
        t.rect = CViewRect(r.left, r.top, r.right, r.bottom);
        t.parameter = name;
        t.mouseEnabled = true;
        t.fontSize = 14;
        t.maxTextLength = 30;
        t.textEditValue = 14;
        editor()->createView(&t, nullptr);
        return static_cast<Vesto::Vesto_TextEdit*>(t.result);
    }
    // A band browser of kind in band (0..3) with its name field.
    CPresetBrowser* makeBandBrowser(int32_t kind, int band)
    {
        const bool comp = kind == kBrowserComp;
        Norix::CProperty* name =
            comp ? effect->getBandCompPresetNameProperty(band) : effect->getBandDpcPresetNameProperty(band);
        CPresetBrowser::CInfo b;
        b.rect = CViewRect(300, 400 + 30 * band, 429, 418 + 30 * band);
        b.effect = effect.get();
        b.manager = comp ? editor()->getBandCompPresetManager(band) : editor()->getBandDpcPresetManager(band);
        b.watchedName = name;
        b.previousBitmap = CMBCEditor::getSharedBitmap(CMBCEditor::kArrowLeftBitmap);
        b.nextBitmap = CMBCEditor::getSharedBitmap(CMBCEditor::kArrowRightBitmap);
        b.menuBitmap = CMBCEditor::getSharedBitmap(CMBCEditor::kArrowDownBitmap);
        b.buttonOffsetX = 97;
        b.buttonOffsetY = 4;
        b.nameField = makeNameField({300, 400.0 + 30 * band, 394, 418.0 + 30 * band}, name);
        b.kind = kind;
        editor()->createView(&b, nullptr);
        return static_cast<CPresetBrowser*>(b.result);
    }

    // The user names a preset: a double click opens field over its name, text is typed over it and Return commits.
    void typeInto(Vesto::CView* field, const std::string& text)
    {
        const CViewRect& r = field->getViewSize();
        field->onMouseDown(CViewPoint(r.left + 2.0, r.top + 2.0), Vesto::kLButton | Vesto::kDoubleClick);
        PlatTextField* open = PlatTextField::focusedField();
        ASSERT_NE(open, nullptr);
        open->type(text);
        open->pressKey(kPlatKeyReturn);
    }

    CPresetManager& manager() { return *editor()->getPresetManager(); }
    // Whole presets whose band 1 threshold tells them apart; returns the threshold of each name.
    void wholePresets(const std::vector<std::pair<std::string, float>>& files)
    {
        for (const auto& f : files) {
            setParam(*effect, kThreshold1, f.second);
            writePreset("Presets/" + f.first);
        }
        setParam(*effect, kThreshold1, 0.0f);
        manager().rescan();
    }
    int indexOf(const std::string& name)
    {
        for (int i = 0; i < manager().getCount(); ++i)
            if (manager().getEntry(i)->name == name)
                return i;
        return -1;
    }
    std::string currentName()
    {
        const CPresetManager::PresetEntry* e = manager().getCurrentEntry();
        return e != nullptr ? e->name : std::string("(none)");
    }
    // Clicks on the browser's buttons and the menu button through the window, as the user does.
    void click(const CViewRect& r, unsigned button = kPlatButtonLeft)
    {
        const int x = static_cast<int>(r.left) + 2;
        const int y = static_cast<int>(r.top) + 2;
        ToolkitTest::press(window(), x, y, button);
        ToolkitTest::release(window(), x, y, button);
    }
    void clickMemorySwitch() { click(CViewRect(280, 10, 0, 0)); }
    PlatWindow* window() { return static_cast<PlatWindow*>(frame->getPlatformFrame()->getSystemWindow()); }
    std::string effectName() { return effect->getPresetName(); }
    // The last menu the user saw.
    PlatMenu lastMenu()
    {
        const std::vector<PlatMenuRequest> r = menus.requests();
        return r.empty() ? PlatMenu() : r.back().menu;
    }
    // The editor's order of presets that previous and next walk: categories first, then the others.
    std::vector<std::string> browseNames()
    {
        std::vector<std::string> names;
        for (int i : browser->buildBrowseOrder())
            names.push_back(manager().getEntry(i)->name);
        return names;
    }
    // The preset files written since before, as presetFilesInSandbox names them.
    std::set<std::string> addedSince(const std::set<std::string>& before)
    {
        std::set<std::string> added;
        for (const std::string& f : presetFilesInSandbox())
            if (before.count(f) == 0)
                added.insert(f);
        return added;
    }
    // Files under the content root, as presetFilesInSandbox names them.
    std::set<std::string> inSandbox(std::initializer_list<std::string> relatives)
    {
        std::set<std::string> files;
        for (const std::string& r : relatives)
            files.insert(std::filesystem::relative(under(r), sandbox.temp().path()).string());
        return files;
    }
    std::vector<std::string> presetFiles(const std::string& folder)
    {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(under(folder)))
            if (e.is_regular_file())
                files.push_back(std::filesystem::relative(e.path(), under(folder)).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Moves the folder relative below the content root into the sandbox as name and puts a link to it in its place;
    // returns where it went.
    std::string moveAwayAndLink(const std::string& relative, const std::string& name)
    {
        const std::string moved = sandbox.temp().file(name);
        std::filesystem::rename(under(relative), moved);
        std::filesystem::create_directory_symlink(moved, under(relative));
        return moved;
    }

    ToolkitTest::SteppedClock clock;
    PlatScriptedMenus menus;
    PlatMenuPresenterScope menuScope{&menus};
    PlatScriptedFileDialogs dialogs;
    PlatFileDialogPresenterScope dialogScope{&dialogs};
    CFrame* frame = nullptr;
    Vesto::Vesto_TextEdit* nameField = nullptr;
    CPresetBrowser* browser = nullptr;
    CMemorySwitch* memorySwitch = nullptr;
};

} // namespace

// ---- The browser ----

TEST_F(PresetViewsTest, BrowserButtonsSitAtTheOffset)
{
    buildTopBar();
    // ArrowLeftBig is 12 wide with two frames of 17: first button at (75 + 156, 10 + 4).
    EXPECT_EQ(browser->getPreviousButton(), CViewRect(231, 14, 243, 31));
    EXPECT_EQ(browser->getNextButton(), CViewRect(244, 14, 256, 31));
    EXPECT_EQ(browser->getMenuButton(), CViewRect(255, 14, 267, 31));
    EXPECT_EQ(browser->getOwnProperty()->getId(), fourCC("CNTX"));
    EXPECT_STREQ(browser->getOwnProperty()->getKey(), "BROWSERCTC");
    EXPECT_EQ(browser->getOwnProperty()->getMax(), 2550.0f);
    EXPECT_TRUE(browser->isTypeOf("CPresetBrowser"));
    EXPECT_TRUE(browser->isTypeOf("CControl"));
    EXPECT_FALSE(browser->isTypeOf("CMemorySwitch"));

    // Pressed buttons draw their lower frame until the release; a left click beside the buttons is not handled.
    EXPECT_EQ(browser->onMouseDown(CViewPoint(100, 20), Vesto::kLButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(menus.requests().size(), 0u);
    EXPECT_EQ(browser->onMouseDown(CViewPoint(231, 14), Vesto::kLButton), Vesto::kMouseHandled);
    EXPECT_TRUE(browser->isPreviousPressed());
    EXPECT_EQ(browser->onMouseUp(CViewPoint(231, 14), Vesto::kLButton), Vesto::kMouseHandled);
    EXPECT_FALSE(browser->isPreviousPressed());
    // Without arrow bitmaps there are no buttons: only the right button opens the menu.
    CPresetBrowser::CInfo bare;
    bare.rect = CViewRect(0, 0, 50, 20);
    bare.manager = &manager();
    editor()->createView(&bare, nullptr);
    auto* plain = static_cast<CPresetBrowser*>(bare.result);
    EXPECT_TRUE(plain->getPreviousButton().isEmpty());
    EXPECT_EQ(plain->onMouseDown(CViewPoint(1, 1), Vesto::kLButton), Vesto::kMouseNotHandled);
    menus.answerCancel();
    EXPECT_EQ(plain->onMouseDown(CViewPoint(1, 1), Vesto::kRButton), Vesto::kMouseHandledNoFollow);
    EXPECT_EQ(menus.requests().size(), 1u);
}

// Previous and next walk the categories first, then the rest, wrapping at both ends; without a current preset
// next goes to the first and previous to the last. Every load names the effect's preset after the file.
TEST_F(PresetViewsTest, BrowseOrderAndWrap)
{
    buildTopBar();
    wholePresets({{"b.fxp", -1}, {"Cat/a1.fxp", -2}, {"Cat/a2.fxp", -3}, {"c.fxp", -4}});
    const std::vector<std::string> order = browseNames();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.begin() + 2), (std::set<std::string>{"a1", "a2"}));
    EXPECT_EQ(std::set<std::string>(order.begin() + 2, order.end()), (std::set<std::string>{"b", "c"}));
    const std::map<std::string, float> threshold = {{"b", -1}, {"a1", -2}, {"a2", -3}, {"c", -4}};

    manager().selectPreset(nullptr, true);
    click(browser->getNextButton());
    EXPECT_EQ(currentName(), order[0]);
    manager().selectPreset(nullptr, true);
    click(browser->getPreviousButton());
    EXPECT_EQ(currentName(), order[3]);
    // Forward all the way round and back again.
    for (int k = 0; k < 5; ++k) {
        click(browser->getNextButton());
        const std::string expected = order[static_cast<size_t>(k % 4)];
        EXPECT_EQ(currentName(), expected) << k;
        EXPECT_EQ(effectName(), expected);
        EXPECT_EQ(param(*effect, kThreshold1), threshold.at(expected));
    }
    // The fifth step wrapped to the first; back from there wraps to the last.
    click(browser->getPreviousButton());
    EXPECT_EQ(currentName(), order[3]);
    click(browser->getPreviousButton());
    EXPECT_EQ(currentName(), order[2]);
    // The name the browser sets does not clear the current preset.
    EXPECT_GE(manager().getCurrentIndex(), 0);
}

// A FIFO among the presets (as "mkfifo 'Presets/Mastering/Zz Fifo.fxp'" makes one) and a device linked in under a
// preset's name are neither in the browser's order nor in its menu: previous and next go round the presets, never
// waiting on the FIFO for a writer, and no box is shown.
TEST_F(PresetViewsTest, StepsPassAFifoAmongThePresets)
{
    buildTopBar();
    const std::string fifo = under("Presets/Mastering/Zz Fifo.fxp");
    std::filesystem::create_directories(under("Presets/Mastering"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", under("Presets/Zz Null.fxp").c_str()), 0);
    wholePresets({{"Mastering/Gentle.fxp", -1}, {"Mastering/Loud.fxp", -2}, {"Plain.fxp", -3}});
    const std::set<std::string> presets = {"Gentle", "Loud", "Plain"};
    const std::vector<std::string> order = browseNames();
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), presets);
    EXPECT_EQ(order.size(), presets.size());

    TestSupport::FifoWatchdog watchdog(fifo);
    const std::vector<std::string> visited = watchdog.run([&] {
        std::vector<std::string> names;
        for (int k = 0; k < 4; ++k) {
            click(browser->getNextButton());
            names.push_back(currentName());
        }
        for (int k = 0; k < 4; ++k) {
            click(browser->getPreviousButton());
            names.push_back(currentName());
        }
        return names;
    });
    EXPECT_FALSE(watchdog.fired()) << "a step waited on the FIFO for a writer";
    EXPECT_EQ(boxes->count(), 0);
    for (const std::string& name : visited)
        EXPECT_EQ(presets.count(name), 1u) << name;

    menus.answerCancel();
    click(browser->getMenuButton());
    for (const PlatMenuItem& item : lastMenu().items) {
        EXPECT_EQ(item.title.find("Zz"), std::string::npos) << item.title;
        for (const PlatMenuItem& inner : item.submenu)
            EXPECT_EQ(inner.title.find("Zz"), std::string::npos) << inner.title;
    }
}

// A preset file of a gigabyte whose header announces a chunk that fills it, stepped to with next or chosen in the
// menu: refused at once with the box every preset that cannot be loaded gets, nothing of its chunk read or allocated
// for; the effect keeps its state and its name.
TEST_F(PresetViewsTest, AnOversizedPresetIsRefusedAtOnce)
{
    buildTopBar();
    wholePresets({{"Huge.fxp", -5}});
    ASSERT_TRUE(TestSupport::growIntoSparseChunkFile(under("Presets/Huge.fxp"), 60,
                                                     Norix::kMaxChunkFileSize + (uint64_t(1) << 30)));
    effect->setPresetName("Before");
    setParam(*effect, kThreshold1, -3.0f);
    ToolkitTest::pumpUi();
    for (const bool inMenu : {false, true}) {
        SCOPED_TRACE(inMenu ? "chosen in the menu" : "next");
        const long long readBefore = TestSupport::threadBytesRead();
        size_t largest = 0;
        {
            TestSupport::LargestAllocation watch;
            if (inMenu) {
                menus.answerPath({"1 - Huge"});
                click(browser->getMenuButton());
            } else {
                click(browser->getNextButton());
            }
            largest = watch.largest();
        }
        EXPECT_LT(largest, size_t(1) << 20);
        EXPECT_LT(TestSupport::threadBytesRead() - readBefore, 1 << 20) << "the chunk was read";
        ASSERT_GT(boxes->count(), 0);
        EXPECT_EQ(boxes->last().caption, "Load Preset");
        EXPECT_EQ(boxes->last().text, "The preset could not be loaded:\n" + under("Presets/Huge.fxp"));
        EXPECT_EQ(param(*effect, kThreshold1), -3.0f);
        EXPECT_EQ(effectName(), "Before");
        boxes->shown.clear();
    }
}

// The menu: four actions, the categories as sub-menus, the other presets numbered; the current preset checked
// (with its category); "Delete" and "Rename" greyed without a current preset.
TEST_F(PresetViewsTest, MenuLayoutAndCheckMarks)
{
    buildTopBar();
    wholePresets({{"b.fxp", -1}, {"Cat/a1.fxp", -2}, {"Cat/a2.fxp", -3}, {"c.fxp", -4}});
    std::vector<std::string> top; // the presets outside categories, in list order
    std::vector<std::string> cat;
    for (int i = 0; i < manager().getCount(); ++i)
        (manager().getEntry(i)->hasCategory ? cat : top).push_back(manager().getEntry(i)->name);

    const struct {
        const char* current;
        int checkedTop; // -1 none
        int checkedCat;
    } cases[] = {{nullptr, -1, -1}, {"c", 1, -1}, {"a2", -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current != nullptr ? c.current : "none");
        if (c.current != nullptr)
            manager().loadPreset(indexOf(c.current));
        else
            manager().selectPreset(nullptr, true);
        menus.answerCancel();
        click(browser->getMenuButton());
        const PlatMenu menu = lastMenu();
        const char* greyed = c.current == nullptr ? "!" : "";
        std::vector<std::string> expected = {"Save Preset", "Save Preset as..", "-",
                                             std::string("Delete Preset") + greyed,
                                             std::string("Rename Preset") + greyed, "-"};
        const bool catChecked = c.current != nullptr && std::find(cat.begin(), cat.end(), c.current) != cat.end();
        expected.push_back(std::string("Cat") + (catChecked ? "*" : ""));
        for (size_t i = 0; i < top.size(); ++i)
            expected.push_back(std::to_string(i + 1) + " - " + top[i] + (top[i] == (c.current ? c.current : "") ? "*" : ""));
        EXPECT_EQ(titles(menu.items), expected);
        ASSERT_TRUE(menu.items[6].hasSubmenu);
        std::vector<std::string> sub;
        for (size_t i = 0; i < cat.size(); ++i)
            sub.push_back(std::to_string(i + 1) + " - " + cat[i] + (cat[i] == (c.current ? c.current : "") ? "*" : ""));
        EXPECT_EQ(titles(menu.items[6].submenu), sub);
        EXPECT_FALSE(menu.items[7].columnBreak);
    }
    // Cancelling changed nothing.
    EXPECT_EQ(currentName(), "a2");
}

// "Delete Preset" and "Rename Preset" are greyed, in the menu button and the browser, while no listed preset is
// current: after the preset folder is changed on the system page (to an empty folder or to one with presets of its
// own, none of which the effect took) and after the only preset is deleted.
TEST_F(PresetViewsTest, DeleteAndRenameAreGreyedWhileNoListedPresetIsCurrent)
{
    buildTopBar();
    wholePresets({{"a.fxp", -1}, {"b.fxp", -2}, {"c.fxp", -3}});
    const std::string home = root();
    const std::string full = sandbox.temp().file("full");
    std::filesystem::create_directories(full + "/Presets");
    for (const char* name : {"x.fxp", "y.fxp", "z.fxp"})
        std::filesystem::copy_file(under("Presets/a.fxp"), full + "/Presets/" + name);
    // The two actions as the menu button's and the browser's menus show them.
    auto actions = [this] {
        std::vector<std::string> shown;
        menus.answerCancel();
        clickMemorySwitch();
        shown.push_back(titles(lastMenu().items)[3]);
        shown.push_back(titles(lastMenu().items)[4]);
        menus.answerCancel();
        click(browser->getMenuButton());
        shown.push_back(titles(lastMenu().items)[3]);
        shown.push_back(titles(lastMenu().items)[4]);
        return shown;
    };
    const std::vector<std::string> enabled = {"Delete Preset", "Rename Preset", "Delete Preset", "Rename Preset"};
    const std::vector<std::string> greyed = {"Delete Preset!", "Rename Preset!", "Delete Preset!", "Rename Preset!"};

    for (const std::string& folder : {sandbox.temp().file("empty"), full}) {
        SCOPED_TRACE(folder);
        effect->setPresetFolder(home.c_str());
        ASSERT_TRUE(manager().loadPreset(indexOf("c")));
        EXPECT_EQ(actions(), enabled);
        effect->setPresetFolder(folder.c_str());
        EXPECT_EQ(actions(), greyed);
        for (const std::string& title : titles(lastMenu().items))
            EXPECT_EQ(title.find('*'), std::string::npos) << title;
    }

    effect->setPresetFolder(home.c_str());
    for (const char* name : {"a.fxp", "b.fxp"})
        std::filesystem::remove(under(std::string("Presets/") + name));
    manager().rescan();
    ASSERT_TRUE(manager().loadPreset(indexOf("c")));
    boxes->yes();
    menus.answerPath({"Delete Preset"});
    clickMemorySwitch();
    ASSERT_FALSE(exists("Presets/c.fxp"));
    EXPECT_EQ(actions(), greyed);
    EXPECT_EQ(boxes->count("Warning!"), 1);
}

TEST_F(PresetViewsTest, ChoosingAPresetLoadsAndNamesIt)
{
    buildTopBar();
    wholePresets({{"b.fxp", -1}, {"Cat/a1.fxp", -2}, {"Cat/a2.fxp", -3}, {"c.fxp", -4}});
    int bNumber = 0;
    for (int i = 0, n = 0; i < manager().getCount(); ++i)
        if (!manager().getEntry(i)->hasCategory && (++n, manager().getEntry(i)->name == "b"))
            bNumber = n;
    menus.answerPath({std::to_string(bNumber) + " - b"});
    click(browser->getMenuButton());
    EXPECT_EQ(currentName(), "b");
    EXPECT_EQ(effectName(), "b");
    EXPECT_EQ(param(*effect, kThreshold1), -1.0f);

    // In a sub-menu: the category's entry, by its number there.
    int a2Number = 0;
    for (int i = 0, n = 0; i < manager().getCount(); ++i)
        if (manager().getEntry(i)->hasCategory && (++n, manager().getEntry(i)->name == "a2"))
            a2Number = n;
    menus.answerPath({"Cat", std::to_string(a2Number) + " - a2"});
    click(browser->getMenuButton(), kPlatButtonRight);
    EXPECT_EQ(currentName(), "a2");
    EXPECT_EQ(effectName(), "a2");
    EXPECT_EQ(param(*effect, kThreshold1), -3.0f);
}

// A name typed in the field means the effect no longer matches a listed file: no check mark, no delete.
TEST_F(PresetViewsTest, TypingANameClearsTheCurrentPreset)
{
    buildTopBar();
    wholePresets({{"b.fxp", -1}});
    manager().loadPreset(0);
    ToolkitTest::press(window(), 100, 20, kPlatButtonLeft, 0, true);
    ToolkitTest::release(window(), 100, 20);
    PlatTextField* field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("Typed");
    field->pressKey(kPlatKeyReturn);
    EXPECT_EQ(effectName(), "Typed");
    EXPECT_EQ(manager().getCurrentIndex(), -1);
    menus.answerCancel();
    click(browser->getMenuButton());
    EXPECT_EQ(titles(lastMenu().items)[3], "Delete Preset!");
    EXPECT_EQ(titles(lastMenu().items)[6], "1 - b");
}

// "Rename Preset" opens the name field; the name committed there is written beside the current file, whose own
// file stays; afterwards there is no current preset. A rename that ends another way writes nothing.
TEST_F(PresetViewsTest, RenameFromTheBrowser)
{
    buildTopBar();
    wholePresets({{"Cat/Old.fxp", -2}, {"Other.fxp", -5}});
    manager().loadPreset(indexOf("Old"));
    setParam(*effect, kThreshold1, -9.0f);
    menus.answerPath({"Rename Preset"});
    click(browser->getMenuButton());
    EXPECT_TRUE(browser->isRenamePending());
    PlatTextField* field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("New");
    field->pressKey(kPlatKeyReturn);
    EXPECT_TRUE(exists("Presets/Cat/New.fxp"));
    EXPECT_TRUE(exists("Presets/Cat/Old.fxp"));
    EXPECT_FALSE(browser->isRenamePending());
    EXPECT_EQ(manager().getCurrentIndex(), -1);
    // The new file holds the state of the moment of the rename.
    manager().loadPreset(indexOf("New"));
    EXPECT_EQ(param(*effect, kThreshold1), -9.0f);

    // Abandoned: the field loses the focus, then another preset is loaded; nothing is written.
    const std::vector<std::string> before = presetFiles("Presets");
    for (int ending = 0; ending < 3; ++ending) {
        SCOPED_TRACE(ending);
        manager().loadPreset(indexOf("Old"));
        menus.answerPath({"Rename Preset"});
        click(browser->getMenuButton());
        ASSERT_TRUE(browser->isRenamePending());
        field = PlatTextField::focusedField();
        ASSERT_NE(field, nullptr);
        field->type("Abandoned");
        if (ending == 0) {
            field->loseFocus();
            click(browser->getNextButton());
        } else if (ending == 1) {
            field->loseFocus();
            effect->setPresetName("Abandoned"); // another view names the preset later
        } else {
            // A host loads a state on its own thread while the field is still open.
            void* data = nullptr;
            const int size = effect->getChunk(&data);
            std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
            std::thread host([&] { effect->setChunk(state.data(), size); });
            host.join();
            ToolkitTest::pumpUi();
            if (PlatTextField* still = PlatTextField::focusedField())
                still->loseFocus();
        }
        EXPECT_FALSE(browser->isRenamePending());
        EXPECT_EQ(presetFiles("Presets"), before);
    }
}

// "Rename Preset" chosen in the menu button and then in the browser (or the other way round) leaves one rename
// pending, the last: the name committed writes one file, beside the preset that was current when Rename was chosen,
// whatever is current by then. A band's rename ends when a rename of the whole preset starts after it: a name typed
// later into the band's field is a name, not a rename.
TEST_F(PresetViewsTest, OneRenameWritesOneFile)
{
    buildTopBar();
    wholePresets({{"Pop and Rock/Punchy.fxp", -2}, {"Init.fxp", -5}});
    const struct {
        bool browserLast;
        const char* typed;
    } orders[] = {{true, "Renamed One"}, {false, "Renamed Two"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.browserLast ? "button, then browser" : "browser, then button");
        manager().loadPreset(indexOf("Punchy"));
        const std::set<std::string> before = presetFilesInSandbox();
        const int shown = boxes->count();
        for (bool inBrowser : {!order.browserLast, order.browserLast}) {
            menus.answerPath({"Rename Preset"});
            if (inBrowser)
                click(browser->getMenuButton());
            else
                clickMemorySwitch();
        }
        EXPECT_EQ(browser->isRenamePending(), order.browserLast);
        EXPECT_EQ(memorySwitch->isRenamePending(), !order.browserLast);
        PlatTextField* field = PlatTextField::focusedField();
        ASSERT_NE(field, nullptr);
        field->type(order.typed);
        field->pressKey(kPlatKeyReturn);
        EXPECT_EQ(addedSince(before), inSandbox({std::string("Presets/Pop and Rock/") + order.typed + ".fxp"}));
        EXPECT_EQ(boxes->count(), shown); // no second write asking to overwrite the first
        EXPECT_FALSE(browser->isRenamePending());
        EXPECT_FALSE(memorySwitch->isRenamePending());
    }

    // The current entry moves meanwhile (a listing read again can move it): the file still goes beside Punchy.
    manager().loadPreset(indexOf("Punchy"));
    menus.answerPath({"Rename Preset"});
    click(browser->getMenuButton());
    manager().selectPreset("Init", true);
    ASSERT_EQ(currentName(), "Init");
    PlatTextField* field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("Renamed Three");
    field->pressKey(kPlatKeyReturn);
    EXPECT_TRUE(exists("Presets/Pop and Rock/Renamed Three.fxp"));
    EXPECT_FALSE(exists("Presets/Renamed Three.fxp"));

    // A load names the effect's whole and band presets alike (which clears the other views' current presets): the
    // band's preset is loaded, the whole preset only selected.
    writePreset("comps/Punch.fxp", 2, 1);
    CPresetBrowser* comp = makeBandBrowser(kBrowserComp, 0);
    click(comp->getNextButton());
    ASSERT_EQ(std::string(effect->getBand(0).getCompPresetName()), "Punch");
    manager().selectPreset("Pop and Rock/Punchy", true);
    ASSERT_EQ(currentName(), "Punchy");
    menus.answerPath({"Rename Preset"});
    click(comp->getMenuButton());
    EXPECT_TRUE(comp->isRenamePending());
    menus.answerPath({"Rename Preset"});
    clickMemorySwitch();
    EXPECT_FALSE(comp->isRenamePending());
    field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("Renamed Four");
    field->pressKey(kPlatKeyReturn);
    EXPECT_TRUE(exists("Presets/Pop and Rock/Renamed Four.fxp"));
    Vesto::CView* bandField = comp->getRecord().nameField;
    const CViewRect& r = bandField->getViewSize();
    bandField->onMouseDown(CViewPoint(r.left + 2.0, r.top + 2.0), Vesto::kLButton | Vesto::kDoubleClick);
    field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("Band Typed");
    field->pressKey(kPlatKeyReturn);
    EXPECT_EQ(std::string(effect->getBand(0).getCompPresetName()), "Band Typed");
    EXPECT_EQ(presetFiles("comps"), std::vector<std::string>{"Punch.fxp"});
}

// A rename ends when its field closes, with or without a new name, whichever view started it and however the field
// closed: a name typed into the field later is a name and writes nothing.
TEST_F(PresetViewsTest, ARenameEndsWhenItsFieldCloses)
{
    buildTopBar();
    wholePresets({{"Cat/Old.fxp", -2}});
    enum Closing { kReturnOnTheSameName, kClickElsewhere, kClickElsewhereAfterTyping, kFocusLost };
    const char* closings[] = {"Return on the same name", "a click elsewhere", "a click elsewhere after typing",
                              "the focus lost"};
    int later = 0;
    for (bool inBrowser : {true, false}) {
        for (Closing closing : {kReturnOnTheSameName, kClickElsewhere, kClickElsewhereAfterTyping, kFocusLost}) {
            SCOPED_TRACE(std::string(inBrowser ? "browser, " : "menu button, ") + closings[closing]);
            manager().loadPreset(indexOf("Old"));
            const std::set<std::string> before = presetFilesInSandbox();
            menus.answerPath({"Rename Preset"});
            if (inBrowser)
                click(browser->getMenuButton());
            else
                clickMemorySwitch();
            ASSERT_TRUE(inBrowser ? browser->isRenamePending() : memorySwitch->isRenamePending());
            PlatTextField* field = PlatTextField::focusedField();
            ASSERT_NE(field, nullptr);
            if (closing == kReturnOnTheSameName) {
                field->pressKey(kPlatKeyReturn);
            } else if (closing == kFocusLost) {
                field->loseFocus();
            } else {
                if (closing == kClickElsewhereAfterTyping)
                    field->type("Left Behind");
                click(CViewRect(600, 400, 0, 0)); // no view there
            }
            EXPECT_EQ(PlatTextField::focusedField(), nullptr);
            EXPECT_FALSE(browser->isRenamePending());
            EXPECT_FALSE(memorySwitch->isRenamePending());

            // Later, the user types a new name and saves nothing.
            const std::string name = "Later " + std::to_string(later++);
            typeInto(nameField, name);
            EXPECT_EQ(effectName(), name);
            EXPECT_EQ(addedSince(before), std::set<std::string>{});
        }
    }
    EXPECT_EQ(boxes->count(), 0);
}

// A rename whose name field did not open (a field outside the window takes no focus) leaves nothing pending, in the
// menu button and in the browser: a name committed afterwards in the window's name field is a name, not a rename,
// and writes nothing.
TEST_F(PresetViewsTest, ARenameWhoseFieldDidNotOpenLeavesNothingPending)
{
    buildTopBar();
    wholePresets({{"Cat/Old.fxp", -2}});
    Vesto::Vesto_TextEdit* outside = makeNameField({300, 60, 400, 80}, &effect->getPresetNameProperty());
    ASSERT_NE(outside, nullptr);
    ASSERT_TRUE(frame->removeView(outside, false));
    CMemorySwitch::CInfo m = memorySwitch->getRecord();
    m.nameField = outside;
    editor()->createView(&m, nullptr);
    auto* button = static_cast<CMemorySwitch*>(m.result);
    CPresetBrowser::CInfo b = browser->getRecord();
    b.rect = CViewRect(75, 40, 267, 61);
    b.nameField = outside;
    editor()->createView(&b, nullptr);
    auto* other = static_cast<CPresetBrowser*>(b.result);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(other, nullptr);

    for (bool inBrowser : {true, false}) {
        SCOPED_TRACE(inBrowser ? "browser" : "menu button");
        manager().loadPreset(indexOf("Old"));
        const std::set<std::string> before = presetFilesInSandbox();
        if (inBrowser) {
            menus.answerPath({"Rename Preset"});
            click(other->getMenuButton());
        } else {
            button->runAction(CMemorySwitch::kRenamePreset);
        }
        EXPECT_EQ(PlatTextField::focusedField(), nullptr);
        EXPECT_FALSE(inBrowser ? other->isRenamePending() : button->isRenamePending());

        typeInto(nameField, inBrowser ? "Later One" : "Later Two");
        EXPECT_EQ(effectName(), inBrowser ? "Later One" : "Later Two");
        EXPECT_EQ(addedSince(before), std::set<std::string>{});
    }
    EXPECT_EQ(boxes->count(), 0);
    outside->forget();
}

// A rename to a typed "Category/Name" names no category: it writes "Category-Name.fxp" beside the current preset,
// also where a folder Category lies there, without a box, and the preset is named as the file written, in the name
// field and in a state saved then. For the menu button and the browsers of whole and band presets.
TEST_F(PresetViewsTest, ARenameToACategoryNameWritesItBesideTheCurrentPreset)
{
    buildTopBar();
    CPresetBrowser* comp = makeBandBrowser(kBrowserComp, 1);
    CPresetManager& compManager = *editor()->getBandCompPresetManager(1);
    wholePresets({{"Old.fxp", -2}});
    writePreset("comps/Punch.fxp", 2, 1);
    compManager.rescan();
    std::filesystem::create_directories(under("Presets/Live"));
    std::filesystem::create_directories(under("comps/Soft"));
    // The name a state saved now keeps for the preset (name "PresetName") or band 2's compressor ("COMP2NAME").
    auto stateName = [this](const char* name) {
        void* data = nullptr;
        const int size = effect->getChunk(&data);
        Norix::CPresetChunk state;
        state.setIdent("OXR-MBC-Preset");
        EXPECT_EQ(state.load(data, size), Norix::CPresetChunk::kLoadOk);
        for (int i = 0; i < state.getEntryCount(); ++i) {
            const Norix::CPresetChunk::Entry* e = state.getEntry(i);
            if (std::string(e->name) == name) {
                const char* text = reinterpret_cast<const char*>(e->data);
                return std::string(text, strnlen(text, static_cast<size_t>(e->size)));
            }
        }
        return std::string("(none)");
    };

    const struct {
        const char* view;
        const char* typed;
        const char* written;
        const char* named;
    } cases[] = {{"menu button", "Live/Set1", "Presets/Live-Set1.fxp", "Live-Set1"},
                 {"browser", "Live/Set2", "Presets/Live-Set2.fxp", "Live-Set2"},
                 {"band browser", "Soft/Glue", "comps/Soft-Glue.fxp", "Soft-Glue"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const bool band = c.view == std::string("band browser");
        ASSERT_TRUE(band ? compManager.loadPreset(0) : manager().loadPreset(indexOf("Old")));
        const std::set<std::string> before = presetFilesInSandbox();
        menus.answerPath({"Rename Preset"});
        if (band)
            click(comp->getMenuButton());
        else if (c.view == std::string("browser"))
            click(browser->getMenuButton());
        else
            clickMemorySwitch();
        PlatTextField* field = PlatTextField::focusedField();
        ASSERT_NE(field, nullptr);
        field->type(c.typed);
        field->pressKey(kPlatKeyReturn);
        EXPECT_EQ(addedSince(before), inSandbox({c.written}));
        const auto* shownIn = static_cast<Vesto::Vesto_TextEdit*>(band ? comp->getRecord().nameField : nameField);
        EXPECT_STREQ(shownIn->getText(), c.named);
        if (band) {
            EXPECT_STREQ(effect->getBand(1).getCompPresetName(), c.named);
            EXPECT_EQ(stateName("COMP2NAME"), c.named);
        } else {
            EXPECT_EQ(effectName(), c.named);
            EXPECT_EQ(stateName("PresetName"), c.named);
        }
    }
    EXPECT_FALSE(exists("Presets/Live/Set1.fxp") || exists("Presets/Live/Set2.fxp") || exists("comps/Soft/Glue.fxp"));
    EXPECT_EQ(boxes->count(), 0);
}

// A name typed as "Category/Name" is saved into that existing category folder, by the menu button and by the
// browsers of every kind, and the preset is then named "Name". A category that does not exist is said so and
// nothing is written, nor is the folder made; every other form is cleaned as before, and a state keeps no '/'.
TEST_F(PresetViewsTest, ATypedCategoryNameSavesIntoThatFolder)
{
    buildTopBar();
    CPresetBrowser* comp = makeBandBrowser(kBrowserComp, 1);
    std::filesystem::create_directories(under("Presets/Live"));
    std::filesystem::create_directories(under("comps/Soft"));
    const std::set<std::string> before = presetFilesInSandbox();

    typeInto(nameField, "Live/Set1");
    EXPECT_EQ(effectName(), "Live/Set1");
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();
    EXPECT_EQ(effectName(), "Set1");
    EXPECT_EQ(currentName(), "Set1");
    typeInto(nameField, "Live/Set2");
    menus.answerPath({"Save Preset"});
    click(browser->getMenuButton());
    EXPECT_EQ(effectName(), "Set2");
    ASSERT_EQ(currentName(), "Set2");
    EXPECT_EQ(manager().getCurrentEntry()->category, "Live");
    typeInto(comp->getRecord().nameField, "Soft/Glue");
    menus.answerPath({"Save Preset"});
    click(comp->getMenuButton());
    EXPECT_STREQ(effect->getBand(1).getCompPresetName(), "Glue");
    EXPECT_EQ(addedSince(before),
              inSandbox({"Presets/Live/Set1.fxp", "Presets/Live/Set2.fxp", "comps/Soft/Glue.fxp"}));
    EXPECT_EQ(boxes->count(), 0);

    for (bool inBrowser : {false, true}) {
        SCOPED_TRACE(inBrowser ? "browser" : "menu button");
        typeInto(nameField, "Gone/Set3");
        menus.answerPath({"Save Preset"});
        if (inBrowser)
            click(browser->getMenuButton());
        else
            clickMemorySwitch();
        EXPECT_EQ(boxes->count("Save Preset"), inBrowser ? 2 : 1);
        EXPECT_NE(boxes->last().text.find("\"Gone\""), std::string::npos) << boxes->last().text;
        EXPECT_EQ(effectName(), "Gone/Set3"); // kept for another try
    }
    EXPECT_FALSE(exists("Presets/Gone"));
    EXPECT_EQ(addedSince(before).size(), 3u);

    const std::pair<const char*, const char*> others[] = {
        {"a/b/c", "a-b-c"}, {"Live/", "Live"}, {".Live/Set", "Live-Set"}, {"Live\\Set", "Live-Set"},
        {"Live/../Set", "Live-Set"}, {"../Live/Set", "Live-Set"}};
    for (const auto& [typed, cleaned] : others) {
        typeInto(nameField, typed);
        EXPECT_EQ(effectName(), cleaned) << typed;
    }

    // A state saved while the field shows a category name loads back with the name cleaned.
    typeInto(nameField, "Live/Set4");
    void* data = nullptr;
    const int size = effect->getChunk(&data);
    const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    effect->setChunk(state.data(), size);
    ToolkitTest::pumpUi();
    EXPECT_EQ(effectName(), "Live-Set4");
}

// A name cut to its field ends before a character that does not fit whole, and a name from outside keeps no C1
// control, and is read in the Windows code page when it is not UTF-8: the files the saves write, and the list, have
// well-formed names.
TEST_F(PresetViewsTest, NamesAreCutWholeAndWellFormed)
{
    buildTopBar();
    CPresetBrowser* comp = makeBandBrowser(kBrowserComp, 1);
    CPresetBrowser* dpc = makeBandBrowser(kBrowserDpc, 2);
    const std::string a38(38, 'a');
    typeInto(nameField, a38 + "\xC3\xA9");
    EXPECT_EQ(effectName(), a38);
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();
    EXPECT_TRUE(exists("Presets/" + a38 + ".fxp"));
    menus.answerCancel();
    click(browser->getMenuButton());
    EXPECT_EQ(titles(lastMenu().items).back(), "1 - " + a38 + "*");

    const std::set<std::string> before = presetFilesInSandbox();
    void* data = nullptr;
    const int size = effect->getChunk(&data);
    const std::vector<uint8_t> project = withNames(
        data, size, "\xC2\x9B" "31m",
        {{"COMP2NAME", "\xFF\xFE\xC0\xAF" "Comp"}, {"DPC3NAME", std::string(37, 'd') + "\xE2\x82\xAC"}});
    effect->setChunk(project.data(), static_cast<int>(project.size()));
    ToolkitTest::pumpUi();
    EXPECT_EQ(effectName(), "31m");
    for (CPresetBrowser* b : {browser, comp, dpc}) {
        menus.answerPath({"Save Preset"});
        click(b->getMenuButton());
    }
    EXPECT_EQ(addedSince(before), inSandbox({"Presets/31m.fxp", "comps/\xC3\xBF\xC3\xBE\xC3\x80\xC2\xAF" "Comp.fxp",
                                             "dpc/" + std::string(37, 'd') + ".fxp"}));
    EXPECT_EQ(boxes->count(), 0);
}

// Names from outside never steer a path. A project made elsewhere restores preset names that climb out of every
// folder, and so does a whole preset file loaded as a delete or the factory restore loads one (which leave the
// stored name): "Save Preset" of every browser and of the menu button writes into its own folder under the cleaned
// name, and nothing is written elsewhere.
TEST_F(PresetViewsTest, StoredNamesNeverLeadASaveOutOfItsFolder)
{
    buildTopBar();
    CPresetBrowser* comp = makeBandBrowser(kBrowserComp, 1);
    CPresetBrowser* dpc = makeBandBrowser(kBrowserDpc, 2);
    writePreset("Presets/Neighbour.fxp");
    const std::set<std::string> before = presetFilesInSandbox();

    void* data = nullptr;
    const int size = effect->getChunk(&data);
    const std::vector<uint8_t> project =
        withNames(data, size, "../../../../Whole", {{"COMP2NAME", "..\\..\\..\\..\\Comp"}, {"DPC3NAME", "../../.Dpc"}});
    effect->setChunk(project.data(), static_cast<int>(project.size()));
    ToolkitTest::pumpUi();
    EXPECT_EQ(effectName(), "Whole");
    for (CPresetBrowser* b : {browser, comp, dpc}) {
        menus.answerPath({"Save Preset"});
        click(b->getMenuButton());
    }

    const int presetSize = effect->getChunkFor(CMBCPlugin::kChunkWholePreset, -1, &data);
    const std::vector<uint8_t> file = withNames(data, presetSize, "..\\..\\Stored");
    Norix::CPresetFormatFXP format(kProductUniqueId);
    ASSERT_EQ(format.writeFile(under("Presets/Neighbour.fxp").c_str(), file.data(), static_cast<int>(file.size())), 1);
    manager().rescan();
    ASSERT_TRUE(manager().loadPreset(indexOf("Neighbour")));
    EXPECT_EQ(effectName(), "Stored");
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();

    EXPECT_EQ(addedSince(before),
              inSandbox({"Presets/Whole.fxp", "comps/Comp.fxp", "dpc/Dpc.fxp", "Presets/Stored.fxp"}));
    EXPECT_EQ(boxes->count(), 0);
}

// A name typed into the name field is cleaned as it is committed: a rename or a save under it stays in its folder.
TEST_F(PresetViewsTest, TypedNamesNeverLeadASaveOutOfItsFolder)
{
    buildTopBar();
    wholePresets({{"Cat/Old.fxp", -2}});
    manager().loadPreset(indexOf("Old"));
    const std::set<std::string> before = presetFilesInSandbox();
    menus.answerPath({"Rename Preset"});
    clickMemorySwitch();
    PlatTextField* field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("../../Typed");
    field->pressKey(kPlatKeyReturn);
    EXPECT_EQ(effectName(), "Typed");

    ToolkitTest::press(window(), 100, 20, kPlatButtonLeft, 0, true);
    ToolkitTest::release(window(), 100, 20);
    field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("..\\..\\.Saved");
    field->pressKey(kPlatKeyReturn);
    EXPECT_EQ(effectName(), "Saved");
    menus.answerPath({"Save Preset"});
    click(browser->getMenuButton());

    EXPECT_EQ(addedSince(before), inSandbox({"Presets/Cat/Typed.fxp", "Presets/Saved.fxp"}));
    EXPECT_EQ(boxes->count(), 0);
}

// A category with 300 presets shows the first 255 in its sub-menu; stepping still reaches the others. 300
// presets outside categories are all in the menu, and the last one can be chosen.
TEST_F(PresetViewsTest, ThreeHundredPresets)
{
    buildTopBar();
    // One preset file in 300 copies.
    writePreset("Presets/Big/p0.fxp");
    std::filesystem::copy_file(under("Presets/Big/p0.fxp"), sandbox.temp().file("one.fxp"));
    for (int i = 1; i < 300; ++i)
        std::filesystem::copy_file(under("Presets/Big/p0.fxp"), under("Presets/Big/p" + std::to_string(i) + ".fxp"));
    manager().rescan();
    menus.answerCancel();
    click(browser->getMenuButton());
    PlatMenu menu = lastMenu();
    ASSERT_EQ(menu.items.size(), 7u);
    EXPECT_EQ(menu.items[6].submenu.size(), 255u);
    const std::vector<std::string> order = browseNames();
    ASSERT_EQ(order.size(), 300u);
    manager().loadPreset(indexOf(order[254]));
    click(browser->getNextButton());
    EXPECT_EQ(currentName(), order[255]); // beyond the sub-menu's 255
    manager().selectPreset(nullptr, true);
    click(browser->getPreviousButton());
    EXPECT_EQ(currentName(), order[299]);

    std::filesystem::remove_all(under("Presets/Big"));
    for (int i = 0; i < 300; ++i)
        std::filesystem::copy_file(sandbox.temp().file("one.fxp"),
                                   under("Presets/t" + std::to_string(i) + ".fxp"));
    manager().rescan();
    std::vector<std::string> top;
    for (int i = 0; i < manager().getCount(); ++i)
        top.push_back(manager().getEntry(i)->name);
    menus.answerPath({"300 - " + top[299]});
    click(browser->getMenuButton());
    menu = lastMenu();
    EXPECT_EQ(menu.items.size(), 306u);
    EXPECT_EQ(currentName(), top[299]);
    EXPECT_EQ(effectName(), top[299]);
    // The menu of the next opening checks the 300th entry.
    menus.answerCancel();
    click(browser->getMenuButton());
    EXPECT_TRUE(lastMenu().items[305].checked);
}

// Loading through a band browser sets that band's name of that kind and no other.
TEST_F(PresetViewsTest, BandKindsSetTheirNames)
{
    const struct {
        int32_t kind;
        int band;
    } cases[] = {{kBrowserComp, 2}, {kBrowserDpc, 1}, {kBrowserComp, 0}, {kBrowserDpc, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " band " + std::to_string(c.band));
        const bool comp = c.kind == kBrowserComp;
        std::filesystem::remove_all(under("comps"));
        std::filesystem::remove_all(under("dpc"));
        writePreset(comp ? "comps/Punch.fxp" : "dpc/Pulse.fxp", comp ? 2 : 3, 1);
        CPresetBrowser* band = makeBandBrowser(c.kind, c.band);
        const std::string before = effectName();
        click(band->getNextButton());
        for (int b = 0; b < 4; ++b) {
            const std::string compName = effect->getBand(b).getCompPresetName();
            const std::string dpcName = effect->getBand(b).getDpcPresetName();
            EXPECT_EQ(compName == "Punch", comp && b == c.band) << b;
            EXPECT_EQ(dpcName == "Pulse", !comp && b == c.band) << b;
        }
        EXPECT_EQ(effectName(), before);
        effect->setBandCompPresetName(c.band, "");
        effect->setBandDpcPresetName(c.band, "");
    }
}

// "Save Preset" in the browser: under the watched name into the folder; the current preset's own name
// overwrites its file where it lies after the question; a band browser saves its band only.
TEST_F(PresetViewsTest, BrowserSaves)
{
    buildTopBar();
    wholePresets({{"Cat/Mine.fxp", -2}});
    effect->setPresetName("Fresh");
    menus.answerPath({"Save Preset"});
    click(browser->getMenuButton());
    EXPECT_TRUE(exists("Presets/Fresh.fxp"));
    EXPECT_EQ(currentName(), "Fresh");
    EXPECT_EQ(boxes->count(), 0);

    manager().loadPreset(indexOf("Mine"));
    effect->setPresetName("Mine");
    setParam(*effect, kThreshold1, -11.0f);
    const auto old = TestSupport::readBytes(under("Presets/Cat/Mine.fxp"));
    for (bool agree : {false, true}) {
        manager().loadPreset(indexOf("Mine"));
        setParam(*effect, kThreshold1, -11.0f);
        boxes->answer(agree ? kPlatMsgBoxAnswerYes : kPlatMsgBoxAnswerNo);
        browser->savePreset("Mine", true);
        EXPECT_EQ(boxes->last().caption, "Preset Exists");
        EXPECT_EQ(TestSupport::readBytes(under("Presets/Cat/Mine.fxp")) != old, agree);
        EXPECT_FALSE(exists("Presets/Mine.fxp"));
    }
    EXPECT_EQ(currentName(), "Mine");

    // The dialog: its own title, the preset type once, the manager's folder; ".fxp" added.
    const std::string target = sandbox.temp().file("Exported");
    boxes->yes(); // the second run asks before it overwrites the first run's file
    for (int run = 0; run < 2; ++run) {
        dialogs.answerPaths({target});
        menus.answerPath({"Save Preset as.."});
        click(browser->getMenuButton());
    }
    EXPECT_EQ(boxes->last().caption, "Preset Exists");
    ASSERT_EQ(dialogs.requests().size(), 2u);
    const PlatFileDialogRequest request = dialogs.requests().back();
    EXPECT_EQ(request.kind, kPlatFileDialogSave);
    EXPECT_EQ(request.title, "Save Preset as...");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, "Multiband Compressor Preset (*.fxp)");
    EXPECT_EQ(request.startFolder + (request.startFolder.back() == '/' ? "" : "/"), root() + "Presets/");
    EXPECT_TRUE(std::filesystem::exists(target + ".fxp"));
    EXPECT_EQ(effectName(), "Exported");
}

// ---- The folder changed behind the editor ----

namespace {

// One kind of preset view on the folder another program changes.
struct ViewOnFolder {
    const char* what;
    std::string folder;              // relative to the content root
    CPresetBrowser* view;
    CPresetManager* manager;
    std::function<std::string()> effectName; // the effect's name of that kind
    int mode;                        // chunk mode of its files
    int band;                        // -1 whole presets
};

} // namespace

class PresetFolderChangesTest : public PresetViewsTest {
protected:
    // The views of the top bar and band 2's compressor browser.
    std::vector<ViewOnFolder> views()
    {
        buildTopBar();
        CPresetBrowser* comp = makeBandBrowser(kBrowserComp, 1);
        return {{"whole presets", "Presets", browser, &manager(), [this] { return effectName(); }, 1, -1},
                {"band 2 compressor presets", "comps", comp, editor()->getBandCompPresetManager(1),
                 [this] { return std::string(effect->getBand(1).getCompPresetName()); }, 2, 2}};
    }
    // Six files in two categories; the current one, chosen in the view's menu, is the first of the category listed
    // second, so that each file of the category listed first stands before it whatever order the listing gives.
    // Answers the names in list order.
    std::vector<std::string> chooseInTwoCategories(const ViewOnFolder& v)
    {
        std::filesystem::remove_all(under(v.folder));
        for (const char* name : {"A/a1", "A/a2", "A/a3", "B/b1", "B/b2", "B/b3"})
            writePreset(v.folder + "/" + name + ".fxp", v.mode, v.band);
        v.manager->rescan();
        std::vector<std::string> listed;
        for (int i = 0; i < v.manager->getCount(); ++i)
            listed.push_back(v.manager->getEntry(i)->name);
        EXPECT_EQ(listed.size(), 6u);
        first = v.manager->getEntry(0)->category;
        second = v.manager->getEntry(3)->category;
        EXPECT_NE(first, second);
        menus.answerPath({second, "1 - " + listed[3]});
        click(v.view->getMenuButton());
        ToolkitTest::pumpUi();
        EXPECT_EQ(currentOf(v), listed[3]);
        EXPECT_EQ(v.effectName(), listed[3]);
        return listed;
    }
    std::string fileOf(const ViewOnFolder& v, const std::string& category, const std::string& name)
    {
        return under(v.folder + "/" + category + "/" + name + ".fxp");
    }
    static std::string currentOf(const ViewOnFolder& v)
    {
        const CPresetManager::PresetEntry* e = v.manager->getCurrentEntry();
        return e != nullptr ? e->name : std::string("(none)");
    }
    static std::string fieldText(const ViewOnFolder& v)
    {
        return static_cast<Vesto::Vesto_TextEdit*>(v.view->getRecord().nameField)->getText();
    }

    std::string first;  // the category listed first
    std::string second; // the other
};

// A file removed or added before the current preset by another program (a second instance, a file manager) leaves
// the current preset the file it was, for the whole presets and a band's compressor presets: the menu ticks it,
// next and previous step from it, and "Delete Preset" (of the browser and of the menu button) asks about it and,
// answered Yes, deletes that file and no other.
TEST_F(PresetFolderChangesTest, TheCurrentPresetStaysTheFileWhenFilesBeforeItComeAndGo)
{
    for (const ViewOnFolder& v : views()) {
        for (const bool removed : {true, false}) {
            SCOPED_TRACE(std::string(v.what) + (removed ? ", a file before it removed" : ", a file before it added"));
            const std::vector<std::string> listed = chooseInTwoCategories(v);
            const std::string current = listed[3];
            if (removed)
                ASSERT_TRUE(std::filesystem::remove(fileOf(v, first, listed[1])));
            else
                std::filesystem::copy_file(fileOf(v, first, listed[0]), fileOf(v, first, "added"));

            menus.answerCancel();
            click(v.view->getMenuButton());
            const PlatMenu menu = lastMenu();
            ASSERT_GE(menu.items.size(), 8u);
            EXPECT_EQ(titles(menu.items)[3], "Delete Preset");
            EXPECT_EQ(titles(menu.items)[7], second + "*");
            ASSERT_FALSE(menu.items[7].submenu.empty());
            EXPECT_EQ(titles(menu.items[7].submenu)[0], "1 - " + current + "*");

            const bool whole = v.band < 0;
            for (const bool inMenuButton : whole ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                SCOPED_TRACE(inMenuButton ? "menu button" : "browser");
                boxes->no();
                menus.answerPath({"Delete Preset"});
                if (inMenuButton)
                    clickMemorySwitch();
                else
                    click(v.view->getMenuButton());
                ASSERT_GT(boxes->count(), 0);
                EXPECT_EQ(boxes->last().caption, "Warning!");
                const std::string text = boxes->last().text;
                const std::string start = "Do you really want to delete \"" + current + "\" ?\n(";
                const std::string end = "/" + second + "/" + current + ".fxp)";
                EXPECT_EQ(text.substr(0, start.size()), start) << text;
                EXPECT_TRUE(text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
                    << text;
            }

            click(v.view->getNextButton());
            EXPECT_EQ(currentOf(v), listed[4]);
            click(v.view->getPreviousButton());
            EXPECT_EQ(currentOf(v), current);
            click(v.view->getPreviousButton());
            EXPECT_EQ(currentOf(v), listed[2]);
            click(v.view->getNextButton());
            EXPECT_EQ(currentOf(v), current);

            boxes->yes();
            menus.answerPath({"Delete Preset"});
            click(v.view->getMenuButton());
            EXPECT_FALSE(std::filesystem::exists(fileOf(v, second, current)));
            for (size_t i = 0; i < listed.size(); ++i) {
                if (i != 3 && !(removed && i == 1)) {
                    EXPECT_TRUE(std::filesystem::exists(fileOf(v, i < 3 ? first : second, listed[i]))) << listed[i];
                }
            }
            boxes->shown.clear();
        }
    }
}

// A file before the one chosen removed while the menu is open: the file chosen is loaded, named and current, not the
// one that has taken its place in the list.
TEST_F(PresetFolderChangesTest, TheChoiceIsTheFileChosenWhenTheFolderChangesWhileTheMenuIsOpen)
{
    struct ChangingMenu : PlatMenuPresenter {
        PlatMenuPresenter* answers = nullptr;
        std::string remove;
        int track(const PlatMenuRequest& request) override
        {
            std::filesystem::remove(remove);
            return answers->track(request);
        }
    } changing;
    changing.answers = &menus;
    PlatMenuPresenterScope scope(&changing);
    for (const ViewOnFolder& v : views()) {
        SCOPED_TRACE(v.what);
        const std::vector<std::string> listed = chooseInTwoCategories(v);
        changing.remove = fileOf(v, first, listed[1]);
        menus.answerPath({second, "2 - " + listed[4]});
        click(v.view->getMenuButton());
        ASSERT_FALSE(std::filesystem::exists(changing.remove));
        EXPECT_EQ(currentOf(v), listed[4]);
        EXPECT_EQ(v.effectName(), listed[4]);
        changing.remove.clear();
    }
}

// The current preset's own file removed by another program: once the list is read again (the browser's menu reads it
// as it opens) no entry is current (the menus of the browser and then of the menu button grey "Delete Preset" and
// "Rename Preset" and tick nothing), the name field keeps the effect's preset name, and next and previous step from where the file stood in browse order (categories first, whatever the order
// of the listing): next to the file after it, previous to the one before it, wrapping at the ends. The current file
// lies in a category, or at the top level beside one, or shares its name with a file of another category, which does
// not become current in its place.
TEST_F(PresetFolderChangesTest, TheCurrentPresetRemovedLeavesNoneCurrentAndItsPlace)
{
    const struct {
        const char* what;
        std::vector<std::string> files;
        int chosen; // its position in browse order
    } layouts[] = {
        {"in a category", {"A/a1", "A/a2", "A/a3", "B/b1", "B/b2", "B/b3"}, 3},
        {"first at the top level", {"C/c1", "C/c2", "t1", "t2", "t3"}, 2},
        {"amid the top level", {"C/c1", "C/c2", "t1", "t2", "t3"}, 3},
        {"last", {"C/c1", "C/c2", "t1", "t2", "t3"}, 4},
        {"first", {"C/c1", "C/c2", "t1", "t2", "t3"}, 0},
        // Listings that give the files in the order they were made list these before the category.
        {"first at the top level, made before the category", {"t1", "t2", "t3", "C/c1", "C/c2"}, 2},
        {"first, made after the top level", {"t1", "t2", "t3", "C/c1", "C/c2"}, 0},
        {"of a name another category holds too", {"Mastering/Warm", "Mixing/Warm"}, 1},
    };
    for (const ViewOnFolder& v : views()) {
        for (const auto& layout : layouts) {
            for (const bool forward : {true, false}) {
                SCOPED_TRACE(std::string(v.what) + ", " + layout.what + (forward ? ", next" : ", previous"));
                std::filesystem::remove_all(under(v.folder));
                for (const std::string& name : layout.files)
                    writePreset(v.folder + "/" + name + ".fxp", v.mode, v.band);
                v.manager->rescan();
                std::vector<std::string> order; // names in browse order
                for (int i : v.view->buildBrowseOrder())
                    order.push_back(v.manager->getEntry(i)->name);
                const int count = static_cast<int>(order.size());
                ASSERT_EQ(count, static_cast<int>(layout.files.size()));
                // Chosen with next, from no current preset.
                v.manager->selectPreset(nullptr, true);
                for (int k = 0; k <= layout.chosen; ++k)
                    click(v.view->getNextButton());
                const std::string current = order[static_cast<size_t>(layout.chosen)];
                ASSERT_EQ(currentOf(v), current);
                ToolkitTest::pumpUi();
                EXPECT_EQ(fieldText(v), current);
                const CPresetManager::PresetEntry* chosen = v.manager->getCurrentEntry();
                const std::string file = (chosen->hasCategory ? chosen->category + "/" : "") + current;
                ASSERT_TRUE(std::filesystem::remove(under(v.folder + "/" + file + ".fxp")));

                const bool whole = v.band < 0;
                // The menu button first: it does not list the folder, so nothing has read the list since the removal.
                for (const bool inMenuButton : whole ? std::vector<bool>{true, false} : std::vector<bool>{false}) {
                    SCOPED_TRACE(inMenuButton ? "menu button" : "browser");
                    menus.answerCancel();
                    if (inMenuButton)
                        clickMemorySwitch();
                    else
                        click(v.view->getMenuButton());
                    const PlatMenu menu = lastMenu();
                    ASSERT_GE(menu.items.size(), 5u);
                    EXPECT_EQ(titles(menu.items)[3], "Delete Preset!");
                    EXPECT_EQ(titles(menu.items)[4], "Rename Preset!");
                    for (const PlatMenuItem& item : menu.items) {
                        EXPECT_FALSE(item.checked) << item.title;
                        for (const PlatMenuItem& inner : item.submenu)
                            EXPECT_FALSE(inner.checked) << inner.title;
                    }
                }
                ToolkitTest::pumpUi();
                EXPECT_EQ(currentOf(v), "(none)");
                EXPECT_EQ(v.effectName(), current);
                EXPECT_EQ(fieldText(v), current);
                EXPECT_EQ(boxes->count(), 0);

                click(forward ? v.view->getNextButton() : v.view->getPreviousButton());
                const int expected = (layout.chosen + (forward ? 1 : count - 1)) % count;
                EXPECT_EQ(currentOf(v), order[static_cast<size_t>(expected)]);
                EXPECT_EQ(v.effectName(), currentOf(v));
            }
        }
    }
}

// ---- The menu button ----

TEST_F(PresetViewsTest, MemorySwitchMenu)
{
    buildTopBar();
    EXPECT_EQ(memorySwitch->getMouseableArea(), CViewRect(274, 6, 339, 33));
    EXPECT_TRUE(memorySwitch->isTypeOf("CControl"));
    EXPECT_FALSE(memorySwitch->isTypeOf("CPresetBrowser"));
    menus.answerCancel();
    clickMemorySwitch();
    ASSERT_EQ(menus.requests().size(), 1u);
    EXPECT_EQ(titles(lastMenu().items),
              (std::vector<std::string>{"Save Preset", "Save Preset as...", "-", "Delete Preset!", "Rename Preset!",
                                        "-", "Restore Factory Presets", "Init Preset"}));
    // Below the mouse area's left corner.
    EXPECT_EQ(menus.requests().back().where.x, 274);
    EXPECT_EQ(menus.requests().back().where.y, 33);
    EXPECT_FALSE(memorySwitch->isMenuOpen());
    // A right press does nothing.
    ToolkitTest::press(window(), 280, 10, kPlatButtonRight);
    ToolkitTest::release(window(), 280, 10, kPlatButtonRight);
    EXPECT_EQ(menus.requests().size(), 1u);
}

// "Save Preset" of the menu button: a new name goes into the folder and becomes current; the current preset's
// name overwrites its file in place after the question; a declined overwrite makes nothing current; an empty
// name is refused.
TEST_F(PresetViewsTest, MemorySwitchSaves)
{
    buildTopBar();
    wholePresets({{"Cat/Here.fxp", -2}, {"Taken.fxp", -3}});
    effect->setPresetName("Brand New");
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();
    EXPECT_TRUE(exists("Presets/Brand New.fxp"));
    EXPECT_EQ(currentName(), "Brand New");

    // Chosen in the browser: loaded, named and current.
    menus.answerPath({"Cat", "1 - Here"});
    click(browser->getMenuButton());
    ASSERT_EQ(currentName(), "Here");
    ASSERT_EQ(effectName(), "Here");
    const auto old = TestSupport::readBytes(under("Presets/Cat/Here.fxp"));
    setParam(*effect, kThreshold1, -20.0f);
    boxes->yes();
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();
    EXPECT_EQ(boxes->last().caption, "Preset Exists");
    EXPECT_NE(TestSupport::readBytes(under("Presets/Cat/Here.fxp")), old);
    EXPECT_FALSE(exists("Presets/Here.fxp"));
    EXPECT_EQ(currentName(), "Here");

    // "Taken" exists directly in the folder: declined, nothing becomes current and nothing is written.
    effect->setPresetName("Taken");
    const auto taken = TestSupport::readBytes(under("Presets/Taken.fxp"));
    boxes->no();
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();
    EXPECT_EQ(currentName(), "(none)");
    EXPECT_EQ(TestSupport::readBytes(under("Presets/Taken.fxp")), taken);

    effect->setPresetName("");
    const int shown = boxes->count();
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();
    EXPECT_FALSE(exists("Presets/.fxp"));
    EXPECT_EQ(boxes->count(), shown + 1);
    EXPECT_EQ(boxes->last().caption, "Save Preset");
    EXPECT_EQ(currentName(), "(none)");
}

TEST_F(PresetViewsTest, MemorySwitchSaveAs)
{
    buildTopBar();
    const struct {
        std::string chosen;
        std::string written;
    } cases[] = {{sandbox.temp().file("plain"), sandbox.temp().file("plain.fxp")},
                 {sandbox.temp().file("upper.FXP"), sandbox.temp().file("upper.FXP")}};
    for (const auto& c : cases) {
        dialogs.answerPaths({c.chosen});
        menus.answerPath({"Save Preset as..."});
        clickMemorySwitch();
        EXPECT_TRUE(std::filesystem::exists(c.written)) << c.written;
    }
    // The dialog keeps its own title and offers the preset type once each time.
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[1].title, "");
    EXPECT_EQ(dialogs.requests()[1].filters.size(), 1u);
    // A file saved outside the folder is written but not current.
    EXPECT_EQ(manager().getCurrentIndex(), -1);
    // Inside the folder it becomes current.
    dialogs.answerPaths({under("Presets/Dialog")});
    menus.answerPath({"Save Preset as..."});
    clickMemorySwitch();
    EXPECT_EQ(currentName(), "Dialog");
    // Cancelled: nothing.
    dialogs.answerCancel();
    menus.answerPath({"Save Preset as..."});
    clickMemorySwitch();
    EXPECT_EQ(currentName(), "Dialog");
}

TEST_F(PresetViewsTest, MemorySwitchDeleteRenameInit)
{
    buildTopBar();
    wholePresets({{"One.fxp", -1}, {"Two.fxp", -2}});
    manager().loadPreset(indexOf("Two"));
    boxes->yes();
    menus.answerPath({"Delete Preset"});
    clickMemorySwitch();
    EXPECT_FALSE(exists("Presets/Two.fxp"));
    EXPECT_EQ(currentName(), "One");
    EXPECT_EQ(param(*effect, kThreshold1), -1.0f);

    // Rename through the menu button: the committed name, beside the current file.
    menus.answerPath({"Rename Preset"});
    clickMemorySwitch();
    EXPECT_TRUE(memorySwitch->isRenamePending());
    PlatTextField* field = PlatTextField::focusedField();
    ASSERT_NE(field, nullptr);
    field->type("Renamed");
    field->pressKey(kPlatKeyReturn);
    EXPECT_FALSE(memorySwitch->isRenamePending());
    EXPECT_TRUE(exists("Presets/Renamed.fxp"));
    EXPECT_TRUE(exists("Presets/One.fxp"));

    setParam(*effect, kThreshold1, -30.0f);
    menus.answerPath({"Init Preset"});
    clickMemorySwitch();
    EXPECT_EQ(param(*effect, kThreshold1), 0.0f);
    EXPECT_EQ(effectName(), "Init Preset");
}

// The factory restore writes the archive's preset set under the content root (folders made, files of the same
// names replaced, other files left) and loads the first preset of the list as it stood before; declined it does
// nothing; into an empty folder it loads nothing.
TEST_F(PresetViewsTest, RestoreFactoryPresets)
{
    buildTopBar();
    // The archive's preset files, relative to the content root.
    const std::vector<std::string> files = factoryPresetFiles();
    const std::set<std::string> factory(files.begin(), files.end());
    ASSERT_GT(factory.size(), 40u);
    ASSERT_TRUE(factory.count("Presets/Init Preset.fxp"));

    // Declined.
    boxes->no();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    ASSERT_EQ(boxes->count("Warning!"), 1);
    EXPECT_EQ(boxes->last().text, "Restoring Factory Presets will overwrite all Presets with the same name. (Also "
                                  "DPC and Compressor Presets).\nContinue?");
    EXPECT_TRUE(presetFiles("Presets").empty());

    // Into empty folders: everything written, nothing loaded.
    setParam(*effect, kThreshold1, -33.0f);
    boxes->yes();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    std::set<std::string> written;
    for (const char* folder : {"Presets", "comps", "dpc"})
        for (const std::string& f : presetFiles(folder))
            written.insert(std::string(folder) + "/" + f);
    EXPECT_EQ(written, factory);
    EXPECT_EQ(param(*effect, kThreshold1), -33.0f);

    // Again over a changed factory file and a file of the user's: the factory file is restored, the user's stays,
    // and the first listed preset is loaded.
    TestSupport::writeBytes(under("Presets/Init Preset.fxp"), {1, 2, 3});
    writePreset("Presets/Mine.fxp");
    manager().rescan();
    const std::string first = manager().getEntry(0)->name;
    boxes->yes();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    EXPECT_GT(TestSupport::readBytes(under("Presets/Init Preset.fxp")).size(), 60u);
    EXPECT_TRUE(exists("Presets/Mine.fxp"));
    EXPECT_EQ(currentName(), first);

    // Files it cannot write (a file stands where a category folder must go) are reported, the rest written.
    std::string category;
    for (const std::string& f : factory)
        if (f.rfind("dpc/", 0) == 0 && f.find('/', 4) != std::string::npos)
            category = f.substr(0, f.find('/', 4));
    ASSERT_FALSE(category.empty());
    std::filesystem::remove_all(under(category));
    TestSupport::writeBytes(under(category), {0});
    std::filesystem::remove(under("Presets/Init Preset.fxp"));
    boxes->yes();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    ASSERT_EQ(boxes->count("Restore Factory Presets"), 1);
    EXPECT_NE(boxes->last().text.find(category + "/"), std::string::npos) << boxes->last().text;
    EXPECT_TRUE(exists("Presets/Init Preset.fxp"));
}

// The restore's writing step refuses names that would leave the content root and reports files it cannot write.
TEST_F(PresetViewsTest, FactoryRestoreStaysInsideTheRoot)
{
    const std::string archivePath = sandbox.temp().file("hostile.res");
    {
        Norix::CResourceArchive2 builder(nullptr, 0);
        const char bytes[] = "preset";
        for (const char* name : {"presets/Presets/Good.fxp", "presets/../Escaped.fxp", "presets//etc/Abs.fxp",
                                 "presets/dpc/../../Up.fxp", "presets/Presets/Blocked/Inner.fxp", "other/x.fxp"})
            ASSERT_TRUE(builder.addData(bytes, sizeof(bytes), name));
        ASSERT_TRUE(builder.writeArchive(archivePath.c_str(), false));
    }
    // A file where a folder must go makes one write fail.
    TestSupport::writeBytes(under("Presets/Blocked"), {0});
    const std::vector<unsigned char> blob = TestSupport::readBytes(archivePath);
    Norix::openResourceArchive(blob.data(), static_cast<int>(blob.size()));
    const std::vector<FactoryWriteFailure> failed = writeFactoryPresets(root());
    Norix::closeResourceArchive();
    EXPECT_TRUE(exists("Presets/Good.fxp"));
    EXPECT_FALSE(std::filesystem::exists(root() + "../Escaped.fxp"));
    EXPECT_FALSE(std::filesystem::exists(root() + "../Up.fxp"));
    EXPECT_FALSE(std::filesystem::exists("/etc/Abs.fxp"));
    EXPECT_FALSE(exists("x.fxp"));
    EXPECT_EQ(failed.size(), 4u);
}

// The restore follows the user's own symbolic links below the content root as every save does: a category folder
// linked elsewhere is restored into where it leads, and a preset file linked elsewhere is replaced by the factory
// file, the file it led to kept. A content root that is itself a link (a preset folder the user keeps elsewhere on
// purpose) is restored into as any other, and one removed while the editor was open is made again.
TEST_F(PresetViewsTest, FactoryRestoreFollowsTheUsersOwnLinks)
{
    namespace fs = std::filesystem;
    buildTopBar();
    const std::vector<std::string> factory = factoryPresetFiles();
    const std::string linkedFile = "Presets/Init Preset.fxp";
    ASSERT_NE(std::find(factory.begin(), factory.end(), linkedFile), factory.end());
    std::set<std::string> mastering;
    for (const std::string& f : factory)
        if (f.rfind("Presets/Mastering/", 0) == 0)
            mastering.insert(f.substr(strlen("Presets/Mastering/")));
    ASSERT_EQ(mastering.size(), 4u);

    const std::string elsewhere = sandbox.temp().file("elsewhere");
    fs::create_directories(elsewhere);
    TestSupport::writeBytes(elsewhere + "/kept.fxp", {7});
    fs::create_directories(under("Presets"));
    fs::create_directory_symlink(elsewhere, under("Presets/Mastering"));
    fs::create_symlink(elsewhere + "/kept.fxp", under(linkedFile));
    boxes->yes();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    EXPECT_EQ(boxes->count("Restore Factory Presets"), 0);
    std::set<std::string> reached;
    for (const auto& e : fs::directory_iterator(elsewhere))
        reached.insert(e.path().filename().string());
    mastering.insert("kept.fxp");
    EXPECT_EQ(reached, mastering);
    EXPECT_EQ(TestSupport::readBytes(elsewhere + "/kept.fxp"), (std::vector<unsigned char>{7}));
    EXPECT_TRUE(fs::is_symlink(under("Presets/Mastering")));
    EXPECT_FALSE(fs::is_symlink(under(linkedFile)));
    for (const std::string& f : factory)
        EXPECT_TRUE(fs::is_regular_file(under(f))) << f;

    // The whole preset folder reached through a link, and then removed while the editor is open.
    const std::string real = sandbox.temp().file("real presets");
    const std::string link = sandbox.temp().file("linked presets");
    fs::create_directories(real);
    fs::create_directory_symlink(real, link);
    const std::string removed = sandbox.temp().file("removed/presets");
    for (const std::string& folder : {link, removed}) {
        SCOPED_TRACE(folder);
        effect->setPresetFolder(folder.c_str());
        fs::remove_all(sandbox.temp().file("removed"));
        boxes->yes();
        menus.answerPath({"Restore Factory Presets"});
        clickMemorySwitch();
        EXPECT_EQ(boxes->count("Restore Factory Presets"), 0);
        for (const std::string& f : factory)
            EXPECT_TRUE(fs::is_regular_file((folder == link ? real : folder) + "/" + f)) << f;
    }
}

// The restore writes nothing through a symbolic link below the content root that someone else made, as the kernel's
// protected-symlinks rule decides: a category folder and a preset file linked elsewhere by another user are refused
// and reported (the box names the link that refused the first of them and says which links are followed), the rest
// is written; a link made by the owner of the folder that holds it is followed. The links are given to other users
// with lchown, which only root may do.
TEST_F(PresetViewsTest, FactoryRestoreRefusesLinksSomeoneElseMade)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kOwner = 4711;
    constexpr uid_t kStranger = 4712;
    buildTopBar();
    const std::vector<std::string> factory = factoryPresetFiles();
    const std::string linkedFile = "Presets/Init Preset.fxp";
    std::vector<std::string> refused;
    std::set<std::string> followed;
    for (const std::string& f : factory) {
        if (f.rfind("Presets/Mastering/", 0) == 0 || f == linkedFile)
            refused.push_back(f);
        if (f.rfind("dpc/Pump/", 0) == 0)
            followed.insert(f.substr(strlen("dpc/Pump/")));
    }
    ASSERT_EQ(refused.size(), 5u);
    ASSERT_EQ(followed.size(), 4u);

    const std::string elsewhere = sandbox.temp().file("elsewhere");
    const std::string owners = sandbox.temp().file("owners");
    fs::create_directories(elsewhere);
    fs::create_directories(owners);
    TestSupport::writeBytes(elsewhere + "/kept.fxp", {7});
    fs::create_directories(under("Presets"));
    fs::create_directories(under("dpc"));
    ASSERT_EQ(chown(under("dpc").c_str(), kOwner, kOwner), 0);
    fs::create_directory_symlink(elsewhere, under("Presets/Mastering"));
    fs::create_symlink(elsewhere + "/kept.fxp", under(linkedFile));
    fs::create_directory_symlink(owners, under("dpc/Pump"));
    ASSERT_EQ(lchown(under("Presets/Mastering").c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(lchown(under(linkedFile).c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(lchown(under("dpc/Pump").c_str(), kOwner, kOwner), 0);
    boxes->yes();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    ASSERT_EQ(boxes->count("Restore Factory Presets"), 1);
    // The box names the link that refused the first of them.
    const std::string firstLink = refused.front() == linkedFile ? linkedFile : "Presets/Mastering";
    EXPECT_EQ(boxes->last().text, "5 factory preset files could not be written, the first through the symbolic "
                                  "link:\n" + under(firstLink) +
                                      "\n\nA symbolic link below the preset folder is followed only when it belongs "
                                      "to this user, to root or to the owner of the folder that holds it.");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    EXPECT_EQ(TestSupport::readBytes(elsewhere + "/kept.fxp"), (std::vector<unsigned char>{7}));
    EXPECT_TRUE(fs::is_symlink(under("Presets/Mastering")));
    EXPECT_TRUE(fs::is_symlink(under(linkedFile)));
    std::set<std::string> reached;
    for (const auto& e : fs::directory_iterator(owners))
        reached.insert(e.path().filename().string());
    EXPECT_EQ(reached, followed);
    for (const std::string& f : factory) {
        if (std::find(refused.begin(), refused.end(), f) == refused.end()) {
            EXPECT_TRUE(fs::is_regular_file(under(f))) << f;
        }
    }
}

namespace {

// Every file below a folder, by its path relative to it, with its bytes.
std::map<std::string, std::vector<unsigned char>> filesBelow(const std::string& folder)
{
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), folder).string()] = TestSupport::readBytes(e.path().string());
    return files;
}

} // namespace

// In a shared preset folder (sticky, open to all) another user planted the links "Presets" and "dpc", leading to
// folders of his. Every save below them (the menu button's and the browser's under the typed name, the dialog's
// choice there, a band's DPC save), the rename, the delete and the factory restore are refused: the box names the
// planted link and says which links are followed, and nothing is written or removed where the links lead. The
// user's own link "comps" is saved and restored through. The links are given to uid 65534 with lchown, which only root may do.
TEST_F(PresetViewsTest, SavesRenamesAndDeletesRefuseLinksSomeoneElsePlanted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kNobody = 65534;
    writePreset("Presets/Victim.fxp");
    writePreset("dpc/Pulse.fxp", 3, 1);
    writePreset("comps/Punch.fxp", 2, 1);
    const std::string theirs = moveAwayAndLink("Presets", "theirs");
    const std::string theirsDpc = moveAwayAndLink("dpc", "theirs-dpc");
    const std::string mine = moveAwayAndLink("comps", "my comps");
    for (const char* planted : {"Presets", "dpc"})
        ASSERT_EQ(lchown(under(planted).c_str(), kNobody, kNobody), 0) << planted;
    fs::permissions(under(""), fs::perms::all | fs::perms::sticky_bit);
    const auto theirsBefore = filesBelow(theirs);
    const auto theirsDpcBefore = filesBelow(theirsDpc);
    buildTopBar();
    CPresetBrowser* comp = makeBandBrowser(kBrowserComp, 1);
    CPresetBrowser* dpc = makeBandBrowser(kBrowserDpc, 2);
    manager().rescan();
    ASSERT_GE(indexOf("Victim"), 0);

    const std::string note = "\n\nA symbolic link below the preset folder is followed only when it belongs to this "
                             "user, to root or to the owner of the folder that holds it.";
    const std::string refusedSave = "The preset could not be written through the symbolic link:\n" + under("Presets") +
                                    note;
    auto expectBox = [this](const std::string& caption, const std::string& text) {
        ASSERT_GT(boxes->count(), 0);
        EXPECT_EQ(boxes->last().caption, caption);
        EXPECT_EQ(boxes->last().text, text);
        boxes->shown.clear();
    };
    {
        SCOPED_TRACE("rename");
        manager().loadPreset(indexOf("Victim"));
        menus.answerPath({"Rename Preset"});
        clickMemorySwitch();
        PlatTextField* field = PlatTextField::focusedField();
        ASSERT_NE(field, nullptr);
        field->type("Renamed");
        field->pressKey(kPlatKeyReturn);
        expectBox("Save Preset", refusedSave);
    }
    {
        SCOPED_TRACE("delete");
        manager().loadPreset(indexOf("Victim"));
        boxes->yes();
        menus.answerPath({"Delete Preset"});
        clickMemorySwitch();
        expectBox("Delete Preset",
                  "The preset could not be deleted through the symbolic link:\n" + under("Presets") + note);
    }
    effect->setPresetName("New");
    for (const bool inBrowser : {false, true}) {
        SCOPED_TRACE(inBrowser ? "browser" : "menu button");
        menus.answerPath({"Save Preset"});
        if (inBrowser)
            click(browser->getMenuButton());
        else
            clickMemorySwitch();
        expectBox("Save Preset", refusedSave);
    }
    {
        SCOPED_TRACE("dialog");
        dialogs.answerPaths({under("Presets/Dialog")});
        menus.answerPath({"Save Preset as..."});
        clickMemorySwitch();
        expectBox("Save Preset", refusedSave);
    }
    {
        SCOPED_TRACE("band DPC");
        effect->setBandDpcPresetName(2, "Pattern");
        menus.answerPath({"Save Preset"});
        click(dpc->getMenuButton());
        expectBox("Save Preset", "The preset could not be written through the symbolic link:\n" + under("dpc") + note);
    }
    // The user's own link is followed.
    effect->setBandCompPresetName(1, "Own");
    menus.answerPath({"Save Preset"});
    click(comp->getMenuButton());
    EXPECT_EQ(boxes->count(), 0) << boxes->last().caption << ": " << boxes->last().text;
    EXPECT_TRUE(fs::is_regular_file(mine + "/Own.fxp"));
    {
        SCOPED_TRACE("factory restore");
        int refused = 0;
        std::string firstLink;
        for (const std::string& f : factoryPresetFiles()) {
            const std::string top = f.substr(0, f.find('/'));
            if (top == "Presets" || top == "dpc") {
                ++refused;
                if (firstLink.empty())
                    firstLink = top;
            }
        }
        ASSERT_GT(refused, 1);
        boxes->yes();
        menus.answerPath({"Restore Factory Presets"});
        clickMemorySwitch();
        expectBox("Restore Factory Presets", std::to_string(refused) + " factory preset files could not be written, "
                                             "the first through the symbolic link:\n" + under(firstLink) + note);
    }

    EXPECT_EQ(filesBelow(theirs), theirsBefore);
    EXPECT_EQ(filesBelow(theirsDpc), theirsDpcBefore);
    for (const char* planted : {"Presets", "dpc", "comps"})
        EXPECT_TRUE(fs::is_symlink(under(planted))) << planted;
}

// Whether a dialog's choice lies in the preset folder is decided by the folders, not by how the path spells them.
// The content root is reached through a link, as the effect knows it; "Save Preset as..." answered with the
// folder's real path, or through another link to it, goes through the link rule as the effect's own spelling does:
// the whole presets' folder, a link someone else planted (uid 65534's, lchown, which only root may do), is refused
// and named as the walk from the content root meets it, and nothing reaches the folder behind it; the user's own
// link ("comps") is written through.
TEST_F(PresetViewsTest, SaveAsWithAnotherSpellingOfThePresetFolderKeepsTheLinkRule)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kNobody = 65534;
    writePreset("Presets/Victim.fxp");
    writePreset("comps/Punch.fxp", 2, 1);
    const std::string real = fs::path(root()).parent_path().string();
    const std::string theirs = moveAwayAndLink("Presets", "theirs");
    const std::string mine = moveAwayAndLink("comps", "my comps");
    ASSERT_EQ(lchown(under("Presets").c_str(), kNobody, kNobody), 0);
    fs::permissions(real, fs::perms::all | fs::perms::sticky_bit);
    const std::string linked = sandbox.temp().file("linked root");
    const std::string another = sandbox.temp().file("another link");
    fs::create_directory_symlink(real, linked);
    fs::create_directory_symlink(real, another);
    effect->setPresetFolder(linked.c_str());
    const auto theirsBefore = filesBelow(theirs);
    buildTopBar();
    effect->setPresetName("New");

    const std::string refused = "The preset could not be written through the symbolic link:\n" + linked +
                                "/Presets\n\nA symbolic link below the preset folder is followed only when it "
                                "belongs to this user, to root or to the owner of the folder that holds it.";
    for (const std::string& spelled : {real, another, linked}) {
        SCOPED_TRACE(spelled);
        boxes->shown.clear();
        dialogs.answerPaths({spelled + "/Presets/Dialog"});
        menus.answerPath({"Save Preset as..."});
        clickMemorySwitch();
        EXPECT_EQ(boxes->count(), 1);
        if (boxes->count() > 0) {
            EXPECT_EQ(boxes->last().caption, "Save Preset");
            EXPECT_EQ(boxes->last().text, refused);
        }
    }
    EXPECT_EQ(filesBelow(theirs), theirsBefore);
    EXPECT_FALSE(fs::exists(theirs + "/Dialog.fxp"));

    boxes->shown.clear();
    dialogs.answerPaths({real + "/comps/Dialog"});
    menus.answerPath({"Save Preset as..."});
    clickMemorySwitch();
    EXPECT_EQ(boxes->count(), 0) << boxes->last().caption << ": " << boxes->last().text;
    EXPECT_TRUE(fs::is_regular_file(mine + "/Dialog.fxp"));
    EXPECT_TRUE(fs::is_symlink(under("Presets")));
}

// A save into a preset folder removed while the editor is open says that the preset folder no longer exists and how
// to get it back, whether the whole folder went (the rename, a save under a new name) or the whole presets' folder
// in it; nothing is made by the save. A factory restore makes it again, and the save then goes through.
TEST_F(PresetViewsTest, SaveIntoARemovedPresetFolderSaysHowToGetItBack)
{
    namespace fs = std::filesystem;
    buildTopBar();
    wholePresets({{"Old.fxp", -1}});
    const std::string advice = "\nMake it again with \"Restore Factory Presets\" in the preset menu, or choose "
                               "another one with \"Change\" at \"Preset Folder\" on the SYSTEM page.";
    const std::string contentRoot = root().substr(0, root().size() - 1);
    auto expectBox = [this](const std::string& file, const std::string& folder, const std::string& after) {
        ASSERT_EQ(boxes->count(), 1);
        EXPECT_EQ(boxes->last().caption, "Save Preset");
        EXPECT_EQ(boxes->last().text, "The preset could not be written:\n" + under(file) +
                                          "\n\nThe preset folder no longer exists:\n" + folder + after);
        boxes->shown.clear();
    };
    {
        SCOPED_TRACE("rename");
        manager().loadPreset(indexOf("Old"));
        menus.answerPath({"Rename Preset"});
        clickMemorySwitch();
        PlatTextField* field = PlatTextField::focusedField();
        ASSERT_NE(field, nullptr);
        // Removed while the new name is typed (removed before, the current file is gone and Rename is greyed).
        fs::remove_all(root());
        field->type("Renamed");
        field->pressKey(kPlatKeyReturn);
        expectBox("Presets/Renamed.fxp", contentRoot, advice);
    }
    {
        SCOPED_TRACE("save");
        fs::remove_all(root());
        effect->setPresetName("New");
        menus.answerPath({"Save Preset"});
        clickMemorySwitch();
        expectBox("Presets/New.fxp", contentRoot, advice);
        EXPECT_FALSE(fs::exists(root()));
    }
    {
        SCOPED_TRACE("presets' folder");
        fs::create_directories(under("comps"));
        menus.answerPath({"Save Preset"});
        clickMemorySwitch();
        expectBox("Presets/New.fxp", under("Presets"), advice);
        EXPECT_FALSE(fs::exists(under("Presets")));
    }
    boxes->yes();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    effect->setPresetName("New");
    boxes->shown.clear();
    menus.answerPath({"Save Preset"});
    clickMemorySwitch();
    EXPECT_EQ(boxes->count(), 0);
    EXPECT_TRUE(exists("Presets/New.fxp"));
}

// A factory file the restore cannot write because the user's own link to a folder stands at its place: the box
// names that file and says why; the link and the folder it leads to stay as they were, and the rest is written.
TEST_F(PresetViewsTest, FactoryRestoreSaysALinkToAFolderStandsAtAFilesPlace)
{
    namespace fs = std::filesystem;
    buildTopBar();
    const std::string linked = "Presets/Init Preset.fxp";
    const std::string folder = sandbox.temp().file("a folder");
    fs::create_directories(folder);
    fs::create_directories(under("Presets"));
    fs::create_directory_symlink(folder, under(linked));
    boxes->yes();
    menus.answerPath({"Restore Factory Presets"});
    clickMemorySwitch();
    ASSERT_EQ(boxes->count("Restore Factory Presets"), 1);
    EXPECT_EQ(boxes->last().text, "1 factory preset file could not be written:\n" + under(linked) +
                                      "\n\nA symbolic link to a folder stands at its place.");
    EXPECT_TRUE(fs::is_symlink(under(linked)));
    EXPECT_TRUE(fs::is_empty(folder));
    for (const std::string& f : factoryPresetFiles()) {
        if (f != linked) {
            EXPECT_TRUE(fs::is_regular_file(under(f))) << f;
        }
    }
}

// Drawn continuously, the lit form fades in while the menu is open and out after it closed, 2 units per ms.
TEST_F(PresetViewsTest, MemorySwitchHighlightFades)
{
    buildTopBar();
    // A menu that stays open for a while: the native menu's loop keeps the UI's timers running.
    struct SlowMenu : PlatMenuPresenter {
        CMemorySwitch* button = nullptr;
        CFrame* frame = nullptr;
        std::vector<float> seen;
        int track(const PlatMenuRequest&) override
        {
            for (int i = 0; i < 8; ++i) {
                frame->setDirty(true);
                ToolkitTest::pumpUi(25); // one idle tick each
                seen.push_back(button->getHighlight());
            }
            return kPlatMenuCancel;
        }
    } slow;
    slow.button = memorySwitch;
    slow.frame = frame;
    PlatMenuPresenterScope scope(&slow);
    clickMemorySwitch();
    // 2 units per millisecond: 50 per tick of 25 ms, full after 128 ms.
    const std::vector<float> rising = {50, 100, 150, 200, 250, 255, 255, 255};
    EXPECT_EQ(slow.seen, rising);
    // Closed, it fades out by its own redraws (nothing else marks the frame dirty).
    std::vector<float> falling;
    for (int i = 0; i < 7; ++i) {
        ToolkitTest::pumpUi(25);
        falling.push_back(memorySwitch->getHighlight());
    }
    EXPECT_EQ(falling, (std::vector<float>{205, 155, 105, 55, 5, 0, 0}));
}

// A host loads states on its own thread while the UI thread idles: the browser and the menu button take the
// name's change on the UI thread (the current preset is cleared there), never on the host's.
class ConcurrentPresetViews : public PresetViewsTest {};

TEST_F(ConcurrentPresetViews, HostStateLoadsReachTheBrowserOnTheUiThread)
{
    // Name field left out: the effect's name text is the host's to write while it loads.
    CPresetBrowser::CInfo b;
    b.rect = CViewRect(75, 10, 267, 31);
    b.effect = effect.get();
    b.manager = &manager();
    b.watchedName = &effect->getPresetNameProperty();
    b.kind = kBrowserFull;
    editor()->createView(&b, nullptr);
    wholePresets({{"One.fxp", -1}});
    manager().loadPreset(0);
    void* data = nullptr;
    const int size = effect->getChunk(&data);
    const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 20; ++i)
            effect->setChunk(state.data(), size);
        done = true;
    });
    while (!done.load())
        ToolkitTest::pumpUi();
    host.join();
    ToolkitTest::pumpUi();
    EXPECT_EQ(manager().getCurrentIndex(), -1);
}

// A sheet for a person to look at: the editor's background with the top bar's preset views and covers over two
// band panels (band 1 off: the whole panel dimmed; band 2 with its compressor off: its upper section dimmed).
TEST_F(PresetViewsTest, SheetForTheEye)
{
    buildTopBar();
    auto bandOff = std::make_unique<Norix::CProperty>();
    auto bandOn = std::make_unique<Norix::CProperty>();
    bandOn->setValue(1.0f);
    auto compOff = std::make_unique<Norix::CProperty>();
    CBlackoutControl::CInfo whole;
    whole.rect = CViewRect(4, 312, 210, 684);
    whole.enableProperty = bandOff.get();
    whole.panelMode = true;
    editor()->createView(&whole, nullptr);
    CBlackoutControl::CInfo section;
    section.rect = CViewRect(213, 312, 419, 428);
    section.enableProperty = bandOn.get();
    section.sectionProperty = compOff.get();
    editor()->createView(&section, nullptr);
    ToolkitTest::pumpUi();
    ToolkitTest::pumpUi();
    const PlatSurface& surface = window()->getSurface();
    const std::string path = ToolkitTest::saveSurface(surface, "editor-object.png");
    EXPECT_FALSE(path.empty());
    // Dimmed inside the covers, untouched beside them: the same background pixel darker by 90/255.
    const CRgba inside = ToolkitTest::surfacePixel(surface, 100, 600);
    CPngBitmap* background = CMBCEditor::getSharedBitmap(CMBCEditor::kBackgroundBitmap);
    const unsigned char* px = background->getImage().firstRow + 600 * background->getImage().stride + 100 * 4;
    EXPECT_NEAR(inside.red, px[2] * 165 / 255, 1);
    EXPECT_NEAR(inside.green, px[1] * 165 / 255, 1);
    frame->removeAll();
}
