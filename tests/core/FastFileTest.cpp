// The file object: sharing, seeking, scrambling, module data blocks and folder listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/CoreFastFile.h"
#include "platform/plat_resource.h"
#include "support/TempFolder.h"

using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {

// Byte i is i * 7 + 3 cut to eight bits, so byte 90 is 633 - 512 = 121. Since 7 is odd, any 256
// bytes in a row all differ, and a read that lands a little off its offset shows up as a wrong
// value. The sequence repeats after 256 bytes.
std::vector<unsigned char> pattern(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return bytes;
}

// gtest builds a new fixture for each test, so no test sees files that another one left, and entry
// counts and folder listings start from an empty folder.
class FastFile : public ::testing::Test {
protected:
    TestSupport::TempFolder temp;
};

}  // namespace

TEST_F(FastFile, SharingFollowsTheFlags)
{
    std::string path = temp.file("shared.bin");
    writeBytes(path, pattern(20));
    Core::CFastFile writer;
    Core::CFastFile reader;
    Core::CFastFile second;
    // kFastFileKeepExisting leaves the 20 bytes in place. Without it this open itself would cut
    // the file, and the size check below could not tell who did it.
    ASSERT_TRUE(writer.open("%s", Core::kFastFileWrite | Core::kFastFileKeepExisting, path.c_str()));
    EXPECT_FALSE(reader.open("%s", Core::kFastFileShareRead, path.c_str()));  // held for writing
    EXPECT_EQ(reader.getError(), Core::kFastFileOpenFailed);
    // A refused write open does not cut the file another object holds.
    EXPECT_FALSE(second.open("%s", Core::kFastFileWrite, path.c_str()));
    EXPECT_EQ(readBytes(path).size(), 20u);
    writer.close();
    ASSERT_TRUE(reader.open("%s", Core::kFastFileShareRead, path.c_str()));
    EXPECT_TRUE(second.open("%s", Core::kFastFileShareRead, path.c_str()));  // readers share
    second.close();
    // The second reader was closed first, so the one holder left is reader, and a single reader is
    // enough to keep a writer out.
    EXPECT_FALSE(second.open("%s", Core::kFastFileWrite, path.c_str()));
    reader.close();
    // With every reader gone the write open succeeds, and as kFastFileKeepExisting is not given,
    // it empties the file. That is why the size is 0 and no longer 20.
    EXPECT_TRUE(second.open("%s", Core::kFastFileWrite, path.c_str()));
    EXPECT_EQ(second.getSize(), 0u);
}

TEST_F(FastFile, SeekInFileAndMemory)
{
    std::string path = temp.file("seek.bin");
    auto bytes = pattern(100);
    writeBytes(path, bytes);
    Core::CFastFile file;
    unsigned char b = 0;
    EXPECT_FALSE(file.seek(0, Core::kFastFileSeekStart));  // closed
    ASSERT_TRUE(file.open("%s", Core::kFastFileShareRead | Core::kFastFileRandomAccess, path.c_str()));
    // An offset from the end is added to the size: 100 - 10 = 90.
    ASSERT_TRUE(file.seek(-10, Core::kFastFileSeekEnd));
    EXPECT_EQ(file.getPosition(), 90u);
    EXPECT_EQ(file.read(&b, 1), 1u);
    EXPECT_EQ(b, bytes[90]);
    // The one-byte read moved the position from 90 to 91, so 91 - 41 = 50.
    EXPECT_TRUE(file.seek(-41, Core::kFastFileSeekCurrent));
    EXPECT_EQ(file.getPosition(), 50u);
    // A target before the start is refused rather than clamped to 0, and the position stays at 50.
    EXPECT_FALSE(file.seek(-1, Core::kFastFileSeekStart));
    EXPECT_EQ(file.getPosition(), 50u);
    EXPECT_FALSE(file.seek(0, 7));

    std::vector<unsigned char> memory = bytes;
    // The object changes from disk to memory without a close() in between. The vector is passed by
    // bare pointer, so it has to outlive its use here.
    file.openMemory(memory.data(), memory.size());
    // The rows run in order on one object, so each starts from the position the row before it
    // left. A refused row repeats the earlier position: 101 from the start is past the size of 100
    // and leaves 100. The row with 5 counts from the 0 reached by -100 from the end, and INT64_MAX
    // added to that 5 would overflow a signed 64-bit sum.
    struct Case {
        int64_t offset;
        int origin;
        bool accepted;
        uint64_t position;
    } cases[] = {
        {10, Core::kFastFileSeekStart, true, 10},   {100, Core::kFastFileSeekStart, true, 100},
        {101, Core::kFastFileSeekStart, false, 100}, {0, Core::kFastFileSeekEnd, true, 100},
        {-100, Core::kFastFileSeekEnd, true, 0},     {-101, Core::kFastFileSeekEnd, false, 0},
        {5, Core::kFastFileSeekCurrent, true, 5},    {INT64_MIN, Core::kFastFileSeekCurrent, false, 5},
        {INT64_MAX, Core::kFastFileSeekCurrent, false, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.seek(c.offset, c.origin), c.accepted) << c.offset << " from " << c.origin;
        EXPECT_EQ(file.getPosition(), c.position) << c.offset << " from " << c.origin;
    }
    // Standing exactly at the size is a valid position, but nothing is left to read there.
    ASSERT_TRUE(file.seek(0, Core::kFastFileSeekEnd));
    EXPECT_EQ(file.read(&b, 1), 0u);
}

TEST_F(FastFile, ScrambleKeyExpansion)
{
    Core::CFastFile file;
    EXPECT_FALSE(file.isScrambled());
    file.setScrambleKey(0x12345678);
    ASSERT_TRUE(file.isScrambled());
    const uint8_t* key = file.getScrambleKey();
    // The seed is laid down with its most significant byte first, followed by the seed moved left
    // by one bit: 0x12345678 becomes 0x2468ACF0.
    const uint8_t expected[] = {0x12, 0x34, 0x56, 0x78, 0x24, 0x68, 0xAC, 0xF0};
    EXPECT_EQ(memcmp(key, expected, 8), 0);
    // The next group starts from the seed rotated left by two bits.
    const uint8_t second[] = {0x48, 0xD1, 0x59, 0xE0};
    EXPECT_EQ(memcmp(key + 8, second, 4), 0);
    // The key is reached through a pointer, so a copy is needed to notice a later change to the
    // bytes behind it.
    std::vector<uint8_t> kept(key, key + 128);
    file.setScrambleKey(0);
    EXPECT_FALSE(file.isScrambled());
    EXPECT_EQ(memcmp(file.getScrambleKey(), kept.data(), 128), 0);  // the key keeps its bytes

    // The swapped form takes the seed's bytes in the opposite order, least significant first. A
    // seed of 0 switches scrambling off here too.
    file.setScrambleKeySwapped(0x12345678);
    const uint8_t swapped[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(memcmp(file.getScrambleKey(), swapped, 4), 0);
    file.setScrambleKeySwapped(0);
    EXPECT_FALSE(file.isScrambled());
}

TEST_F(FastFile, ScrambledBytesReadBackFromAnyOffset)
{
    std::string path = temp.file("scrambled.bin");
    auto bytes = pattern(10000);  // more than one internal block
    const auto original = bytes;
    Core::CFastFile file;
    file.setScrambleKey(0xCAFEBABE);
    ASSERT_TRUE(file.open("%s", Core::kFastFileWrite, path.c_str()));
    EXPECT_EQ(file.write(bytes.data(), 3), 3u);  // two writes: each byte keyed by its own offset
    EXPECT_EQ(file.write(bytes.data() + 3, bytes.size() - 3), bytes.size() - 3);
    file.close();
    EXPECT_EQ(bytes, original);  // the caller's bytes are unchanged
    auto onDisk = readBytes(path);
    ASSERT_EQ(onDisk.size(), bytes.size());
    EXPECT_NE(onDisk, bytes);
    // The key is 128 bytes long and repeats, so byte 130 on disk is combined with key byte 2.
    // Checking 300 bytes passes the wrap twice.
    for (size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(onDisk[i], bytes[i] ^ file.getScrambleKey()[i & 0x7F]);
    }

    // Any part reads back on its own.
    ASSERT_TRUE(file.open("%s", Core::kFastFileShareRead, path.c_str()));
    // Offset 1234 falls on key byte 82 (1234 - 9 * 128), so the read has to pick up the key in its
    // middle and not at its first byte.
    ASSERT_TRUE(file.seek(1234, Core::kFastFileSeekStart));
    std::vector<unsigned char> part(777);
    EXPECT_EQ(file.read(part.data(), part.size()), part.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.begin() + 1234));
    file.close();

    // Whole files go both ways with the key as well.
    uint64_t size = 0;
    // The caller owns the returned buffer and releases it with free(). It holds one byte more than
    // size reports, a closing zero, which makes the access to whole[size] valid.
    auto* whole = static_cast<unsigned char*>(file.readWholeFile("%s", &size, path.c_str()));
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(size, bytes.size());
    EXPECT_EQ(memcmp(whole, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(whole[size], 0);
    free(whole);
    std::string copy = temp.file("copy.bin");
    // Passing false leaves the data with the caller. The same key applied from offset 0 must give
    // the same bytes on disk as the two separate writes above.
    EXPECT_EQ(file.writeWholeFile("%s", bytes.data(), bytes.size(), false, copy.c_str()), bytes.size());
    EXPECT_EQ(readBytes(copy), onDisk);

    // Memory mode scrambles in place, keyed by the position.
    std::vector<unsigned char> memory(16, 0);
    file.openMemory(memory.data(), memory.size());
    ASSERT_TRUE(file.seek(5, Core::kFastFileSeekStart));
    unsigned char one = 0xAA;
    EXPECT_EQ(file.write(&one, 1), 1u);
    EXPECT_EQ(memory[5], 0xAA ^ file.getScrambleKey()[5]);
    // The write moved the position on to 6. Reading without going back would fetch the next byte
    // and use the next key byte.
    ASSERT_TRUE(file.seek(5, Core::kFastFileSeekStart));
    unsigned char back = 0;
    EXPECT_EQ(file.read(&back, 1), 1u);
    EXPECT_EQ(back, 0xAA);
}

TEST_F(FastFile, FailuresReportAndKeepState)
{
    Core::CFastFile file;
    // writeWholeFile frees the data when asked, even when the path cannot be opened.
    void* data = malloc(10);
    memset(data, 1, 10);
    // Passing true hands the buffer over, so it must come from malloc and must not be touched or
    // freed after this call, although the result is 0.
    EXPECT_EQ(file.writeWholeFile("%s/no/such/folder/f", data, 10, true, temp.path().c_str()), 0u);
    // A path that does not fit is refused, not cut.
    std::string longName(5000, 'x');
    EXPECT_FALSE(file.open("%s/%s", Core::kFastFileWrite, temp.path().c_str(), longName.c_str()));
    EXPECT_EQ(file.getError(), Core::kFastFileOpenFailed);
    // No entry at all proves that the overlong name did not end up as a file under a shortened
    // name.
    EXPECT_EQ(temp.entryCount(), 0u);
    // Closed objects read and write nothing; closing twice is harmless.
    unsigned char b = 0;
    EXPECT_EQ(file.read(&b, 1), 0u);
    EXPECT_EQ(file.write(&b, 1), 0u);
    file.close();
    file.close();
    EXPECT_EQ(file.getError(), Core::kFastFileNoError);
    // A closed object reports all bits set as its size, since 0 is the valid size of an empty
    // file.
    EXPECT_EQ(file.getSize(), ~uint64_t(0));

    // A short write on disk is reported as such.
    std::string path = temp.file("limited");
    auto bytes = pattern(5000);
    ASSERT_TRUE(file.open("%s", Core::kFastFileWrite, path.c_str()));
    file.setScrambleKey(7);
    {
        // The 5000 bytes run past the limit of 1000. The inner braces end the limit's life before
        // close(), and the key set above sends the data through scrambling. Only a count below the
        // full size is required, not an exact one.
        TestSupport::FileSizeLimit limit(1000);
        EXPECT_LT(file.write(bytes.data(), bytes.size()), bytes.size());
    }
    file.close();
}

TEST_F(FastFile, ModuleDataBlocks)
{
    static const char kBytes[] = "module bytes";
    // Only the address of this variable matters: it stands for the module, and its value is not
    // used.
    int module = 0;
    ASSERT_TRUE(plat_resource_add(&module, "DATA7", kBytes, sizeof(kBytes)));
    Core::CFastFile file;
    uint64_t size = 99;
    // The name is built from the format and the arguments after size, giving DATA7. The result is
    // the registered address itself and not a copy, so it must not be freed. The size counts the
    // closing zero: 13 bytes.
    EXPECT_EQ(file.loadResource(&module, "DATA%d", &size, 7), kBytes);
    EXPECT_EQ(size, sizeof(kBytes));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.loadResource(&module, "DATA8", &size), nullptr);
    // A miss overwrites the size with 0, so a caller cannot go on with the length of an earlier
    // block.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(file.loadResource(nullptr, "DATA7", &size), nullptr);  // another module's block
    // The block is registered under the address of a local variable, so it is taken out before
    // that variable goes away.
    plat_resource_remove(&module, "DATA7");
    EXPECT_EQ(file.loadResource(&module, "DATA7", nullptr), nullptr);
}

TEST_F(FastFile, FolderListings)
{
    std::vector<std::string> list;
    Core::listFolderEntries(temp.path().c_str(), list);
    // Folders carry a leading slash in the list, and the two dot entries are included. The tree
    // listing below leaves them out.
    EXPECT_EQ(list, (std::vector<std::string>{"/.", "/.."}));
    list.clear();
    Core::listFolderTree(temp.path().c_str(), list, -1);
    EXPECT_TRUE(list.empty());

    // a.txt, sub/b.txt, sub/deep/c.txt, .hidden, and a link back up the tree that is listed but not entered.
    writeBytes(temp.file("a.txt"), {1});
    ASSERT_EQ(mkdir(temp.file("sub").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(temp.file("sub/deep").c_str(), 0777), 0);
    writeBytes(temp.file("sub/b.txt"), {2});
    writeBytes(temp.file("sub/deep/c.txt"), {3});
    writeBytes(temp.file(".hidden"), {4});
    // The link leads back to the top folder. Following it with unlimited depth would go round in
    // circles.
    ASSERT_EQ(symlink(temp.path().c_str(), temp.file("sub/up").c_str()), 0);

    list.clear();
    // A closing slash on the path must not change the result.
    Core::listFolderEntries((temp.path() + "/").c_str(), list);
    // This has to stop the test, because the lines below index the first two entries and sort from
    // the third.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], "/.");
    EXPECT_EQ(list[1], "/..");
    std::sort(list.begin() + 2, list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"/.", "/..", ".hidden", "/sub", "a.txt"}));

    // The file system returns names in no fixed order, so the result is sorted before it is
    // compared. In ASCII the dot comes before the slash, and the slash before letters.
    auto tree = [&](int depth) {
        std::vector<std::string> out;
        Core::listFolderTree(temp.path().c_str(), out, depth);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(tree(-1), (std::vector<std::string>{".hidden", "/sub", "/sub/b.txt", "/sub/deep", "/sub/deep/c.txt",
                                                  "/sub/up", "a.txt"}));
    // Depth counts the levels entered below the top: 1 enters sub and still names sub/deep, but
    // c.txt inside it is missing. Depth 0 stays in the top folder, and -1 sets no limit.
    EXPECT_EQ(tree(1), (std::vector<std::string>{".hidden", "/sub", "/sub/b.txt", "/sub/deep", "/sub/up",
                                                 "a.txt"}));
    EXPECT_EQ(tree(0), (std::vector<std::string>{".hidden", "/sub", "a.txt"}));

    list.clear();
    Core::listFolderEntries(temp.file("missing").c_str(), list);
    Core::listFolderEntries(nullptr, list);
    EXPECT_TRUE(list.empty());
}
