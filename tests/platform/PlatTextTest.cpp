/*
 * Checks the conversions from ASCII to UTF-16 and from UTF-16 to UTF-8 by their return values and
 * by what they leave in the output buffer. A null buffer of size 0 asks for the needed length; a
 * buffer that is too small gives 0 and keeps its first element.
 */
#include "platform/plat_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlatAsciiToUtf16, LengthQueryCountsTheTerminatorOnlyForTerminatedText)
{
    EXPECT_EQ(platAsciiToUtf16("abc", -1, nullptr, 0), 4);
    EXPECT_EQ(platAsciiToUtf16("", -1, nullptr, 0), 1);
    // With an explicit length the embedded zero is ordinary text and no terminator is counted.
    EXPECT_EQ(platAsciiToUtf16("a\0b", 3, nullptr, 0), 3);
    EXPECT_EQ(platAsciiToUtf16("abc", 0, nullptr, 0), 0);
    EXPECT_EQ(platAsciiToUtf16(nullptr, -1, nullptr, 0), 0);
}

TEST(PlatAsciiToUtf16, ConvertsIntoLargeEnoughBuffersOnly)
{
    char16_t out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(platAsciiToUtf16("abc", -1, out, 6), 4);
    EXPECT_EQ(std::u16string(out), u"abc");
    // The 9 left here shows that nothing was written past the terminator at out[3].
    EXPECT_EQ(out[4], 9);

    char16_t small[3] = {9, 9, 9};
    EXPECT_EQ(platAsciiToUtf16("abc", -1, small, 3), 0);
    EXPECT_EQ(small[0], 9);

    char16_t list[4] = {9, 9, 9, 9};
    EXPECT_EQ(platAsciiToUtf16("a\0b", 3, list, 4), 3);
    EXPECT_EQ(std::u16string(list, 3), std::u16string(u"a\0b", 3));
    EXPECT_EQ(list[3], 9);

    char16_t high[2];
    EXPECT_EQ(platAsciiToUtf16("\xE4", 1, high, 2), 1);
    EXPECT_EQ(high[0], 0xFFFD);
}

TEST(PlatUtf16ToUtf8, CountsAndConverts)
{
    const char16_t text[] = {u'a', 0x00E4, 0xD83C, 0xDFB5, 0};
    // One byte for 'a', two for U+00E4, four for the surrogate pair, one for the terminator.
    EXPECT_EQ(platUtf16ToUtf8(text, -1, nullptr, 0), 1 + 2 + 4 + 1);
    EXPECT_EQ(platUtf16ToUtf8(text, 2, nullptr, 0), 3);

    char out[8];
    EXPECT_EQ(platUtf16ToUtf8(text, -1, out, 8), 8);
    EXPECT_STREQ(out, "a\xC3\xA4\xF0\x9F\x8E\xB5");

    char small[7] = {'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(platUtf16ToUtf8(text, -1, small, 7), 0);
    EXPECT_EQ(small[0], 'x');
}

TEST(PlatUtf16ToUtf8, UnpairedSurrogatesBecomeReplacementCharacters)
{
    // A high surrogate cut off by the explicit length is unpaired too.
    const char16_t text[] = {0xD83C, 0xDFB5, 0};
    char out[4];
    EXPECT_EQ(platUtf16ToUtf8(text, 1, out, 4), 3);
    EXPECT_EQ(std::string(out, 3), "\xEF\xBF\xBD");

    const char16_t lone[] = {0xDC00, u'b', 0};
    char loneOut[5];
    EXPECT_EQ(platUtf16ToUtf8(lone, -1, loneOut, 5), 5);
    // The literal is split because "\xBDb" would read the b as another hex digit.
    EXPECT_STREQ(loneOut, "\xEF\xBF\xBD" "b");
}

} // namespace
