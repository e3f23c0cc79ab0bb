/*
 * Checks MD5 digests of texts, pieces and files against known values, then a table that maps
 * digests to numbers. The text and file helpers return hex strings that the caller must free, so
 * those results pass through takeHex(), while binary digests are turned into hex first. A context
 * used directly needs init(), then its updates, then finish() before its digest is read. The table
 * finds entries by searching in the order set by digestLess(), so insertions that put off sorting
 * need a sort() before the first find().
 */
#include "core/daudio_md5.h"
#include "core/mMD5.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes ownership of the string and frees it. A null result becomes the text "(null)", so a failed
// helper shows up as a mismatch and not as a crash; free() accepts null.
std::string takeHex(char* hex)
{
    std::string result = hex != nullptr ? hex : "(null)";
    std::free(hex);
    return result;
}

// The digest carries no length, so 16 readable bytes must stand behind the pointer.
std::string hexOf(const uint8_t* digest)
{
    return takeHex(Core::md5HexOfDigest(digest));
}

// Entries are also picked by position: index 0, the empty text, and index 6, the 80-character
// text, are used by tests below, so new entries belong at the end.
struct Vector {
    const char* text;
    const char* hex;
};

// The test suite of RFC 1321.
const Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, TextHelpersGiveTheRfcVectors)
{
    for (const Vector& v : kRfcVectors) {
        EXPECT_EQ(takeHex(Core::md5HexOfText(v.text)), v.hex) << '"' << v.text << '"';

        uint8_t digest[16];
        Core::md5DigestOfText(v.text, digest);
        EXPECT_EQ(hexOf(digest), v.hex);

        // A digest takes 32 hex digits and a closing zero, indexes 0 to 32. The seven spare bytes
        // filled with Z reveal a write beyond that.
        char into[40];
        std::memset(into, 'Z', sizeof into);
        Core::md5HexOfTextInto(v.text, into);
        EXPECT_STREQ(into, v.hex);
        EXPECT_EQ(into[33], 'Z');   // exactly 33 bytes written
    }
    // One million bytes are exactly 15625 blocks of 64, so the padding has to go into a block of
    // its own.
    EXPECT_EQ(takeHex(Core::md5HexOfText(std::string(1000000, 'a').c_str())), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, ContextFedInPiecesMatchesOneUpdate)
{
    // This text has 80 characters, one full block and 16 bytes more, so a split can fall before,
    // on or after the block boundary.
    const std::string text = kRfcVectors[6].text;
    // Every split point, so that pieces cross the 64-byte block boundary in every way.
    for (size_t split = 0; split <= text.size(); ++split) {
        Core::MD5 context;
        context.init();
        context.update(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(split));
        // The call sits between the two pieces on purpose: if its length of 5 were counted, the
        // bit count would be 40 too high and the digest wrong.
        context.update(nullptr, 5);   // null input adds nothing
        context.update(reinterpret_cast<const uint8_t*>(text.data()) + split,
                       static_cast<uint32_t>(text.size() - split));
        context.finish();
        ASSERT_EQ(hexOf(context.digest), kRfcVectors[6].hex) << "split at " << split;
    }
}

TEST(Md5, FinishClearsTheWorkingStateAndKeepsTheDigest)
{
    Core::MD5 context;
    context.init();
    context.update(reinterpret_cast<const uint8_t*>("abc"), 3);
    context.finish();
    // The digest is kept apart from the working state, so it can still be read once finish() has
    // zeroed the state, the count and the block.
    EXPECT_EQ(hexOf(context.digest), "900150983cd24fb0d6963f7d28e17f72");
    for (uint32_t word : context.state)
        EXPECT_EQ(word, 0u);
    EXPECT_EQ(context.bitCount[0], 0u);
    EXPECT_EQ(context.bitCount[1], 0u);
    for (uint8_t byte : context.block)
        EXPECT_EQ(byte, 0u);
}

TEST(Md5, BitCountCarriesIntoTheHighWord)
{
    Core::MD5 context;
    context.init();
    // The low word is set by hand to 8 below its overflow, which saves feeding some 512 MB. Two
    // bytes add 16 bits: 0xFFFFFFF8 + 16 leaves 8 in the low word and carries 1 into the high one.
    context.bitCount[0] = 0xFFFFFFF8u;
    context.update(reinterpret_cast<const uint8_t*>("ab"), 2);
    EXPECT_EQ(context.bitCount[0], 8u);
    EXPECT_EQ(context.bitCount[1], 1u);
}

TEST(Md5, WordByteConversionIsLittleEndian)
{
    const uint32_t words[2] = {0x04030201u, 0xA0B0C0D0u};
    uint8_t bytes[8];
    // The length counts bytes, not words. The second word has bytes above 0x7F, which would spoil
    // the way back if they were widened with their sign.
    Core::MD5::wordsToBytes(bytes, words, 8);
    const uint8_t expected[8] = {1, 2, 3, 4, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    uint32_t back[2] = {};
    Core::MD5::bytesToWords(back, bytes, 8);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
}

TEST(Md5, FileDigests)
{
    TestSupport::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::vector<unsigned char> bytes(1025);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);

    TestSupport::writeBytes(folder.file("empty.bin"), {});
    // 1024 bytes fill 16 blocks exactly, and the 1025-byte file leaves a single byte over for the
    // last one.
    TestSupport::writeBytes(folder.file("1024.bin"), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 1024));
    TestSupport::writeBytes(folder.file("1025.bin"), bytes);

    EXPECT_EQ(takeHex(Core::md5HexOfFile(folder.file("empty.bin").c_str())), kRfcVectors[0].hex);
    EXPECT_EQ(takeHex(Core::md5HexOfFile(folder.file("1024.bin").c_str())), "a66351d9c8f941b70a02eaf9c41e69c3");
    EXPECT_EQ(takeHex(Core::md5HexOfFile(folder.file("1025.bin").c_str())), "ee57403eb3428e1a0be41fad4a70b174");

    // Failures return null, so these results are compared directly and there is nothing to free.
    EXPECT_EQ(Core::md5HexOfFile(folder.file("missing.bin").c_str()), nullptr);
    EXPECT_EQ(Core::md5HexOfFile(folder.path().c_str()), nullptr);   // a folder is no file
    EXPECT_EQ(Core::md5HexOfFile(nullptr), nullptr);
}

TEST(Md5, NullArgumentsAreHarmless)
{
    // A null text counts as the empty text, whereas a null digest gives null. The last two calls
    // have no result to compare and only need to return.
    EXPECT_EQ(takeHex(Core::md5HexOfText(nullptr)), kRfcVectors[0].hex);
    EXPECT_EQ(Core::md5HexOfDigest(nullptr), nullptr);
    Core::md5HexOfTextInto("abc", nullptr);
    Core::md5DigestOfText("abc", nullptr);
}

// ---- Digest table -------------------------------------------------------------------------------------------

std::vector<uint8_t> digestWithWords(int32_t w0, int32_t w1, int32_t w2, int32_t w3)
{
    std::vector<uint8_t> digest(16);
    const int32_t words[4] = {w0, w1, w2, w3};
    // Word i fills bytes 4i to 4i + 3, lowest byte first, so 256 sets the second byte to 1. The
    // cast to unsigned keeps the shift well defined for negative words: -5 becomes FB FF FF FF.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[i]) >> (8 * b));
    return digest;
}

TEST(DigestTable, OrderComparesSignedLittleEndianWordsInOrder)
{
    std::vector<uint8_t> a(16, 0);
    std::vector<uint8_t> b(16, 0);
    // Byte 15 is the top byte of word 3, so 0x80 makes that word the smallest 32-bit integer. An
    // unsigned or bytewise comparison would put the two digests the other way round.
    a[15] = 0x80;   // word 3 negative
    b[15] = 0x7F;
    EXPECT_TRUE(Core::digestLess(a.data(), b.data()));
    EXPECT_FALSE(Core::digestLess(b.data(), a.data()));
    // A digest is not less than itself, which sorting requires of its comparison.
    EXPECT_FALSE(Core::digestLess(a.data(), a.data()));

    // Word 0 decides before later words; within a word the last byte is the most significant.
    EXPECT_TRUE(Core::digestLess(digestWithWords(1, 9, 9, 9).data(), digestWithWords(2, 0, 0, 0).data()));
    EXPECT_TRUE(Core::digestLess(digestWithWords(-5, 9, 9, 9).data(), digestWithWords(0, 0, 0, 0).data()));
    EXPECT_TRUE(Core::digestLess(digestWithWords(7, 7, 1, 9).data(), digestWithWords(7, 7, 2, 0).data()));
    std::vector<uint8_t> low(16, 0);
    std::vector<uint8_t> high(16, 0);
    low[0] = 0xFF;   // word 0 = 255
    high[1] = 0x01;  // word 0 = 256
    EXPECT_TRUE(Core::digestLess(low.data(), high.data()));
}

TEST(DigestTable, FindsEveryEntryOfEverySize)
{
    // The fixed seed gives the same digests on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int n = 0; n <= 260; ++n) {
        Core::CDigestTable table;
        std::vector<std::vector<uint8_t>> digests;
        // Values start at 1000 because find() answers 0 for an absent digest; a stored 0 could not
        // be told from a miss.
        for (int i = 0; i < n; ++i) {
            std::vector<uint8_t> digest(16);
            for (uint8_t& byte : digest)
                byte = static_cast<uint8_t>(random());
            digests.push_back(digest);
            // Small tables sort on every insertion, larger ones once at the end.
            table.insert(digest.data(), 1000u + static_cast<uint64_t>(i), n > 16);
        }
        // With sorting put off, the entries are still in the order of insertion, and a search
        // before this call could miss them.
        if (n > 16)
            table.sort();
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(table.find(digests[static_cast<size_t>(i)].data()), 1000u + static_cast<uint64_t>(i))
                << "entry " << i << " of " << n;
        std::vector<uint8_t> absent(16, 0x55);
        EXPECT_EQ(table.find(absent.data()), 0u) << n << " entries";
    }
}

TEST(DigestTable, AbsentDigestsAndClear)
{
    Core::CDigestTable table;
    std::vector<uint8_t> digest(16);
    Core::md5DigestOfText("preset", digest.data());
    EXPECT_EQ(table.find(digest.data()), 0u);   // empty table
    table.insert(digest.data(), 42, false);
    EXPECT_EQ(table.find(digest.data()), 42u);   // a single entry is found

    // Digests between two neighbours make the search step back and forth; it gives up.
    Core::CDigestTable pair;
    pair.insert(digestWithWords(10, 0, 0, 0).data(), 1, false);
    pair.insert(digestWithWords(20, 0, 0, 0).data(), 2, false);
    // The three probes cover the gap between the entries, the space above the last and the space
    // below the first. Each search must end and return 0, not the value of a neighbour.
    EXPECT_EQ(pair.find(digestWithWords(15, 0, 0, 0).data()), 0u);
    EXPECT_EQ(pair.find(digestWithWords(30, 0, 0, 0).data()), 0u);
    EXPECT_EQ(pair.find(digestWithWords(5, 0, 0, 0).data()), 0u);
    EXPECT_EQ(pair.find(nullptr), 0u);

    table.clear();
    EXPECT_EQ(table.find(digest.data()), 0u);
    // A cleared table can be filled again, and the new value 7 replaces the 42 from before.
    table.insert(digest.data(), 7, false);
    EXPECT_EQ(table.find(digest.data()), 7u);
    table.insert(nullptr, 9, false);   // refused
}

} // namespace
