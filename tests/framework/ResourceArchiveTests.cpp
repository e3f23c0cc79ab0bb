/*
 * Tests two resource archive formats and the global store that opens either of them. Archives are
 * built from known contents, read back and compared, then damaged field by field or at random to
 * show that reading stays inside the buffer. In version 2 each load gives a separate buffer that
 * the archive owns until it is released; in version 1 a lookup gives a pointer into data the
 * archive holds. The store is shared by the whole process, so each open must be matched by a close
 * before another user gets its turn.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/CFileFormat.h"
#include "framework/CResourceArchive.h"
#include "framework/CResourceArchive2.h"
#include "framework/ChunkTransforms.h"
#include "framework/ResourceStore.h"
#include "tests/support/Mutator.h"
#include "support/TempFolder.h"

namespace {

using Norix::CResourceArchive;
using Norix::CResourceArchive2;
using TestSupport::readBytes;
using TestSupport::writeBytes;

std::vector<uint8_t> compressible(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // Repeats seven characters, so the result is certain to shrink when compressed. The index
        // stays below 7 and does not reach the literal's terminator.
        bytes[i] = static_cast<uint8_t>("preset "[i % 7]);
    }
    return bytes;
}

std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    // The generator is seeded, so the same seed gives the same bytes in each run, and such bytes
    // do not compress. That drives the builder into its path for entries stored without
    // compression.
    TestSupport::Mutator random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(random.next());
    }
    return bytes;
}

// The two contents are made once per test and serve both as input for the builder and as the
// expected result of a load.
class ResourceArchives : public ::testing::Test {
protected:
    // Writes an archive of a compressible and an incompressible entry; returns its bytes.
    std::vector<uint8_t> buildArchive(bool asHeader = false)
    {
        writeBytes(temp.file("text.fxp"), text);
        writeBytes(temp.file("noise.png"), random);
        // Built from no data, the archive starts empty and acts as a builder. The first entry gets
        // an explicit name with a path; the second passes null and takes the file's own name.
        CResourceArchive2 builder(nullptr, 0);
        EXPECT_TRUE(builder.addFile(temp.file("text.fxp").c_str(), "presets/Presets/Init Preset.fxp"));
        EXPECT_TRUE(builder.addFile(temp.file("noise.png").c_str(), nullptr));  // named after the file
        std::string out = temp.file(asHeader ? "archive.h" : "archive.bin");
        EXPECT_TRUE(builder.writeArchive(out.c_str(), asHeader));
        // After a successful write the builder reports no entries.
        EXPECT_EQ(builder.getEntryCount(), 0);
        return readBytes(out);
    }

    TestSupport::TempFolder temp;
    std::vector<uint8_t> text = compressible(5000);
    std::vector<uint8_t> random = noise(3000, 7);
};

TEST_F(ResourceArchives, Version2RoundTrip)
{
    std::vector<uint8_t> blob = buildArchive();
    ASSERT_GE(blob.size(), 40u);
    // Ten bytes are compared, so the terminator after the nine characters is part of the tag.
    EXPECT_EQ(memcmp(blob.data(), "RESOURCE2", 10), 0);
    // The fields from here on place the directory header at offset 20. It takes 20 bytes itself,
    // so the directory data starts at 40, and its unpacked size is 268 bytes for each of the two
    // entries.
    EXPECT_EQ(Norix::readLE32(blob.data() + 12), 20);
    EXPECT_EQ(Norix::readLE32(blob.data() + 16), 8192);
    EXPECT_EQ(Norix::readLE32(blob.data() + 28), 2 * 268);

    CResourceArchive2 archive(blob.data(), static_cast<int>(blob.size()));
    ASSERT_EQ(archive.getEntryCount(), 2);
    const Norix::CResourceEntry* first = archive.getEntry(0);
    const Norix::CResourceEntry* second = archive.getEntry(1);
    EXPECT_STREQ(first->name, "presets/Presets/Init Preset.fxp");
    EXPECT_GT(first->storedSize, 0);
    EXPECT_LT(first->storedSize, 5000);
    EXPECT_STREQ(second->name, "noise.png");
    EXPECT_EQ(second->storedSize, -1);  // did not compress: stored masked
    // Offsets count from the start of the data area, not of the archive, and the entries follow
    // each other without a gap.
    EXPECT_EQ(second->offset, first->storedSize);
    EXPECT_EQ(archive.getEntry(2), nullptr);
    EXPECT_EQ(archive.getEntry(-1), nullptr);

    unsigned size = 0;
    // The buffer belongs to the archive until release() is called on it; the caller does not free
    // it.
    void* a = archive.loadEntry("presets/Presets/Init Preset.fxp", &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(a), static_cast<uint8_t*>(a) + size), text);
    void* b = archive.loadEntry("noise.png", &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + size), random);
    // The masked bytes in the blob are not the content.
    EXPECT_NE(memcmp(blob.data() + blob.size() - random.size(), random.data(), 16), 0);

    // Names compare exactly.
    for (const char* miss : {"Presets/Init Preset.fxp", "presets\\Presets\\Init Preset.fxp",
                             "PRESETS/Presets/Init Preset.fxp", ""}) {
        // Set to a value other than 0 so that the check below proves a miss resets the size.
        size = 9;
        EXPECT_EQ(archive.loadEntry(miss, &size), nullptr) << miss;
        EXPECT_EQ(size, 0u);
    }
    // Releasing one buffer takes it off the archive's list and leaves the other on it. The pointer
    // is used afterwards as a value to look up, not to read from.
    archive.release(a);
    EXPECT_FALSE(archive.ownsReturnedBuffer(a));
    EXPECT_TRUE(archive.ownsReturnedBuffer(b));  // freed by the archive's end
}

TEST_F(ResourceArchives, HeaderExportDeclaresTheArchiveBytes)
{
    // Both forms are built from the same two files, so the numbers in the header text must equal
    // the binary archive byte for byte.
    std::vector<uint8_t> binary = buildArchive(false);
    std::vector<uint8_t> headerBytes = buildArchive(true);
    std::string header(headerBytes.begin(), headerBytes.end());
    std::istringstream lines(header);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "unsigned char kResource[] = {");
    std::vector<uint8_t> values;
    bool sawZero = false;
    // The loop also ends when the text runs out, which is why the closing line is checked again
    // after it.
    while (std::getline(lines, line) && line != "};") {
        size_t count = 0;
        std::istringstream items(line);
        std::string item;
        while (std::getline(items, item, ',')) {
            if (item.empty()) {
                continue;
            }
            sawZero = sawZero || item == "0";
            // A zero byte is written as the short "0" and other bytes with a 0x prefix. Base 16
            // parses both forms. The flag makes sure that the short form really occurred in this
            // archive.
            EXPECT_TRUE(item == "0" || item.rfind("0x", 0) == 0) << item;
            values.push_back(static_cast<uint8_t>(strtoul(item.c_str(), nullptr, 16)));
            ++count;
        }
        EXPECT_LE(count, 15u);
    }
    EXPECT_EQ(line, "};");
    EXPECT_TRUE(sawZero);
    EXPECT_EQ(values, binary);
    ASSERT_TRUE(std::getline(lines, line));
    // The size line must follow directly after the closing brace and give the length of the binary
    // archive in decimal.
    EXPECT_EQ(line, "unsigned int kResource_size = " + std::to_string(binary.size()) + ";");
}

TEST_F(ResourceArchives, BuilderRefusesWhatItCannotStore)
{
    CResourceArchive2 builder(nullptr, 0);
    EXPECT_FALSE(builder.addFile(temp.file("missing").c_str(), nullptr));
    // The limit lies between 255 and 256 characters: 255 and a terminator fill 256 bytes. An empty
    // name is refused, while empty data under a valid name is accepted.
    std::string longName(256, 'n');
    EXPECT_FALSE(builder.addData("x", 1, longName.c_str()));
    EXPECT_FALSE(builder.addData("x", 1, ""));
    EXPECT_TRUE(builder.addData("x", 1, std::string(255, 'n').c_str()));
    EXPECT_TRUE(builder.addData("", 0, "empty"));
    // A failed write leaves an existing archive as it was.
    std::string path = temp.file("kept.bin");
    writeBytes(path, {1, 2, 3});
    {
        // The limit of 16 bytes is less than the headers need, so the write is bound to fail. It
        // is set after the original file has been written and ends with this block, before the
        // file is read back.
        TestSupport::FileSizeLimit limit(16);
        EXPECT_FALSE(builder.writeArchive(path.c_str(), false));
    }
    EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

// The builder falls back to a raw directory when it cannot compress it; the reader must accept that form.
TEST_F(ResourceArchives, RawDirectoryIsReadable)
{
    std::vector<uint8_t> blob = buildArchive();
    CResourceArchive2 archive(blob.data(), static_cast<int>(blob.size()));
    ASSERT_EQ(archive.getEntryCount(), 2);
    // Rebuilds the unpacked directory from the entries that a normal read gives. Copying 268 bytes
    // from each works because an entry has the same layout in memory as in the directory.
    std::vector<uint8_t> directory(2 * 268);
    for (int i = 0; i < 2; ++i) {
        memcpy(directory.data() + i * 268, archive.getEntry(i), 268);
    }
    // The compressed size of the directory, needed to find where the data area begins in the
    // original blob.
    int32_t stored = Norix::readLE32(blob.data() + 32);
    std::vector<uint8_t> raw(blob.begin(), blob.begin() + 40);
    // Three steps turn the copy into the raw form: the size field becomes 20 + 536 = 556 for the
    // directory header plus the plain entries, the stored size becomes -1 to mark the directory as
    // not compressed, and the plain entries take the place of the packed ones.
    Norix::writeLE32(raw.data() + 24, 20 + 2 * 268);
    Norix::writeLE32(raw.data() + 32, -1);
    raw.insert(raw.end(), directory.begin(), directory.end());
    // The data area is appended unchanged. The entries stay valid although the directory has
    // another length, because their offsets are relative to this area.
    raw.insert(raw.end(), blob.begin() + 40 + stored, blob.end());
    CResourceArchive2 rawArchive(raw.data(), static_cast<int>(raw.size()));
    unsigned size = 0;
    void* data = rawArchive.loadEntry("noise.png", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), random);
}

TEST_F(ResourceArchives, DamagedVersion2ArchivesGiveNothingOutsideTheBlob)
{
    std::vector<uint8_t> blob = buildArchive();
    // Each case starts from a new copy of the good blob with one 32-bit field replaced, so a
    // refusal can be traced to that field.
    auto withField = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = blob;
        Norix::writeLE32(b.data() + offset, value);
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } broken[] = {
        {"directory offset outside", withField(12, 0x7FFFFFF0)},
        {"negative directory offset", withField(12, -20)},
        {"entry count too large", withField(36, 1000)},
        {"negative entry count", withField(36, -1)},
        {"directory size beyond the blob", withField(32, 0x7FFFFFF0)},
        {"cut inside the directory", std::vector<uint8_t>(blob.begin(), blob.begin() + 50)},
        {"too short", std::vector<uint8_t>(blob.begin(), blob.begin() + 30)},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.what);
        CResourceArchive2 archive(c.bytes.data(), static_cast<int>(c.bytes.size()));
        // Damage to the headers or the directory leaves an archive with no entries at all, not a
        // partial list. An entry count of 1000, for example, does not fit the 536 bytes that the
        // directory unpacks to.
        EXPECT_EQ(archive.getEntryCount(), 0);
        unsigned size = 5;
        EXPECT_EQ(archive.loadEntry("noise.png", &size), nullptr);
    }
    // Cut inside the data area: the last entry no longer fits and is absent; the first still reads.
    std::vector<uint8_t> cut(blob.begin(), blob.end() - 1);
    CResourceArchive2 archive(cut.data(), static_cast<int>(cut.size()));
    EXPECT_EQ(archive.getEntryCount(), 2);
    unsigned size = 5;
    EXPECT_EQ(archive.loadEntry("noise.png", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(archive.loadEntry("presets/Presets/Init Preset.fxp", &size), nullptr);
}

TEST_F(ResourceArchives, MutatedVersion2ArchivesNeverReadOutsideTheBlob)
{
    std::vector<uint8_t> blob = buildArchive();
    // A fixed seed keeps the sequence of changes the same between runs, so a failing round can be
    // repeated.
    TestSupport::Mutator mutator(42);
    for (int i = 0; i < 2000; ++i) {
        // The 40 equals the length of the two headers in front of the directory data.
        std::vector<uint8_t> mutated = mutator.mutate(blob, 40);
        // Drops spare capacity so that the allocation ends where the blob ends and a memory
        // checker can notice a read beyond it.
        mutated.shrink_to_fit();
        CResourceArchive2 archive(mutated.data(), static_cast<int>(mutated.size()));
        for (int e = 0; e < archive.getEntryCount(); ++e) {
            unsigned size = 0;
            const uint8_t* data = static_cast<const uint8_t*>(archive.loadEntry(archive.getEntry(e)->name, &size));
            // Reading through a volatile keeps the loop from being removed. There is no
            // expectation about the contents: an entry may fail to load, but one that does load
            // must be readable over its whole reported size.
            volatile uint8_t sink = 0;
            for (unsigned b = 0; data != nullptr && b < size; ++b) {
                sink = sink + data[b];
            }
        }
    }
}

// ---- Version 1 ----

std::vector<uint8_t> version1Entry(const char* name, const std::vector<uint8_t>& data, int headerSize = 280,
                                   int version = 4096)
{
    // The header has a fixed 280 bytes, zero-filled. Passing another headerSize changes the field
    // alone, which is how the malformed entries below are made.
    std::vector<uint8_t> bytes(280, 0);
    // Five bytes, because the tag includes its terminator; the name follows directly after it. At
    // most 254 characters are copied, so the zero that ends the name is kept.
    memcpy(bytes.data(), "Rcnk", 5);
    strncpy(reinterpret_cast<char*>(bytes.data() + 5), name, 254);
    Norix::writeLE32(bytes.data() + 264, headerSize);
    Norix::writeLE32(bytes.data() + 268, version);
    Norix::writeLE32(bytes.data() + 272, static_cast<int32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<uint8_t> version1Body()
{
    // The two entries lie back to back without padding: 280 + 700 and 280 + 3 bytes, 1263 in
    // total.
    std::vector<uint8_t> body = version1Entry("bitmaps/knob.png", compressible(700));
    std::vector<uint8_t> second = version1Entry("presets/a.fxp", {1, 2, 3});
    body.insert(body.end(), second.begin(), second.end());
    return body;
}

TEST(ResourceArchive1, PackAndLoadRoundTrip)
{
    std::vector<uint8_t> body = version1Body();
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress);
        CResourceArchive packer;
        // Packing and loading are given the same compression setting in each round.
        packer.setCompression(compress);
        void* block = nullptr;
        int size = packer.pack(&block, body.data(), static_cast<int>(body.size()));
        // The block starts with a 32-byte header, so a larger size means that a payload follows.
        ASSERT_GT(size, 32);
        // The packed block is copied out at once and not freed by the test. The second copy is
        // kept for the check that load() leaves the caller's bytes unchanged.
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
        const std::vector<uint8_t> copy = bytes;

        CResourceArchive archive;
        archive.setCompression(compress);
        ASSERT_EQ(archive.load(bytes.data(), size), CResourceArchive::kLoadOk);
        EXPECT_EQ(bytes, copy);
        ASSERT_EQ(archive.getEntryCount(), 2);
        void* data = nullptr;
        // The lookup returns the entry's size and sets the pointer to its data. A missing name
        // gives 0 and a null pointer.
        EXPECT_EQ(archive.findEntry("presets/a.fxp", &data), 3);
        EXPECT_EQ(memcmp(data, "\1\2\3", 3), 0);
        EXPECT_EQ(archive.findEntry("bitmaps/knob.png", &data), 700);
        EXPECT_EQ(archive.findEntry("missing", &data), 0);
        EXPECT_EQ(data, nullptr);

        // build packs the archive's own body again.
        void* rebuilt = nullptr;
        // Same size and same bytes as the first pack, so loading and packing again loses nothing
        // and adds nothing.
        EXPECT_EQ(archive.build(&rebuilt), size);
        EXPECT_EQ(memcmp(rebuilt, copy.data(), static_cast<size_t>(size)), 0);
    }
}

TEST(ResourceArchive1, DamagedBlocksAreRefusedAndTheOldStateKept)
{
    std::vector<uint8_t> body = version1Body();
    CResourceArchive packer;
    void* block = nullptr;
    int size = packer.pack(&block, body.data(), static_cast<int>(body.size()));
    std::vector<uint8_t> good(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);

    CResourceArchive archive;
    // The archive is loaded with a good block once and then reused for the bad ones, so that each
    // refused load has an earlier state to preserve.
    ASSERT_EQ(archive.load(good.data(), size), CResourceArchive::kLoadOk);
    auto withField = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        Norix::writeLE32(b.data() + offset, value);
        return b;
    };
    std::vector<uint8_t> damaged = good;
    // Byte 40 lies eight bytes into the payload that follows the 32-byte header, so the header
    // checks pass and the failure is reported as a payload error.
    damaged[40] ^= 0x55;
    // The two error codes separate the stages. A stored size equal to the whole block is already
    // too big, because 32 of those bytes are the header. A huge unpacked size passes the header
    // checks and is refused with the payload.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int expected;
    } cases[] = {
        {"31 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 31), CResourceArchive::kLoadBadHeader},
        {"version 4097", withField(16, 4097), CResourceArchive::kLoadBadHeader},
        {"stored size beyond the block", withField(24, size), CResourceArchive::kLoadBadHeader},
        {"negative stored size", withField(24, -1), CResourceArchive::kLoadBadHeader},
        {"huge unpacked size", withField(28, 0x7FFFFFFF), CResourceArchive::kLoadBadPayload},
        {"damaged payload", damaged, CResourceArchive::kLoadBadPayload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(archive.load(c.bytes.data(), static_cast<int>(c.bytes.size())), c.expected);
        // The old entry must still be found after each refusal. Passing null for the data pointer
        // is allowed if the size is enough.
        EXPECT_EQ(archive.findEntry("presets/a.fxp", nullptr), 3);
    }
}

TEST(ResourceArchive1, WalkStopsAtAMalformedEntry)
{
    const struct {
        const char* what;
        std::vector<uint8_t> second;
    } cases[] = {
        {"header size 0", version1Entry("b", {1}, 0)},
        {"header size below 280", version1Entry("b", {1}, 100)},
        {"version 4097", version1Entry("b", {1}, 280, 4097)},
        {"data beyond the body", [] {
             auto e = version1Entry("b", {1, 2});
             Norix::writeLE32(e.data() + 272, 1000);
             return e;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> body = version1Entry("a", {9});
        body.insert(body.end(), c.second.begin(), c.second.end());
        CResourceArchive archive;
        // parse() takes the bare sequence of entries, without the 32-byte block header that load()
        // expects.
        archive.parse(body.data(), static_cast<int>(body.size()));
        // The good first entry stays and the malformed second one ends the walk. In the last case
        // it declares 1000 data bytes and has 2.
        EXPECT_EQ(archive.getEntryCount(), 1);
    }
}

TEST(ResourceArchive1, MutatedBlocksNeverReadOutsideTheirBuffer)
{
    std::vector<uint8_t> body = version1Body();
    // Created outside the loop, so the second round continues the random sequence and does not
    // repeat the changes of the first.
    TestSupport::Mutator mutator(5);
    for (bool compress : {true, false}) {
        CResourceArchive packer;
        packer.setCompression(compress);
        void* block = nullptr;
        int size = packer.pack(&block, body.data(), static_cast<int>(body.size()));
        std::vector<uint8_t> good(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
        for (int i = 0; i < 1500; ++i) {
            // With compression the number passed is the header's 32 bytes, without it the size of
            // the whole block.
            std::vector<uint8_t> mutated = mutator.mutate(good, compress ? 32 : good.size());
            mutated.shrink_to_fit();
            CResourceArchive archive;
            // The result is ignored on purpose: a changed block may be refused or accepted. What
            // counts is that the entries then listed can be read to their end.
            archive.load(mutated.data(), static_cast<int>(mutated.size()));
            for (int e = 0; e < archive.getEntryCount(); ++e) {
                const Norix::CResourceItem* item = archive.getEntry(e);
                volatile uint8_t sink = 0;
                for (int b = 0; b < item->size; ++b) {
                    sink = sink + item->data[b];
                }
            }
        }
    }
}

TEST(ResourceArchive1, FilesThroughAFormat)
{
    TestSupport::TempFolder temp;
    std::vector<uint8_t> body = version1Body();
    CResourceArchive archive;
    EXPECT_EQ(archive.saveToFile(temp.file("empty.res").c_str(), Norix::getPlainFileFormat()), 0);
    archive.parse(body.data(), static_cast<int>(body.size()));
    void* block = nullptr;
    int size = archive.pack(&block, body.data(), static_cast<int>(body.size()));
    // The packed block is written byte for byte, so the plain format has to read it without any
    // conversion.
    writeBytes(temp.file("v1.res"), std::vector<uint8_t>(static_cast<uint8_t*>(block),
                                                         static_cast<uint8_t*>(block) + size));
    CResourceArchive loaded;
    EXPECT_EQ(loaded.loadFromFile(temp.file("v1.res").c_str(), Norix::getPlainFileFormat()), 0);
    EXPECT_EQ(loaded.getEntryCount(), 2);
    // A missing file gives 2, different from the 0 of a successful load, and the entries loaded
    // before remain.
    EXPECT_EQ(loaded.loadFromFile(temp.file("missing").c_str(), Norix::getPlainFileFormat()), 2);
    EXPECT_EQ(loaded.getEntryCount(), 2);
}

// ---- The store ----

class ResourceStore : public ResourceArchives {};

TEST_F(ResourceStore, OpenGetReleaseClose)
{
    // With no archive open the count is -1. In that state a request leaves the caller's size
    // alone, so the 77 survives; with an archive open, a missing name sets the size to 0.
    EXPECT_EQ(Norix::getResourceCount(), -1);
    unsigned size = 77;
    EXPECT_EQ(Norix::getResource("noise.png", &size), nullptr);
    EXPECT_EQ(size, 77u);

    std::vector<uint8_t> blob = buildArchive();
    Norix::openResourceArchive(blob.data(), static_cast<int>(blob.size()));
    EXPECT_EQ(Norix::getResourceCount(), 2);
    EXPECT_STREQ(Norix::getResourceEntry(1), "noise.png");
    EXPECT_EQ(Norix::getResourceEntry(2), nullptr);
    // Two requests for the same name give two separate buffers, so releasing the first must leave
    // the second readable until the store is closed.
    void* a = Norix::getResource("noise.png", &size);
    void* b = Norix::getResource("noise.png", &size);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    Norix::releaseResource(a);
    EXPECT_EQ(memcmp(b, random.data(), random.size()), 0);
    EXPECT_EQ(Norix::getResource(nullptr, &size), nullptr);
    EXPECT_EQ(Norix::getResource("absent", &size), nullptr);
    EXPECT_EQ(size, 0u);
    Norix::closeResourceArchive();  // frees b
    EXPECT_EQ(Norix::getResource("noise.png", &size), nullptr);
    EXPECT_EQ(Norix::getResourceCount(), -1);

    // A version-1 blob: pointers into the archive, never freed by the caller.
    std::vector<uint8_t> body = version1Body();
    CResourceArchive packer;
    void* block = nullptr;
    int packedSize = packer.pack(&block, body.data(), static_cast<int>(body.size()));
    // The same open call takes a version 1 block; the caller does not say which format it passes.
    Norix::openResourceArchive(block, packedSize);
    EXPECT_EQ(Norix::getResourceCount(), 2);
    void* p = Norix::getResource("presets/a.fxp", &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 3u);
    Norix::releaseResource(p);  // ignored
    Norix::closeResourceArchive();

    // A blob that is no archive at all opens with nothing in it.
    const char junk[] = "junk";
    Norix::openResourceArchive(junk, 4);
    // Zero entries with an archive open differs from the -1 of a closed store, so this open still
    // needs its close.
    EXPECT_EQ(Norix::getResourceCount(), 0);
    Norix::closeResourceArchive();
}

TEST(EmbeddedResources, FilePackedAtBuildTimeIsReadBack)
{
    // The source file beside the test data folder (tests/data) of the repository.
    std::string root = NORIX_TEST_DATA_DIR;
    // Cuts the test data folder off the end of the path by length, which relies on the configured
    // path ending in exactly "/tests/data" without a slash after it.
    root.resize(root.size() - std::string("/tests/data").size());
    std::string source = root + "/resources/RESOURCE2/archive-info.txt";
    std::vector<uint8_t> expected = readBytes(source);
    // Stops early if the source file cannot be read or is empty, since comparing with nothing
    // would prove little.
    ASSERT_FALSE(expected.empty());

    Norix::openEmbeddedResourceArchive();
    // A lower bound, so more files can be embedded without changing the test.
    EXPECT_GE(Norix::getResourceCount(), 1);
    unsigned size = 0;
    void* data = Norix::getResource("archive-info.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), expected);
    Norix::releaseResource(data);
    Norix::closeResourceArchive();
}

// Two effect instances open the store from two threads: each gets its own whole turn.
TEST(ConcurrentResourceStore, TwoThreadsTakeTurns)
{
    // Opening takes the turn and closing gives it back, so the load, the count and the release in
    // between belong to one thread. If the turns overlapped, the other thread's close could drop
    // the count to -1 in the middle of a round.
    auto user = [](int rounds, bool* ok) {
        for (int i = 0; i < rounds; ++i) {
            Norix::openEmbeddedResourceArchive();
            unsigned size = 0;
            void* data = Norix::getResource("archive-info.txt", &size);
            *ok = *ok && data != nullptr && size > 0 && Norix::getResourceCount() >= 1;
            Norix::releaseResource(data);
            Norix::closeResourceArchive();
        }
    };
    // One flag per thread, read after both joins, so the threads share no test data and the flags
    // need no lock.
    bool firstOk = true;
    bool secondOk = true;
    std::thread first(user, 200, &firstOk);
    std::thread second(user, 200, &secondOk);
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    // A count of -1 at the end shows that the last close took effect and the store is left closed.
    EXPECT_EQ(Norix::getResourceCount(), -1);
}

}  // namespace
