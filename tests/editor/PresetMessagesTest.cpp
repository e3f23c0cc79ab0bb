// What the preset boxes say: every path in the form the user knows it ('/' separators, none doubled).
#include "editor/presets/CPresetManager.h"
#include "tests/editor/EditorTestSupport.h"

#include <filesystem>
#include <string>

using namespace EditorTest;

namespace {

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
