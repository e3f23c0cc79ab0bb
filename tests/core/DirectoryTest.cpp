// Folder iteration, folder creation and deletion, file queries, copies with progress, programs and listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/CoreDirectory.h"
#include "core/CoreDirectoryIterator.h"
#include "core/CoreFastFile.h"
#include "core/CoreFiles.h"
#include "core/CoreFileTreeListing.h"
#include "core/CoreFolderListing.h"
#include "platform/plat_process.h"
#include "support/TempFolder.h"
#include "tests/support/UnprivilegedUser.h"

using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {

// Makes test content that varies from byte to byte. The cast keeps the low 8 bits: index 20 gives
// 261, stored as 5. The multiplier is odd, so 256 bytes pass before a value repeats.
std::vector<unsigned char> pattern(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 13 + 1);
    }
    return bytes;
}

// Runs one iterator from start to end. next fills the caller's buffer, which must hold
// kDirectoryNameCapacity characters, and the same buffer serves each call, so the name is copied
// into the list before the next one.
std::vector<std::string> iterate(const char* folder, bool create, int filter)
{
    std::vector<std::string> names;
    Core::CDirectoryIterator iterator(folder, create, filter);
    char name[Core::kDirectoryNameCapacity];
    while (iterator.next(name)) {
        names.push_back(name);
    }
    return names;
}

// Folder entries come in no order a test may count on, so lists are compared sorted. The order is
// by byte value: ".hidden" precedes "/.", and capitals precede small letters.
std::vector<std::string> sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

class Directory : public ::testing::Test {
protected:
    TestSupport::TempFolder temp;
};

}  // namespace

TEST_F(Directory, IteratorCreatesAndFilters)
{
    std::string folder = temp.file("made");
    EXPECT_TRUE(iterate(folder.c_str(), false, 0).empty());
    // With create set, the missing folder is made first, and a trailing backslash counts as a
    // separator. Folders are reported with a leading slash, which is why the two standard entries
    // read "/." and "/..".
    EXPECT_EQ(iterate((folder + "\\").c_str(), true, 0), (std::vector<std::string>{"/.", "/.."}));
    EXPECT_TRUE(Core::isFolder(folder.c_str()));

    writeBytes(folder + "/.hidden", {1});
    writeBytes(folder + "/shown.fxp", {1});
    mkdir((folder + "/sub").c_str(), 0777);
    // Filter 0 reports a hidden entry as an empty name; filter 1 by name.
    EXPECT_EQ(sorted(iterate(folder.c_str(), false, 0)),
              (std::vector<std::string>{"", "/.", "/..", "/sub", "shown.fxp"}));
    EXPECT_EQ(sorted(iterate(folder.c_str(), false, Core::kDirectoryShowHidden)),
              (std::vector<std::string>{".hidden", "/.", "/..", "/sub", "shown.fxp"}));

    // After the end the iterator stays at the end until closed; close starts it over.
    Core::CDirectoryIterator iterator(folder.c_str(), false, 0);
    char name[Core::kDirectoryNameCapacity];
    int count = 0;
    while (iterator.next(name)) {
        ++count;
    }
    EXPECT_FALSE(iterator.next(name));
    iterator.close();
    EXPECT_TRUE(iterator.next(name));
    EXPECT_STREQ(name, "/.");
    // The hidden file is among the five: next returns true for it with an empty name, so a caller
    // must not take an empty name for the end.
    EXPECT_EQ(count, 5);
}

TEST_F(Directory, FolderCreation)
{
    std::string base = temp.path();
    // The last part is taken as a file name, so only the folders above it are made.
    // createDirectoryChain below makes a folder of each part, the last one included.
    Core::createFolderTree((base + "\\tree/one/file.txt").c_str());
    EXPECT_TRUE(Core::isFolder((base + "/tree/one").c_str()));
    EXPECT_FALSE(Core::isFolder((base + "/tree/one/file.txt").c_str()));
    EXPECT_TRUE(Core::createDirectoryChain((base + "/chain/one/file.txt").c_str()));
    EXPECT_TRUE(Core::isFolder((base + "/chain/one/file.txt").c_str()));

    EXPECT_TRUE(Core::makeFolder("%s/%s", base.c_str(), "single"));
    EXPECT_FALSE(Core::makeFolder("%s/single", base.c_str()));  // exists already
    // The doubled separator is no obstacle: the empty part between the slashes is passed over.
    EXPECT_TRUE(Core::createPath("%s/path//a/b", base.c_str()));
    EXPECT_TRUE(Core::isFolder((base + "/path/a/b").c_str()));
    EXPECT_FALSE(Core::createPath("%s/path/a/b", base.c_str()));  // the last step exists
    // With a final separator the loop makes the last folder, so the last step finds it there.
    EXPECT_FALSE(Core::createPath("%s/path2/c/", base.c_str()));
    EXPECT_TRUE(Core::isFolder((base + "/path2/c").c_str()));

    // Paths that do not fit are refused without overflowing anything.
    std::string huge = base + "/" + std::string(5000, 'd') + "/x";
    Core::createFolderTree(huge.c_str());
    EXPECT_TRUE(Core::createDirectoryChain(huge.c_str()));
    EXPECT_FALSE(Core::makeFolder("%s", huge.c_str()));
    // A null path must be ignored.
    Core::createFolderTree(nullptr);
}

// Runs both deletion functions over the same kind of tree. One takes a printf-style format, the
// other a plain path, here with a trailing slash. Each variant needs its own folder, because a
// successful run leaves nothing behind.
TEST_F(Directory, TreeDeletionRemovesLinksNotTheirTargets)
{
    TestSupport::TempFolder outside;
    writeBytes(outside.file("keep.txt"), {9});
    for (int variant = 0; variant < 2; ++variant) {
        std::string root = temp.file("victim" + std::to_string(variant));
        Core::createDirectoryChain((root + "/a/b").c_str());
        writeBytes(root + "/a/b/f.txt", {1});
        // Hidden entries have to go too, since a folder can be removed only once it is empty.
        writeBytes(root + "/.hidden", {1});
        // The link points at a folder, so a deletion that followed links would descend into it and
        // remove keep.txt outside the tree.
        ASSERT_EQ(symlink(outside.path().c_str(), (root + "/a/link").c_str()), 0);
        bool removed = variant == 0 ? Core::deleteFolderTree("%s", root.c_str())
                                    : Core::deleteDirectoryTree((root + "/").c_str());
        EXPECT_TRUE(removed) << variant;
        EXPECT_FALSE(Core::isFolder(root.c_str())) << variant;
        EXPECT_EQ(readBytes(outside.file("keep.txt")), std::vector<unsigned char>{9}) << variant;
    }
    EXPECT_FALSE(Core::deleteFolderTree("%s/missing", temp.path().c_str()));
    EXPECT_FALSE(Core::deleteDirectoryTree(temp.file("missing").c_str()));

    writeBytes(temp.file("f"), {1});
    // The format contains one backslash, which is accepted as a separator. The second call fails
    // because the file is gone by then.
    EXPECT_TRUE(Core::deleteFile("%s\\f", temp.path().c_str()));
    EXPECT_FALSE(Core::deleteFile("%s/f", temp.path().c_str()));
    EXPECT_TRUE(Core::makeFolder("%s/empty", temp.path().c_str()));
    EXPECT_TRUE(Core::removeFolder("%s/empty", temp.path().c_str()));
    EXPECT_FALSE(Core::removeFolder("%s/empty", temp.path().c_str()));
}

TEST_F(Directory, Queries)
{
    std::string path = temp.file("q.bin");
    writeBytes(path, pattern(1234));
    EXPECT_EQ(Core::getFileSize(path.c_str()), 1234);
    // A missing file reports 0, the same as an empty one, so the size alone does not tell whether
    // a file exists.
    EXPECT_EQ(Core::getFileSize(temp.file("missing").c_str()), 0);
    EXPECT_EQ(Core::checkAccess("%s", 0, path.c_str()), 0);
    // The number follows access(): 0 asks whether the path exists, 2 for writing, 4 for reading,
    // and 6 for both. As there, 0 means granted and -1 refused.
    EXPECT_EQ(Core::checkAccess("%s", 6, path.c_str()), 0);
    EXPECT_EQ(Core::checkAccess("%s/missing", 0, temp.path().c_str()), -1);
    EXPECT_GT(Core::getFileModificationTime("%s", path.c_str()), 1000000000);
    EXPECT_EQ(Core::getFileModificationTime("%s/missing", temp.path().c_str()), 0);

    EXPECT_EQ(Core::getAccessRights("%s", path.c_str()), Core::kAccessExists | Core::kAccessRead |
                                                            Core::kAccessWrite);
    EXPECT_EQ(Core::getAccessRights("%s/missing", temp.path().c_str()), 0);
    // Starts at a value that no combination of rights gives, so the check shows that the function
    // writes it. The same pointer comes back as the result.
    int rights = -1;
    EXPECT_EQ(Core::queryAccessRights(&rights, "%s", temp.path().c_str()), &rights);
    // A folder has the execute right as well, which for folders means permission to enter; the
    // ordinary file above lacks it.
    EXPECT_EQ(rights, Core::kAccessExists | Core::kAccessRead | Core::kAccessWrite | Core::kAccessExecute);
    if (geteuid() != 0) {  // the superuser may write anything
        chmod(path.c_str(), 0444);
        EXPECT_EQ(Core::getAccessRights("%s", path.c_str()), Core::kAccessExists | Core::kAccessRead);
        EXPECT_EQ(Core::checkAccess("%s", 2, path.c_str()), -1);
    }
}

// The walk to the nearest folder that exists, as a user who is not root sees it (root may write anywhere): a
// read-only folder, and a path below it that is not there yet, cannot be written into; a writable folder and a path
// below it can; a file standing where a folder must go is no unwritable folder, nor is a relative path of which
// nothing exists (the current folder, here a read-only one, is never asked).
TEST_F(Directory, NearestExistingFolderUnwritable)
{
    // Another user has to get through the temporary folder to reach the two below it; otherwise
    // the answers would depend on this folder's rights and not on theirs.
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    const std::string open = temp.file("open");
    const std::string shut = temp.file("shut");
    ASSERT_TRUE(Core::createDirectoryChain(open.c_str()));
    ASSERT_TRUE(Core::createDirectoryChain(shut.c_str()));
    writeBytes(open + "/file", pattern(4));
    // chmod sets exactly these bits, whatever the umask took away at creation. The other user does
    // not own the folders, so the last digit counts: 7 allows writing, 5 only listing and
    // entering.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shut.c_str(), 0555), 0);
    std::string backslashed = shut + "/a/b/";
    // Turns all separators of the path around, including those of the temporary folder, so the
    // walk upwards has to understand backslashes throughout.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const struct {
        std::string folder;
        bool unwritable;
    } cases[] = {
        {open, false}, {open + "/", false}, {open + "/a/b/", false},
        {shut, true}, {shut + "/", true}, {shut + "/a/b", true}, {backslashed, true},
        {open + "/file", false}, {open + "/file/a", false},
        {"norix-missing/a/b", false},
    };
    // The function runs as the other user and only collects one character per case, '1' for
    // unwritable; the comparison happens afterwards out here.
    const std::string seen = TestSupport::runAsUnprivilegedUser([&] {
        std::string answers;
        // The relative case needs a read-only current folder to mean anything. If entering it
        // fails, the empty answer makes the size check below fail.
        if (chdir(shut.c_str()) != 0)
            return answers;
        for (const auto& c : cases)
            answers += Core::isNearestExistingFolderUnwritable(c.folder.c_str()) ? '1' : '0';
        return answers;
    });
    // Must stop the test here: with an empty answer the loop would compare nothing and pass.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i] == '1', cases[i].unwritable) << cases[i].folder;
    EXPECT_FALSE(Core::isNearestExistingFolderUnwritable(nullptr));
    EXPECT_FALSE(Core::isNearestExistingFolderUnwritable(""));
}

TEST_F(Directory, CopyWithProgressAndStop)
{
    auto bytes = pattern(1300);
    std::string source = temp.file("source");
    std::string target = temp.file("target");
    writeBytes(source, bytes);

    std::vector<float> fractions;
    EXPECT_TRUE(Core::copyFileWithProgress(source.c_str(), target.c_str(),
                                           [&](float f) { fractions.push_back(f); }, {}));
    EXPECT_EQ(readBytes(target), bytes);
    // 1300 bytes are copied as 512 + 512 + 276, with one report after each block, the last one at
    // exactly 1.
    ASSERT_EQ(fractions.size(), 3u);  // 512-byte blocks
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);

    // Stopped after the first block: discarded (an existing target stays as it was) or kept as far as it got.
    writeBytes(target, {7, 7});
    int calls = 0;
    // The callback already returns false when first asked, since calls becomes 1.
    EXPECT_FALSE(Core::copyFileWithProgress(source.c_str(), target.c_str(), {}, [&] { return ++calls < 1; }));
    EXPECT_EQ(readBytes(target), (std::vector<unsigned char>{7, 7}));
    EXPECT_FALSE(Core::copyFileWithProgress(source.c_str(), temp.file("fresh").c_str(), {}, [] { return false; }));
    EXPECT_FALSE(Core::fileExists(temp.file("fresh").c_str()));
    Core::CopyProgress noProgress;
    Core::CopyKeepGoing stop = [] { return false; };
    // The last argument selects what a stop does. With false the part copied so far becomes the
    // target and the call succeeds; with true it is thrown away and the call fails. The 512 bytes
    // found afterwards show that the question comes after the first block.
    EXPECT_TRUE(Core::copyFileWithProgressRef(source.c_str(), target.c_str(), noProgress, stop, false));
    EXPECT_EQ(readBytes(target), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 512));
    EXPECT_FALSE(Core::copyFileWithProgressRef(source.c_str(), target.c_str(), noProgress, stop, true));

    // An empty source gives an empty target and no progress.
    writeBytes(temp.file("empty"), {});
    fractions.clear();
    EXPECT_TRUE(Core::copyFileWithProgress(temp.file("empty").c_str(), temp.file("empty2").c_str(),
                                           [&](float f) { fractions.push_back(f); }, {}));
    EXPECT_TRUE(fractions.empty());
    EXPECT_TRUE(Core::fileExists(temp.file("empty2").c_str()));

    // Missing source and failed writes are failures; the old target survives.
    EXPECT_FALSE(Core::copyFileWithProgress(temp.file("missing").c_str(), target.c_str(), {}, {}));
    auto old = readBytes(target);
    {
        // The first block of 512 bytes still fits, but the second would reach 1024, so the copy
        // fails halfway and not at the start.
        TestSupport::FileSizeLimit limit(1000);
        EXPECT_FALSE(Core::copyFileWithProgress(source.c_str(), target.c_str(), {}, {}));
        EXPECT_EQ(Core::writeBufferToFile(target.c_str(), bytes.data(), 1300), -1);
    }
    EXPECT_EQ(readBytes(target), old);
    // The same write succeeds once the limit's scope has ended, so the limit alone caused the
    // failure. writeBufferToFile returns 0 for success and -1 for failure.
    EXPECT_EQ(Core::writeBufferToFile(target.c_str(), bytes.data(), 1300), 0);
    EXPECT_EQ(readBytes(target), bytes);
    EXPECT_EQ(Core::writeBufferToFile(temp.file("no/folder").c_str(), bytes.data(), 10), -1);
}

namespace {
// Stands in for the program starter and notes the arguments of each call. The callback is static
// because the starter is a plain function pointer; the log itself arrives through the user
// pointer. The argument list ends with a null pointer, and its words are copied for use after the
// call. Returning true reports the program as started.
struct StartLog {
    std::vector<std::vector<std::string>> calls;
    static bool record(const char* const* argv, void* user)
    {
        std::vector<std::string> words;
        for (; *argv != nullptr; ++argv) {
            words.push_back(*argv);
        }
        static_cast<StartLog*>(user)->calls.push_back(words);
        return true;
    }
};
}  // namespace

TEST_F(Directory, ProgramsGetTheirArgumentsWithoutAShell)
{
    StartLog log;
    plat_process_set_starter(&StartLog::record, &log);
    // The quoted part stays one argument, and its semicolon is an ordinary character because no
    // shell reads the line.
    EXPECT_TRUE(Core::runProgram("xdg-open \"/my presets/a;rm -rf x\" plain"));
    // A raw string, so the backslashes are literal: two give one backslash, one before a quote
    // gives the quote, and one before x stays. Quotes may also end inside a word, so "c d"e
    // becomes the single argument c de.
    EXPECT_TRUE(Core::runProgram(R"(prog a\\\"b "c d"e \x)"));
    // A blank command and one of 3000 characters are refused before the starter is reached, which
    // is why the log ends up with three calls and not five.
    EXPECT_FALSE(Core::runProgram("   "));
    EXPECT_FALSE(Core::runProgram(std::string(3000, 'a').c_str()));
    Core::openDocument("https://example.invalid/page?a=1&b=2");
    // Null brings the real starter back. This has to happen before log goes out of scope, as the
    // starter holds its address, and before the real programs below are run.
    plat_process_set_starter(nullptr, nullptr);
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[0], (std::vector<std::string>{"xdg-open", "/my presets/a;rm -rf x", "plain"}));
    EXPECT_EQ(log.calls[1], (std::vector<std::string>{"prog", "a\\\"b", "c de", "\\x"}));
    EXPECT_EQ(log.calls[2], (std::vector<std::string>{"xdg-open", "https://example.invalid/page?a=1&b=2"}));

    // The real starter: a program that exists starts, one that does not is reported.
    EXPECT_TRUE(Core::runProgram("true"));
    EXPECT_FALSE(Core::runProgram("norix-no-such-program-here"));

    char user[Core::kUserNameCapacity];
    EXPECT_EQ(Core::isUserAdmin(user), geteuid() == 0);
    EXPECT_LT(strlen(user), static_cast<size_t>(Core::kUserNameCapacity));  // empty when the account is unknown
    // The name buffer is optional; null asks only for the answer, which is whether the effective
    // user is root.
    EXPECT_EQ(Core::isUserAdmin(nullptr), geteuid() == 0);
}

TEST_F(Directory, Listings)
{
    std::string root = temp.path();
    writeBytes(root + "/a.fxp", {1});
    writeBytes(root + "/B.FXP", {1});
    writeBytes(root + "/c.txt", {1});
    writeBytes(root + "/.hidden.fxp", {1});
    Core::createDirectoryChain((root + "/sub/.git").c_str());
    Core::createDirectoryChain((root + "/.dot").c_str());
    writeBytes(root + "/sub/d.fxp", {1});
    writeBytes(root + "/sub/.git/e.fxp", {1});
    // A link back to the root puts a cycle into the tree. Following it would list the same files
    // again and again.
    symlink(root.c_str(), (root + "/sub/loop").c_str());

    // Hidden files and folders are left out, and folders holds only direct subfolders, so neither
    // .dot nor .git appears.
    Core::CFolderListing all(root.c_str(), "*.*", 0);
    EXPECT_EQ(sorted(all.files), (std::vector<std::string>{"B.FXP", "a.fxp", "c.txt"}));
    EXPECT_EQ(all.folders, std::vector<std::string>{"sub"});
    EXPECT_TRUE(all.allFiles);
    // The pattern's extension is stored in small letters and compared without regard to case, so
    // both a.fxp and B.FXP match. The flag strips the extension from the listed names.
    Core::CFolderListing presets((root + "/").c_str(), "*.FXP", Core::kListingWithoutExtension);
    EXPECT_EQ(presets.extension, ".fxp");
    EXPECT_EQ(sorted(presets.files), (std::vector<std::string>{"B", "a"}));
    writeBytes(root + "/z.fxp", {1});
    // A listing is a snapshot: z.fxp shows up only after the rescan, as the third match.
    presets.rescan();
    EXPECT_EQ(presets.files.size(), 3u);
    EXPECT_EQ(presets.folder.find('/'), std::string::npos);  // stored with '\\'

    // Files of the whole tree are listed with their full path and backslashes. The list has no
    // entry from .git or through the link, only d.fxp from below the root.
    Core::CFileTreeListing tree(root.c_str(), "*.fxp", 0);
    std::string slashed = root;
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
    EXPECT_EQ(sorted(tree.files), (std::vector<std::string>{slashed + "\\B.FXP", slashed + "\\a.fxp",
                                                            slashed + "\\sub\\d.fxp", slashed + "\\z.fxp"}));
    Core::CFileTreeListing bare((root + "/").c_str(), "*.*", Core::kListingWithoutExtension);
    // The five are a, B, c and z in the root and d in sub.
    EXPECT_EQ(bare.files.size(), 5u);
    // The trailing slash is dropped, but the slashes stay as given, unlike the folder of
    // CFolderListing above.
    EXPECT_EQ(bare.folder, root);

    Core::CFolderListing missing(temp.file("missing").c_str(), "*.*", 0);
    EXPECT_TRUE(missing.files.empty());
}
