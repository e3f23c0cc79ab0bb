/*
 * Checks how folder types turn into paths and search lists, where the running module is found, and
 * two small text helpers for paths. The folder tests steer the lookup in two ways, by overrides
 * set through the platform layer and by environment variables, and an override wins over the
 * environment. Overrides are state shared by the whole process, so the fixture clears them after
 * each of its tests; the variables are put back by scoped objects inside the test. The module and
 * text tests need neither and run without the fixture.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/CoreSpecialFolders.h"
#include "platform/plat_folders.h"
#include "support/RegistryTestSandbox.h"

namespace {

using TestSupport::ScopedEnv;

// Restores every folder to the system's answer when done.
class SpecialFolders : public ::testing::Test {
protected:
    // A failed ASSERT only returns from the test body, so this still runs and no override leaks
    // into the next test.
    ~SpecialFolders() override
    {
        for (int f = 0; f < kPlatFolderCount; ++f) {
            plat_folder_set_override(static_cast<PlatFolder>(f), nullptr);
        }
    }
    // The returned text is copied into a string before the local buffer goes away, so results of
    // several calls can be compared freely.
    static std::string folder(int type, const char* subPath = nullptr)
    {
        char out[Core::kSpecialFolderPathCapacity];
        // The filler keeps a call that leaves the buffer untouched from passing as an empty
        // result.
        memset(out, 'x', sizeof(out));
        return Core::getSpecialFolderPath(out, type, subPath);
    }
};

TEST_F(SpecialFolders, TypesMapToTheirFoldersWithOneTrailingSlash)
{
    ASSERT_TRUE(plat_folder_set_override(kPlatFolderDesktop, "/home/me/Desktop"));
    // Two trailing slashes here and none on the desktop folder: both must come out with exactly
    // one.
    ASSERT_TRUE(plat_folder_set_override(kPlatFolderSharedData, "/usr/share//"));
    ASSERT_TRUE(plat_folder_set_override(kPlatFolderUserData, "/home/me/.local/share"));
    struct Case {
        int type;
        const char* subPath;
        const char* expected;
    } cases[] = {
        {Core::kSpecialFolderDesktop, nullptr, "/home/me/Desktop/"},
        {Core::kSpecialFolderDesktop, "report.txt", "/home/me/Desktop/report.txt"},
        {Core::kSpecialFolderCommonFiles, nullptr, "/usr/share/"},
        {Core::kSpecialFolderCommonDocuments, nullptr, "/usr/share/"},
        {Core::kSpecialFolderCommonAppData, nullptr, "/home/me/.local/share/"},
        {Core::kSpecialFolderCommonAppData, "cache/", "/home/me/.local/share/cache/"},
        {7, "sub", ""},  // an unknown type: empty, and subPath is not appended
        {-1, nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder(c.type, c.subPath), c.expected) << c.type;
    }

    // Overrides must be absolute.
    EXPECT_FALSE(plat_folder_set_override(kPlatFolderDesktop, "relative/Desktop"));
    // The refused override leaves the earlier one in force.
    EXPECT_EQ(folder(Core::kSpecialFolderDesktop), "/home/me/Desktop/");
}

// The shared data folder is the first of a search path, every absolute entry of $XDG_DATA_DIRS in its order (the
// shared types search all of them), else /usr/local/share and then /usr/share; the user's folders are one each.
TEST_F(SpecialFolders, SystemFoldersFollowTheXdgVariables)
{
    using Folders = std::vector<std::string>;
    // A null variable is removed, while "" is set but empty; both give the default folders. In
    // "rel/share::/srv/share" the relative and the empty entry drop out, which leaves /srv/share/
    // alone. The expected common folder is always the first entry of the expected shared list.
    struct Case {
        const char* desktop;
        const char* dataHome;
        const char* dataDirs;
        const char* home;
        const char* expectDesktop;
        const char* expectAppData;
        const char* expectCommon;
        Folders expectShared;
    } cases[] = {
        {"/d/Desk", "/d/data", "/opt/share:/usr/share", "/h", "/d/Desk/", "/d/data/", "/opt/share/",
         {"/opt/share/", "/usr/share/"}},
        {nullptr, nullptr, nullptr, "/h", "/h/Desktop/", "/h/.local/share/", "/usr/local/share/",
         {"/usr/local/share/", "/usr/share/"}},
        // Relative entries are ignored.
        {"Desk", "data", "rel/share::/srv/share", "/h/", "/h/Desktop/", "/h/.local/share/", "/srv/share/",
         {"/srv/share/"}},
        {nullptr, nullptr, "", "/h", "/h/Desktop/", "/h/.local/share/", "/usr/local/share/",
         {"/usr/local/share/", "/usr/share/"}},
        {nullptr, nullptr, "rel", "/h", "/h/Desktop/", "/h/.local/share/", "/usr/local/share/",
         {"/usr/local/share/", "/usr/share/"}},
        // A desktop session's folders first.
        {nullptr, nullptr, "/usr/share/gnome:/usr/local/share/:/usr/share/", "/h", "/h/Desktop/", "/h/.local/share/",
         "/usr/share/gnome/", {"/usr/share/gnome/", "/usr/local/share/", "/usr/share/"}},
    };
    for (const Case& c : cases) {
        // These four end with each pass of the loop, so every row starts from the original
        // environment.
        ScopedEnv desktop("XDG_DESKTOP_DIR", c.desktop);
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedEnv dataDirs("XDG_DATA_DIRS", c.dataDirs);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(folder(Core::kSpecialFolderDesktop), c.expectDesktop);
        EXPECT_EQ(folder(Core::kSpecialFolderCommonAppData), c.expectAppData);
        EXPECT_EQ(folder(Core::kSpecialFolderCommonFiles), c.expectCommon);
        EXPECT_EQ(Core::getSpecialFolderSearchPath(Core::kSpecialFolderCommonFiles), c.expectShared);
        EXPECT_EQ(Core::getSpecialFolderSearchPath(Core::kSpecialFolderCommonDocuments), c.expectShared);
        EXPECT_EQ(Core::getSpecialFolderSearchPath(Core::kSpecialFolderCommonAppData), Folders{c.expectAppData});
    }

    // An overridden folder is a search path of its own alone; an unknown type has none.
    ScopedEnv dataDirs("XDG_DATA_DIRS", "/opt/share:/usr/share");
    // Takes the place of both entries just set in XDG_DATA_DIRS.
    ASSERT_TRUE(plat_folder_set_override(kPlatFolderSharedData, "/tmp/shared/"));
    EXPECT_EQ(Core::getSpecialFolderSearchPath(Core::kSpecialFolderCommonFiles), Folders{"/tmp/shared/"});
    EXPECT_EQ(Core::getSpecialFolderSearchPath(9), Folders{});
}

TEST_F(SpecialFolders, OutputsAreBounded)
{
    ASSERT_TRUE(plat_folder_set_override(kPlatFolderDesktop, "/home/me/Desktop"));

    // Without a buffer the result goes to the calling thread's own buffer, which the next call overwrites.
    char* shared = Core::getSpecialFolderPath(nullptr, Core::kSpecialFolderDesktop, "a.txt");
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared, "/home/me/Desktop/a.txt");
    // An unknown type still returns the thread's buffer, now emptied, so the earlier result is
    // gone through the same pointer.
    EXPECT_EQ(Core::getSpecialFolderPath(nullptr, 9, nullptr), shared);
    EXPECT_STREQ(shared, "");

    // A result that does not fit is empty rather than cut (a cut path names another folder).
    char small[24];
    memset(small, '#', sizeof(small));
    // The path has 17 characters and needs 18 bytes with its terminator, so 18 is the smallest
    // capacity that works and 17 the largest that fails.
    EXPECT_STREQ(Core::getSpecialFolderPath(small, 18, Core::kSpecialFolderDesktop, nullptr), "/home/me/Desktop/");
    memset(small, '#', sizeof(small));
    EXPECT_STREQ(Core::getSpecialFolderPath(small, 17, Core::kSpecialFolderDesktop, nullptr), "");
    // The first byte past the stated capacity must keep its filler.
    EXPECT_EQ(small[17], '#');
    // The sub-path alone fills the capacity and leaves no room for a terminator, whatever the
    // folder is.
    std::string longSub(Core::kSpecialFolderPathCapacity, 's');
    EXPECT_EQ(folder(Core::kSpecialFolderDesktop, longSub.c_str()), "");
    // The override is accepted at 3001 characters; the lookup refuses it, needing 3003 bytes with
    // slash and terminator. The capacity must stay below that for this check to hold.
    std::string longFolder = "/" + std::string(3000, 'f');
    ASSERT_TRUE(plat_folder_set_override(kPlatFolderDesktop, longFolder.c_str()));
    EXPECT_EQ(folder(Core::kSpecialFolderDesktop), "");
}

TEST(ModulePath, IsTheFileThatHoldsTheCode)
{
    char expected[PATH_MAX];
    // realpath resolves the link, so the module path is expected absolute and free of symbolic
    // links.
    ASSERT_NE(realpath("/proc/self/exe", expected), nullptr);  // in the test binary the module is the program
    char path[Core::kModulePathCapacity];
    ASSERT_TRUE(Core::getModulePath(path));
    EXPECT_STREQ(path, expected);

    char folder[Core::kModulePathCapacity];
    ASSERT_TRUE(Core::getModuleFolder(folder));
    std::string whole = expected;
    // Unlike the special folders, the module's folder carries no trailing slash.
    EXPECT_EQ(folder, whole.substr(0, whole.rfind('/')));

    // Starts non-empty to show that a failed call clears the buffer.
    char tiny[4] = "abc";
    EXPECT_FALSE(Core::getModulePath(tiny, sizeof(tiny)));
    EXPECT_STREQ(tiny, "");
}

TEST(PathTextHelpers, HasExtensionAndUpperCase)
{
    // An extension is given with its dot and must match whole, without regard to case; "" matches
    // a path that has none.
    struct Case {
        const char* path;
        const char* extension;
        bool expected;
    } cases[] = {
        {"Presets/Warm.FXP", ".fxp", true},
        {"Presets/Warm.fxp", ".FxP", true},
        {"Presets/Warm", "", true},
        {"Presets/Warm.fxp", "fxp", false},
        {"Presets/Warm.fxp", ".fxb", false},
        {"Presets/Warm.fxp", ".fx", false},
        {"Presets/Warm.fx", ".fxp", false},
        {"Presets.d/Warm", ".d", false},  // a dot in a folder name is no extension
        {nullptr, ".fxp", false},
        {"a.fxp", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::hasExtension(c.path, c.extension), c.expected)
            << (c.path ? c.path : "(null)") << " " << (c.extension ? c.extension : "(null)");
    }

    // Only ASCII letters change: the two bytes of the UTF-8 character stay as they are, and the z
    // after them is still raised.
    char text[] = "comp1 dpc-\xC3\xA4z";
    Core::toUpperCaseInPlace(text);
    EXPECT_STREQ(text, "COMP1 DPC-\xC3\xA4Z");
    // Passes if the call simply returns.
    Core::toUpperCaseInPlace(nullptr);
}

}  // namespace
