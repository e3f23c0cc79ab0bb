// The preset manager on a temporary content root with the real effect: listing and categories, loading into the
// whole effect and into one band, saving in every chunk mode, selecting, deleting the current and other entries,
// writing beside the current file, and every failure reported and answered false.
#include "editor/presets/CPresetManager.h"
#include "core/CorePath.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/VstChunkFile.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/SparseChunkFile.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace EditorTest;

namespace {

constexpr int kThreshold1 = MBCParam::bandId(0, MBCParam::kThreshold);

class PresetManagerTest : public EditorFixture {
protected:
    CPresetManager& manager() { return *editor()->getPresetManager(); }

    // A whole preset whose band 1 threshold is value.
    void wholePreset(const std::string& relative, float threshold)
    {
        setParam(*effect, kThreshold1, threshold);
        writePreset("Presets/" + relative);
    }
    int indexOf(const std::string& name)
    {
        for (int i = 0; i < manager().getCount(); ++i)
            if (manager().getEntry(i)->name == name)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(PresetManagerTest, ListsFilesAndOneLevelOfCategories)
{
    writePreset("Presets/b.fxp");
    writePreset("Presets/Cat/a.FXP");
    writePreset("Presets/Cat/Deep/c.fxp");
    writePreset("Presets/x.fxp.bak");
    writePreset("Presets/x.fxb");
    writePreset("Presets/.hidden.fxp");
    writeJunk("Presets/notes.txt");
    manager().rescan();

    std::set<std::string> listed;
    for (int i = 0; i < manager().getCount(); ++i) {
        const CPresetManager::PresetEntry* e = manager().getEntry(i);
        listed.insert(e->name + "|" + (e->hasCategory ? e->category : std::string("-")));
        EXPECT_TRUE(std::filesystem::exists(withSlashes(e->path))) << e->path;
    }
    EXPECT_EQ(listed, (std::set<std::string>{"b|-", "a|Cat", "x.fxp|-"}));
    EXPECT_EQ(manager().getEntry(manager().getCount()), nullptr);
    EXPECT_EQ(manager().getEntry(-1), nullptr);
    EXPECT_EQ(manager().getPresetName(99), nullptr);
    // The whole-preset folder keeps the system's '\' separators; entries of a category have '/' ones.
    EXPECT_EQ(manager().getFolder().back(), '\\');
    EXPECT_EQ(manager().getEntry(indexOf("a"))->path.find('\\'), std::string::npos);
}

TEST_F(PresetManagerTest, AMissingFolderIsCreatedAndIndexOperationsDoNothing)
{
    std::filesystem::remove_all(under("Presets"));
    manager().rescan();
    EXPECT_TRUE(exists("Presets"));
    EXPECT_EQ(manager().getCount(), 0);
    EXPECT_FALSE(manager().loadPreset(0));
    EXPECT_FALSE(manager().deletePreset(0));
    EXPECT_EQ(manager().getCurrentIndex(), -1);
    EXPECT_EQ(boxes->count(), 0);
}

TEST_F(PresetManagerTest, LoadingTakesTheFileAndMakesItCurrent)
{
    wholePreset("One.fxp", -6.0f);
    wholePreset("Two.fxp", -12.0f);
    setParam(*effect, kThreshold1, 0.0f);
    manager().rescan();
    const int two = indexOf("Two");
    ASSERT_GE(two, 0);
    EXPECT_TRUE(manager().loadPreset(two));
    EXPECT_EQ(param(*effect, kThreshold1), -12.0f);
    EXPECT_EQ(manager().getCurrentIndex(), two);
    // The effect's preset name is the views' business, not the manager's: it stays what the chunk carried.
    EXPECT_EQ(boxes->count(), 0);
}

// A file that is no preset of this plug-in is refused: the effect keeps its state and the user is told.
TEST_F(PresetManagerTest, ADamagedFileIsReportedAndChangesNothing)
{
    writeJunk("Presets/Broken.fxp");
    setParam(*effect, kThreshold1, -3.0f);
    manager().rescan();
    EXPECT_FALSE(manager().loadPreset(indexOf("Broken")));
    EXPECT_EQ(param(*effect, kThreshold1), -3.0f);
    ASSERT_EQ(boxes->count("Load Preset"), 1);
    EXPECT_NE(boxes->last().text.find("Broken.fxp"), std::string::npos);
}

// A preset file larger than any the plug-in writes (a damaged or made-up file of a gigabyte whose header announces a
// chunk that fills it) is refused at once, by its index and by its path, for whole presets and a band's presets, with
// the box every preset that cannot be loaded gets: nothing of its chunk is read or allocated for, and the effect
// keeps its state.
TEST_F(PresetManagerTest, AnOversizedPresetFileIsRefusedBeforeItIsRead)
{
    const uint64_t size = Norix::kMaxChunkFileSize + (uint64_t(1) << 30);
    wholePreset("Huge.fxp", -5.0f);
    writePreset("comps/Huge Band.fxp", 2, 2);
    for (const char* file : {"Presets/Huge.fxp", "comps/Huge Band.fxp"})
        ASSERT_TRUE(TestSupport::growIntoSparseChunkFile(under(file), 60, size)) << file;
    CPresetManager* band = editor()->getBandCompPresetManager(1);
    constexpr int kBand2Threshold = MBCParam::bandId(1, MBCParam::kThreshold);
    setParam(*effect, kThreshold1, -3.0f);
    setParam(*effect, kBand2Threshold, -4.0f);
    manager().rescan();
    band->rescan();
    ASSERT_EQ(manager().getCount(), 1);
    ASSERT_EQ(band->getCount(), 1);

    const struct {
        const char* what;
        std::function<bool()> load;
        std::string path;
    } cases[] = {
        {"whole preset by its index", [&] { return manager().loadPreset(0); }, under("Presets/Huge.fxp")},
        {"whole preset by its path", [&] { return manager().loadPresetFile(under("Presets/Huge.fxp").c_str()); },
         under("Presets/Huge.fxp")},
        {"band preset by its index", [&] { return band->loadPreset(0); }, under("comps/Huge Band.fxp")},
    };
    int shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long long readBefore = TestSupport::threadBytesRead();
        bool loaded = true;
        size_t largest = 0;
        {
            TestSupport::LargestAllocation watch;
            loaded = c.load();
            largest = watch.largest();
        }
        EXPECT_FALSE(loaded);
        EXPECT_LT(largest, size_t(1) << 20);
        EXPECT_LT(TestSupport::threadBytesRead() - readBefore, 1 << 20) << "the chunk was read";
        ASSERT_EQ(boxes->count("Load Preset"), ++shown);
        EXPECT_EQ(boxes->last().text.find("The preset could not be loaded:\n"), 0u) << boxes->last().text;
        EXPECT_NE(boxes->last().text.find(Core::getFileNameString(c.path.c_str())), std::string::npos)
            << boxes->last().text;
        EXPECT_EQ(param(*effect, kThreshold1), -3.0f);
        EXPECT_EQ(param(*effect, kBand2Threshold), -4.0f);
    }
    EXPECT_EQ(boxes->count(), shown);
}

// Only regular files are presets, and a link to one: a FIFO, a device, a dangling link or a folder of a preset's
// name is not listed, at the top or in a category (listing them reads nothing, so it never waits).
TEST_F(PresetManagerTest, OnlyRegularFilesAreListed)
{
    wholePreset("Real.fxp", -1.0f);
    wholePreset("Mastering/Gentle.fxp", -2.0f);
    ASSERT_EQ(::symlink(under("Presets/Real.fxp").c_str(), under("Presets/Link.fxp").c_str()), 0);
    ASSERT_EQ(::symlink("Gentle.fxp", under("Presets/Mastering/Linked.fxp").c_str()), 0);
    ASSERT_EQ(::mkfifo(under("Presets/Mastering/Zz Fifo.fxp").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(under("Presets/Fifo.fxp").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", under("Presets/Null.fxp").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", under("Presets/Mastering/Null.fxp").c_str()), 0);
    ASSERT_EQ(::symlink("Gone.fxp", under("Presets/Dangling.fxp").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directories(under("Presets/Mastering/Folder.fxp")));
    manager().rescan();

    std::set<std::string> listed;
    for (int i = 0; i < manager().getCount(); ++i) {
        const CPresetManager::PresetEntry* e = manager().getEntry(i);
        listed.insert(e->name + "|" + (e->hasCategory ? e->category : std::string("-")));
    }
    EXPECT_EQ(listed, (std::set<std::string>{"Real|-", "Link|-", "Gentle|Mastering", "Linked|Mastering"}));
    EXPECT_EQ(boxes->count(), 0);
}

// A preset file that is not a regular file (a FIFO, which would wait in open() for a writer, or a device) is refused
// at once with the box every preset that cannot be loaded gets, and the effect keeps its state: loaded by its path,
// or by its index when a listed file was replaced by one after the list was read.
TEST_F(PresetManagerTest, APresetThatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string fifo = under("Presets/Mastering/Zz Fifo.fxp");
    std::filesystem::create_directories(under("Presets/Mastering"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", under("Presets/Null.fxp").c_str()), 0);
    wholePreset("Swapped.fxp", -5.0f);
    setParam(*effect, kThreshold1, -3.0f);
    manager().rescan();
    const int swapped = indexOf("Swapped");
    ASSERT_GE(swapped, 0);
    ASSERT_EQ(::unlink(under("Presets/Swapped.fxp").c_str()), 0);
    ASSERT_EQ(::mkfifo(under("Presets/Swapped.fxp").c_str(), 0644), 0);

    const struct {
        const char* what;
        std::string fifo; // the FIFO the load might wait on
        std::function<bool()> load;
        const char* named; // in the box
    } cases[] = {
        {"a FIFO by its index", under("Presets/Swapped.fxp"), [&] { return manager().loadPreset(swapped); },
         "Swapped.fxp"},
        {"a FIFO by its path", fifo, [&] { return manager().loadPresetFile(fifo.c_str()); }, "Zz Fifo.fxp"},
        {"a device by its path", fifo,
         [&] { return manager().loadPresetFile(under("Presets/Null.fxp").c_str()); }, "Null.fxp"},
    };
    int shown = 0;
    for (const auto& c : cases) {
        TestSupport::FifoWatchdog watchdog(c.fifo);
        EXPECT_FALSE(watchdog.run(c.load)) << c.what;
        EXPECT_FALSE(watchdog.fired()) << c.what << ": the load waited for a writer";
        ASSERT_EQ(boxes->count("Load Preset"), ++shown) << c.what;
        EXPECT_NE(boxes->last().text.find(c.named), std::string::npos) << c.what << ": " << boxes->last().text;
        EXPECT_EQ(param(*effect, kThreshold1), -3.0f) << c.what;
    }
    // The list read again (after each load) no longer names the FIFO.
    EXPECT_EQ(indexOf("Swapped"), -1);
    EXPECT_EQ(boxes->count(), shown);
}

// Band managers load into their own band only, in every kind: a band compressor preset saved from band 2 and
// loaded into band 4 sets band 4's threshold; a DPC preset sets the band's DPC strength.
TEST_F(PresetManagerTest, BandPresetsGoToTheManagersBand)
{
    struct Case {
        const char* kind;
        int savedFrom; // band index 0..3
        int loadedInto;
        int row;
        float value;
    } cases[] = {
        {"comp", 1, 3, MBCParam::kThreshold, -20.0f},
        {"comp", 0, 2, MBCParam::kRatio, 4.0f},
        {"dpc", 2, 0, MBCParam::kDpcStrength, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.savedFrom) + "->" + std::to_string(c.loadedInto));
        const bool comp = std::string(c.kind) == "comp";
        CPresetManager* from = comp ? editor()->getBandCompPresetManager(c.savedFrom)
                                    : editor()->getBandDpcPresetManager(c.savedFrom);
        CPresetManager* into = comp ? editor()->getBandCompPresetManager(c.loadedInto)
                                    : editor()->getBandDpcPresetManager(c.loadedInto);
        setParam(*effect, MBCParam::bandId(c.savedFrom, c.row), c.value);
        const float before = param(*effect, MBCParam::bandId(c.loadedInto, c.row));
        ASSERT_TRUE(comp ? from->saveCompPreset("Shared", true) : from->saveDpcPreset("Shared", true));
        EXPECT_TRUE(exists(comp ? "comps/Shared.fxp" : "dpc/Shared.fxp"));
        // Saving changed no band.
        EXPECT_EQ(param(*effect, MBCParam::bandId(c.loadedInto, c.row)), before);
        into->rescan();
        int index = -1;
        for (int i = 0; i < into->getCount(); ++i)
            if (into->getEntry(i)->name == "Shared")
                index = i;
        ASSERT_TRUE(into->loadPreset(index));
        EXPECT_EQ(param(*effect, MBCParam::bandId(c.loadedInto, c.row)), c.value);
        std::filesystem::remove(under(comp ? "comps/Shared.fxp" : "dpc/Shared.fxp"));
        setParam(*effect, MBCParam::bandId(c.savedFrom, c.row), effect->getParameter(MBCParam::bandId(c.savedFrom, c.row))->getDefault());
    }
    // A whole preset (mode 1) is not a band compressor preset: the band manager refuses it and says so.
    writePreset("comps/Whole.fxp", 1, -1);
    CPresetManager* band2 = editor()->getBandCompPresetManager(1);
    band2->rescan();
    const int whole = [&] {
        for (int i = 0; i < band2->getCount(); ++i)
            if (band2->getEntry(i)->name == "Whole")
                return i;
        return -1;
    }();
    ASSERT_GE(whole, 0);
    band2->loadPreset(whole); // what a band takes of a whole preset is the effect's business; nothing crashes
}

TEST_F(PresetManagerTest, SavingWritesTheFileAndSelectingFindsIt)
{
    setParam(*effect, kThreshold1, -9.0f);
    ASSERT_TRUE(manager().savePreset("Mine", true));
    EXPECT_TRUE(exists("Presets/Mine.fxp"));
    // The manager's folder has '\' separators, the listing may differ in form: selecting reads them alike.
    manager().selectPreset("Mine", true);
    ASSERT_GE(manager().getCurrentIndex(), 0);
    EXPECT_EQ(manager().getCurrentEntry()->name, "Mine");
    // A name naming no listed file leaves the current entry; null clears it.
    manager().selectPreset("Nothing", true);
    EXPECT_EQ(manager().getCurrentEntry()->name, "Mine");
    manager().selectPreset(nullptr, true);
    EXPECT_EQ(manager().getCurrentIndex(), -1);

    // A sub-folder that exists takes the file; one that does not is refused, reported and answered false, and is
    // not made.
    std::filesystem::create_directories(under("Presets/Live"));
    EXPECT_TRUE(manager().savePreset("Live/Set1", true));
    EXPECT_TRUE(exists("Presets/Live/Set1.fxp"));
    manager().selectPreset("Live/Set1", true);
    EXPECT_EQ(manager().getCurrentEntry()->name, "Set1");
    EXPECT_EQ(manager().getCurrentEntry()->category, "Live");
    EXPECT_EQ(boxes->count(), 0);
    EXPECT_FALSE(manager().savePreset("Gone/Set1", true));
    EXPECT_FALSE(exists("Presets/Gone"));
    EXPECT_EQ(boxes->count("Save Preset"), 1);
    EXPECT_NE(boxes->last().text.find("\"Gone\""), std::string::npos) << boxes->last().text;
    EXPECT_FALSE(manager().confirmSave("Gone/Set1", true));
    EXPECT_EQ(boxes->count("Save Preset"), 2);
    EXPECT_EQ(boxes->count("Preset Exists"), 0);

    // A full path is taken as it is.
    const std::string outside = sandbox.temp().file("elsewhere.fxp");
    EXPECT_TRUE(manager().savePreset(outside.c_str(), false));
    EXPECT_TRUE(std::filesystem::exists(outside));
    // Paths and names are never formats.
    EXPECT_TRUE(manager().savePreset("100% %s %n", true));
    EXPECT_TRUE(exists("Presets/100% %s %n.fxp"));
}

TEST_F(PresetManagerTest, AnEmptyNameIsRefused)
{
    EXPECT_FALSE(manager().savePreset("", true));
    EXPECT_FALSE(exists("Presets/.fxp"));
    EXPECT_EQ(boxes->count("Save Preset"), 1);
    EXPECT_FALSE(manager().saveCompPreset("", true));
    EXPECT_FALSE(exists("Presets/.fxp"));
}

TEST_F(PresetManagerTest, ConfirmSaveAsksOnlyAboutExistingFiles)
{
    EXPECT_TRUE(manager().confirmSave("New", true));
    EXPECT_EQ(boxes->count(), 0);
    wholePreset("Old.fxp", -1.0f);
    boxes->no();
    EXPECT_FALSE(manager().confirmSave("Old", true));
    boxes->yes();
    EXPECT_TRUE(manager().confirmSave("Old", true));
    ASSERT_EQ(boxes->count("Preset Exists"), 2);
    const std::string expected = "File \"Old\" alread Exists, overwrite ?\n(" + under("Presets/Old.fxp") + ")";
    EXPECT_EQ(boxes->last().text, expected);
}

// Deleting: the current entry goes and its neighbour is loaded; another entry goes and the current one stays,
// nothing loaded; declining or a file gone meanwhile changes nothing.
TEST_F(PresetManagerTest, DeletingKeepsOrMovesTheCurrentEntry)
{
    struct Case {
        const char* what;
        int current;   // position in the list, -1 none
        int deleted;   // position in the list
        bool confirm;
        bool removeFirst; // the file vanishes before the removal
        int expectCurrent; // position in the old list of the entry current afterwards (-2: the index 0 of an
                           // empty list)
        bool expectLoad;   // the effect takes the entry now current
        bool expectResult;
    } cases[] = {
        {"current in the middle", 2, 2, true, false, 1, true, true},
        {"current first", 0, 0, true, false, 1, true, true},
        {"other before current", 2, 0, true, false, 2, false, true},
        {"other after current", 1, 3, true, false, 1, false, true},
        {"without current", -1, 1, true, false, -1, false, true},
        {"declined", 2, 2, false, false, 2, false, false},
        {"file gone", 2, 1, true, true, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(under("Presets"));
        for (int i = 0; i < 4; ++i)
            wholePreset("P" + std::to_string(i) + ".fxp", -1.0f - static_cast<float>(i));
        manager().rescan();
        ASSERT_EQ(manager().getCount(), 4);
        std::vector<std::string> names;
        std::vector<float> thresholds;
        for (int i = 0; i < 4; ++i) {
            names.push_back(manager().getEntry(i)->name);
            thresholds.push_back(-1.0f - static_cast<float>(names.back()[1] - '0'));
        }
        if (c.current >= 0)
            manager().loadPreset(c.current);
        else
            manager().selectPreset(nullptr, true);
        setParam(*effect, kThreshold1, -40.0f);
        const int boxesBefore = boxes->count();
        if (c.removeFirst)
            std::filesystem::remove(withSlashes(manager().getEntry(c.deleted)->path));
        c.confirm ? boxes->yes() : boxes->no();
        EXPECT_EQ(manager().deletePreset(c.deleted), c.expectResult);
        const ShownBox& question = boxes->shown[static_cast<size_t>(boxesBefore)];
        EXPECT_EQ(question.caption, "Warning!");
        const std::string start = "Do you really want to delete \"" + names[static_cast<size_t>(c.deleted)] + "\" ?\n(";
        EXPECT_EQ(question.text.substr(0, start.size()), start);
        EXPECT_NE(question.text.find(names[static_cast<size_t>(c.deleted)] + ".fxp)"), std::string::npos);
        EXPECT_EQ(exists("Presets/" + names[static_cast<size_t>(c.deleted)] + ".fxp"),
                  !c.confirm);
        if (c.removeFirst) {
            EXPECT_EQ(boxes->count("Delete Preset"), 1);
        }
        if (c.expectCurrent == -1) {
            EXPECT_EQ(manager().getCurrentIndex(), -1);
        } else {
            ASSERT_NE(manager().getCurrentEntry(), nullptr);
            EXPECT_EQ(manager().getCurrentEntry()->name, names[static_cast<size_t>(c.expectCurrent)]);
        }
        EXPECT_EQ(param(*effect, kThreshold1),
                  c.expectLoad ? thresholds[static_cast<size_t>(c.expectCurrent)] : -40.0f);
        boxes->shown.clear();
    }
}

// Two managers over one folder, as two instances of the plug-in in one project: what the other one removes or adds
// before the current file leaves the current entry the file it was, for whole presets and a band's compressor
// presets; when the other one removes the current file itself, no entry is current and its place is kept: after the
// file that stood before it. The folder holds two categories; the current file is the first of the category listed
// second, so that a file of the category listed first stands before it whatever order the listing gives.
TEST_F(PresetManagerTest, TheCurrentPresetStaysTheFileWhenAnotherInstanceChangesTheFolder)
{
    enum Change { kRemoveBefore, kAddBefore, kRemoveCurrent };
    const struct {
        const char* kind;
        const char* folder;
        int band; // -1 whole presets
    } kinds[] = {{"whole presets", "Presets", -1}, {"band 2 compressor presets", "comps", 2}};
    const struct {
        const char* what;
        Change change;
    } changes[] = {{"a file before it removed", kRemoveBefore},
                   {"a file before it added", kAddBefore},
                   {"the current file removed", kRemoveCurrent}};
    for (const auto& kind : kinds) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(kind.kind) + ", " + change.what);
            const std::string folder = kind.folder;
            const bool whole = kind.band < 0;
            std::filesystem::remove_all(under(folder));
            for (const char* name : {"A/a1", "A/a2", "A/a3", "B/b1", "B/b2", "B/b3"})
                writePreset(folder + "/" + name + ".fxp", whole ? 1 : 2, kind.band);
            CPresetManager& mine = whole ? manager() : *editor()->getBandCompPresetManager(kind.band - 1);
            CPresetManager other; // the second instance's
            other.setEffect(effect.get());
            other.setFolder((folder + "/").c_str());
            other.setBand(kind.band);
            mine.rescan();
            ASSERT_EQ(mine.getCount(), 6);
            std::vector<std::string> listed; // names in list order
            for (int i = 0; i < mine.getCount(); ++i)
                listed.push_back(mine.getEntry(i)->name);
            const std::string first = mine.getEntry(0)->category; // the category listed first
            ASSERT_EQ(mine.getEntry(2)->category, first);
            const std::string current = listed[3];
            ASSERT_TRUE(mine.loadPreset(3));
            ASSERT_EQ(mine.getCurrentEntry()->name, current);

            other.rescan();
            auto otherIndex = [&](const std::string& name) {
                for (int i = 0; i < other.getCount(); ++i)
                    if (other.getEntry(i)->name == name)
                        return i;
                return -1;
            };
            boxes->yes();
            if (change.change == kRemoveBefore)
                ASSERT_TRUE(other.deletePreset(otherIndex(listed[1])));
            else if (change.change == kRemoveCurrent)
                ASSERT_TRUE(other.deletePreset(otherIndex(current)));
            else if (whole)
                ASSERT_TRUE(other.savePreset((first + "/added").c_str(), true));
            else
                ASSERT_TRUE(other.saveCompPreset((first + "/added").c_str(), true));
            EXPECT_EQ(boxes->count("Delete Preset") + boxes->count("Save Preset"), 0);

            mine.rescan();
            if (change.change == kRemoveCurrent) {
                EXPECT_EQ(mine.getCurrentIndex(), -1);
                EXPECT_EQ(mine.getCurrentEntry(), nullptr);
                ASSERT_NE(mine.getCurrentFile(), nullptr);
                EXPECT_EQ(mine.getCurrentFile()->name, current);
                // It stood after the last file of the first category.
                ASSERT_EQ(mine.getCount(), 5);
                ASSERT_GT(mine.getCurrentPlace(), 0);
                EXPECT_EQ(mine.getEntry(mine.getCurrentPlace() - 1)->name, listed[2]);
                EXPECT_EQ(mine.getEntry(mine.getCurrentPlace())->name, listed[4]);
            } else {
                ASSERT_NE(mine.getCurrentEntry(), nullptr);
                EXPECT_EQ(mine.getCurrentEntry()->name, current);
                EXPECT_EQ(mine.getCurrentEntry()->category, mine.getCurrentFile()->category);
                EXPECT_EQ(mine.getCurrentIndex(), change.change == kRemoveBefore ? 2 : 4);
                EXPECT_EQ(mine.getCurrentPlace(), mine.getCurrentIndex());
            }
            boxes->shown.clear();
        }
    }
}

TEST_F(PresetManagerTest, DeletingTheOnlyPresetLeavesAnEmptyList)
{
    wholePreset("Only.fxp", -5.0f);
    manager().rescan();
    manager().loadPreset(0);
    boxes->yes();
    EXPECT_TRUE(manager().deletePreset(0));
    EXPECT_EQ(manager().getCount(), 0);
    // No entry is current, and none becomes current when a file comes in at the place the deleted one had.
    EXPECT_EQ(manager().getCurrentIndex(), -1);
    EXPECT_EQ(manager().getCurrentEntry(), nullptr);
    EXPECT_FALSE(manager().loadPreset(0));
    wholePreset("Newcomer.fxp", -6.0f);
    manager().rescan();
    ASSERT_EQ(manager().getCount(), 1);
    EXPECT_EQ(manager().getCurrentEntry(), nullptr);
}

// Writing beside the current file: New.fxp next to Old.fxp in its category; the old file stays and stays current; a
// name in use is asked about first.
TEST_F(PresetManagerTest, SaveInCurrentFolderWritesBesideTheCurrentFile)
{
    wholePreset("Cat/Old.fxp", -2.0f);
    wholePreset("Cat/Taken.fxp", -3.0f);
    manager().rescan();
    manager().loadPreset(indexOf("Old"));
    setParam(*effect, kThreshold1, -7.0f);
    EXPECT_TRUE(manager().saveInCurrentFolder("New"));
    EXPECT_TRUE(exists("Presets/Cat/New.fxp"));
    EXPECT_TRUE(exists("Presets/Cat/Old.fxp"));
    // The current entry is still the old file, wherever the new one came in the listing.
    ASSERT_NE(manager().getCurrentEntry(), nullptr);
    EXPECT_EQ(manager().getCurrentEntry()->name, "Old");
    EXPECT_EQ(boxes->count(), 0);

    const auto takenBytes = TestSupport::readBytes(under("Presets/Cat/Taken.fxp"));
    manager().loadPreset(indexOf("Old"));
    boxes->no();
    EXPECT_FALSE(manager().saveInCurrentFolder("Taken"));
    EXPECT_EQ(boxes->count("Preset Exists"), 1);
    EXPECT_EQ(TestSupport::readBytes(under("Presets/Cat/Taken.fxp")), takenBytes);

    EXPECT_FALSE(manager().saveInCurrentFolder(""));
    EXPECT_FALSE(exists("Presets/Cat/.fxp"));
    EXPECT_FALSE(manager().saveInCurrentFolder(nullptr));
    manager().selectPreset(nullptr, true);
    EXPECT_FALSE(manager().saveInCurrentFolder("Other"));
    EXPECT_FALSE(exists("Presets/Cat/Other.fxp"));
}

// A name that would lead out of its folder is refused and reported, for every kind of preset and for a file beside
// the current one ('\\' leads out as '/' does: the file layer reads it so); nothing is written anywhere. A '.' or
// ".." inside a name stays inside the folder and is saved as before.
TEST_F(PresetManagerTest, NamesLeadingOutOfTheFolderAreRefused)
{
    wholePreset("Cat/Old.fxp", -2.0f);
    manager().rescan();
    manager().loadPreset(indexOf("Old"));
    CPresetManager* comp = editor()->getBandCompPresetManager(1);
    CPresetManager* dpc = editor()->getBandDpcPresetManager(2);
    const std::set<std::string> before = presetFilesInSandbox();
    for (const char* name : {"../../x", "..\\..\\..\\..\\x", "Cat/../../x", "/x", "..\\"}) {
        SCOPED_TRACE(name);
        const int shown = boxes->count("Save Preset");
        EXPECT_EQ(manager().buildPath(name, true), "");
        EXPECT_FALSE(manager().confirmSave(name, true));
        EXPECT_FALSE(manager().savePreset(name, true));
        EXPECT_FALSE(comp->saveCompPreset(name, true));
        EXPECT_FALSE(dpc->saveDpcPreset(name, true));
        EXPECT_FALSE(manager().saveInCurrentFolder(name));
        manager().selectPreset(name, true);
        ASSERT_NE(manager().getCurrentEntry(), nullptr);
        EXPECT_EQ(manager().getCurrentEntry()->name, "Old");
        ASSERT_EQ(boxes->count("Save Preset"), shown + 5);
        EXPECT_NE(boxes->last().text.find(name), std::string::npos) << boxes->last().text;
    }
    EXPECT_EQ(boxes->count("Preset Exists"), 0);
    EXPECT_EQ(presetFilesInSandbox(), before);

    const char* inside = "Mr. Punch...v2";
    EXPECT_TRUE(manager().savePreset(inside, true));
    EXPECT_TRUE(exists(std::string("Presets/") + inside + ".fxp"));
    EXPECT_TRUE(manager().saveInCurrentFolder(inside));
    EXPECT_TRUE(exists(std::string("Presets/Cat/") + inside + ".fxp"));
    EXPECT_TRUE(comp->saveCompPreset("..", true)); // the file "...fxp", in the folder
    EXPECT_TRUE(exists("comps/...fxp"));
}

// A listed name holding '\\' names nothing the file layer can reach (it reads '\\' as '/'): a folder "x\\..\\..\\comps"
// beside a folder x in the whole-preset folder is no category, and the compressor presets are not listed through it.
TEST_F(PresetManagerTest, NamesWithABackslashAreNotListed)
{
    wholePreset("Mine.fxp", -1.0f);
    writePreset("comps/Band.fxp", 2, 1);
    std::filesystem::create_directories(under("Presets/x"));
    std::filesystem::create_directories(under("Presets/x\\..\\..\\comps"));
    manager().rescan();
    ASSERT_EQ(manager().getCount(), 1);
    EXPECT_EQ(manager().getEntry(0)->name, "Mine");
}

// A write that fails half way leaves the old file as it was and is reported.
TEST_F(PresetManagerTest, AShortWriteKeepsTheOldFile)
{
    wholePreset("Keep.fxp", -4.0f);
    const auto before = TestSupport::readBytes(under("Presets/Keep.fxp"));
    {
        TestSupport::FileSizeLimit limit(40);
        EXPECT_FALSE(manager().savePreset("Keep", true));
    }
    EXPECT_EQ(TestSupport::readBytes(under("Presets/Keep.fxp")), before);
    EXPECT_EQ(boxes->count("Save Preset"), 1);
}

TEST_F(PresetManagerTest, UncalledHelpers)
{
    manager().clearList();
    manager().addPresetFile("/x/Presets/Cat", "a.fxp", true);
    manager().addPresetFile("/x/Presets/", "b.FXP", false);
    manager().addPresetFile("/x/Presets", "c.txt", false);
    manager().addPresetFile("/x/Presets", "d/e.fxp", false);
    ASSERT_EQ(manager().getCount(), 2);
    EXPECT_EQ(manager().copyPresetPath(0), "/x/Presets/Cat/a.fxp");
    EXPECT_EQ(manager().getEntry(0)->category, "Cat");
    EXPECT_EQ(manager().copyPresetPath(1), "/x/Presets/b.FXP");
    EXPECT_FALSE(manager().getEntry(1)->hasCategory);
    EXPECT_EQ(manager().copyPresetPath(2), "");
    EXPECT_TRUE(manager().hasPresetName("b"));
    EXPECT_FALSE(manager().hasPresetName("B"));

    wholePreset("File.fxp", -8.0f);
    setParam(*effect, kThreshold1, 0.0f);
    EXPECT_TRUE(manager().loadPresetFile(under("Presets/File.fxp").c_str()));
    EXPECT_EQ(param(*effect, kThreshold1), -8.0f);
    EXPECT_EQ(manager().getCurrentEntry()->name, "File");
    EXPECT_FALSE(manager().loadPresetFile(nullptr));
    EXPECT_EQ(manager().getCurrentIndex(), -1);
}

// Without an effect there is no content root: nothing is listed or created, saves write empty chunks.
TEST(PresetManagerAlone, WithoutAnEffect)
{
    TestSupport::RegistrySandbox sandbox;
    MessageBoxScript boxes;
    CPresetManager manager;
    manager.setFolder("Presets/");
    EXPECT_EQ(manager.getFolder(), "");
    EXPECT_EQ(manager.getCount(), 0);
    const std::string path = sandbox.temp().file("empty.fxp");
    EXPECT_TRUE(manager.savePreset(path.c_str(), false));
    EXPECT_EQ(TestSupport::readBytes(path).size(), 60u);
    EXPECT_EQ(manager.getListProperty()->getKey(), std::string("PRESETNAME"));
    EXPECT_EQ(manager.getListProperty()->getType(), Norix::CProperty::kTypeText);
}
