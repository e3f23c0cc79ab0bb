// The ZIP reader: listings by walk and through minizip, entry reads and look-ups, extraction, and bad archives.
// Archives are made here with minizip's writer, or byte by byte where the writer cannot make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zip.h>
#include <zlib.h>

#include "core/CoreDirectory.h"
#include "core/CoreFastFile.h"
#include "core/CoreFiles.h"
#include "core/CoreRegex.h"
#include "core/CoreZipEntry.h"
#include "platform/plat_resource.h"
#include "tests/support/Mutator.h"
#include "support/TempFolder.h"

using TestSupport::readBytes;
using TestSupport::writeBytes;
using Bytes = std::vector<unsigned char>;

namespace {

// One entry to be written. A name ending in '/' stands for a folder, and deflate chooses between
// compressed and stored content.
struct Item {
    std::string name;
    Bytes content;
    bool deflate;
};

Bytes text(const char* s)
{
    // strlen leaves the terminator out, so "stored text" is 11 bytes.
    return Bytes(s, s + strlen(s));
}

// Compressible but not trivial content.
Bytes sample(size_t n, unsigned seed)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // The i / 7 term shifts the pattern every seven bytes, so it does not simply repeat after
        // eight. With seed 3, i = 0 gives 'a', i = 1 gives 'd', and i = 7 gives (21 + 1) % 8 = 6,
        // 'g'.
        bytes[i] = static_cast<unsigned char>("abcdefgh"[(i * seed + i / 7) % 8]);
    }
    return bytes;
}

// Writes an archive with minizip's writer and returns its bytes.
Bytes makeArchive(const std::string& path, const std::vector<Item>& items)
{
    zipFile zip = zipOpen64(path.c_str(), 0);
    EXPECT_NE(zip, nullptr);
    for (const Item& item : items) {
        zip_fileinfo info = {};
        EXPECT_EQ(zipOpenNewFileInZip(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      item.deflate ? Z_DEFLATED : 0, item.deflate ? 9 : 0),
                  ZIP_OK);
        // An empty item writes no data but is still opened and closed, so it gets its records in
        // the archive.
        if (!item.content.empty()) {
            EXPECT_EQ(zipWriteInFileInZip(zip, item.content.data(), static_cast<unsigned>(item.content.size())),
                      ZIP_OK);
        }
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Closing writes the central directory, so the file must not be read back before this.
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    return readBytes(path);
}

// Appends the low byte first, as ZIP records need, whatever the host's byte order. Bits above the
// sixteenth are dropped.
void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
// The low half goes first, so 0x04034B50 is stored as 50 4B 03 04, the local header signature.
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A stored-only archive whose local headers leave the sizes to a data descriptor after the data (as streaming
// writers make them).
Bytes makeDescriptorArchive(const std::vector<Item>& items)
{
    Bytes out;
    Bytes central;
    for (const Item& item : items) {
        uint32_t crc = static_cast<uint32_t>(crc32(0, item.content.data(), static_cast<uInt>(item.content.size())));
        uint32_t size = static_cast<uint32_t>(item.content.size());
        // Taken before the header is appended, because the central record must point at the
        // header's first byte.
        uint32_t offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034B50);
        // Version 2.0 needed, then flag bit 3, which says that the sizes follow the data, then
        // method 0 for stored, then an empty time and date.
        put16(out, 20); put16(out, 8); put16(out, 0); put32(out, 0);
        // Checksum and both sizes are zero here, so a reader going from record to record cannot
        // tell where the data ends.
        put32(out, 0); put32(out, 0); put32(out, 0);
        put16(out, static_cast<unsigned>(item.name.size())); put16(out, 0);
        out.insert(out.end(), item.name.begin(), item.name.end());
        out.insert(out.end(), item.content.begin(), item.content.end());
        // The descriptor has its signature, the checksum and two equal sizes, as stored data does
        // not shrink.
        put32(out, 0x08074B50); put32(out, crc); put32(out, size); put32(out, size);
        put32(central, 0x02014B50);
        put16(central, 20); put16(central, 20); put16(central, 8); put16(central, 0); put32(central, 0);
        // The central record holds the real checksum and sizes, which is what lets minizip read
        // these entries.
        put32(central, crc); put32(central, size); put32(central, size);
        put16(central, static_cast<unsigned>(item.name.size())); put16(central, 0); put16(central, 0);
        put16(central, 0); put16(central, 0); put32(central, 0); put32(central, offset);
        central.insert(central.end(), item.name.begin(), item.name.end());
    }
    // Noted before the central records are appended, since the end record has to give the place
    // where they start.
    uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054B50);
    put16(out, 0); put16(out, 0);
    // The entry count appears twice, once for this disk and once for the whole archive.
    put16(out, static_cast<unsigned>(items.size())); put16(out, static_cast<unsigned>(items.size()));
    put32(out, static_cast<uint32_t>(central.size())); put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// Offset of the local header of the n-th entry.
size_t localHeader(const Bytes& archive, int n)
{
    for (size_t i = 0; i + 4 <= archive.size(); ++i) {
        // The countdown comes last, so n goes down only where the full signature has matched.
        if (archive[i] == 0x50 && archive[i + 1] == 0x4B && archive[i + 2] == 3 && archive[i + 3] == 4 && n-- == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no local header";
    return 0;
}

// Collects the names in list order and checks each back link on the way. A null list gives an
// empty vector, so a failed opening shows up as a mismatch and not as a crash.
std::vector<std::string> names(const Core::CZipEntry* entry)
{
    std::vector<std::string> list;
    for (; entry != nullptr; entry = entry->next) {
        list.push_back(entry->name);
        if (entry->next != nullptr) {
            EXPECT_EQ(entry->next->previous, entry);
        }
    }
    return list;
}

// Gives each test its own folder and a fresh five-entry archive, both as a file and as bytes in
// memory.
class ZipArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order is relied on: tests pick items by index, count local headers with the same
        // numbers and step through the entry list. dir/b.png, for instance, is number 2
        // everywhere.
        items = {{"dir/", {}, false},
                 {"dir/a.txt", text("stored text"), false},
                 {"dir/b.png", sample(40000, 3), true},
                 {"dir/empty.txt", {}, false},
                 {"c.png", sample(100, 5), true}};
        path = temp.file("test.zip");
        archive = makeArchive(path, items);
    }

    TestSupport::TempFolder temp;
    std::vector<Item> items;
    std::string path;
    Bytes archive;
    // The walk lists folders and empty files, minizip's listing does not; the two lists hold the
    // names expected from each.
    const std::vector<std::string> all = {"dir/", "dir/a.txt", "dir/b.png", "dir/empty.txt", "c.png"};
    const std::vector<std::string> nonEmpty = {"dir/a.txt", "dir/b.png", "c.png"};
};

}  // namespace

TEST_F(ZipArchive, SameListFromFileMemoryAndModuleData)
{
    // One reader serves all the openings, so each one also shows that the list of the previous
    // archive is replaced.
    Core::CFastFile zip;
    EXPECT_EQ(names(zip.openArchive("%s/%s", temp.path().c_str(), "test.zip")), all);
    // The folder and the empty file add nothing to the sum.
    EXPECT_EQ(zip.getTotalUncompressedSize(), 11u + 40000u + 100u);
    EXPECT_EQ(names(zip.openArchiveMemory(archive.data(), archive.size())), all);
    // Only the address of this variable is used, as the handle under which the data is registered.
    int module = 0;
    ASSERT_TRUE(plat_resource_add(&module, "ARCHIVE", archive.data(), archive.size()));
    EXPECT_EQ(names(zip.openArchiveResource(&module, "%s", "ARCHIVE")), all);
    EXPECT_EQ(zip.write("x", 1), 0u);  // archive bytes are never written
    plat_resource_remove(&module, "ARCHIVE");
    EXPECT_EQ(zip.openArchiveResource(&module, "ARCHIVE"), nullptr);
    EXPECT_EQ(zip.openArchive("%s/missing.zip", temp.path().c_str()), nullptr);
    EXPECT_EQ(zip.getError(), Core::kFastFileOpenFailed);

    // minizip's listing of the same file leaves out the folder and the empty file; entries read the same.
    ASSERT_NE(zip.openArchive("%s", path.c_str()), nullptr);
    ASSERT_TRUE(zip.scanArchiveWithLibrary());
    // The scan builds a new list, so the entries are fetched again instead of using the pointer
    // from the opening.
    EXPECT_EQ(names(zip.getEntries()), nonEmpty);
    uint64_t size = 0;
    void* png = zip.readEntryByName("dir/b.png", &size);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(png), static_cast<unsigned char*>(png) + size), items[2].content);
    free(png);
    // And of the archive in memory.
    zip.openArchiveMemory(archive.data(), archive.size());
    ASSERT_TRUE(zip.scanArchiveWithLibrary());
    EXPECT_EQ(names(zip.getEntries()), nonEmpty);
    zip.close();
    // Closing drops the list along with the archive.
    EXPECT_EQ(zip.getEntries(), nullptr);
}

TEST_F(ZipArchive, ReadAndFindEntries)
{
    Core::CFastFile zip;
    ASSERT_NE(zip.openArchiveMemory(archive.data(), archive.size()), nullptr);
    for (const Item& item : items) {
        // Preset to 99 so that the folder and the empty file show that the size is really set to
        // 0. Both must still give a pointer that is not null.
        uint64_t size = 99;
        // The name is passed as an argument to "%s", so a percent sign in it would not be taken as
        // a format.
        void* data = zip.readEntryByName("%s", &size, item.name.c_str());
        ASSERT_NE(data, nullptr) << item.name;
        EXPECT_EQ(Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size), item.content);
        free(data);
    }
    uint64_t size = 0;
    // A leading '#' makes the rest a regular expression, and the first match in archive order is
    // read.
    void* first = zip.readEntryByName("#.*\\.png", &size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(size, 40000u);  // dir/b.png comes first
    free(first);
    EXPECT_EQ(zip.readEntryByName("DIR/A.TXT", &size), nullptr);  // case matters
    // A miss sets the size to 0; it held 40000 from the read before.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(zip.readEntryByName("#nothing", &size), nullptr);
    try {
        zip.readEntryByName("#[", &size);
        // Reached only if the malformed pattern does not throw.
        ADD_FAILURE() << "no exception";
    } catch (const CRegexParseException& e) {
        EXPECT_STREQ(e.errorText, "letter expected");
    }
    // Here the pattern is always an expression, so it is given without '#'.
    EXPECT_THROW(zip.extractAll(temp.path().c_str(), "(", false), CRegexParseException);

    EXPECT_TRUE(zip.hasEntry("dir/a.txt"));
    // A leading slash in the name asked for is ignored; case is not.
    EXPECT_TRUE(zip.hasEntry("/dir/a.txt"));
    EXPECT_FALSE(zip.hasEntry("dir/A.txt"));
    EXPECT_FALSE(zip.hasEntry(nullptr));
    std::vector<std::string> list;
    zip.listEntryNames(list, "/dir/");
    // The folder itself and dir/empty.txt start with the prefix too, but have no content and are
    // left out.
    EXPECT_EQ(list, (std::vector<std::string>{"dir/a.txt", "dir/b.png"}));
    list.clear();
    // Without a prefix, every entry that has content is listed.
    zip.listEntryNames(list, nullptr);
    EXPECT_EQ(list, nonEmpty);

    zip.close();
    EXPECT_EQ(zip.readEntryByName("dir/a.txt", &size), nullptr);
    EXPECT_EQ(zip.readEntryByName("#[", &size), nullptr);  // nothing open: nothing compiled
    EXPECT_FALSE(zip.hasEntry("dir/a.txt"));
    EXPECT_EQ(zip.getTotalUncompressedSize(), 0u);
    EXPECT_EQ(zip.readEntry(nullptr, &size), nullptr);
}

TEST_F(ZipArchive, UnusableEntriesAreLeftOut)
{
    // Version 4.5 needed, encrypted, and bzip2-compressed entries in place of three of the five.
    Bytes patched = archive;
    // In a local header the needed version is at byte 4, the flags are at 6 and the method at 8.
    // The patches change no sizes, so the walk still finds the following headers.
    patched[localHeader(patched, 1) + 4] = 45;
    patched[localHeader(patched, 2) + 6] |= 1;
    patched[localHeader(patched, 4) + 8] = 12;
    Core::CFastFile zip;
    EXPECT_EQ(names(zip.openArchiveMemory(patched.data(), patched.size())),
              (std::vector<std::string>{"dir/", "dir/empty.txt"}));
}

TEST_F(ZipArchive, AnnouncedSizesAreChecked)
{
    auto setSize = [](Bytes& bytes, size_t header, int field, uint32_t value) {
        memcpy(bytes.data() + header + (field == 0 ? 18 : 22), &value, 4);  // 0: compressed, 1: uncompressed
    };
    // A deflated entry that claims 4 GiB of content, and a stored one whose two sizes differ.
    Bytes patched = archive;
    // c.png really holds 100 bytes; the claim must be turned down instead of being used as a
    // buffer size.
    setSize(patched, localHeader(patched, 4), 1, 0xFFFFFFF0u);
    // The stored entry now says 11 bytes of data but 5 of content, which cannot both be true
    // without compression.
    setSize(patched, localHeader(patched, 1), 1, 5);
    Core::CFastFile zip;
    // Both entries are still listed, because the walk steps on by the compressed size, which was
    // not touched. The contradiction matters only when they are read.
    ASSERT_EQ(names(zip.openArchiveMemory(patched.data(), patched.size())), all);
    uint64_t size = 7;
    EXPECT_EQ(zip.readEntryByName("c.png", &size), nullptr);
    EXPECT_EQ(zip.readEntryByName("dir/a.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
    // The second entry is dir/a.txt. It is refused with an error code, and no output file is left
    // behind.
    EXPECT_EQ(zip.extractEntryToFile(zip.getEntries()->next, temp.file("a").c_str(), {}), Z_DATA_ERROR);
    EXPECT_FALSE(Core::fileExists(temp.file("a").c_str()));
    void* png = zip.readEntryByName("dir/b.png", &size);  // the others still read
    EXPECT_NE(png, nullptr);
    free(png);

    // An entry whose data would run past the end of the archive is not listed.
    Bytes tail = archive;
    setSize(tail, localHeader(tail, 4), 0, 0x7FFFFFF0u);
    // The first four entries are intact, yet one entry reaching past the end makes the whole
    // opening fail.
    EXPECT_EQ(zip.openArchiveMemory(tail.data(), tail.size()), nullptr);
    EXPECT_EQ(zip.getError(), Core::kFastFileArchiveWalkFailed);
}

TEST_F(ZipArchive, BytesAroundTheRecords)
{
    Core::CFastFile zip;
    Bytes after = archive;
    // The walk starts at the front, so bytes behind the end record do not disturb it.
    after.insert(after.end(), 100, 0xEE);
    EXPECT_EQ(names(zip.openArchiveMemory(after.data(), after.size())), all);

    // Bytes before the first record: the walk fails; a file is then listed through minizip, memory is not.
    Bytes before(37 + archive.size(), 0x11);
    std::copy(archive.begin(), archive.end(), before.begin() + 37);
    EXPECT_EQ(zip.openArchiveMemory(before.data(), before.size()), nullptr);
    EXPECT_EQ(zip.getError(), Core::kFastFileArchiveWalkFailed);
    EXPECT_FALSE(zip.isOpen());
    writeBytes(temp.file("prefixed.zip"), before);
    // minizip looks for the end record from the back and so copes with the 37 bytes in front. The
    // shorter list shows that this path was taken.
    EXPECT_EQ(names(zip.openArchive("%s", temp.file("prefixed.zip").c_str())), nonEmpty);
    // The failed walk leaves no error behind once the listing through minizip has worked.
    EXPECT_EQ(zip.getError(), Core::kFastFileNoError);
    uint64_t size = 0;
    void* data = zip.readEntryByName("c.png", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 100u);
    free(data);

    EXPECT_EQ(zip.openArchiveMemory(archive.data(), 0), nullptr);
    EXPECT_EQ(zip.openArchiveMemory(nullptr, 100), nullptr);
}

TEST_F(ZipArchive, DataDescriptorsNeedTheLibrary)
{
    std::vector<Item> streamed = {{"one.txt", text("first"), false}, {"two.txt", text("second entry"), false}};
    Bytes bytes = makeDescriptorArchive(streamed);
    Core::CFastFile zip;
    // In memory there is no second attempt through minizip, so the missing sizes make the opening
    // fail.
    EXPECT_EQ(zip.openArchiveMemory(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(zip.getError(), Core::kFastFileArchiveWalkFailed);
    writeBytes(temp.file("streamed.zip"), bytes);
    // From a file, the entries are found through the central directory, which has their sizes.
    EXPECT_EQ(names(zip.openArchive("%s", temp.file("streamed.zip").c_str())),
              (std::vector<std::string>{"one.txt", "two.txt"}));
    uint64_t size = 0;
    void* data = zip.readEntryByName("two.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "second entry");
    free(data);
}

TEST_F(ZipArchive, ScrambledArchive)
{
    Core::CFastFile zip;
    // The key is set before the archive is opened, as even the first signature is unreadable
    // without it.
    zip.setScrambleKey(0x5EED1234);
    // Scrambling works in place, so a copy is used and the fixture's bytes stay plain.
    Bytes scrambled = archive;
    zip.scrambleBuffer(scrambled.data(), scrambled.size(), 0);
    writeBytes(temp.file("scrambled.zip"), scrambled);
    EXPECT_EQ(names(zip.openArchive("%s", temp.file("scrambled.zip").c_str())), all);
    uint64_t size = 0;
    void* data = zip.readEntryByName("dir/b.png", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size), items[2].content);
    free(data);
    // Through minizip as well.
    ASSERT_TRUE(zip.scanArchiveWithLibrary());
    EXPECT_EQ(names(zip.getEntries()), nonEmpty);
}

TEST_F(ZipArchive, ExtractAllFlatOrWithFolders)
{
    Core::CFastFile zip;
    ASSERT_NE(zip.openArchive("%s", path.c_str()), nullptr);
    std::string flat = temp.file("flat");
    Core::createDirectoryChain(flat.c_str());
    // The result is the number of entries extracted. Flattening drops "dir/", so both pictures
    // land directly in the target.
    EXPECT_EQ(zip.extractAll(flat.c_str(), ".*\\.png", true), 2u);
    EXPECT_EQ(readBytes(flat + "/b.png"), items[2].content);
    EXPECT_EQ(readBytes(flat + "/c.png"), items[4].content);
    EXPECT_FALSE(Core::isFolder((flat + "/dir").c_str()));

    // This target ends in a slash and the one above does not; both forms must work.
    std::string tree = temp.file("tree") + "/";
    Core::createDirectoryChain(tree.c_str());
    EXPECT_EQ(zip.extractAll(tree.c_str(), ".*", false), 5u);  // the folder entry counts, the empty file too
    EXPECT_EQ(readBytes(tree + "dir/a.txt"), items[1].content);
    EXPECT_TRUE(Core::fileExists((tree + "dir/empty.txt").c_str()));
}

TEST_F(ZipArchive, EntryNamesNeverLeaveTheFolder)
{
    std::string evilPath = temp.file("evil.zip");
    // Parent steps at the start and in the middle, an absolute name and a backslash are each
    // tried. "fine..txt" is the counterpart: its two dots are part of a name and not a step
    // upwards.
    makeArchive(evilPath, {{"../up.txt", text("x"), false},
                           {"/abs.txt", text("x"), false},
                           {"ok/../../up2.txt", text("x"), false},
                           {"..\\back.txt", text("x"), false},
                           {"fine..txt", text("fine"), false}});
    std::string target = temp.file("target");
    Core::createDirectoryChain(target.c_str());
    Core::CFastFile zip;
    ASSERT_NE(zip.openArchive("%s", evilPath.c_str()), nullptr);
    // Only "fine..txt" is extracted; the four others are skipped without stopping the run.
    EXPECT_EQ(zip.extractAll(target.c_str(), ".*", false), 1u);
    EXPECT_EQ(readBytes(target + "/fine..txt"), text("fine"));
    EXPECT_FALSE(Core::fileExists(temp.file("up.txt").c_str()));
    EXPECT_FALSE(Core::fileExists(temp.file("up2.txt").c_str()));
    EXPECT_FALSE(Core::fileExists(temp.file("back.txt").c_str()));
    // Flattened, only the last component is used: "up.txt", "abs.txt", "up2.txt" and "fine..txt" stay inside;
    // "..\\back.txt" has no '/' and is still refused.
    EXPECT_EQ(zip.extractAll(target.c_str(), ".*", true), 4u);
    EXPECT_TRUE(Core::fileExists((target + "/up.txt").c_str()));
    EXPECT_TRUE(Core::fileExists((target + "/abs.txt").c_str()));
    EXPECT_FALSE(Core::fileExists(temp.file("back.txt").c_str()));
}

TEST_F(ZipArchive, ExtractEntryToFile)
{
    Core::CFastFile zip;
    // A missing entry gives -1, even before an archive has been opened.
    EXPECT_EQ(zip.extractEntryToFile(nullptr, temp.file("x").c_str(), {}), -1);
    Core::CZipEntry* entries = zip.openArchive("%s", path.c_str());
    ASSERT_NE(entries, nullptr);
    // The third entry, after the folder and dir/a.txt; the name check below guards this against a
    // change in the fixture.
    const Core::CZipEntry* png = entries->next->next;
    ASSERT_STREQ(png->name, "dir/b.png");
    std::vector<float> fractions;
    std::string out = temp.file("b.png");
    EXPECT_EQ(zip.extractEntryToFile(png, out.c_str(), [&](float f) { fractions.push_back(f); }), 0);
    EXPECT_EQ(readBytes(out), items[2].content);
    // 40000 bytes in blocks of 16384 take three steps, and each step reports its share.
    ASSERT_GE(fractions.size(), 3u);  // 16 KiB blocks
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);

    // A stored entry is copied as it is.
    EXPECT_EQ(zip.extractEntryToFile(entries->next, temp.file("a.txt").c_str(), {}), 0);
    EXPECT_EQ(readBytes(temp.file("a.txt")), items[1].content);

    // Corrupt data: an error code, and the old output stays as it was.
    Bytes corrupt = archive;
    // Opened from memory only to learn where the data of dir/b.png starts. This replaces the list
    // of the file opening, so entries and png are not used from here on.
    const Core::CZipEntry* memoryPng = names(zip.openArchiveMemory(archive.data(), archive.size())).empty()
                                           ? nullptr
                                           : zip.getEntries()->next->next;
    ASSERT_NE(memoryPng, nullptr);
    // The offset is that of the entry's data, not of its local header, so the change below hits
    // the first deflate block.
    uint32_t dataAt = memoryPng->offset;
    Core::CFastFile bad;
    // The low three bits of 0xFF mark a last block of type 3, which deflate reserves.
    corrupt[dataAt] = 0xFF;  // an invalid block type
    corrupt[dataAt + 1] = 0xFF;
    // Opening still works, because listing the entries does not inflate them.
    ASSERT_NE(bad.openArchiveMemory(corrupt.data(), corrupt.size()), nullptr);
    // Puts known bytes in place of the good output from above, so that a failed extraction can be
    // seen to leave them alone.
    writeBytes(out, {1, 2, 3});
    EXPECT_EQ(bad.extractEntryToFile(bad.getEntries()->next->next, out.c_str(), {}), Z_DATA_ERROR);
    EXPECT_EQ(readBytes(out), (Bytes{1, 2, 3}));
    EXPECT_EQ(bad.readEntry(bad.getEntries()->next->next, nullptr), nullptr);
    // The entry is sound and the folder is missing; a file that cannot be written gives the same
    // code as bad data.
    EXPECT_EQ(zip.extractEntryToFile(memoryPng, temp.file("no/folder/x").c_str(), {}), Z_DATA_ERROR);
    zip.close();
    Core::CZipEntry stale = {};
    // With nothing open the answer is -2, which tells this case from the -1 for a null entry.
    EXPECT_EQ(zip.extractEntryToFile(&stale, out.c_str(), {}), -2);
}

TEST_F(ZipArchive, MutatedArchivesAreReadSafely)
{
    TestSupport::Mutator mutator(1234);
    Core::CFastFile zip;
    for (int round = 0; round < 400; ++round) {
        Bytes bytes = mutator.mutate(archive, archive.size());
        // Every eighth round goes through a file, where minizip can step in when the walk fails;
        // the others use the walk alone.
        if (round % 8 == 0) {
            writeBytes(temp.file("m.zip"), bytes);
            zip.openArchive("%s", temp.file("m.zip").c_str());
        } else {
            zip.openArchiveMemory(bytes.data(), bytes.size());
        }
        // The result of the opening is not checked, since damaged archives may well be refused.
        // The loop then has no entries to visit.
        for (const Core::CZipEntry* entry = zip.getEntries(); entry != nullptr; entry = entry->next) {
            // The name must be terminated within its own array, however long the archive claims it
            // to be.
            EXPECT_LT(strlen(entry->name), sizeof(entry->name));
            uint64_t size = 0;
            // free accepts null, so a refused entry needs no check of its own.
            free(zip.readEntry(entry, &size));
            // Multiples of 16 are also multiples of 8, so extraction runs only on archives opened
            // from a file, in 25 of the 400 rounds.
            if (round % 16 == 0) {
                zip.extractEntryToFile(entry, temp.file("out").c_str(), {});
            }
        }
    }
}
