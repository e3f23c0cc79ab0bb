// The file selector: its filter builder as a pure function, the three modes as requests to the dialog stand-in,
// the start folders (default and last directory, '\\' stored, '/' handed over), results, and a cancel that empties
// earlier results.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "platform/plat_filedialog.h"
#include "toolkit/menus/CFileSelector.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;
using Vesto::CFileSelector;

namespace {

std::vector<PlatFileFilter> filtersOf(const std::vector<CFileSelector::CFileType>& types, bool* ok = nullptr)
{
    // Starts with a stale entry, so each comparison also proves that buildFilter empties the
    // vector first, for an empty type list and for a failure as well.
    std::vector<PlatFileFilter> out{PlatFileFilter{"stale", "stale"}};
    const bool built = CFileSelector::buildFilter(types, out);
    // The result is optional; callers interested only in the filters pass nothing.
    if (ok != nullptr)
        *ok = built;
    return out;
}

class FileSelectorTest : public ::testing::Test {
protected:
    PlatScriptedFileDialogs dialogs;
    // Declared after dialogs, so it is destroyed first and the presenter never points to a dead
    // object.
    PlatFileDialogPresenterScope scope{&dialogs};
};

} // namespace

TEST(FileSelectorFilterTest, PairsOfDescriptionAndPatterns)
{
    using Type = CFileSelector::CFileType;
    struct Case {
        const char* name;
        std::vector<Type> types;
        std::vector<PlatFileFilter> expected;
    };
    // The description gets its patterns in brackets, and several extensions are joined by ';'.
    // With two types the first pattern is "*.fxp;" and the last "*.fxb", without the ';'. An empty
    // list is valid and gives no filters.
    const Case cases[] = {
        {"two types: all but the last keep a trailing ';'",
         {Type("P", "fxp"), Type("B", "fxb")},
         {{"P (*.fxp)", "*.fxp;"}, {"B (*.fxb)", "*.fxb"}}},
        {"two extensions", {Type("D", std::vector<std::string>{"a", "b"})}, {{"D (*.a;*.b)", "*.a;*.b"}}},
        {"'#' stays in the description", {Type("Bank #2", "fxb")}, {{"Bank #2 (*.fxb)", "*.fxb"}}},
        {"non-ASCII kept whole", {Type("Voreinstellung für Bänder", "fxp")},
         {{"Voreinstellung für Bänder (*.fxp)", "*.fxp"}}},
        {"no types", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        EXPECT_EQ(filtersOf(c.types, &ok), c.expected);
        EXPECT_TRUE(ok);
    }
    // Both strings are far longer than a fixed buffer would usually hold, so any shortening breaks
    // the comparison.
    const std::string longDescription(5000, 'd');
    const std::string longExtension(3000, 'e');
    const auto filters = filtersOf({Type(longDescription, longExtension)});
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].description, longDescription + " (*." + longExtension + ")") << "any length passes whole";

    // Starts as true so that only the call can turn it false. The valid first type is dropped too:
    // one type without extension makes the whole result empty.
    bool ok = true;
    EXPECT_TRUE(filtersOf({Type("P", "fxp"), Type("None", std::vector<std::string>{})}, &ok).empty());
    EXPECT_FALSE(ok) << "a type without extension fails";
}

TEST_F(FileSelectorTest, ModesBecomeRequests)
{
    CFileSelector selector(nullptr);
    // The third argument does not reach the dialog: the filter expected below has only the
    // description and the pattern.
    selector.addFileType(CFileSelector::CFileType("Preset", "fxp", "FXP "));
    selector.setTitle("Save Preset");
    selector.setDefaultFileName("Club Master.fxp");
    selector.setDefaultDirectory("/home/x/Presets", false);
    // Scripted answers are used up in order, one per run.
    dialogs.answerPaths({"/home/x/Presets/Club Master.fxp"});
    EXPECT_TRUE(selector.run(CFileSelector::kSaveFile));
    EXPECT_EQ(selector.getSelectedFiles(), std::vector<std::string>{"/home/x/Presets/Club Master.fxp"});
    // The answer queued above is already used up, so this run ends as a cancel and clears the
    // earlier selection, yet it still counts among the three requests.
    EXPECT_FALSE(selector.run(5)) << "an empty script cancels, but the dialog was shown";
    EXPECT_TRUE(selector.getSelectedFiles().empty());
    dialogs.answerPaths({"/data"});
    // Set before the folder run to show that a folder request does not pass it on.
    selector.setMultiSelect(true);
    EXPECT_TRUE(selector.run(CFileSelector::kSelectFolder));

    const auto requests = dialogs.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, kPlatFileDialogSave);
    EXPECT_EQ(requests[0].title, "Save Preset");
    EXPECT_EQ(requests[0].defaultName, "Club Master.fxp");
    EXPECT_EQ(requests[0].startFolder, "/home/x/Presets") << "stored with '\\', handed over with '/'";
    EXPECT_EQ(requests[0].filters, (std::vector<PlatFileFilter>{{"Preset (*.fxp)", "*.fxp"}}));
    EXPECT_EQ(requests[0].owner, nullptr);
    EXPECT_EQ(requests[1].kind, kPlatFileDialogOpen) << "any mode but 0 and 2 opens";
    EXPECT_EQ(requests[2].kind, kPlatFileDialogFolder);
    // The folder dialog has a title of its own; the "Save Preset" set earlier is not used.
    EXPECT_EQ(requests[2].title, "Select a folder");
    EXPECT_EQ(requests[2].startFolder, "/home/x/Presets");
    EXPECT_TRUE(requests[2].filters.empty());
    EXPECT_FALSE(requests[2].multiSelect);
}

TEST_F(FileSelectorTest, DefaultAndLastDirectories)
{
    CFileSelector selector(nullptr);
    selector.addFileType(CFileSelector::CFileType("Preset", "fxp"));
    selector.setDefaultDirectory("C:/Users/x/Presets", false);
    // The getter returns the stored form with '\\', while the request below has '/' again.
    EXPECT_STREQ(selector.getDefaultDirectory(), "C:\\Users\\x\\Presets");

    // All three answers are queued up front; the two file runs take the first two and the folder
    // run the third.
    dialogs.answerPaths({"/home/x/Other/a.fxp"});
    dialogs.answerPaths({"/home/x/Third/b.fxp"});
    dialogs.answerPaths({"/mnt/folder"});
    EXPECT_TRUE(selector.run(CFileSelector::kOpenFile));
    // The file name is cut off and the closing slash kept.
    EXPECT_EQ(selector.getLastDirectory(), "/home/x/Other/");
    EXPECT_TRUE(selector.run(CFileSelector::kOpenFile));
    EXPECT_TRUE(selector.run(CFileSelector::kSelectFolder));
    EXPECT_EQ(selector.getLastDirectory(), "/home/x/Third/") << "the folder browser leaves lastDirectory alone";
    const auto requests = dialogs.requests();
    EXPECT_EQ(requests[0].startFolder, "C:/Users/x/Presets");
    EXPECT_EQ(requests[1].startFolder, "/home/x/Other/") << "the second run starts where the first chose";
    // The folder run starts from the default directory although a last directory exists by now.
    EXPECT_EQ(requests[2].startFolder, "C:/Users/x/Presets");

    // Always the default directory.
    selector.setDefaultDirectory("/always", true);
    // Nothing is scripted any more, so the run is cancelled; only the request matters. The last
    // directory is still "/home/x/Third/", but the true flag makes the default win.
    selector.run(CFileSelector::kOpenFile);
    EXPECT_EQ(dialogs.requests().back().startFolder, "/always");
    // No default directory: the dialog decides.
    CFileSelector plain(nullptr);
    plain.addFileType(CFileSelector::CFileType("Preset", "fxp"));
    plain.run(CFileSelector::kOpenFile);
    EXPECT_EQ(dialogs.requests().back().startFolder, "");
}

TEST_F(FileSelectorTest, CancelEmptiesEarlierResultsAndBadTypesShowNothing)
{
    CFileSelector selector(nullptr);
    selector.addFileType(CFileSelector::CFileType("Bank", "fxb"));
    selector.setMultiSelect(true);
    // 3012 bytes, to show that long results come back whole next to short ones.
    const std::string longName = "/home/x/" + std::string(3000, 'n') + ".fxb";
    dialogs.answerPaths({"/home/x/a.fxb", longName});
    EXPECT_TRUE(selector.run(CFileSelector::kOpenFile));
    EXPECT_EQ(selector.getSelectedFiles(), (std::vector<std::string>{"/home/x/a.fxb", longName}));
    EXPECT_TRUE(dialogs.requests().back().multiSelect);
    dialogs.answerCancel();
    EXPECT_FALSE(selector.run(CFileSelector::kOpenFile));
    EXPECT_TRUE(selector.getSelectedFiles().empty());

    // The valid "Bank" type is still in the list; a single type without extension is enough to
    // stop the run.
    selector.addFileType(CFileSelector::CFileType("Nothing", std::vector<std::string>{}));
    // Taken before the run, so that an unchanged count proves no dialog was asked for.
    const size_t shown = dialogs.requests().size();
    EXPECT_FALSE(selector.run(CFileSelector::kOpenFile));
    EXPECT_EQ(dialogs.requests().size(), shown) << "no dialog for a type without extension";
    // With no types left the filter builds again, as an empty list is valid, and the dialog is
    // shown.
    selector.clearFileTypes();
    dialogs.answerPaths({"/x"});
    EXPECT_TRUE(selector.run(CFileSelector::kSaveFile));
    // Multiple selection is still switched on from above; the save mode overrides it in the
    // request.
    EXPECT_FALSE(dialogs.requests().back().multiSelect) << "a save dialog names one file";
}

TEST_F(FileSelectorTest, TheFramesParentWindowOwnsTheDialogs)
{
    SteppedClock clock;
    RecordingEffect effect;
    TestEditor editor(&effect, 100, 80);
    editor.open(hostWindow());
    // Created after open, because the editor has no frame before that. The dialog's owner comes
    // from this frame; a selector made with a null frame has a null owner.
    CFileSelector selector(editor.getFrame());
    selector.addFileType(CFileSelector::CFileType("Preset", "fxp"));
    selector.run(CFileSelector::kOpenFile);
    EXPECT_EQ(dialogs.requests().back().owner, hostWindow());
    editor.close();
    // Lets the idle list run once after the close, while the stepped clock and the effect still
    // exist.
    pumpUi();
}
