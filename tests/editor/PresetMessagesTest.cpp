// What the preset boxes say: every path in the form the user knows it ('/' separators, none doubled), and a save or
// factory restore into a preset folder this user may not write says so and where another one is chosen.
#include "editor/presets/CPresetManager.h"
#include "editor/presets/PresetActions.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/UnprivilegedUser.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace EditorTest;
using TestSupport::runAsUnprivilegedUser;

namespace {

constexpr const char* kFolderAdvice = "\n\nThe preset folder is not writable for this user. Choose another one with "
                                      "\"Change\" at \"Preset Folder\" on the SYSTEM page.";

class PresetMessagesTest : public EditorFixture {
protected:
    CPresetManager& manager() { return *editor()->getPresetManager(); }
    int indexOf(const std::string& name)
    {
        for (int i = 0; i < manager().getCount(); ++i)
            if (manager().getEntry(i)->name == name)
                return i;
        return -1;
    }
};

// Sets the mode of folder and of every folder below it.
void setFolderModes(const std::string& folder, std::filesystem::perms mode)
{
    namespace fs = std::filesystem;
    fs::permissions(folder, mode);
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_directory() && !e.is_symlink())
            fs::permissions(e.path(), mode);
}

} // namespace

// Every box of the preset manager shows a preset's path as the user knows it, whatever form the manager keeps it
// in (the whole-preset folder with '\\', a category's entries with a doubled separator before the category).
TEST_F(PresetMessagesTest, BoxesShowPathsWithSlashes)
{
    writePreset("Presets/Mastering/Low End Focus.fxp");
    writePreset("Presets/Mastering/Taken.fxp");
    writeJunk("Presets/Mastering/Junk.fxp");
    std::filesystem::create_directories(under("Presets/Mastering/Folder.fxp"));
    manager().rescan();
    const std::string folder = under("Presets/Mastering/");

    boxes->no();
    EXPECT_FALSE(manager().deletePreset(indexOf("Low End Focus")));
    EXPECT_EQ(boxes->last().text,
              "Do you really want to delete \"Low End Focus\" ?\n(" + folder + "Low End Focus.fxp)");
    ASSERT_TRUE(manager().loadPreset(indexOf("Low End Focus")));
    boxes->no();
    EXPECT_FALSE(manager().saveInCurrentFolder("Taken"));
    EXPECT_EQ(boxes->last().text, "File \"Taken\" alread Exists, overwrite ?\n(" + folder + "Taken.fxp)");
    // A folder where the file goes is a failure of another kind: the box keeps its text.
    boxes->yes();
    EXPECT_FALSE(manager().saveInCurrentFolder("Folder"));
    EXPECT_EQ(boxes->last().caption, "Save Preset");
    EXPECT_EQ(boxes->last().text, "The preset could not be written:\n" + folder + "Folder.fxp");
    EXPECT_FALSE(manager().loadPreset(indexOf("Junk")));
    EXPECT_EQ(boxes->last().text, "The preset could not be loaded:\n" + folder + "Junk.fxp");
    const int taken = indexOf("Taken");
    std::filesystem::remove(under("Presets/Mastering/Taken.fxp"));
    boxes->yes();
    EXPECT_FALSE(manager().deletePreset(taken));
    EXPECT_EQ(boxes->last().caption, "Delete Preset");
    EXPECT_EQ(boxes->last().text, "The preset could not be deleted:\n" + folder + "Taken.fxp");
    for (const ShownBox& box : boxes->shown)
        EXPECT_EQ(box.text.find('\\'), std::string::npos) << box.text;
}

// A preset folder this user may not write (the shared folder an install for everyone made, as another user sees
// it): every save (whole, band compressor, band DPC) and the factory restore say that the folder is not writable
// for this user and where another one is chosen, and write nothing. The content root is made read-only and the
// work runs in a child process as a user who is not root, since root writes anywhere.
TEST_F(PresetMessagesTest, AFolderThisUserMayNotWriteSaysWhereToChooseAnother)
{
    namespace fs = std::filesystem;
    using fs::perms;
    const std::vector<std::string> factory = factoryPresetFiles();
    ASSERT_GT(factory.size(), 40u);
    writePreset("Presets/Mine.fxp");
    ASSERT_TRUE(fs::is_directory(under("comps")) && fs::is_directory(under("dpc")));
    // The folders above the content root open to every user, the content root read-only.
    for (fs::path p = fs::path(root()).parent_path(); p != fs::path(sandbox.temp().path()).parent_path();
         p = p.parent_path())
        fs::permissions(p, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                               perms::others_exec);
    const perms readOnly = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                           perms::others_read | perms::others_exec;
    setFolderModes(root(), readOnly);

    const std::string shown = runAsUnprivilegedUser([this] {
        boxes->shown.clear();
        manager().savePreset("New", true);
        editor()->getBandCompPresetManager(1)->saveCompPreset("New", true);
        editor()->getBandDpcPresetManager(2)->saveDpcPreset("New", true);
        boxes->yes();
        restoreFactoryPresets(effect.get());
        std::string text;
        for (const ShownBox& box : boxes->shown)
            text += box.caption + '\x1f' + box.text + '\x1e';
        return text;
    });
    setFolderModes(root(), perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                               perms::others_exec);

    std::vector<std::string> expected;
    for (const char* file : {"Presets/New.fxp", "comps/New.fxp", "dpc/New.fxp"})
        expected.push_back(std::string("Save Preset\x1f") + "The preset could not be written:\n" + under(file) +
                           kFolderAdvice);
    expected.push_back(std::string("Warning!\x1f") + "Restoring Factory Presets will overwrite all Presets with the "
                       "same name. (Also DPC and Compressor Presets).\nContinue?");
    expected.push_back("Restore Factory Presets\x1f" + std::to_string(factory.size()) +
                       " factory preset files could not be written, the first:\n" + under(factory.front()) +
                       kFolderAdvice);
    std::vector<std::string> seen;
    for (size_t start = 0, end; (end = shown.find('\x1e', start)) != std::string::npos; start = end + 1)
        seen.push_back(shown.substr(start, end - start));
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(exists("Presets/New.fxp"));
    EXPECT_FALSE(exists(factory.front()));
}

// The advice goes with the folder, however a dialog's choice spells it: a save into the read-only preset folder
// through another link to it, or through a link to its whole presets' folder, says that the folder is not writable
// for this user as the folder's own spelling does. Run as a user who is not root, as above.
TEST_F(PresetMessagesTest, TheAdviceFollowsTheFolderNotItsSpelling)
{
    namespace fs = std::filesystem;
    using fs::perms;
    writePreset("Presets/Mine.fxp");
    const std::string linked = sandbox.temp().file("linked root");
    const std::string presets = sandbox.temp().file("linked presets");
    fs::create_directory_symlink(fs::path(root()).parent_path(), linked);
    fs::create_directory_symlink(under("Presets"), presets);
    const perms open = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                       perms::others_exec;
    for (fs::path p = fs::path(root()).parent_path(); p != fs::path(sandbox.temp().path()).parent_path();
         p = p.parent_path())
        fs::permissions(p, open);
    setFolderModes(root(), perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                               perms::others_read | perms::others_exec);

    const std::vector<std::string> paths = {under("Presets/New.fxp"), linked + "/Presets/New.fxp",
                                            presets + "/New.fxp"};
    const std::string shown = runAsUnprivilegedUser([&] {
        std::string text;
        for (const std::string& path : paths) {
            boxes->shown.clear();
            manager().savePreset(path.c_str(), false);
            for (const ShownBox& box : boxes->shown)
                text += box.caption + '\x1f' + box.text + '\x1e';
        }
        return text;
    });
    setFolderModes(root(), open);

    std::string expected;
    for (const std::string& path : paths)
        expected += std::string("Save Preset\x1f") + "The preset could not be written:\n" + path + kFolderAdvice + '\x1e';
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(exists("Presets/New.fxp"));
}
