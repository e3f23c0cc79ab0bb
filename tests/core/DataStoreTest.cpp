/*
 * Checks a record store keyed by section and name: building it, writing it out as one image, and
 * reading that image back from memory, a file or a stream. A typical test fills a store, copies
 * its image out with imageOf, loads the copy into a second store and looks values up there.
 * Several tests repeat this plain, compressed, scrambled and both, since a loader must be told
 * about scrambling but recognises compression by itself. Refused images are tested the other way
 * round: a store that already holds a record must come out of the failed load unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreDataStore.h"
#include "core/CoreFastFile.h"
#include "tests/support/Mutator.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Core::CDataStore;

// Reads one 32-bit word of an image. memcpy copes with words at odd offsets, where reading through
// a cast pointer would be misaligned. The value comes out in host byte order, which agrees with
// the low-byte-first words of the image on a little-endian machine. The caller must keep at + 4
// within the bytes.
uint32_t field(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Counterpart of field: overwrites four bytes in place and never grows the vector, so at + 4 must
// not exceed its size.
void setField(Bytes& bytes, size_t at, uint32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
}

// The image that serialize hands out lies in the store's own pool, so nothing is freed here, and
// the bytes are copied so that they can outlive the store. Each call takes more pool memory, even
// when the records have not changed.
Bytes imageOf(CDataStore& store)
{
    void* image = nullptr;
    uint32_t length = 0;
    store.serialize(&image, &length);
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    return Bytes(bytes, bytes + length);
}

// Looks the name up under the store's current section. The text starts as "unset" so that a lookup
// which leaves it alone can be told from one that finds nothing, which has to make it empty.
std::string valueOf(CDataStore& store, const char* name)
{
    std::string text = "unset";
    store.getString(name, &text);
    return text;
}

// A store with a few records in two sections, one of them large enough to compress well.
void fill(CDataStore& store)
{
    // Other tests rely on this order and number: four records, with "Last" at index 2.
    store.addRecord("Global", "Version", "1.2.6", 5);
    store.addRecord("Global", "Empty", nullptr, 0);
    store.addRecord("Presets", "Last", "Warm Master", 11);
    std::string big;
    // Each round adds 25 bytes, because i % 4 is a single digit, so the table is 5000 bytes of
    // nearly identical text.
    for (int i = 0; i < 200; ++i) {
        big += "band " + std::to_string(i % 4) + " threshold -12 dB; ";
    }
    store.addRecord("Presets", "Table", big.data(), static_cast<uint32_t>(big.size()));
}

// The flags under which an image is written and read.
struct Flags {
    const char* what;
    bool compression;
    bool scrambling;
};
const Flags kFlagSets[] = {{"plain", false, false}, {"compressed", true, false}, {"scrambled", false, true},
                           {"compressed and scrambled", true, true}};

// GoogleTest builds a new fixture for each test, so the tests that write files start with a folder
// of their own.
class DataStore : public ::testing::Test {
protected:
    TestSupport::TempFolder temp;
};

// An image without records is just its 16-byte header: magic, format word 8, reserved word 0 and
// payload length 0.
TEST_F(DataStore, EmptyStoreImage)
{
    for (const Flags& flags : kFlagSets) {
        CDataStore store;
        store.setCompression(flags.compression);
        store.setScrambling(flags.scrambling);
        Bytes image = imageOf(store);
        ASSERT_EQ(image.size(), 16u) << flags.what;
        EXPECT_EQ(memcmp(image.data(), flags.compression ? "corZ" : "core", 4), 0) << flags.what;
        // Scrambling covers everything behind the magic, so these words can be compared only in an
        // unscrambled image.
        if (!flags.scrambling) {
            EXPECT_EQ(field(image, 4), 8u);
            EXPECT_EQ(field(image, 8), 0u);
            EXPECT_EQ(field(image, 12), 0u);
        }
        // Loading the empty image gives an empty store.
        CDataStore other;
        // Only scrambling is set on the reader. Compression needs no setting for loading, as the
        // magic "corZ" announces it.
        other.setScrambling(flags.scrambling);
        // The old value shows that load replaces the records instead of adding to them: even an
        // empty image has to remove it.
        other.addValue("old", "x", 1);
        EXPECT_TRUE(other.load(image.data(), static_cast<uint32_t>(image.size()))) << flags.what;
        EXPECT_TRUE(other.getRecords().empty()) << flags.what;
        EXPECT_FALSE(other.hasValue("old"));
    }
}

TEST_F(DataStore, ImagesRoundTrip)
{
    for (const Flags& flags : kFlagSets) {
        CDataStore store;
        store.setCompression(flags.compression);
        store.setScrambling(flags.scrambling);
        fill(store);
        Bytes image = imageOf(store);
        EXPECT_EQ(memcmp(image.data(), flags.compression ? "corZ" : "core", 4), 0) << flags.what;

        CDataStore copy;
        // Set here for the sake of writing, not loading: the copy is serialized again below, and
        // its image can match byte for byte only under the same flags.
        copy.setCompression(flags.compression);
        copy.setScrambling(flags.scrambling);
        ASSERT_TRUE(copy.load(image.data(), static_cast<uint32_t>(image.size()))) << flags.what;
        ASSERT_EQ(copy.getRecords().size(), 4u);
        // Records come back in the order in which they were added.
        EXPECT_STREQ(copy.getRecords()[2]->name, "Last");
        EXPECT_EQ(imageOf(copy), image) << flags.what;
        copy.selectSection("Presets");
        EXPECT_EQ(valueOf(copy, "Last"), "Warm Master");
    }

    // The plain image is laid out field by field; compression makes it smaller, scrambling hides it.
    CDataStore plain;
    plain.addRecord("ab", "xyz", "DATA", 4);
    // After the magic come the words 8, 0 and the payload length 19. The record is a 4-byte tag, a
    // length byte and "ab", a length byte and "xyz", then a 4-byte data length and "DATA": 4 + 1 +
    // 2 + 1 + 3 + 4 + 4 = 19.
    const Bytes expected = {'c', 'o', 'r', 'e', 8, 0, 0, 0, 0, 0, 0, 0, 19, 0, 0, 0, 's', 'u', 'b', 'c', 2,
                            'a', 'b', 3, 'x', 'y', 'z', 4, 0, 0, 0, 'D', 'A', 'T', 'A'};
    EXPECT_EQ(imageOf(plain), expected);

    // A compressed store whose blob would not be smaller keeps its plain bytes under "corZ", and they load.
    CDataStore tiny;
    tiny.setCompression(true);
    tiny.addRecord("ab", "xyz", "DATA", 4);
    Bytes tinyImage = imageOf(tiny);
    EXPECT_EQ(memcmp(tinyImage.data(), "corZ", 4), 0);
    // Only the magic differs from the plain image, so a reader must not take "corZ" as proof that
    // the payload is packed.
    EXPECT_EQ(Bytes(tinyImage.begin() + 4, tinyImage.end()), Bytes(expected.begin() + 4, expected.end()));
    CDataStore tinyCopy;
    ASSERT_TRUE(tinyCopy.load(tinyImage.data(), static_cast<uint32_t>(tinyImage.size())));
    EXPECT_NE(tinyCopy.findRecord("ab", "xyz", 4), nullptr);

    CDataStore packed;
    packed.setCompression(true);
    fill(packed);
    CDataStore unpacked;
    fill(unpacked);
    Bytes small = imageOf(packed);
    EXPECT_LT(small.size(), imageOf(unpacked).size());
    // A payload that really is packed is marked by a second tag right after the magic, where a
    // plain image has its format word.
    EXPECT_EQ(memcmp(small.data() + 4, "ZROC", 4), 0);
}

TEST_F(DataStore, ScrambleKeyIsFixed)
{
    // An all-zero payload scrambles to the key itself: stored images rely on every byte of it.
    CDataStore plain;
    // Null data with a length gives a record of that many zero bytes. The image is 16 + 11 + 3945
    // = 3972 bytes long, enough to read 3945 key bytes from offset 4 on.
    plain.addRecord("", "k", nullptr, 3945);
    CDataStore scrambled;
    scrambled.setScrambling(true);
    scrambled.addRecord("", "k", nullptr, 3945);
    Bytes a = imageOf(plain);
    Bytes b = imageOf(scrambled);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(memcmp(b.data(), "core", 4), 0);
    Bytes key(3945);
    for (size_t i = 0; i < key.size(); ++i) {
        // XOR of the plain and the scrambled byte cancels the content and leaves the key byte. The
        // offset of 4 steps over the magic, which is not scrambled.
        key[i] = a[4 + i] ^ b[4 + i];
    }
    // Condenses the whole key into one number, so that a change to a single byte or to the order
    // shows up. The multiplication wraps at 64 bits, which is well defined for unsigned values.
    // Bytes count as unsigned here, unlike in computeHash.
    uint64_t hash = 5381;
    for (uint8_t k : key) {
        hash = hash * 33 + k;
    }
    EXPECT_EQ(key[0], 0x29u);
    EXPECT_EQ(hash, 5608786693371402838u);
}

TEST_F(DataStore, HashesAndSections)
{
    uint64_t hash = 0;
    // A null section counts like an empty one, and with no characters at all the hash is its start
    // value 5381.
    CDataStore::computeHash(nullptr, "", &hash);
    EXPECT_EQ(hash, 5381u);
    CDataStore::computeHash("", "\xff", &hash);
    EXPECT_EQ(hash, 5381u * 33 - 1);  // bytes count as signed

    CDataStore store;
    store.selectSection("a");
    store.addRecord("ab", "c", "1", 1);
    // Section and name are hashed as one run of characters, so "ab" + "c" and "a" + "bc" are the
    // same key "abc".
    EXPECT_EQ(valueOf(store, "bc"), "1");

    // The selection is the records of the current section; records added later join it whatever their section.
    store.addRecord("Other", "n", "2", 1);
    store.selectSection("Sec%d", 1);
    EXPECT_STREQ(store.getCurrentSection(), "Sec1");
    EXPECT_FALSE(store.hasValue("n"));
    store.addRecord("Other", "n", "3", 1);
    // A length of -1 accepts data of any length. Under "Sec1" the earlier record is not selected,
    // so the one just added is found, although its own section is "Other".
    EXPECT_EQ(store.findRecord("Other", "n", -1)->data()[0], '3');
    store.selectSection(nullptr);
    // A null section widens the selection again, and the earlier of the two equal keys wins.
    EXPECT_EQ(store.findRecord("Other", "n", -1)->data()[0], '2');

    // A formatted section longer than the limit keeps its first 64 characters.
    std::string longText(3000, 's');
    store.selectSection("%s", longText.c_str());
    EXPECT_EQ(std::string(store.getCurrentSection()), std::string(64, 's'));
}

// Texts are cut to 64 characters both when stored and when looked up, so the full and the
// shortened form find the same record. It follows that two names that differ only after their 64th
// character are one key within a section.
TEST_F(DataStore, LongTextsKeepTheirFirst64Characters)
{
    const std::string name(100, 'n');
    const std::string section(80, 's');
    CDataStore store;
    store.addRecord(section.c_str(), name.c_str(), "v", 1);
    EXPECT_EQ(std::string(store.getRecords()[0]->name), name.substr(0, 64));
    EXPECT_NE(store.findRecord(section.c_str(), name.c_str(), 1), nullptr);
    EXPECT_NE(store.findRecord(section.substr(0, 64).c_str(), name.substr(0, 64).c_str(), 1), nullptr);

    // The same key after a round trip, where only 64 characters of each were stored.
    Bytes image = imageOf(store);
    CDataStore copy;
    ASSERT_TRUE(copy.load(image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_NE(copy.findRecord(section.c_str(), name.c_str(), 1), nullptr);
}

TEST_F(DataStore, LoadKeepsTheCurrentSection)
{
    CDataStore source;
    source.addRecord("S", "n", "value", 5);
    Bytes image = imageOf(source);

    CDataStore store;
    ASSERT_TRUE(store.load(image.data(), static_cast<uint32_t>(image.size())));
    // No section is selected, so the name alone makes up the key: "Sn" equals "S" + "n", while "n"
    // on its own matches nothing.
    EXPECT_EQ(valueOf(store, "Sn"), "value");
    EXPECT_EQ(valueOf(store, "n"), "");
    EXPECT_NE(store.findRecord("S", "n", -1), nullptr);

    // After a load every record is selected, even under another current section.
    store.selectSection("T");
    ASSERT_TRUE(store.load(image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_STREQ(store.getCurrentSection(), "T");
    EXPECT_NE(store.findRecord("S", "n", 5), nullptr);
}

TEST_F(DataStore, ValuesAndDuplicates)
{
    CDataStore store;
    store.selectSection("Main");
    store.addValue("a", "1111", 4);
    store.addValue("b", "22", 2);
    store.addValue("a", "333", 3);  // a second record of the same key
    EXPECT_EQ(valueOf(store, "a"), "1111");
    EXPECT_EQ(store.getRecords().size(), 3u);
    // The second "a" does have 3 bytes, but the search stops at the first record with the key and
    // then compares the length, 4 against 3.
    EXPECT_EQ(store.findRecord("Main", "a", 3), nullptr);  // only the first match counts
    EXPECT_NE(store.findRecord("Main", "a", 4), nullptr);

    // Same length: replaced in place. Another length: a new record at the end.
    EXPECT_TRUE(store.setValue("a", "9999", 4));
    EXPECT_EQ(store.getRecords()[0]->data()[0], '9');
    // The old "b" is removed from the middle and the new one appended, so the count stays 3 and
    // the order becomes a, a, b.
    EXPECT_TRUE(store.setValue("b", "longer", 6));
    ASSERT_EQ(store.getRecords().size(), 3u);
    EXPECT_STREQ(store.getRecords()[2]->name, "b");
    EXPECT_EQ(valueOf(store, "b"), "longer");
    EXPECT_FALSE(store.setValue("missing", "x", 1));
    EXPECT_EQ(store.getRecords().size(), 3u);

    // Missing values and edge arguments.
    void* data = reinterpret_cast<void*>(1);
    uint32_t length = 7;
    store.getValue("missing", &data, &length);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(valueOf(store, "missing"), "");
    // A null target has to be tolerated even though the value exists.
    store.getString("a", nullptr);
    store.addString("text", "hello");
    EXPECT_EQ(valueOf(store, "text"), "hello");
    uint8_t* zeroed = static_cast<uint8_t*>(store.allocValue("zeros", 40));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(Bytes(zeroed, zeroed + 40), Bytes(40, 0));
    // A record needs a name; without one nothing is added and the result is null.
    EXPECT_EQ(store.addRecord("x", nullptr, "y", 1), nullptr);
}

TEST_F(DataStore, PoolBlocks)
{
    CDataStore store;
    // Too large for a standard block of 1024000 bytes, so it gets a block of its own, sized to the
    // data plus 160 bytes. That block is full from the start, which forces the next record into a
    // second one.
    store.allocValue("big", 2000000);
    CDataStore::PoolBlock* first = store.findPoolBlock(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->capacity, 2000160);
    EXPECT_EQ(first->free, 0);
    store.addValue("small", "x", 1);
    CDataStore::PoolBlock* second = store.findPoolBlock(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->capacity, 1024000);
    // Even a value of one byte takes 160 bytes of the pool.
    EXPECT_EQ(second->used, 160);

    // Every image takes fresh pool memory; a request of exactly one block's size gets exactly one block.
    void* a = nullptr;
    void* b = nullptr;
    uint32_t length = 0;
    store.serialize(&a, &length);
    store.serialize(&b, &length);
    // The two images must not overlap, but either may lie first in memory, so both orders are
    // accepted.
    EXPECT_TRUE(static_cast<uint8_t*>(b) >= static_cast<uint8_t*>(a) + length ||
                static_cast<uint8_t*>(a) >= static_cast<uint8_t*>(b) + length);
    CDataStore exact;
    // Each request carries 16 bytes of its own, so asking for 1024000 - 16 fills a standard block
    // to the last byte.
    exact.poolAlloc(1024000 - 16);
    EXPECT_EQ(exact.findPoolBlock(0)->capacity, 1024000);
    EXPECT_EQ(exact.findPoolBlock(0)->free, 0);
    EXPECT_EQ(exact.poolAlloc(-1), nullptr);
    // Adding any overhead to INT32_MAX would overflow a signed 32-bit size, so the request must be
    // refused before the sum is used.
    EXPECT_EQ(exact.poolAlloc(INT32_MAX), nullptr);

    // Pool blocks go together with the records, so record pointers and images taken earlier must
    // not be used after clear.
    store.clear();
    EXPECT_EQ(store.findPoolBlock(0), nullptr);
    EXPECT_TRUE(store.getRecords().empty());
}

// Images that are not whole are refused, and the store keeps what it held.
TEST_F(DataStore, RefusedImagesKeepTheStore)
{
    CDataStore source;
    source.addRecord("S", "name", "value", 5);
    source.addRecord("S", "other", "v2", 2);
    const Bytes valid = imageOf(source);  // record one starts at 16, its section length at 20
    CDataStore packedSource;
    packedSource.setCompression(true);
    fill(packedSource);
    const Bytes packed = imageOf(packedSource);

    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Takes the image by value, so each case damages a copy and the valid image stays intact for
    // the next one.
    auto edited = [](Bytes bytes, size_t at, uint32_t value) {
        setField(bytes, at, value);
        return bytes;
    };
    auto flipped = [](Bytes bytes, size_t at) {
        bytes[at] ^= 0x40;
        return bytes;
    };
    cases.push_back({"empty", {}});
    cases.push_back({"magic only", Bytes(valid.begin(), valid.begin() + 4)});
    cases.push_back({"header cut", Bytes(valid.begin(), valid.begin() + 15)});
    cases.push_back({"unknown magic", flipped(valid, 0)});
    cases.push_back({"format word 9", edited(valid, 4, 9)});
    cases.push_back({"reserved word set", edited(valid, 8, 1)});
    // The payload holds 20 + 18 = 38 bytes, so this claims 39 with 38 present, and the case with
    // one byte less cuts the second record's data short.
    cases.push_back({"payload past the end", edited(valid, 12, field(valid, 12) + 1)});
    cases.push_back({"payload length huge", edited(valid, 12, 0xFFFFFFFF)});
    cases.push_back({"payload ends inside a record", edited(valid, 12, field(valid, 12) - 1)});
    cases.push_back({"image cut", Bytes(valid.begin(), valid.end() - 1)});
    cases.push_back({"record tag damaged", flipped(valid, 16)});
    {
        Bytes b = valid;
        b[20] = 65;
        cases.push_back({"section length above 64", b});
    }
    {
        Bytes b = valid;
        b[20] = 200;
        cases.push_back({"section length past the payload", b});
    }
    // The sum skips the header, the tag with the section length, "S", the name length and "name",
    // and ends at 27, the first record's data length. The value is positive as a signed number,
    // but added to an offset such as 31 it passes INT32_MAX, so the bounds check must not
    // overflow.
    cases.push_back({"data length past the payload", edited(valid, 16 + 5 + 1 + 1 + 4, 0x7FFFFFF0)});
    {
        Bytes b = valid;
        b[21] = 0;
        cases.push_back({"zero byte inside a section", b});
    }
    cases.push_back({"compressed image cut", Bytes(packed.begin(), packed.end() - 3)});
    cases.push_back({"compressed stream damaged", flipped(packed, packed.size() - 10)});
    cases.push_back({"compressed raw length wrong", edited(packed, 12, field(packed, 12) + 1)});
    {
        // A scrambled image read without scrambling.
        CDataStore scrambled;
        scrambled.setScrambling(true);
        fill(scrambled);
        // The magic stays readable, so the words after it have to give the image away: with the
        // first key byte 0x29, the format word's 8 reads as 0x21.
        cases.push_back({"scrambled image", imageOf(scrambled)});
    }

    for (const Case& c : cases) {
        CDataStore store;
        store.selectSection("Keep");
        store.addValue("mine", "kept", 4);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + 1]);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // a length of 0.
        if (!c.bytes.empty()) {
            memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        }
        EXPECT_FALSE(store.load(exact.get(), static_cast<uint32_t>(c.bytes.size()))) << c.what;
        EXPECT_EQ(valueOf(store, "mine"), "kept") << c.what;
        EXPECT_EQ(store.getRecords().size(), 1u) << c.what;
    }
    CDataStore store;
    store.addValue("mine", "kept", 4);
    EXPECT_FALSE(store.load(nullptr, 10));
    EXPECT_TRUE(store.hasValue("mine"));
}

TEST_F(DataStore, MutatedImagesStayInBounds)
{
    TestSupport::Mutator mutator(1106);
    for (const Flags& flags : kFlagSets) {
        CDataStore source;
        source.setCompression(flags.compression);
        source.setScrambling(flags.scrambling);
        fill(source);
        // Empty section and name are allowed, so the mutations also start from records whose text
        // lengths are 0.
        source.addRecord("", "", "tail", 4);
        const Bytes valid = imageOf(source);
        // One store per flag set keeps the loop quick (pool blocks are large). A refused image must leave it
        // holding the very records it held before.
        CDataStore store;
        store.setScrambling(flags.scrambling);
        store.addRecord("Keep", "mine", "kept", 4);
        for (int round = 0; round < 500; ++round) {
            Bytes bytes = mutator.mutate(valid, 64);
            std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
            if (!bytes.empty()) {
                memcpy(exact.get(), bytes.data(), bytes.size());
            }
            // Taken anew in each round, because a successful load replaces the records. Comparing
            // the pointers is stricter than comparing values: a refused load may not even rebuild
            // equal records.
            const std::vector<CDataStore::Record*> before = store.getRecords();
            if (!store.load(exact.get(), static_cast<uint32_t>(bytes.size()))) {
                ASSERT_EQ(store.getRecords(), before) << flags.what << " " << round;
            } else {
                // Whatever loaded can be written out again.
                EXPECT_GE(imageOf(store).size(), 16u);
            }
        }
    }
}

TEST_F(DataStore, Files)
{
    const std::string path = temp.file("store.dat");
    CDataStore store;
    store.setCompression(true);
    store.setScrambling(true);
    fill(store);
    ASSERT_TRUE(store.saveToFile(path.c_str()));
    EXPECT_EQ(TestSupport::readBytes(path).size(), imageOf(store).size());

    CDataStore loaded;
    loaded.setScrambling(true);
    loaded.addValue("mine", "kept", 4);
    ASSERT_TRUE(loaded.loadFromFile(path.c_str()));
    loaded.selectSection("Presets");
    EXPECT_EQ(valueOf(loaded, "Last"), "Warm Master");

    // Missing, empty or foreign files are refused and the records stay.
    const std::string empty = temp.file("empty.dat");
    const std::string foreign = temp.file("foreign.dat");
    TestSupport::writeBytes(empty, {});
    // Sixteen bytes, as long as an image header, so it is the content and not the length that gets
    // this file refused.
    TestSupport::writeBytes(foreign, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '!', '!', '!', '!'});
    for (const std::string& bad : {temp.file("missing.dat"), empty, foreign, temp.path()}) {
        EXPECT_FALSE(loaded.loadFromFile(bad.c_str())) << bad;
        EXPECT_EQ(valueOf(loaded, "Last"), "Warm Master") << bad;
    }
    EXPECT_FALSE(loaded.loadFromFile(nullptr));
}

TEST_F(DataStore, FailedSaveKeepsTheOldFile)
{
    const std::string path = temp.file("store.dat");
    CDataStore small;
    small.addValue("v", "1", 1);
    ASSERT_TRUE(small.saveToFile(path.c_str()));
    const auto old = TestSupport::readBytes(path);

    CDataStore large;
    large.allocValue("big", 200000);
    {
        // The limit lasts for this block only. The image of more than 200000 bytes cannot fit into
        // 4096, so the save fails after the small file already exists.
        TestSupport::FileSizeLimit limit(4096);
        EXPECT_FALSE(large.saveToFile(path.c_str()));
    }
    EXPECT_EQ(TestSupport::readBytes(path), old);
    EXPECT_EQ(temp.entryCount(), 1u);  // no temporary file left behind
    EXPECT_FALSE(small.saveToFile(temp.file("no/such/folder/store.dat").c_str()));
    EXPECT_FALSE(small.saveToFile(temp.path().c_str()));
    EXPECT_FALSE(small.saveToFile(nullptr));
}

TEST_F(DataStore, LoadsFromAStream)
{
    CDataStore source;
    fill(source);
    Bytes image = imageOf(source);

    CDataStore store;
    store.addValue("mine", "kept", 4);
    Core::CFastFile closed;
    EXPECT_FALSE(store.loadFromStream(closed));
    Core::CFastFile stream;
    stream.openMemory(image.data(), image.size());
    uint8_t skipped[4];
    // The size still counts the whole image, but 4 bytes fewer can be read, so the loader must
    // compare what it got with what it expected.
    stream.read(skipped, 4);  // a stream that gives fewer bytes than its size
    EXPECT_FALSE(store.loadFromStream(stream));
    EXPECT_TRUE(store.hasValue("mine"));

    stream.openMemory(image.data(), image.size());
    ASSERT_TRUE(store.loadFromStream(stream));
    EXPECT_FALSE(store.hasValue("mine"));
    EXPECT_EQ(store.getRecords().size(), 4u);
    stream.close();
}

}  // namespace
