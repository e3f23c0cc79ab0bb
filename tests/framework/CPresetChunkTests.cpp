/*
 * Tests the preset container and the word swap used on its payload. setName, addChunk and build
 * yield a 44-byte header followed by the payload; load reads such a block back and findChunk hands
 * out sub-chunks by name. packedInit gets a good block from the class itself, whereas rawBlock,
 * subChunk and join put one together field by field so that a chosen field can be wrong. The
 * refusal tests load a good block first and check that it outlives a refused one, and the fuzz
 * test gives mutated blocks to fresh readers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/CPresetChunk.h"
#include "framework/ChunkTransforms.h"
#include "tests/support/Mutator.h"

namespace {

using Norix::CPresetChunk;

// Copies the bytes, so that packedInit can return a block after its local container is gone. The
// size must not be negative.
std::vector<uint8_t> asBytes(const void* data, int size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

// A packed container named "Init" with the sub-chunks "Three" (3 bytes) and "Empty" (0 bytes).
std::vector<uint8_t> packedInit(bool compress = true, const char* ident = "OXR-MBC-Preset")
{
    CPresetChunk chunk;
    chunk.setIdent(ident);
    chunk.setCompression(compress);
    chunk.setName("Init");
    const uint8_t three[3] = {1, 2, 3};
    chunk.addChunk("Three", three, 3);
    chunk.addChunk("Empty", three, 0);
    void* out = nullptr;
    int size = chunk.build(&out);
    return asBytes(out, size);
}

TEST(ChunkTransforms, WordSwap)
{
    std::vector<uint8_t> bytes = {0, 1, 2, 3, 4, 5, 6, 7};
    Norix::wordSwapForWriting(bytes.data(), bytes.size());
    // The two bytes of each pair trade places and the pairs move up by one, the first pair going
    // to the end: 0 1 | 2 3 | 4 5 | 6 7 becomes 3 2 | 5 4 | 7 6 | 1 0.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 2, 5, 4, 7, 6, 1, 0}));
    Norix::wordSwapForReading(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Blocks of 0 to 3 bytes come back unchanged.
    for (size_t n = 0; n < 4; ++n) {
        std::vector<uint8_t> small = {9, 8, 7};
        small.resize(n);
        auto before = small;
        Norix::wordSwapForWriting(small.data(), small.size());
        EXPECT_EQ(small, before);
    }
    // The ninth byte has no partner and stays where it is.
    std::vector<uint8_t> odd = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    Norix::wordSwapForWriting(odd.data(), odd.size());
    EXPECT_EQ(odd[8], 8);
    // Lengths 0 to 39 cover odd and even sizes. Multiples of 31 do not repeat as bytes within this
    // range, so a misplaced byte cannot go unnoticed.
    for (size_t n = 0; n < 40; ++n) {
        std::vector<uint8_t> data(n);
        for (size_t i = 0; i < n; ++i) {
            data[i] = static_cast<uint8_t>(i * 31);
        }
        auto original = data;
        Norix::wordSwapForWriting(data.data(), n);
        Norix::wordSwapForReading(data.data(), n);
        EXPECT_EQ(data, original) << n;
    }
}

TEST(CPresetChunk, PacksAndLoadsSubChunksByName)
{
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress);
        std::vector<uint8_t> block = packedInit(compress);
        // The header fields are little-endian 32-bit numbers: header size at 24, version at 28,
        // compression flag at 32, stored payload size at 36 and unpacked size at 40.
        EXPECT_EQ(Norix::readLE32(block.data() + 24), 44);
        EXPECT_EQ(Norix::readLE32(block.data() + 28), 4096);
        EXPECT_EQ(Norix::readLE32(block.data() + 32), compress ? 1 : 0);
        EXPECT_EQ(static_cast<size_t>(Norix::readLE32(block.data() + 36)) + 44, block.size());
        // Three sub-chunk headers of 40 bytes, since build adds "PresetName" to the two of
        // packedInit, plus 3 data bytes and "Init" with its zero byte: 128.
        EXPECT_EQ(Norix::readLE32(block.data() + 40), 3 * 40 + 3 + 5);

        CPresetChunk loaded;
        loaded.setIdent("OXR-MBC-Preset");
        ASSERT_EQ(loaded.load(block.data(), static_cast<int>(block.size())), CPresetChunk::kLoadOk);
        void* data = nullptr;
        ASSERT_EQ(loaded.findChunk("Three", &data), 3);
        EXPECT_EQ(memcmp(data, "\1\2\3", 3), 0);
        // An empty sub-chunk and a missing one both return 0; only the pointer, set or null, tells
        // them apart.
        EXPECT_EQ(loaded.findChunk("Empty", &data), 0);
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(loaded.findChunk("PresetName", &data), 5);
        EXPECT_STREQ(loaded.getName(), "Init");
        EXPECT_EQ(loaded.findChunk("Missing", &data), 0);
        EXPECT_EQ(data, nullptr);
        std::string text;
        // The sub-chunk holds 5 bytes, but its closing zero is not part of the text.
        EXPECT_EQ(*loaded.getChunkText(&text, "PresetName"), "Init");
    }
}

TEST(CPresetChunk, BuildRules)
{
    CPresetChunk chunk;
    chunk.setName("Named");
    // A non-null start value, so that the test sees build write null. A name alone is not enough
    // to build a block.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(chunk.build(&out), 0);
    EXPECT_EQ(out, nullptr);

    // Each build appends another "PresetName"; findChunk returns the first.
    chunk.addChunk("A", "x", 1);
    chunk.build(&out);
    chunk.setName("Second");
    int size = chunk.build(&out);
    CPresetChunk loaded;
    ASSERT_EQ(loaded.load(out, size), CPresetChunk::kLoadOk);
    // "A" and one "PresetName" from each of the two builds.
    EXPECT_EQ(loaded.getEntryCount(), 3);
    EXPECT_STREQ(loaded.getName(), "Named");

    chunk.setName("");
    EXPECT_STREQ(chunk.getName(), "NoName");
    std::string longName(60, 'n');
    chunk.setName(longName.c_str());
    EXPECT_EQ(strlen(chunk.getName()), 40u);
    // Whole characters only: a two-byte letter across the 40th byte is left out.
    std::string letters = "n";
    // One plain letter and 20 two-byte letters make 41 bytes, and the last letter takes the 40th
    // and 41st. Dropping it whole leaves 1 + 19 * 2 = 39 bytes.
    for (int i = 0; i < 20; ++i)
        letters += "\xC3\xA9";
    chunk.setName(letters.c_str());
    EXPECT_EQ(std::string(chunk.getName()), letters.substr(0, 39));
    // Null data with a nonzero size is refused, and so is a negative size. A size of 0 with a
    // valid pointer is accepted, as "Empty" in packedInit shows.
    EXPECT_FALSE(chunk.addChunk("nodata", nullptr, 4));
    EXPECT_FALSE(chunk.addChunk("negative", "x", -1));
}

TEST(CPresetChunk, LoadingLeavesTheCallerBytesAlone)
{
    std::vector<uint8_t> block = packedInit();
    const std::vector<uint8_t> copy = block;
    CPresetChunk loaded;
    loaded.setIdent("OXR-MBC-Preset");
    EXPECT_EQ(loaded.load(block.data(), static_cast<int>(block.size())), CPresetChunk::kLoadOk);
    EXPECT_EQ(block, copy);
    // The second load succeeds only if the first did not transform the payload in place.
    EXPECT_EQ(loaded.load(block.data(), static_cast<int>(block.size())), CPresetChunk::kLoadOk);
    EXPECT_EQ(loaded.findChunk("Three", nullptr), 3);
}

// A long name in "PresetName" (41 characters or more, or without a terminator) leaves the name as it was.
TEST(CPresetChunk, OverlongPresetNameIsIgnored)
{
    CPresetChunk chunk;
    std::string name41(41, 'x');
    // 42 bytes are 41 characters and the zero byte, one character more than setName keeps. As this
    // sub-chunk comes first, findChunk prefers it to the one build appends.
    chunk.addChunk("PresetName", name41.c_str(), 42);
    chunk.addChunk("Unterminated", "abc", 3);
    void* out = nullptr;
    int size = chunk.build(&out);
    CPresetChunk loaded;
    loaded.setName("Before");
    ASSERT_EQ(loaded.load(out, size), CPresetChunk::kLoadOk);
    EXPECT_STREQ(loaded.getName(), "Before");
    std::string text;
    // Without a zero byte the text ends at the data size.
    EXPECT_EQ(*loaded.getChunkText(&text, "Unterminated"), "abc");
}

// Builds a container block by hand from a raw body (uncompressed, word-swapped), so that the header and the
// sub-chunks can be damaged on purpose.
std::vector<uint8_t> rawBlock(const std::vector<uint8_t>& body, int version = 4096)
{
    std::vector<uint8_t> block(44 + body.size(), 0);
    // Copies the 14 characters without a terminator; the zero-filled header supplies it.
    memcpy(block.data(), "OXR-MBC-Preset", 14);
    Norix::writeLE32(block.data() + 24, 44);
    Norix::writeLE32(block.data() + 28, version);
    Norix::writeLE32(block.data() + 32, 0);
    // Stored and unpacked size are equal because the compression flag is 0.
    Norix::writeLE32(block.data() + 36, static_cast<int32_t>(body.size()));
    Norix::writeLE32(block.data() + 40, static_cast<int32_t>(body.size()));
    if (!body.empty()) {
        memcpy(block.data() + 44, body.data(), body.size());
    }
    Norix::wordSwapForWriting(block.data() + 44, body.size());
    return block;
}

// dataSize is what the header claims, and actualData, unless negative, is how many bytes really
// follow. subChunk("A", 100, 40, 4096, 4) claims 100 bytes but carries 4.
std::vector<uint8_t> subChunk(const char* name, int dataSize, int headerSize = 40, int version = 4096,
                              int actualData = -1)
{
    std::vector<uint8_t> bytes(40 + static_cast<size_t>(actualData < 0 ? dataSize : actualData), 0x11);
    memset(bytes.data(), 0, 40);
    // Five bytes, the closing zero included, so the name begins at byte 5. Its 20 characters at
    // most end at byte 24, and the cleared bytes after them terminate it.
    memcpy(bytes.data(), "KCnk", 5);
    strncpy(reinterpret_cast<char*>(bytes.data() + 5), name, 20);
    Norix::writeLE32(bytes.data() + 28, headerSize);
    Norix::writeLE32(bytes.data() + 32, version);
    Norix::writeLE32(bytes.data() + 36, dataSize);
    return bytes;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Holds a container with a good block already loaded, so that a refused load has something to
// spoil.
class CPresetChunkRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        container.setIdent("OXR-MBC-Preset");
        std::vector<uint8_t> good = packedInit();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // empty container.
        ASSERT_EQ(container.load(good.data(), static_cast<int>(good.size())), CPresetChunk::kLoadOk);
    }

    // The container still holds the good state.
    void expectOldStateKept()
    {
        void* data = nullptr;
        EXPECT_EQ(container.findChunk("Three", &data), 3);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(memcmp(data, "\1\2\3", 3), 0);
        EXPECT_STREQ(container.getName(), "Init");
    }

    CPresetChunk container;
};

TEST_F(CPresetChunkRefusals, DamagedBlocksAreRefusedAndTheOldStateKept)
{
    std::vector<uint8_t> good = packedInit();
    auto withField = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        Norix::writeLE32(b.data() + offset, value);
        return b;
    };
    std::vector<uint8_t> corruptPayload = good;
    // Byte 50 is the seventh byte of the compressed payload, which starts at 44.
    corruptPayload[50] ^= 0xFF;
    // One character longer than the expected ident, so matching only a prefix would let it
    // through.
    std::vector<uint8_t> foreign = packedInit(true, "OXR-MBC-PresetX");
    // Ident, version, header size and a stored size that does not fit the block count as a bad
    // header; a wrong unpacked size or anything inside the payload counts as a bad payload. In the
    // "negative data size" case, 80 - 40 equals the 40 bytes present, so checking only the sum of
    // both sizes would not catch it.
    const struct {
        const char* what;
        std::vector<uint8_t> block;
        int expected;
    } cases[] = {
        {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 43), CPresetChunk::kLoadBadHeader},
        {"truncated payload", std::vector<uint8_t>(good.begin(), good.end() - 1), CPresetChunk::kLoadBadHeader},
        {"foreign ident", foreign, CPresetChunk::kLoadBadHeader},
        {"version 4097", withField(28, 4097), CPresetChunk::kLoadBadHeader},
        {"negative stored size", withField(36, -1), CPresetChunk::kLoadBadHeader},
        {"negative header size", withField(24, -4), CPresetChunk::kLoadBadHeader},
        {"huge unpacked size", withField(40, 0x7FFFFFFF), CPresetChunk::kLoadBadPayload},
        {"unpacked size too small", withField(40, 10), CPresetChunk::kLoadBadPayload},
        {"damaged zlib stream", corruptPayload, CPresetChunk::kLoadBadPayload},
        {"no sub-chunk", rawBlock({}), CPresetChunk::kLoadBadPayload},
        {"sub-chunk with header size below 40", rawBlock(subChunk("A", 4, 0)), CPresetChunk::kLoadBadPayload},
        {"sub-chunk version 4097", rawBlock(subChunk("A", 4, 40, 4097)), CPresetChunk::kLoadBadPayload},
        {"sub-chunk data beyond the body", rawBlock(subChunk("A", 100, 40, 4096, 4)), CPresetChunk::kLoadBadPayload},
        {"negative data size", rawBlock(subChunk("A", -40, 80, 4096, 0)), CPresetChunk::kLoadBadPayload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(container.load(c.block.data(), static_cast<int>(c.block.size())), c.expected);
        expectOldStateKept();
    }
    EXPECT_EQ(container.load(nullptr, 100), CPresetChunk::kLoadBadHeader);
    expectOldStateKept();
}

TEST_F(CPresetChunkRefusals, WalkKeepsTheSubChunksBeforeADamagedOne)
{
    std::vector<uint8_t> body = join({subChunk("First", 2), subChunk("Second", 4, 40, 4097), subChunk("Third", 1)});
    std::vector<uint8_t> block = rawBlock(body);
    ASSERT_EQ(container.load(block.data(), static_cast<int>(block.size())), CPresetChunk::kLoadOk);
    // The walk stops at "Second" because of its version and never reaches "Third", yet the load
    // succeeds since one sub-chunk was read before the damage.
    EXPECT_EQ(container.getEntryCount(), 1);
    EXPECT_EQ(container.findChunk("First", nullptr), 2);
    EXPECT_STREQ(container.getName(), "Init");  // no "PresetName": the name stays

    // A raw payload longer than the unpacked size is read only up to the unpacked size.
    std::vector<uint8_t> two = join({subChunk("One", 1), subChunk("Two", 1)});
    std::vector<uint8_t> cut = rawBlock(two);
    // Each sub-chunk takes 40 + 1 bytes, so an unpacked size of 41 ends right after "One" although
    // 82 bytes are stored.
    Norix::writeLE32(cut.data() + 40, 41);
    ASSERT_EQ(container.load(cut.data(), static_cast<int>(cut.size())), CPresetChunk::kLoadOk);
    EXPECT_EQ(container.getEntryCount(), 1);
}

TEST(CPresetChunkFuzz, MutatedBlocksNeverReadOutsideTheirBuffer)
{
    // The fixed seed gives the same mutations in each run, so a failure can be repeated.
    TestSupport::Mutator mutator(1234);
    for (bool compress : {true, false}) {
        CPresetChunk builder;
        builder.setCompression(compress);
        builder.setName("Fuzz");
        std::vector<uint8_t> payload(300);
        for (size_t i = 0; i < payload.size(); ++i) {
            payload[i] = static_cast<uint8_t>(i % 7);
        }
        builder.addChunk("Alpha", payload.data(), 100);
        builder.addChunk("Beta", payload.data(), 300);
        builder.addChunk("Gamma", payload.data(), 0);
        void* out = nullptr;
        std::vector<uint8_t> valid = asBytes(out, builder.build(&out));
        for (int i = 0; i < 3000; ++i) {
            // Exact-size heap copies so that ASan sees any read past the end.
            std::vector<uint8_t> mutated = mutator.mutate(valid, compress ? 44 : valid.size());
            std::vector<uint8_t> exact(mutated);
            exact.shrink_to_fit();
            CPresetChunk reader;
            int result = reader.load(exact.data(), static_cast<int>(exact.size()));
            // A refusal is a valid outcome too. After a successful load, each entry's bytes must
            // be readable over its full size.
            if (result == CPresetChunk::kLoadOk) {
                for (int e = 0; e < reader.getEntryCount(); ++e) {
                    const CPresetChunk::Entry* entry = reader.getEntry(e);
                    ASSERT_GE(entry->size, 0);
                    // volatile keeps the compiler from dropping the reads, so an entry that points
                    // outside its buffer is really touched.
                    volatile uint8_t sink = 0;
                    for (int b = 0; b < entry->size; ++b) {
                        sink = sink + entry->data[b];
                    }
                }
            }
        }
    }
}

}  // namespace
