/*
 * Checks how text sinks store, cut, compare and rewrite text in storage of a fixed size. The
 * fixture lends its sink the front of a vector but keeps the vector, so tests can inspect raw
 * bytes as well as what get() returns. The later tests use sinks that carry their own storage,
 * where copying and access through the base class matter.
 */
#include "core/CStringSink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A sink over the first 64 bytes of a larger buffer; the bytes after them are a guard that must stay 'x'.
class StringSinkOverBuffer : public ::testing::Test {
protected:
    static constexpr int kCapacity = 64;
    static constexpr int kGuard = 16;

    StringSinkOverBuffer() : storage(kCapacity + kGuard, 'x'), sink(storage.data(), kCapacity) {}

    bool guardIntact() const
    {
        for (int i = kCapacity; i < kCapacity + kGuard; ++i)
            if (storage[size_t(i)] != 'x')
                return false;
        return true;
    }

    // Must stay declared before sink, because members are initialised in declaration order and the
    // sink is given storage.data(). Resizing it later could leave the sink with a dangling
    // pointer.
    std::vector<char> storage;
    Core::CStringSink sink;
};

TEST_F(StringSinkOverBuffer, ConstructionLeavesTheBufferAlone)
{
    EXPECT_EQ(storage[0], 'x');
    EXPECT_EQ(sink.capacity(), kCapacity);
}

TEST_F(StringSinkOverBuffer, LongTextIsCutToCapacityMinusOneAndStillFound)
{
    const std::string longText(100, 'k');
    sink.set(longText.c_str());
    EXPECT_EQ(std::string(sink.get()), std::string(63, 'k'));
    EXPECT_EQ(storage[63], '\0');
    EXPECT_TRUE(guardIntact());

    EXPECT_EQ(sink.compare(longText.c_str()), 0);           // found by its stored, cut form
    EXPECT_NE(sink.compare(""), 0);
    EXPECT_NE(sink.compare(std::string(62, 'k').c_str()), 0);
}

TEST_F(StringSinkOverBuffer, ShorterTextZeroFillsTheRest)
{
    // Puts 'k' in bytes 0 to 62 first, so a byte the shorter text failed to clear would show.
    sink.set(std::string(63, 'k').c_str());
    sink.set("dB");
    EXPECT_STREQ(sink.get(), "dB");
    for (int i = 2; i < kCapacity; ++i)
        ASSERT_EQ(storage[size_t(i)], '\0') << i;
    EXPECT_TRUE(guardIntact());
}

TEST_F(StringSinkOverBuffer, CompareOrdersUnsignedBytesWithTheStoredTextFirst)
{
    sink.set("abc");
    EXPECT_EQ(sink.compare("abc"), 0);
    EXPECT_LT(sink.compare("abd"), 0);
    EXPECT_GT(sink.compare("ab"), 0);
    // After three equal letters the stored terminator, 0, meets 0xE4. Unsigned that is 228, so the
    // stored text is smaller; as a signed char it would be -28 and the order would flip.
    EXPECT_LT(sink.compare("abc\xE4"), 0);
}

TEST_F(StringSinkOverBuffer, CopyToWritesExactlyCapacityMinusOneBytes)
{
    sink.set("dB");
    std::vector<char> out(80, 'x');
    sink.copyTo(out.data());
    EXPECT_EQ(std::string(out.data(), 2), "dB");
    for (int i = 2; i < kCapacity - 1; ++i)
        ASSERT_EQ(out[size_t(i)], '\0') << i;
    for (size_t i = kCapacity - 1; i < out.size(); ++i)
        ASSERT_EQ(out[i], 'x') << i;

    // A full text comes without a terminator.
    sink.set(std::string(70, 'f').c_str());
    std::vector<char> full(kCapacity, 'x');
    sink.copyTo(full.data());
    // Needs the explicit length, since all 63 copied bytes are text and no '\0' follows them.
    EXPECT_EQ(std::string(full.data(), 63), std::string(63, 'f'));
    EXPECT_EQ(full[63], 'x');
}

TEST_F(StringSinkOverBuffer, ReplaceAllResultIsCutToFit)
{
    sink.set("a b c");
    sink.replaceAll(" ", "_");
    EXPECT_STREQ(sink.get(), "a_b_c");

    sink.set("x");
    sink.replaceAll("x", std::string(100, 'y').c_str());
    EXPECT_EQ(std::string(sink.get()), std::string(63, 'y'));
    EXPECT_TRUE(guardIntact());
}

TEST_F(StringSinkOverBuffer, CaseConversionAndShortening)
{
    sink.set("Gain \xC3\xA4 dB");
    sink.toUpperCase();
    EXPECT_STREQ(sink.get(), "GAIN \xC3\xA4 DB");
    sink.toLowerCase();
    EXPECT_STREQ(sink.get(), "gain \xC3\xA4 db");

    sink.set("Master Limiter");
    // Four characters go, 'a', 'e', the space and the first 'i', which takes 14 down to 10; the
    // remaining vowels stay.
    sink.shorten(10);
    EXPECT_STREQ(sink.get(), "MstrLmiter");

    // The sink's list has no umlauts.
    sink.set("\xE4\xFC\xF6 a");
    sink.shorten(0);
    EXPECT_STREQ(sink.get(), "\xE4\xFC\xF6");
}

TEST(FixedStringSink, StartsEmptyWithItsOwnCapacity)
{
    Core::CFixedStringSink<64> key;
    Core::CFixedStringSink<128> name;
    EXPECT_STREQ(key.get(), "");
    EXPECT_STREQ(name.get(), "");
    EXPECT_EQ(key.capacity(), 64);
    EXPECT_EQ(name.capacity(), 128);

    name.set(std::string(200, 'n').c_str());
    EXPECT_EQ(std::strlen(name.get()), 127u);
}

TEST(FixedStringSink, CopiesOwnTheirText)
{
    Core::CFixedStringSink<64> a;
    a.set("Threshold");
    Core::CFixedStringSink<64> b(a);
    Core::CFixedStringSink<64> c;
    c = a;
    a.set("Ratio");
    EXPECT_STREQ(b.get(), "Threshold");
    EXPECT_STREQ(c.get(), "Threshold");
    // Compares addresses, not text: each copy must point at its own storage.
    EXPECT_NE(b.get(), a.get());
    EXPECT_NE(c.get(), a.get());
}

TEST(FixedStringSink, SetThroughTheBaseClass)
{
    Core::CFixedStringSink<64> unit;
    Core::CStringSink& base = unit;
    base.set("ms");
    EXPECT_STREQ(base.get(), "ms");
    EXPECT_EQ(unit.compare("ms"), 0);
}

} // namespace
