// The installer's file on the desktop: a complete file takes the first name nothing in the folder has, an
// incomplete one leaves nothing, and nothing already there is replaced or followed.
#include "support/TempFolder.h"
#include "update/http/InstallerFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Orvel::CInstallerFile;

namespace {

std::vector<unsigned char> bytesOf(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// Sorted because the directory iterator gives names in no set order, so a test can compare the
// whole folder with one list.
std::vector<std::string> entries(const TestSupport::TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Number 1 keeps the plain name; higher numbers go in before the last dot only, so a.tar.gz with 2
// becomes a.tar (2).gz. A name without a dot gets the number at its end.
TEST(InstallerFileTest, NumbersGoBeforeTheExtension)
{
    struct Case {
        const char* name;
        int n;
        const char* numbered;
    } cases[] = {
        {"Setup.exe", 1, "Setup.exe"},     {"Setup.exe", 2, "Setup (2).exe"},
        {"notes.txt", 10, "notes (10).txt"}, {"README", 3, "README (3)"},
        {"a.tar.gz", 2, "a.tar (2).gz"},   {"Setup 1.2.exe", 2, "Setup 1.2 (2).exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orvel::numberedFileName(c.name, c.n), c.numbered) << c.name << " " << c.n;
}

TEST(InstallerFileTest, TakenNamesAreSkippedAndKeepTheirBytes)
{
    TestSupport::TempFolder folder;
    const std::string dir = folder.path() + "/";
    // Whatever holds a name keeps it: a file, a folder, and a link that points nowhere (a link is not followed).
    TestSupport::writeBytes(folder.file("Setup.exe"), bytesOf("mine"));
    std::filesystem::create_directory(folder.file("Setup (2).exe"));
    // The link's target is never created, so writing through the link would make victim appear;
    // the check below that it does not exist catches that.
    ASSERT_EQ(symlink((dir + "victim").c_str(), folder.file("Setup (3).exe").c_str()), 0);

    CInstallerFile file;
    // The calls go begin, write, commit. With numbers 1 to 3 held by a file, a folder and a link,
    // commit has to settle on 4, and path() then gives the name it took.
    ASSERT_TRUE(file.begin(dir, "Setup.exe"));
    ASSERT_TRUE(file.write("new ", 4));
    ASSERT_TRUE(file.write("bytes", 5));
    EXPECT_EQ(file.size(), 9u);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(file.path(), dir + "Setup (4).exe");

    EXPECT_EQ(TestSupport::readBytes(folder.file("Setup (4).exe")), bytesOf("new bytes"));
    EXPECT_EQ(TestSupport::readBytes(folder.file("Setup.exe")), bytesOf("mine"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("Setup (2).exe")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("Setup (3).exe")));
    EXPECT_FALSE(std::filesystem::exists(dir + "victim"));
    // A space sorts before a dot, so the numbered names come ahead of Setup.exe.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"Setup (2).exe", "Setup (3).exe", "Setup (4).exe", "Setup.exe"}))
        << "no temporary file is left";

    // Not executable, whatever the name says.
    struct stat info;
    ASSERT_EQ(stat(file.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u);
}

TEST(InstallerFileTest, UnfinishedOrUnplaceableFilesLeaveNothing)
{
    TestSupport::TempFolder folder;
    const std::string dir = folder.path() + "/";
    {
        CInstallerFile file;
        ASSERT_TRUE(file.begin(dir, "Setup.exe"));
        ASSERT_TRUE(file.write("part", 4));
        EXPECT_EQ(folder.entryCount(), 1u) << "the temporary file, while it is written";
        file.abort();
        EXPECT_EQ(folder.entryCount(), 0u);
    }
    {
        CInstallerFile file;
        ASSERT_TRUE(file.begin(dir, "Setup.exe"));
        // Neither commit nor abort is called here, so the destructor at the closing brace has to
        // remove the partial file.
        ASSERT_TRUE(file.write("part", 4));
    } // gone with its writer
    EXPECT_EQ(folder.entryCount(), 0u);
    {
        CInstallerFile file;
        ASSERT_TRUE(file.begin(dir, "Setup.exe"));
        // Sixteen bytes is less than the 23 written below. The limit is declared after file, so it
        // ends first and the writer's destructor runs without it.
        TestSupport::FileSizeLimit limit(16);
        EXPECT_FALSE(file.write("more than sixteen bytes", 23));
        EXPECT_FALSE(file.write("x", 1)) << "a failed writer stays failed";
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(folder.entryCount(), 0u);

    // Every name up to the highest number is taken: nothing is written and nothing replaced.
    for (int n = 1; n <= Orvel::kMaxNameNumber; ++n)
        TestSupport::writeBytes(folder.file(Orvel::numberedFileName("Setup.exe", n)), bytesOf("old"));
    CInstallerFile file;
    // begin and write succeed although each name is taken; the shortage shows only at commit.
    ASSERT_TRUE(file.begin(dir, "Setup.exe"));
    ASSERT_TRUE(file.write("new", 3));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.path(), "");
    // Counted while file is still alive, so the failed commit itself must have removed the
    // temporary file, not the destructor.
    EXPECT_EQ(folder.entryCount(), static_cast<size_t>(Orvel::kMaxNameNumber));
    for (int n = 1; n <= Orvel::kMaxNameNumber; ++n)
        EXPECT_EQ(TestSupport::readBytes(folder.file(Orvel::numberedFileName("Setup.exe", n))), bytesOf("old")) << n;

    // A missing folder already fails begin, and commit after a failed begin has to fail too.
    CInstallerFile missing;
    EXPECT_FALSE(missing.begin(dir + "missing/", "Setup.exe"));
    EXPECT_FALSE(missing.commit());
}
