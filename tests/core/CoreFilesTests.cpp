#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/CoreFastFile.h"
#include "core/CoreFiles.h"
#include "support/TempFolder.h"
#include "tests/support/UnprivilegedUser.h"

namespace {

using TestSupport::readBytes;
using TestSupport::writeBytes;

std::vector<unsigned char> pattern(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return bytes;
}

class CoreFiles : public ::testing::Test {
protected:
    TestSupport::TempFolder temp;
};

TEST_F(CoreFiles, WriteAndReadWholeFile)
{
    auto bytes = pattern(1000);
    std::string path = temp.file("data.bin");
    ASSERT_TRUE(Core::writeFile(path.c_str(), bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_TRUE(Core::fileExists(path.c_str()));

    void* data = nullptr;
    int size = -1;
    ASSERT_TRUE(Core::readWholeFile(path.c_str(), &data, &size));
    ASSERT_EQ(size, 1000);
    EXPECT_EQ(memcmp(data, bytes.data(), 1000), 0);
    free(data);

    // A '%' in a path is an ordinary character, and '\\' is read as '/'.
    std::string odd = temp.file("100%s.bin");
    ASSERT_TRUE(Core::writeFile(odd.c_str(), "x", 1));
    std::string backslashed = temp.path() + "\\100%s.bin";
    EXPECT_TRUE(Core::fileExists(backslashed.c_str()));
    EXPECT_EQ(temp.entryCount(), 2u);

    // A name near the file system's limit still gets its temporary file beside it.
    std::string longName = temp.file(std::string(250, 'n'));
    EXPECT_TRUE(Core::writeFile(longName.c_str(), "y", 1));
    EXPECT_EQ(temp.entryCount(), 3u);
}

TEST_F(CoreFiles, ReadRefusalsLeaveOutputsUntouched)
{
    void* data = reinterpret_cast<void*>(0x1);
    int size = 77;
    EXPECT_FALSE(Core::readWholeFile(temp.file("missing").c_str(), &data, &size));
    EXPECT_FALSE(Core::readWholeFile(temp.path().c_str(), &data, &size));  // a folder
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(size, 77);
    EXPECT_FALSE(Core::fileExists(temp.file("missing").c_str()));
}

TEST_F(CoreFiles, FailedWriteKeepsTheOldFile)
{
    std::string path = temp.file("preset.bin");
    auto old = pattern(100);
    writeBytes(path, old);
    auto bigger = pattern(5000);
    {
        TestSupport::FileSizeLimit limit(1024);
        EXPECT_FALSE(Core::writeFile(path.c_str(), bigger.data(), static_cast<int>(bigger.size())));
        Core::CFastFile file;
        EXPECT_EQ(file.writeWholeFile("%s", bigger.data(), bigger.size(), false, path.c_str()), 0u);
    }
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(temp.entryCount(), 1u);  // no temporary file left behind

    // Writing into a folder that does not exist fails too.
    EXPECT_FALSE(Core::writeFile(temp.file("no/such/file").c_str(), "x", 1));
    EXPECT_FALSE(Core::writeFile(temp.path().c_str(), "x", 1));
}

// Writing below a folder: folders on the way are made and an old file is replaced whole. A symbolic link below the
// folder that belongs to this user is followed as a save follows it: a linked folder on the way (its text absolute
// or relative, naming links of its own, or ".." read as the parent of the folder reached so far, as the kernel reads
// it) is written into where it leads, and a link where the file goes is replaced by the file, as writeFile replaces
// it, the file it led to kept; a dangling linked folder, a loop of links, more links in one walk than the kernel
// follows, and a link to a folder where the file goes fail and make nothing. The folder itself may be reached
// through a link. Paths that would leave the folder, a file where a folder must go, a missing folder and a short
// write fail, leaving nothing behind.
TEST_F(CoreFiles, WriteFileBelowFollowsTheUsersOwnLinks)
{
    namespace fs = std::filesystem;
    const std::string root = temp.file("root");
    const std::string elsewhere = temp.file("elsewhere");
    fs::create_directories(root + "/Deep");
    fs::create_directories(elsewhere + "/Relative");
    writeBytes(elsewhere + "/target.fxp", {9, 9});
    writeBytes(root + "/old.fxp", {1, 1, 1});
    writeBytes(root + "/Blocked", {0});
    fs::create_directory_symlink(root, temp.file("linked-root"));
    fs::create_directory_symlink(elsewhere, root + "/Cat");
    fs::create_directory_symlink(elsewhere, root + "/Deep/Cat");
    fs::create_directory_symlink("../../elsewhere/Relative", root + "/Deep/Near");
    fs::create_directory_symlink("Deep/Near", root + "/Chain");
    fs::create_directory_symlink(elsewhere + "/Relative", root + "/Far");
    fs::create_directory_symlink("Far/..", root + "/Back");
    fs::create_directory_symlink("Loop/x", root + "/Loop");
    fs::create_directory_symlink(temp.file("nowhere"), root + "/Dangling");
    fs::create_symlink(elsewhere + "/target.fxp", root + "/file.fxp");
    fs::create_directory_symlink(elsewhere, root + "/folder.fxp");
    // A chain of links: L1 leads through 40 links to Relative, as many as the kernel follows; L0 through 41.
    for (int i = 0; i < 40; ++i)
        fs::create_directory_symlink(i < 39 ? "L" + std::to_string(i + 2) : elsewhere + "/Relative",
                                     root + "/L" + std::to_string(i + 1));
    fs::create_directory_symlink("L1", root + "/L0");
    std::error_code error;
    ASSERT_TRUE(fs::is_directory(root + "/L1", error));
    ASSERT_FALSE(fs::is_directory(root + "/L0", error)); // the kernel stops there too

    using Result = Core::BelowResult;
    const struct {
        std::string root;
        const char* relative;
        Result result;
        std::string written; // where the bytes went, when written
    } cases[] = {
        {root, "New/Inner/new.fxp", Result::Done, root + "/New/Inner/new.fxp"},
        {root, "old.fxp", Result::Done, root + "/old.fxp"},
        {temp.file("linked-root"), "Through/a.fxp", Result::Done, root + "/Through/a.fxp"},
        {root, "Cat/a.fxp", Result::Done, elsewhere + "/a.fxp"},
        {root, "Deep/Cat/New/b.fxp", Result::Done, elsewhere + "/New/b.fxp"},
        {root, "Deep/Near/c.fxp", Result::Done, elsewhere + "/Relative/c.fxp"},
        {root, "Chain/d.fxp", Result::Done, elsewhere + "/Relative/d.fxp"},
        {root, "Back/e.fxp", Result::Done, elsewhere + "/e.fxp"},
        {root, "L1/f.fxp", Result::Done, elsewhere + "/Relative/f.fxp"},
        {root, "file.fxp", Result::Done, root + "/file.fxp"},
        {root, "L0/g.fxp", Result::Failed, ""},
        {root, "Loop/a.fxp", Result::Failed, ""},
        {root, "Dangling/a.fxp", Result::Failed, ""},
        {root, "folder.fxp", Result::LinkToFolder, ""},
        {root, "Blocked/a.fxp", Result::Failed, ""},
        {root, "Deep", Result::Failed, ""},
        {temp.file("missing"), "a.fxp", Result::RootMissing, ""},
        {root, "", Result::Failed, ""},
        {root, "/abs.fxp", Result::Failed, ""},
        {root, "../up.fxp", Result::Failed, ""},
        {root, "Deep/../../up.fxp", Result::Failed, ""},
        {root, "Deep//a.fxp", Result::Failed, ""},
        {root, "./a.fxp", Result::Failed, ""},
    };
    const auto bytes = pattern(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root + " + " + c.relative);
        EXPECT_EQ(Core::writeFileBelow(c.root.c_str(), c.relative, bytes.data(), static_cast<int>(bytes.size())),
                  c.result);
        if (!c.written.empty()) {
            EXPECT_EQ(readBytes(c.written), bytes);
        }
    }
    // The linked preset file is a file of its own now, as a save leaves it; the file it led to is as it was, and
    // nothing else reached the linked folder, the dangling link's place or beyond the root.
    EXPECT_FALSE(fs::is_symlink(root + "/file.fxp"));
    EXPECT_EQ(readBytes(elsewhere + "/target.fxp"), (std::vector<unsigned char>{9, 9}));
    fs::create_symlink(elsewhere + "/target.fxp", root + "/saved.fxp");
    ASSERT_TRUE(Core::writeFile((root + "/saved.fxp").c_str(), bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_FALSE(fs::is_symlink(root + "/saved.fxp"));
    EXPECT_EQ(readBytes(elsewhere + "/target.fxp"), (std::vector<unsigned char>{9, 9}));
    std::vector<std::string> reached;
    for (const auto& e : fs::recursive_directory_iterator(elsewhere))
        reached.push_back(fs::relative(e.path(), elsewhere).string());
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (std::vector<std::string>{"New", "New/b.fxp", "Relative", "Relative/c.fxp", "Relative/d.fxp",
                                                 "Relative/f.fxp", "a.fxp", "e.fxp", "target.fxp"}));
    EXPECT_FALSE(fs::exists(temp.file("nowhere")));
    EXPECT_FALSE(fs::exists(temp.file("up.fxp")));
    EXPECT_FALSE(fs::exists(root + "/e.fxp"));
    EXPECT_TRUE(fs::is_symlink(root + "/Cat"));
    EXPECT_TRUE(fs::is_symlink(root + "/folder.fxp"));

    // The place a failure names: the missing folder, whether the root or one of the path's own folders when none
    // is to be made, and the file where a link to a folder stands.
    std::string place = "left over";
    EXPECT_EQ(Core::writeFileBelow(temp.file("missing").c_str(), "a.fxp", "x", 1, true, &place), Result::RootMissing);
    EXPECT_EQ(place, temp.file("missing"));
    EXPECT_EQ(Core::writeFileBelow(root.c_str(), "Absent/a.fxp", "x", 1, false, &place), Result::FolderMissing);
    EXPECT_EQ(place, root + "/Absent");
    EXPECT_FALSE(fs::exists(root + "/Absent"));
    EXPECT_EQ(Core::writeFileBelow(root.c_str(), "Cat/Absent/a.fxp", "x", 1, false, &place), Result::FolderMissing);
    EXPECT_EQ(place, elsewhere + "/Absent");
    EXPECT_EQ(Core::writeFileBelow(root.c_str(), "folder.fxp", "x", 1, false, &place), Result::LinkToFolder);
    EXPECT_EQ(place, root + "/folder.fxp");
    EXPECT_EQ(Core::writeFileBelow(root.c_str(), "Dangling/a.fxp", "x", 1, false, &place), Result::Failed);
    EXPECT_EQ(place, "");

    // A short write keeps the old file and leaves no temporary file.
    const std::vector<unsigned char> other(300, 0x55);
    {
        TestSupport::FileSizeLimit limit(100);
        EXPECT_EQ(Core::writeFileBelow(root.c_str(), "old.fxp", other.data(), static_cast<int>(other.size())),
                  Result::Failed);
    }
    EXPECT_EQ(readBytes(root + "/old.fxp"), bytes);
    for (const auto& e : fs::recursive_directory_iterator(temp.path()))
        EXPECT_EQ(e.path().filename().string().find(".norix-save-"), std::string::npos) << e.path();
}

// Removing below a folder walks the same way: a file reached through the user's own linked folder (".." in a link's
// text read as the parent of the folder reached so far) is removed where the link leads; the user's own link at the
// file's place is removed itself, the file it led to kept; a folder, nothing, a missing folder or root at the file's
// place fail and remove nothing.
TEST_F(CoreFiles, DeleteFileBelowFollowsTheUsersOwnLinks)
{
    namespace fs = std::filesystem;
    const std::string root = temp.file("root");
    const std::string elsewhere = temp.file("elsewhere");
    fs::create_directories(root + "/Folder.fxp");
    fs::create_directories(elsewhere);
    writeBytes(root + "/plain.fxp", {1});
    writeBytes(elsewhere + "/behind.fxp", {2});
    writeBytes(elsewhere + "/target.fxp", {3});
    writeBytes(elsewhere + "/up.fxp", {4});
    fs::create_directory_symlink(elsewhere, root + "/Cat");
    fs::create_symlink(elsewhere + "/target.fxp", root + "/link.fxp");
    fs::create_directory_symlink("Cat/../elsewhere", root + "/Up");

    using Result = Core::BelowResult;
    const struct {
        std::string root;
        const char* relative;
        Result result;
        std::string place;
    } cases[] = {
        {root, "plain.fxp", Result::Done, ""},
        {root, "Cat/behind.fxp", Result::Done, ""},
        {root, "link.fxp", Result::Done, ""},
        {root, "plain.fxp", Result::Failed, ""},
        {root, "Folder.fxp", Result::Failed, ""},
        {root, "Up/up.fxp", Result::Done, ""}, // ".." after Cat is the temporary folder, which holds elsewhere
        {root, "Absent/a.fxp", Result::FolderMissing, root + "/Absent"},
        {temp.file("missing"), "a.fxp", Result::RootMissing, temp.file("missing")},
        {root, "../elsewhere/target.fxp", Result::Failed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root + " + " + c.relative);
        std::string place = "left over";
        EXPECT_EQ(Core::deleteFileBelow(c.root.c_str(), c.relative, &place), c.result);
        EXPECT_EQ(place, c.place);
    }
    EXPECT_FALSE(fs::exists(root + "/plain.fxp"));
    EXPECT_FALSE(fs::exists(elsewhere + "/behind.fxp"));
    EXPECT_FALSE(fs::exists(elsewhere + "/up.fxp"));
    EXPECT_FALSE(fs::is_symlink(root + "/link.fxp"));
    EXPECT_EQ(readBytes(elsewhere + "/target.fxp"), (std::vector<unsigned char>{3}));
    EXPECT_TRUE(fs::is_directory(root + "/Folder.fxp"));
}

// A link below the folder that someone else made is followed only when that someone owns the folder that holds it,
// as the kernel's protected-symlinks rule decides: a linked folder on the way or a link where the file goes made by
// another user refuses the write and the removal, names that link, and nothing is written or removed where it
// leads; the folder's owner's links are followed. The links are given to other users with lchown, which only root
// may do.
TEST_F(CoreFiles, WriteFileBelowRefusesLinksSomeoneElseMade)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kOwner = 4711;    // owns the shared folder and one link in it
    constexpr uid_t kStranger = 4712; // made links in folders he does not own
    const std::string root = temp.file("root");
    const std::string elsewhere = temp.file("elsewhere");
    fs::create_directories(root + "/Shared");
    fs::create_directories(elsewhere);
    writeBytes(elsewhere + "/target.fxp", {9, 9});
    writeBytes(elsewhere + "/kept.fxp", {8});
    ASSERT_EQ(chown((root + "/Shared").c_str(), kOwner, kOwner), 0);
    const struct {
        const char* link;
        uid_t owner;
        bool folder;
    } links[] = {{"Cat", kStranger, true},          {"file.fxp", kStranger, false},
                 {"Shared/Cat", kStranger, true},   {"Shared/file.fxp", kStranger, false},
                 {"Shared/Own", kOwner, true},      {"Shared/own.fxp", kOwner, false}};
    for (const auto& l : links) {
        if (l.folder)
            fs::create_directory_symlink(elsewhere, root + "/" + l.link);
        else
            fs::create_symlink(elsewhere + "/target.fxp", root + "/" + l.link);
        ASSERT_EQ(lchown((root + "/" + l.link).c_str(), l.owner, l.owner), 0) << l.link;
    }

    using Result = Core::BelowResult;
    const struct {
        const char* relative;
        Result result;
        std::string written; // where the bytes went, when written; else the link named
    } cases[] = {
        {"Cat/a.fxp", Result::LinkRefused, root + "/Cat"},
        {"Cat/New/a.fxp", Result::LinkRefused, root + "/Cat"},
        {"file.fxp", Result::LinkRefused, root + "/file.fxp"},
        {"Shared/Cat/a.fxp", Result::LinkRefused, root + "/Shared/Cat"},
        {"Shared/file.fxp", Result::LinkRefused, root + "/Shared/file.fxp"},
        {"Shared/Own/b.fxp", Result::Done, elsewhere + "/b.fxp"},
        {"Shared/own.fxp", Result::Done, root + "/Shared/own.fxp"},
    };
    const auto bytes = pattern(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        std::string place;
        EXPECT_EQ(Core::writeFileBelow(root.c_str(), c.relative, bytes.data(), static_cast<int>(bytes.size()), true,
                                       &place),
                  c.result);
        if (c.result == Result::Done) {
            EXPECT_EQ(readBytes(c.written), bytes);
        } else {
            EXPECT_EQ(place, c.written);
        }
    }
    // Removals through the stranger's links are refused the same way.
    const struct {
        const char* relative;
        const char* link;
    } removals[] = {{"Cat/kept.fxp", "Cat"},
                    {"Shared/Cat/kept.fxp", "Shared/Cat"},
                    {"file.fxp", "file.fxp"},
                    {"Shared/file.fxp", "Shared/file.fxp"}};
    for (const auto& r : removals) {
        SCOPED_TRACE(r.relative);
        std::string place;
        EXPECT_EQ(Core::deleteFileBelow(root.c_str(), r.relative, &place), Result::LinkRefused);
        EXPECT_EQ(place, root + "/" + r.link);
    }
    EXPECT_EQ(readBytes(elsewhere + "/target.fxp"), (std::vector<unsigned char>{9, 9}));
    EXPECT_EQ(readBytes(elsewhere + "/kept.fxp"), (std::vector<unsigned char>{8}));
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 3);
    for (const char* refused : {"Cat", "file.fxp", "Shared/Cat", "Shared/file.fxp"})
        EXPECT_TRUE(fs::is_symlink(root + "/" + refused)) << refused;
}

// The text of a followed link is walked name by name under the same rule. The user's own link Cat -> Sub/x, where
// Sub is a link someone else made in the same folder, is refused at Sub, as Sub/... itself is; so is an absolute
// text that passes such a link in a shared folder (sticky, open to all). The refusal names that link, and nothing is
// written or removed where it leads. The other user's links belong to uid 65534 (lchown, which only root may do).
// The walk reads every link's text itself and lets the kernel follow none below the root, so whatever
// fs.protected_symlinks says, the result is the same.
TEST_F(CoreFiles, WriteFileBelowWalksALinksTextUnderTheSameRule)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kNobody = 65534;
    const std::string root = temp.file("root");
    const std::string elsewhere = temp.file("elsewhere");
    const std::string shared = temp.file("shared");
    fs::create_directories(root);
    fs::create_directories(elsewhere + "/x");
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    writeBytes(elsewhere + "/x/kept.fxp", {7});
    fs::create_directory_symlink(elsewhere, root + "/Sub");
    fs::create_directory_symlink(elsewhere, shared + "/Planted");
    for (const std::string& planted : {root + "/Sub", shared + "/Planted"})
        ASSERT_EQ(lchown(planted.c_str(), kNobody, kNobody), 0) << planted;
    fs::create_directory_symlink("Sub/x", root + "/Cat");
    fs::create_directory_symlink(shared + "/Planted/x", root + "/Abs");
    fs::create_directory_symlink("Cat", root + "/Again");

    using Result = Core::BelowResult;
    const struct {
        const char* relative;
        std::string link;
    } cases[] = {
        {"Cat/a.fxp", root + "/Sub"},   {"Cat/kept.fxp", root + "/Sub"},     {"Again/a.fxp", root + "/Sub"},
        {"Sub/x/a.fxp", root + "/Sub"}, {"Abs/a.fxp", shared + "/Planted"}, {"Abs/kept.fxp", shared + "/Planted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        std::string place;
        EXPECT_EQ(Core::writeFileBelow(root.c_str(), c.relative, "new", 3, true, &place), Result::LinkRefused);
        EXPECT_EQ(place, c.link);
        place.clear();
        EXPECT_EQ(Core::deleteFileBelow(root.c_str(), c.relative, &place), Result::LinkRefused);
        EXPECT_EQ(place, c.link);
    }
    std::vector<std::string> reached;
    for (const auto& e : fs::recursive_directory_iterator(elsewhere))
        reached.push_back(fs::relative(e.path(), elsewhere).string());
    EXPECT_EQ(reached, (std::vector<std::string>{"x", "x/kept.fxp"}));
    EXPECT_EQ(readBytes(elsewhere + "/x/kept.fxp"), (std::vector<unsigned char>{7}));
}

// The rule's other half: in a folder someone else owns (uid 65534's, sticky and open to all, as a shared preset
// folder is), a link that belongs to the user who writes is followed, on the way and in a followed link's text, for
// writes and removals alike. The folder is given away with chown, which only root may do.
TEST_F(CoreFiles, WriteFileBelowFollowsTheWritersOwnLinkInSomeoneElsesFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user (chown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kNobody = 65534;
    const std::string root = temp.file("root");
    const std::string mine = temp.file("mine");
    fs::create_directories(root + "/Theirs");
    fs::create_directories(mine);
    fs::create_directory_symlink(mine, root + "/Theirs/Mine");
    ASSERT_EQ(chown((root + "/Theirs").c_str(), kNobody, kNobody), 0);
    fs::permissions(root + "/Theirs", fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory_symlink("Theirs/Mine", root + "/Via");

    using Result = Core::BelowResult;
    for (const char* relative : {"Theirs/Mine/a.fxp", "Via/a.fxp"}) {
        SCOPED_TRACE(relative);
        std::string place;
        EXPECT_EQ(Core::writeFileBelow(root.c_str(), relative, "new", 3, false, &place), Result::Done) << place;
        EXPECT_EQ(readBytes(mine + "/a.fxp"), (std::vector<unsigned char>{'n', 'e', 'w'}));
        EXPECT_EQ(Core::deleteFileBelow(root.c_str(), relative, &place), Result::Done) << place;
        EXPECT_FALSE(fs::exists(mine + "/a.fxp"));
    }
}

// What a walk below a folder did, as one line the unprivileged child hands back: the result of the write and whether
// the bytes arrived, then the result of the removal and whether the file went.
const char* resultName(Core::BelowResult result)
{
    switch (result) {
    case Core::BelowResult::Done: return "Done";
    case Core::BelowResult::LinkRefused: return "LinkRefused";
    case Core::BelowResult::RootMissing: return "RootMissing";
    case Core::BelowResult::FolderMissing: return "FolderMissing";
    case Core::BelowResult::LinkToFolder: return "LinkToFolder";
    case Core::BelowResult::Failed: return "Failed";
    }
    return "?";
}

// A walk needs only what the kernel needs to pass a folder: search permission. As a user who is not root, whose
// preset folder lies in a root-owned folder of mode 0711 (search, no read: as a home folder made so), the user's own
// links whose way passes such folders (an absolute text from "/", a relative one up through "..", a root-owned 0711
// folder below the preset folder itself) are written through, with a folder made on the way, and removed in.
TEST_F(CoreFiles, WriteFileBelowPassesFoldersItMaySearchButNotRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a tree for another user (chown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kUser = 65534; // the user runAsUnprivilegedUser runs as
    const fs::perms searchOnly = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    const std::string root = temp.file("root");
    const std::string gate = temp.file("gate");
    const std::string store = gate + "/store";
    fs::create_directories(root + "/Shared/Mine");
    fs::create_directories(store);
    fs::create_directory_symlink(store, root + "/Store");
    fs::create_directory_symlink("../gate/store", root + "/Near");
    for (const std::string& mine : {root, root + "/Shared/Mine", store, root + "/Store", root + "/Near"})
        ASSERT_EQ(lchown(mine.c_str(), kUser, kUser), 0) << mine;
    for (const std::string& passed : {temp.path(), gate, root + "/Shared"})
        fs::permissions(passed, searchOnly);

    const struct {
        const char* relative;
        std::string written;
    } cases[] = {
        {"Shared/Mine/a.fxp", root + "/Shared/Mine/a.fxp"},
        {"Store/b.fxp", store + "/b.fxp"},
        {"Near/c.fxp", store + "/c.fxp"},
        {"Store/New/d.fxp", store + "/New/d.fxp"},
    };
    const std::string seen = TestSupport::runAsUnprivilegedUser([&] {
        std::string lines;
        for (const auto& c : cases) {
            std::string place;
            lines += resultName(Core::writeFileBelow(root.c_str(), c.relative, "new", 3, true, &place));
            lines += readBytes(c.written) == std::vector<unsigned char>{'n', 'e', 'w'} ? " written " : " missing ";
            lines += resultName(Core::deleteFileBelow(root.c_str(), c.relative, &place));
            lines += access(c.written.c_str(), F_OK) != 0 ? " removed\n" : " kept\n";
        }
        return lines;
    });
    std::string expected;
    for (size_t i = 0; i < std::size(cases); ++i)
        expected += "Done written Done removed\n";
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(fs::is_directory(store + "/New"));
}

// A link made by root in the user's own folder (an administrator's link to a shared folder) is followed as one of
// the user's own: root may write anywhere, so its link takes nothing from the user, and no other user can make one.
// As a user who is not root: writes and removals through root's folder link, and a save over root's link at a
// file's place (replaced by the file, the file it led to kept) and the removal of another such link, go through; a
// link another user made there is still refused, named, and nothing behind it is written or removed, also when that
// user is a system account other than root (daemon, www-data: a service that may be made to plant links).
TEST_F(CoreFiles, WriteFileBelowFollowsRootsLinksAsTheUsersOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a tree for another user (chown) needs root";
    namespace fs = std::filesystem;
    constexpr uid_t kUser = 65534; // the user runAsUnprivilegedUser runs as
    // Neither the user nor root: each one's link to the folder and link to the file.
    const struct {
        uid_t owner;
        const char* folder;
        const char* file;
    } strangers[] = {{4712, "Other", "other.fxp"}, {1, "Daemon", "daemon.fxp"}, {33, "WwwData", "www-data.fxp"}};
    const std::string root = temp.file("root");
    const std::string nas = temp.file("nas");
    fs::create_directories(root);
    fs::create_directories(nas);
    writeBytes(nas + "/target.fxp", {9, 9});
    writeBytes(nas + "/kept.fxp", {8});
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // Root's links, as made here; the stranger's given away with lchown.
    fs::create_directory_symlink(nas, root + "/Admin");
    fs::create_symlink(nas + "/target.fxp", root + "/admin.fxp");
    fs::create_symlink(nas + "/target.fxp", root + "/other-admin.fxp");
    for (const auto& stranger : strangers) {
        fs::create_directory_symlink(nas, root + "/" + stranger.folder);
        fs::create_symlink(nas + "/target.fxp", root + "/" + stranger.file);
        for (const char* theirs : {stranger.folder, stranger.file})
            ASSERT_EQ(lchown((root + "/" + theirs).c_str(), stranger.owner, stranger.owner), 0) << theirs;
    }
    for (const std::string& mine : {root, nas, nas + "/target.fxp", nas + "/kept.fxp"})
        ASSERT_EQ(chown(mine.c_str(), kUser, kUser), 0) << mine;

    const std::string seen = TestSupport::runAsUnprivilegedUser([&] {
        std::string lines;
        auto write = [&](const char* relative) {
            std::string place;
            lines += std::string(relative) + ": " +
                     resultName(Core::writeFileBelow(root.c_str(), relative, "new", 3, false, &place)) + " " + place +
                     "\n";
        };
        auto remove = [&](const char* relative) {
            std::string place;
            lines += std::string("-") + relative + ": " +
                     resultName(Core::deleteFileBelow(root.c_str(), relative, &place)) + " " + place + "\n";
        };
        write("Admin/a.fxp");
        write("admin.fxp");
        remove("Admin/kept.fxp");
        remove("other-admin.fxp");
        for (const auto& stranger : strangers) {
            write((std::string(stranger.folder) + "/b.fxp").c_str());
            write(stranger.file);
            remove((std::string(stranger.folder) + "/a.fxp").c_str());
            remove(stranger.file);
        }
        return lines;
    });
    std::string refused;
    for (const auto& stranger : strangers) {
        const std::string folder = stranger.folder;
        const std::string file = stranger.file;
        refused += folder + "/b.fxp: LinkRefused " + root + "/" + folder + "\n" +
                   file + ": LinkRefused " + root + "/" + file + "\n" +
                   "-" + folder + "/a.fxp: LinkRefused " + root + "/" + folder + "\n" +
                   "-" + file + ": LinkRefused " + root + "/" + file + "\n";
    }
    EXPECT_EQ(seen, "Admin/a.fxp: Done \n"
                    "admin.fxp: Done \n"
                    "-Admin/kept.fxp: Done \n"
                    "-other-admin.fxp: Done \n" +
                    refused);
    EXPECT_EQ(readBytes(nas + "/a.fxp"), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_FALSE(fs::is_symlink(root + "/admin.fxp"));
    EXPECT_EQ(readBytes(root + "/admin.fxp"), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_EQ(readBytes(nas + "/target.fxp"), (std::vector<unsigned char>{9, 9}));
    EXPECT_FALSE(fs::exists(nas + "/kept.fxp"));
    EXPECT_FALSE(fs::is_symlink(root + "/other-admin.fxp"));
    EXPECT_FALSE(fs::exists(nas + "/b.fxp"));
    EXPECT_TRUE(fs::exists(nas + "/a.fxp")); // the strangers' links removed nothing behind them
    for (const auto& stranger : strangers)
        for (const char* theirs : {stranger.folder, stranger.file})
            EXPECT_TRUE(fs::is_symlink(root + "/" + theirs)) << theirs;
}

// "Below a folder" is decided by the folders, not by the path's spelling: the folder itself, a sibling whose name
// begins with its name and a path back out by ".." are not below it; its real path, another link to it or to a
// folder below it are; ".." is read as the kernel reads it (after a link, up from where the link leads); names that
// do not exist yet are taken as written below the folders that do; a link below the folder stays in the rest, for the
// walk to judge; where the folder itself is missing, only the names can tell.
TEST_F(CoreFiles, LiesBelowFolderDecidesByTheFolders)
{
    namespace fs = std::filesystem;
    const std::string mbc = temp.file("MBC");
    fs::create_directories(mbc + "/Presets/Cat");
    fs::create_directories(temp.file("MBC2"));
    fs::create_directories(temp.file("elsewhere"));
    fs::create_directories(temp.file("deep"));
    fs::create_directories(temp.file("other"));
    fs::create_directory_symlink(mbc, temp.file("linked-MBC"));
    fs::create_directory_symlink("../MBC", temp.file("other/MBC"));
    fs::create_directory_symlink("../MBC", temp.file("deep/linked"));
    fs::create_directory_symlink(mbc + "/Presets", temp.file("presets-link"));
    fs::create_directory_symlink(temp.file("elsewhere"), mbc + "/NAS");
    std::string backslashed = mbc + "/Presets/x.fxp";
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');

    const struct {
        std::string root;
        std::string path;
        bool below;
        const char* relative;
    } cases[] = {
        {mbc, mbc, false, ""},                                              // the folder itself
        {mbc, mbc + "/", false, ""},
        {mbc + "/", mbc + "/x.fxp", true, "x.fxp"},                         // below it
        {mbc, mbc + "/Presets/Cat/x.fxp", true, "Presets/Cat/x.fxp"},
        {mbc, mbc + "//Presets/./x.fxp", true, "Presets/x.fxp"},
        {mbc, backslashed, true, "Presets/x.fxp"},
        {mbc, temp.file("MBC2/x.fxp"), false, ""},                          // a sibling sharing its prefix
        {mbc, temp.file("MBC2"), false, ""},
        {mbc, temp.file("elsewhere/x.fxp"), false, ""},
        {mbc, temp.file("linked-MBC/Presets/x.fxp"), true, "Presets/x.fxp"}, // another spelling of it
        {temp.file("linked-MBC"), mbc + "/Presets/x.fxp", true, "Presets/x.fxp"},
        {temp.file("linked-MBC"), temp.file("other/MBC/x.fxp"), true, "x.fxp"},
        {mbc, temp.file("presets-link/Cat/x.fxp"), true, "Presets/Cat/x.fxp"},
        {mbc, temp.file("deep/linked/../MBC/x.fxp"), true, "x.fxp"},       // ".." up from where a link leads
        {mbc, mbc + "/NAS/x.fxp", true, "NAS/x.fxp"},                       // a link below it, for the walk
        {mbc, mbc + "/NAS/../x.fxp", true, "NAS/../x.fxp"},
        {mbc, mbc + "/../MBC2/x.fxp", false, ""},                           // ".." back out
        {mbc, mbc + "/Presets/../../elsewhere/x.fxp", false, ""},
        {temp.file("linked-MBC"), temp.file("linked-MBC/../MBC2/x.fxp"), false, ""},
        {mbc, mbc + "/Presets/../x.fxp", true, "x.fxp"},
        {mbc, mbc + "/New/Deeper/x.fxp", true, "New/Deeper/x.fxp"},        // a parent that does not exist yet
        {mbc, temp.file("presets-link/New/x.fxp"), true, "Presets/New/x.fxp"},
        {mbc, temp.file("MBC2/New/x.fxp"), false, ""},
        {mbc, temp.file("missing/MBC/x.fxp"), false, ""},
        {temp.file("gone"), temp.file("gone/Presets/x.fxp"), true, "Presets/x.fxp"}, // the folder itself missing
        {temp.file("gone"), temp.file("gone2/x.fxp"), false, ""},
        {temp.file("gone"), temp.file("gone"), false, ""},
        {mbc, "", false, ""},
        {"", mbc + "/x.fxp", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root + " : " + c.path);
        std::string relative = "left over";
        EXPECT_EQ(Core::liesBelowFolder(c.root.c_str(), c.path.c_str(), &relative), c.below);
        EXPECT_EQ(relative, c.below ? c.relative : "left over");
    }
    EXPECT_FALSE(Core::liesBelowFolder(nullptr, mbc.c_str()));
    EXPECT_FALSE(Core::liesBelowFolder(mbc.c_str(), nullptr));
}

TEST_F(CoreFiles, StreamLengthFromThePosition)
{
    std::string path = temp.file("hundred");
    writeBytes(path, pattern(100));
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Core::getStreamLength(f), 100u);
    fseek(f, 10, SEEK_SET);
    EXPECT_EQ(Core::getStreamLength(f), 90u);
    EXPECT_EQ(ftell(f), 10);
    fclose(f);
}

TEST_F(CoreFiles, CreateFolderPath)
{
    std::string nested = temp.path() + "\\one/two\\three";
    Core::createFolderPath(nested.c_str());
    EXPECT_TRUE(Core::isFolder(temp.file("one/two/three").c_str()));
    EXPECT_TRUE(Core::isFolder(temp.file("one/two/three/").c_str()));
    Core::createFolderPath(nested.c_str());  // existing folders are fine
    Core::createFolderPath("");
    Core::createFolderPath(nullptr);
    std::string huge = temp.path() + "/" + std::string(3000, 'd');
    Core::createFolderPath(huge.c_str());  // cut, not overflowed
}

struct ProgressLog {
    std::vector<float> percents;
    int failures = 0;
    static void record(float percent, void* user, int failed)
    {
        auto* log = static_cast<ProgressLog*>(user);
        log->percents.push_back(percent);
        log->failures += failed;
    }
};

TEST_F(CoreFiles, CopyFileReportsProgressAndFailures)
{
    auto bytes = pattern(200000);
    std::string source = temp.file("source");
    std::string target = temp.file("target");
    writeBytes(source, bytes);
    ProgressLog log;
    ASSERT_TRUE(Core::copyFile(source.c_str(), target.c_str(), 0, &log, ProgressLog::record));
    EXPECT_EQ(readBytes(target), bytes);
    ASSERT_EQ(log.percents.size(), 4u);  // 65,535-byte blocks
    EXPECT_FLOAT_EQ(log.percents.back(), 100.0f);
    EXPECT_EQ(log.failures, 0);

    // Onto itself: nothing happens.
    EXPECT_TRUE(Core::copyFile(source.c_str(), source.c_str(), 0, nullptr, nullptr));
    EXPECT_EQ(readBytes(source), bytes);

    // An empty source gives an empty target and no progress.
    std::string empty = temp.file("empty");
    writeBytes(empty, {});
    ProgressLog quiet;
    EXPECT_TRUE(Core::copyFile(empty.c_str(), temp.file("empty-copy").c_str(), 0, &quiet, ProgressLog::record));
    EXPECT_TRUE(quiet.percents.empty());
    EXPECT_TRUE(Core::fileExists(temp.file("empty-copy").c_str()));

    // A missing source, or a failed write, is reported and leaves the target as it was.
    ProgressLog failed;
    EXPECT_FALSE(Core::copyFile(temp.file("missing").c_str(), target.c_str(), 0, &failed, ProgressLog::record));
    EXPECT_EQ(failed.failures, 1);
    auto old = pattern(10);
    writeBytes(target, old);
    {
        TestSupport::FileSizeLimit limit(100000);
        EXPECT_FALSE(Core::copyFile(source.c_str(), target.c_str(), 0, &failed, ProgressLog::record));
    }
    EXPECT_EQ(failed.failures, 2);
    EXPECT_EQ(readBytes(target), old);
}

TEST_F(CoreFiles, FormatWideStaysInFourCharacters)
{
    wchar_t out[8];
    EXPECT_EQ(Core::formatWide(out, 8, L"%c:\\", L'C'), 3);
    EXPECT_STREQ(out, L"C:\\");
    EXPECT_EQ(Core::formatWide(out, 8, L"%ls", L"toolong"), -1);
    wchar_t tiny[2];
    EXPECT_EQ(Core::formatWide(tiny, 2, L"%c:\\", L'C'), -1);  // bounded by count when it is smaller
}

TEST_F(CoreFiles, FastFileModes)
{
    Core::CFastFile file;
    EXPECT_FALSE(file.open("%s", Core::kFastFileShareRead, temp.path().c_str()));
    EXPECT_EQ(file.getError(), Core::kFastFileOpenFailed);
    EXPECT_EQ(file.getSize(), ~uint64_t(0));
    EXPECT_EQ(file.read(nullptr, 1), 0u);

    std::string path = temp.file("f.bin");
    writeBytes(path, pattern(50));
    ASSERT_TRUE(file.open("%s/%s", Core::kFastFileWrite | Core::kFastFileKeepExisting, temp.path().c_str(), "f.bin"));
    EXPECT_EQ(file.write("AB", 2), 2u);
    file.close();
    auto kept = readBytes(path);
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept[0], 'A');
    EXPECT_EQ(kept[2], pattern(50)[2]);

    ASSERT_TRUE(file.open("%s", Core::kFastFileWrite, path.c_str()));
    EXPECT_EQ(file.getSize(), 0u);
    file.close();
    file.close();

    // Memory mode reads what remains and never grows the caller's bytes.
    unsigned char memory[4] = {1, 2, 3, 4};
    unsigned char buffer[8] = {};
    file.openMemory(memory, sizeof(memory));
    EXPECT_EQ(file.read(buffer, 3), 3u);
    EXPECT_EQ(file.read(buffer, 3), 1u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(file.read(buffer, 3), 0u);
    file.openMemory(memory, sizeof(memory));
    EXPECT_EQ(file.write("wxyz!", 5), 4u);
    EXPECT_EQ(memory[3], 'z');
}

TEST_F(CoreFiles, FastFileWholeFiles)
{
    Core::CFastFile file;
    std::string empty = temp.file("empty");
    writeBytes(empty, {});
    uint64_t size = 99;
    auto* data = static_cast<unsigned char*>(file.readWholeFile("%s", &size, empty.c_str()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data[0], 0);
    free(data);

    EXPECT_EQ(file.readWholeFile("%s", &size, temp.file("missing").c_str()), nullptr);
    EXPECT_EQ(size, 0u);

    auto bytes = pattern(300);
    EXPECT_EQ(file.writeWholeFile("%s", bytes.data(), bytes.size(), false, temp.file("w").c_str()), 300u);
    EXPECT_EQ(readBytes(temp.file("w")), bytes);

    // freeData frees the data also when the file cannot be written (the leak checker watches this).
    void* owned = malloc(16);
    memset(owned, 1, 16);
    EXPECT_EQ(file.writeWholeFile("%s", owned, 16, true, temp.file("no/folder/x").c_str()), 0u);
}

}  // namespace
