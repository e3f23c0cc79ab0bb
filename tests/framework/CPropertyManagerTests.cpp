/*
 * Exercises a table of parameters and the binary chunk that stores its values. fill registers the
 * six rows of table() in a manager, setTestValues moves five of them off their defaults and
 * chunkOf saves them all; a second, freshly filled manager then loads the chunk and the values are
 * compared. On the way the chunk is wrapped in a preset container and a program file, redirected
 * to another band, filtered by id, renamed by a mapper or damaged. Records find their property by
 * key, so the loading managers are filled before loadChunk is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/CPresetChunk.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CProperty.h"
#include "framework/CPropertyManager.h"
#include "framework/ChunkTransforms.h"
#include "framework/ParameterChangeListener.h"
#include "tests/support/Mutator.h"
#include "support/TempFolder.h"

namespace {

using Norix::CProperty;
using Norix::CPropertyDescriptor;
using Norix::CPropertyManager;

// Copies the bytes, so that a test can change the manager or save again without relying on the
// pointer getChunk gave out.
std::vector<uint8_t> asBytes(const void* data, int size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

// A small table in the effect's style: global parameters and two bands.
const std::vector<CPropertyDescriptor>& table()
{
    // Five rows are automatable and "GUI Size" is not. The last number is the id the tests look up
    // or exclude by, such as 10 for "B1 Ratio" and 30 for "B3 Ratio". The keys of the two bands
    // differ only in the digit after the B.
    static const std::vector<CPropertyDescriptor> rows = {
        {"INPUT GAIN", "Input Gain", "In", -24.0f, 24.0f, 0.0f, 0.0f, true, 0.0f, 4, 1},
        {"B1 Ratio", "Band 1 Ratio", "Ratio", 1.0f, 20.0f, 2.0f, 2.0f, true, 0.0f, 14, 10},
        {"B1 Mod x2", "Band 1 Mod", "Mod", 0.0f, 1.0f, 0.5f, 0.5f, true, 0.0f, 1, 11},
        {"B3 Ratio", "Band 3 Ratio", "Ratio", 1.0f, 20.0f, 2.0f, 2.0f, true, 0.0f, 14, 30},
        {"B3 Mod x2", "Band 3 Mod", "Mod", 0.0f, 1.0f, 0.5f, 0.5f, true, 0.0f, 1, 31},
        {"GUI Size", "GUI Size", "Size", 0.0f, 2.0f, 1.0f, 1.0f, false, 0.0f, 13, 90},
    };
    return rows;
}

void fill(CPropertyManager& manager)
{
    for (const CPropertyDescriptor& row : table()) {
        manager.createProperty(row);
    }
}

class CountingListener : public Norix::ParameterChangeListener {
public:
    void parameterChanged(CProperty* property) noexcept override { ++calls[property]; }
    // An entry appears at a property's first notification, so the size of the map is the number of
    // properties announced.
    std::map<CProperty*, int> calls;
};

TEST(CPropertyManager, RegistersAndFindsProperties)
{
    CPropertyManager manager;
    fill(manager);
    ASSERT_EQ(manager.getPropertyCount(), 6);
    // Only automatable rows get a host index, numbered from 0 in the order of registration. "GUI
    // Size" has -1, and "B3 Mod x2", the fifth automatable row, has 4.
    EXPECT_EQ(manager.getHostPropertyCount(), 5);
    CProperty* gui = manager.findPropertyByKey("GUI Size");
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->getHostIndex(), -1);
    EXPECT_EQ(manager.getHostProperty(4), manager.findPropertyByKey("B3 Mod x2"));
    EXPECT_EQ(manager.getHostProperty(4)->getHostIndex(), 4);
    // An index outside the table gives null, for the full list and the host list alike.
    EXPECT_EQ(manager.getProperty(6), nullptr);
    EXPECT_EQ(manager.getProperty(-1), nullptr);
    EXPECT_EQ(manager.getHostProperty(5), nullptr);
    EXPECT_EQ(manager.findPropertyById(30), manager.findPropertyByKey("B3 Ratio"));
    EXPECT_EQ(manager.findPropertyById(999), nullptr);
    EXPECT_EQ(manager.findPropertyByKey("missing"), nullptr);
    // Only the band digit is exchanged: the 2 in "B1 Mod x2" stays, and a key without a band leads
    // back to the same property.
    EXPECT_EQ(manager.findPropertyForBand("B1 Ratio", 3), manager.findPropertyByKey("B3 Ratio"));
    EXPECT_EQ(manager.findPropertyForBand("B1 Mod x2", 3), manager.findPropertyByKey("B3 Mod x2"));
    EXPECT_EQ(manager.findPropertyForBand("INPUT GAIN", 3), manager.findPropertyByKey("INPUT GAIN"));

    // An existing key returns the existing property unchanged.
    CProperty* ratio = manager.findPropertyByKey("B1 Ratio");
    // Asks for the existing key with a maximum of 100. The property must keep its 20, as other
    // code may already hold the pointer.
    CPropertyDescriptor duplicate = table()[1];
    duplicate.max = 100.0f;
    EXPECT_EQ(manager.createProperty(duplicate), ratio);
    EXPECT_FLOAT_EQ(ratio->getMax(), 20.0f);
    EXPECT_EQ(manager.getPropertyCount(), 6);

    // Starting from all zeros terminates the character arrays and gives the fields not set below a
    // defined value.
    Norix::CPropertyRecord record = {};
    strcpy(record.key, "Extra");
    strcpy(record.name, "Extra Name");
    record.max = 10.0f;
    record.initialValue = 3.0f;
    record.automatable = true;
    record.id = 77;
    CProperty* extra = manager.findOrCreateProperty(record);
    ASSERT_NE(extra, nullptr);
    EXPECT_STREQ(extra->getName(), "Extra Name");
    EXPECT_FLOAT_EQ(extra->getValue(), 3.0f);
    // The next free host index after 0 to 4.
    EXPECT_EQ(extra->getHostIndex(), 5);
    EXPECT_EQ(manager.findOrCreateProperty(record), extra);

    // Removing leaves the property owned (deleted with the manager) and the other host indices as they were.
    manager.removePropertyByKey("B1 Ratio");
    EXPECT_EQ(manager.findPropertyByKey("B1 Ratio"), nullptr);
    // Five host properties are left, yet "Extra" still has index 5. A host index can therefore
    // equal the count and must not be taken for a position below it.
    EXPECT_EQ(manager.getHostPropertyCount(), 5);
    EXPECT_EQ(extra->getHostIndex(), 5);
}

TEST(CPropertyManager, NotificationsAreSuspendedAndAnnouncedOnce)
{
    CPropertyManager manager;
    fill(manager);
    CountingListener first;
    CountingListener second;
    for (int i = 0; i < manager.getPropertyCount(); ++i) {
        manager.getProperty(i)->addListener(&first, false);
        manager.getProperty(i)->addListener(&second, false);
    }
    manager.suspendNotifications();
    manager.findPropertyByKey("INPUT GAIN")->setValue(3.0f);
    // Touches "INPUT GAIN" a second time while notifications are held back; the loop below expects
    // a single call for it all the same.
    manager.resetAllToDefault();
    EXPECT_TRUE(first.calls.empty());
    manager.resumeNotifications();
    // The reset announces all six properties, although only "INPUT GAIN" had moved away from its
    // default.
    EXPECT_EQ(first.calls.size(), 6u);
    for (const auto& [property, calls] : first.calls) {
        EXPECT_EQ(calls, 1) << property->getKey();
        EXPECT_EQ(second.calls[property], 1);
    }
    EXPECT_FLOAT_EQ(manager.findPropertyByKey("INPUT GAIN")->getValue(), 0.0f);
}

// The chunk of every property, as bytes.
std::vector<uint8_t> chunkOf(CPropertyManager& manager)
{
    void* out = nullptr;
    int size = manager.getChunk(&out);
    return asBytes(out, size);
}

void setTestValues(CPropertyManager& manager)
{
    // These values lie inside their ranges and are exact in binary, so the round trip can be
    // compared for equality. "B3 Mod x2" is left at its default.
    manager.findPropertyByKey("INPUT GAIN")->setValue(-6.5f);
    manager.findPropertyByKey("B1 Ratio")->setValue(4.0f);
    manager.findPropertyByKey("B1 Mod x2")->setValue(0.25f);
    manager.findPropertyByKey("B3 Ratio")->setValue(8.0f);
    manager.findPropertyByKey("GUI Size")->setValue(2.0f);
}

TEST(CPropertyManager, StateRoundTripsThroughChunkContainerAndProgramFile)
{
    CPropertyManager saved;
    fill(saved);
    setTestValues(saved);
    const std::vector<uint8_t> chunk = chunkOf(saved);
    ASSERT_GT(chunk.size(), 48u);
    // The comparison takes in the zero byte after "ppCh", which is part of the mark.
    EXPECT_EQ(memcmp(chunk.data(), "ppCh\0", 5), 0);
    // The header fields are 32-bit numbers: header size at 20, version at 24, compression flag at
    // 28, stored payload size at 32, unpacked size at 36, record size at 40 and record count at
    // 44. The unpacked size has to be records times record size, here 6 * 64 = 384.
    EXPECT_EQ(Norix::readLE32(chunk.data() + 20), 48);
    EXPECT_EQ(Norix::readLE32(chunk.data() + 24), 4096);
    EXPECT_EQ(Norix::readLE32(chunk.data() + 28), 1);
    EXPECT_EQ(static_cast<size_t>(Norix::readLE32(chunk.data() + 32)) + 48, chunk.size());
    EXPECT_EQ(Norix::readLE32(chunk.data() + 36), 6 * 64);
    EXPECT_EQ(Norix::readLE32(chunk.data() + 40), 64);
    EXPECT_EQ(Norix::readLE32(chunk.data() + 44), 6);

    // Container, then program file.
    Norix::CPresetChunk container;
    container.setIdent("OXR-MBC-Preset");
    container.setName("Round Trip");
    container.addChunk("Multiband", chunk.data(), static_cast<int>(chunk.size()));
    void* packed = nullptr;
    int packedSize = container.build(&packed);
    TestSupport::TempFolder temp;
    std::string path = temp.file("Round Trip.fxp");
    // Four characters packed into one number, the first in the highest byte: 0x4F585242.
    Norix::CPresetFormatFXP fxp(('O' << 24) | ('X' << 16) | ('R' << 8) | 'B');
    ASSERT_EQ(fxp.writeFile(path.c_str(), packed, packedSize), 1);

    void* fileData = nullptr;
    int fileSize = 0;
    fxp.readFile(path.c_str(), &fileData, &fileSize);
    ASSERT_NE(fileData, nullptr);
    EXPECT_EQ(asBytes(fileData, fileSize), asBytes(packed, packedSize));
    Norix::CPresetChunk loaded;
    loaded.setIdent("OXR-MBC-Preset");
    ASSERT_EQ(loaded.load(fileData, fileSize), Norix::CPresetChunk::kLoadOk);
    // The buffer from readFile goes back through freeBuffer. The container is still read
    // afterwards, so it must not depend on that buffer.
    fxp.freeBuffer(fileData);
    EXPECT_STREQ(loaded.getName(), "Round Trip");
    void* multiband = nullptr;
    int multibandSize = loaded.findChunk("Multiband", &multiband);
    ASSERT_EQ(asBytes(multiband, multibandSize), chunk);

    CPropertyManager restored;
    fill(restored);
    restored.suspendNotifications();
    // The -1 asks for no band change: records go to the keys they were saved under.
    EXPECT_TRUE(restored.loadChunk(multiband, multibandSize, -1));
    restored.resumeNotifications();
    for (int i = 0; i < saved.getPropertyCount(); ++i) {
        EXPECT_EQ(restored.getProperty(i)->getValue(), saved.getProperty(i)->getValue())
            << saved.getProperty(i)->getKey();
    }
    // Saving again gives identical bytes, so nothing in a record depends on the manager it came
    // from.
    EXPECT_EQ(chunkOf(restored), chunk);
}

TEST(CPropertyManager, BandsExclusionsAndClamping)
{
    CPropertyManager source;
    fill(source);
    setTestValues(source);
    void* out = nullptr;
    std::vector<CProperty*> band1 = {source.findPropertyByKey("B1 Ratio"), source.findPropertyByKey("B1 Mod x2")};
    const std::vector<uint8_t> chunk = asBytes(out, source.getChunk(&out, band1));

    CPropertyManager target;
    fill(target);
    // With band 3 as the target, the record of "B1 Ratio" lands in "B3 Ratio", and band 1 keeps
    // its default of 2.
    ASSERT_TRUE(target.loadChunk(chunk.data(), static_cast<int>(chunk.size()), 3));
    EXPECT_FLOAT_EQ(target.findPropertyByKey("B3 Ratio")->getValue(), 4.0f);
    EXPECT_FLOAT_EQ(target.findPropertyByKey("B3 Mod x2")->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(target.findPropertyByKey("B1 Ratio")->getValue(), 2.0f);
    ASSERT_TRUE(target.loadChunk(chunk.data(), static_cast<int>(chunk.size()), -1));
    EXPECT_FLOAT_EQ(target.findPropertyByKey("B1 Ratio")->getValue(), 4.0f);

    CPropertyManager excluded;
    fill(excluded);
    // 10 is the id of "B1 Ratio", so its record is passed over while "B1 Mod x2" is still loaded.
    ASSERT_TRUE(excluded.setChunk(chunk.data(), static_cast<int>(chunk.size()), -1, nullptr, {10}));
    EXPECT_FLOAT_EQ(excluded.findPropertyByKey("B1 Ratio")->getValue(), 2.0f);
    EXPECT_FLOAT_EQ(excluded.findPropertyByKey("B1 Mod x2")->getValue(), 0.25f);

    // A value outside the property's range is clamped by the property, whatever the record says.
    CPropertyManager plain;
    CPropertyDescriptor row = table()[1];
    // Saves 50 in a record from a property that reaches to 100. The loading property ends at 20
    // and must come out at 20.
    row.max = 100.0f;
    plain.createProperty(row)->setValue(50.0f);
    out = nullptr;
    std::vector<uint8_t> high = asBytes(out, plain.getChunk(&out));
    CPropertyManager narrow;
    fill(narrow);
    ASSERT_TRUE(narrow.loadChunk(high.data(), static_cast<int>(high.size()), -1));
    EXPECT_FLOAT_EQ(narrow.findPropertyByKey("B1 Ratio")->getValue(), 20.0f);

    // A mapper picks the key each record is looked up by.
    struct ToBand3 : Norix::CChunkNameMapper {
        const char* mapName(const char* name) override { return strcmp(name, "B1 Ratio") == 0 ? "B3 Ratio" : nullptr; }
    } mapper;
    CPropertyManager mapped;
    fill(mapped);
    ASSERT_TRUE(mapped.setChunk(chunk.data(), static_cast<int>(chunk.size()), -1, &mapper, {}));
    // The mapper sends the 4.0 of "B1 Ratio" here, although no band was asked for.
    EXPECT_FLOAT_EQ(mapped.findPropertyByKey("B3 Ratio")->getValue(), 4.0f);
    EXPECT_FLOAT_EQ(mapped.findPropertyByKey("B3 Mod x2")->getValue(), 0.5f);
}

TEST(CPropertyManager, ChunkInsideALargerBlock)
{
    CPropertyManager source;
    fill(source);
    setTestValues(source);
    const std::vector<uint8_t> chunk = chunkOf(source);
    // These eight bytes contain "ppCh" followed by a y instead of a zero, a false start the search
    // has to pass before it finds the real chunk at offset 8.
    std::vector<uint8_t> block = {'x', 'p', 'p', 'C', 'h', 'y', 0, 7};
    block.insert(block.end(), chunk.begin(), chunk.end());
    // A byte after the chunk must not matter, since the header says where the payload ends.
    block.push_back(0xEE);
    CPropertyManager target;
    fill(target);
    EXPECT_TRUE(target.loadChunk(block.data(), static_cast<int>(block.size()), -1));
    EXPECT_FLOAT_EQ(target.findPropertyByKey("B3 Ratio")->getValue(), 8.0f);

    // Without the zero byte after "ppCh" the chunk is not recognised.
    std::vector<uint8_t> unterminated = chunk;
    unterminated[4] = 'X';
    CPropertyManager untouched;
    fill(untouched);
    EXPECT_FALSE(untouched.loadChunk(unterminated.data(), static_cast<int>(unterminated.size()), -1));
    EXPECT_FLOAT_EQ(untouched.findPropertyByKey("B3 Ratio")->getValue(), 2.0f);
}

TEST(CPropertyManager, NullEntriesLongKeysAndIncompressibleTables)
{
    CPropertyManager manager;
    fill(manager);
    void* out = nullptr;
    std::vector<CProperty*> list = {manager.getProperty(0), nullptr};
    int size = manager.getChunk(&out, list);
    // The null entry's record is all zero: an empty name with the value 0.
    CPropertyManager reader;
    // An empty key is what the all-zero record matches. The start value of 0.7 makes the change to
    // 0 visible.
    Norix::CPropertyRecord unnamed = {};
    unnamed.max = 1.0f;
    unnamed.initialValue = 0.7f;
    CProperty* empty = reader.findOrCreateProperty(unnamed);
    ASSERT_FLOAT_EQ(empty->getValue(), 0.7f);
    ASSERT_TRUE(reader.loadChunk(out, size, -1));
    EXPECT_FLOAT_EQ(empty->getValue(), 0.0f);

    // An empty list, and a table that does not compress into its own size, are stored raw, never as nothing.
    out = nullptr;
    size = manager.getChunk(&out, {});
    // A header and no records. It still counts as a valid chunk and loads without an error.
    EXPECT_EQ(size, 48);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(manager.loadChunk(out, size, -1));

    CPropertyManager noisy;
    TestSupport::Mutator random(3);
    CPropertyDescriptor row;
    // 51 characters is the longest key a record stores whole. Random bytes give zlib little to
    // shorten, and the set high bit rules out a zero byte that would end the key early.
    for (int i = 0; i < 51; ++i) {
        row.key += static_cast<char>(0x80 | (random.next() & 0x7F));
    }
    row.min = -1e30f;
    row.max = 1e30f;
    row.automatable = true;
    CProperty* property = noisy.createProperty(row);
    property->setValue(1.2345678e17f);
    out = nullptr;
    size = noisy.getChunk(&out);
    // The header and a single record of 64 bytes: 112 in all.
    ASSERT_EQ(size, 48 + 64);
    EXPECT_EQ(Norix::readLE32(static_cast<uint8_t*>(out) + 28), 0);  // stored raw
    std::vector<uint8_t> bytes = asBytes(out, size);
    // Moves the value away after saving, so that the exact match below can only come from the
    // chunk.
    property->setValue(0.0f);
    EXPECT_TRUE(noisy.loadChunk(bytes.data(), size, -1));
    EXPECT_EQ(property->getValue(), 1.2345678e17f);

    // A key longer than 51 characters is cut in its record and is not found again.
    CPropertyManager longKeys;
    CPropertyDescriptor longRow = table()[0];
    longRow.key = std::string(60, 'K');
    longKeys.createProperty(longRow)->setValue(5.0f);
    out = nullptr;
    size = longKeys.getChunk(&out);
    bytes = asBytes(out, size);
    longKeys.getProperty(0)->setValue(1.0f);
    // The load itself succeeds. The shortened key in the record differs from the registered one
    // with 60 characters, so the saved 5 does not replace the 1.
    EXPECT_TRUE(longKeys.loadChunk(bytes.data(), size, -1));
    EXPECT_FLOAT_EQ(longKeys.getProperty(0)->getValue(), 1.0f);
}

// The source only supplies a good chunk. The target differs from it in "INPUT GAIN" (1.5 against
// -6.5) and "B1 Ratio" (2 against 4), so a record applied by mistake shows in expectUntouched.
class CPropertyManagerRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill(source);
        setTestValues(source);
        chunk = chunkOf(source);
        fill(target);
        target.findPropertyByKey("INPUT GAIN")->setValue(1.5f);
    }

    void expectUntouched()
    {
        EXPECT_FLOAT_EQ(target.findPropertyByKey("INPUT GAIN")->getValue(), 1.5f);
        EXPECT_FLOAT_EQ(target.findPropertyByKey("B1 Ratio")->getValue(), 2.0f);
    }

    std::vector<uint8_t> withField(size_t offset, int32_t value) const
    {
        std::vector<uint8_t> b = chunk;
        Norix::writeLE32(b.data() + offset, value);
        return b;
    }

    CPropertyManager source;
    CPropertyManager target;
    std::vector<uint8_t> chunk;
};

TEST_F(CPropertyManagerRefusals, DamagedChunksApplyNothing)
{
    std::vector<uint8_t> damaged = chunk;
    // Byte 60 lies 12 bytes into the compressed payload, which starts at 48.
    damaged[60] ^= 0x5A;
    // The sizes have to agree with one another and with the block: seven records would need 448
    // bytes where 384 are unpacked. The huge record count is there because 0x7FFFFFFF * 64 does
    // not fit in 32 bits, so a product taken in that width could wrap round to a plausible size.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"only the ident", std::vector<uint8_t>(chunk.begin(), chunk.begin() + 5)},
        {"cut inside the header", std::vector<uint8_t>(chunk.begin(), chunk.begin() + 47)},
        {"cut inside the payload", std::vector<uint8_t>(chunk.begin(), chunk.end() - 1)},
        {"version above the range", withField(24, 0x1000000)},
        {"negative version", withField(24, -1)},
        {"stored size beyond the block", withField(32, 100000)},
        {"negative stored size", withField(32, -5)},
        {"unpacked size too large", withField(36, 7 * 64)},
        {"unpacked size too small", withField(36, 5 * 64)},
        {"record count too large", withField(44, 7)},
        {"negative record count", withField(44, -1)},
        {"huge record count", withField(44, 0x7FFFFFFF)},
        {"record size too small", withField(40, 8)},
        {"header size beyond the block", withField(20, 100000)},
        {"damaged zlib stream", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(target.loadChunk(c.bytes.data(), static_cast<int>(c.bytes.size()), -1));
        expectUntouched();
    }
    EXPECT_FALSE(target.loadChunk(nullptr, 100, -1));
    EXPECT_FALSE(target.loadChunk(chunk.data(), 0, -1));
    expectUntouched();
}

TEST_F(CPropertyManagerRefusals, MutatedChunksNeverReadOutsideTheirBuffer)
{
    TestSupport::Mutator mutator(77);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> mutated = mutator.mutate(chunk, 48);
        // Asks for storage of the exact size, so that a read past the end leaves the allocation
        // and ASan can see it.
        mutated.shrink_to_fit();
        // Alternates between the plain load and the redirection to band 3. The result is not
        // checked, because a mutation may leave the chunk valid.
        target.loadChunk(mutated.data(), static_cast<int>(mutated.size()), i % 2 == 0 ? -1 : 3);
        // The target is not refilled between rounds, so accepted values carry over. Whatever bit
        // pattern a record holds, a property must never end up with NaN or infinity.
        for (int p = 0; p < target.getPropertyCount(); ++p) {
            float value = target.getProperty(p)->getValue();
            ASSERT_TRUE(std::isfinite(value));
        }
    }
}

}  // namespace
