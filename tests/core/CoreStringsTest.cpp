/*
 * Checks the Core string helpers by comparing their results with exact bytes. Several operations
 * come in two forms, one working on a std::string and one on a char buffer, and the removal and
 * shortening tables run each case through both so that the forms stay in step. The expectations
 * also pin down behaviour callers may not guess: length cuts, text ending at an embedded zero, and
 * walks that pass over a byte sliding into a gap. Every test builds its own data, so their order
 * does not matter.
 */
#include "core/CoreStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Formatting ---------------------------------------------------------------------------------------------

TEST(FormatString, FormatsPrintfStyle)
{
    // 2.25 is exact in binary, so one decimal is a tie, and the expected 2.2 comes from rounding
    // to the even digit.
    EXPECT_EQ(Core::formatString("%s %d %.1f", "Band", 3, 2.25), "Band 3 2.2");
    const char* empty = "";
    EXPECT_EQ(Core::formatString(empty), "");
}

TEST(FormatString, LongOutputIsCutAt31999Bytes)
{
    const std::string longText(40000, 'z');
    // 31999 characters plus the terminator make 32000 bytes. The result must be a plain prefix of
    // the full output, not an empty string or an error.
    const std::string result = Core::formatString("%s", longText.c_str());
    EXPECT_EQ(result.size(), 31999u);
    EXPECT_EQ(result, longText.substr(0, 31999));
}

TEST(AppendFormat, AppendsAndCutsLikeFormatString)
{
    std::string target = "x=";
    Core::appendFormat(target, "%d", 42);
    EXPECT_EQ(target, "x=42");

    Core::appendFormat(target, "%s", "");
    EXPECT_EQ(target, "x=42");

    const std::string longText(40000, 'q');
    Core::appendFormat(target, "%s", longText.c_str());
    // The limit applies to the formatted piece, not to the target: the 4 bytes of "x=42" stay and
    // 31999 are added, 32003 in all.
    EXPECT_EQ(target.size(), 4u + 31999u);
}

TEST(FormatToString, HasNoLengthLimit)
{
    const std::string longText(100000, 'w');
    EXPECT_EQ(Core::formatToString("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(Core::formatToString("%d%%", 50), "50%");
}

TEST(FormatToString, EmptyResultGivesTheFormatItself)
{
    // An empty result cannot be told from a failure here: the caller gets the format text back,
    // where formatString would return "".
    EXPECT_EQ(Core::formatToString("%s", ""), "%s");
}

// ---- Copies and tests ---------------------------------------------------------------------------------------

TEST(StringHelpers, CopiesAndEquality)
{
    std::vector<std::string> list;
    Core::addString(list, "first");
    // The text has to be stored literally. Read as a printf format, "% d" would be a conversion
    // with no argument behind it.
    Core::addString(list, "100% done");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], "100% done");

    // The explicit length 5 keeps the zero inside the string. Copying and comparing stop there, so
    // "ab\0cd" equals "ab", and also "ab\0xy" although the bytes after the zero differ.
    const std::string withZero("ab\0cd", 5);
    EXPECT_EQ(Core::copyString(withZero), "ab");
    EXPECT_TRUE(Core::stringEquals(withZero, "ab"));
    EXPECT_TRUE(Core::stringsEqual(withZero, std::string("ab\0xy", 5)));
    EXPECT_FALSE(Core::stringEquals("ab", "abc"));
    EXPECT_FALSE(Core::stringsEqual("ab", "aB"));
}

TEST(StringHelpers, ContainsAndEndsWith)
{
    EXPECT_TRUE(Core::containsText("", ""));
    EXPECT_TRUE(Core::containsText("Presets/", ""));
    EXPECT_TRUE(Core::containsText("Presets/", "sets"));
    EXPECT_FALSE(Core::containsText("Presets/", "Sets"));
    // An empty string has no last character, so not even its terminator counts as a match.
    EXPECT_FALSE(Core::endsWithChar("", '\0'));
    EXPECT_TRUE(Core::endsWithChar("Presets/", '/'));
    EXPECT_FALSE(Core::endsWithChar("Presets", '/'));
}

TEST(StringHelpers, CaseConversionTouchesAsciiLettersOnly)
{
    // The literal is split before "e" because a hex escape takes in every hex digit that follows.
    // The UTF-8 pairs and the lone byte E4 must pass through both conversions unchanged.
    std::string text = "Gr\xC3\xBC\xC3\x9F" "e 1-a\xE4";
    Core::toUpperCase(text);
    EXPECT_EQ(text, "GR\xC3\xBC\xC3\x9F" "E 1-A\xE4");
    Core::toLowerCase(text);
    EXPECT_EQ(text, "gr\xC3\xBC\xC3\x9F" "e 1-a\xE4");

    const std::string original = "MiX";
    EXPECT_EQ(Core::toUpperCopy(original), "MIX");
    EXPECT_EQ(Core::toLowerCopy(original), "mix");
    EXPECT_EQ(original, "MiX");

    std::string changed = "MiX";
    // Unlike toUpperCopy and toLowerCopy above, these two also change their argument.
    EXPECT_EQ(Core::upperCaseAndCopy(changed), "MIX");
    EXPECT_EQ(changed, "MIX");
    EXPECT_EQ(Core::lowerCaseAndCopy(changed), "mix");
    EXPECT_EQ(changed, "mix");
}

// ---- Removal ------------------------------------------------------------------------------------------------

TEST(RemoveChars, RemovalWalkComparesEachSetByteOncePerPosition)
{
    struct Case {
        const char* text;
        const char* set;
        const char* expected;
    };
    // After a removal the next byte slides into the same position, where only the remaining set
    // bytes are compared with it. "aa" without "a" thus keeps one "a". In "banana" with "an",
    // position 1 loses "a" and then "n", giving "bana"; position 2 loses "n", giving "baa".
    const Case cases[] = {
        {"aa", "a", "a"},
        {"banana", "an", "baa"},
        {"", "a", ""},
        {"abc", "", "abc"},
        {"a-b-c", "-", "abc"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        Core::removeChars(text, c.set);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.set;

        char buffer[32];
        std::strcpy(buffer, c.text);
        Core::removeCharsFromText(buffer, c.set);
        EXPECT_STREQ(buffer, c.expected) << c.text << " / " << c.set;
    }
}

TEST(RemoveChars, RemoveCharAndRemoveVowelsRemoveEveryOccurrence)
{
    // In contrast to removeChars, neighbouring matches all go: both dashes of "--" here, and both
    // letters of "aa" below.
    std::string text = "a-b--c-";
    Core::removeChar(text, '-');
    EXPECT_EQ(text, "abc");

    std::string vowels = "aa";
    Core::removeVowels(vowels);
    EXPECT_EQ(vowels, "");

    // The bytes E4, FC and F6 are removed like the lower-case vowels, while the capital "A" stays.
    std::string mixed = "Aus\xE4\xFC\xF6 Gain";
    Core::removeVowels(mixed);
    EXPECT_EQ(mixed, "As Gn");
}

TEST(ReplaceChar, ReplacesEveryByte)
{
    std::string text = "a b c";
    Core::replaceChar(text, ' ', '_');
    EXPECT_EQ(text, "a_b_c");
}

// ---- Shortening ---------------------------------------------------------------------------------------------

TEST(ShortenString, WalksStrictlyFromLeftToRight)
{
    struct Case {
        const char* text;
        int maxLength;
        const char* expected;
    };
    // Lower-case vowels and spaces are dropped from the left until the text fits. "Master Limiter"
    // has 14 characters and needs 10, so "a", "e", the space and the first "i" go, and the later
    // vowels stay. The limit is a goal, not a guarantee: capitals are kept, and one of two equal
    // neighbours survives, so "uu ii" ends as "ui" even for 0. A negative limit changes nothing.
    const Case cases[] = {
        {"Master Limiter", 10, "MstrLmiter"},
        {"Band 1 Gain", 6, "Bnd1Gn"},
        {"AEIOU", 1, "AEIOU"},
        {"aa", 0, "a"},
        {"uu ii", 0, "ui"},
        {"Master Limiter", -1, "Master Limiter"},
        {"Master Limiter", 14, "Master Limiter"},
        {"Master Limiter", 100, "Master Limiter"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        Core::shortenString(text, c.maxLength);
        EXPECT_EQ(text, c.expected) << c.text << " to " << c.maxLength;

        char buffer[32];
        std::strcpy(buffer, c.text);
        Core::shortenText(buffer, c.maxLength);
        EXPECT_STREQ(buffer, c.expected) << c.text << " to " << c.maxLength;
    }
}

TEST(ShortenString, OnlyTheStringFormRemovesUmlautBytes)
{
    // The two forms differ here, so switching a caller from one to the other can change its result
    // for these bytes.
    std::string text = "\xE4\xFC\xF6x";
    Core::shortenString(text, 0);
    EXPECT_EQ(text, "x");

    char buffer[] = "\xE4\xFC\xF6x";
    Core::shortenText(buffer, 0);
    EXPECT_STREQ(buffer, "\xE4\xFC\xF6x");
}

// ---- Replacement --------------------------------------------------------------------------------------------

TEST(ReplaceAll, ReplacesUntilNoneIsLeft)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    };
    // Restarting lets a replacement form new matches: "abcbc" becomes "abc" and then "a". With "a"
    // replaced by "aa" a restart would never end, which is why a replacement containing the
    // searched text gets a single pass.
    const Case cases[] = {
        {"a b c", " ", "_", "a_b_c"},
        {"a b c", " ", " ", "a b c"},
        {"aab", "ab", "b", "b"},          // replaced text is searched again from the start
        {"aaab", "ab", "b", "b"},
        {"abcbc", "abc", "a", "a"},
        {"abab", "ab", "", ""},
        {"no match", "xyz", "_", "no match"},
        {"", "a", "b", ""},
        {"a b", "", "_", "a b"},            // empty find: unchanged
        {"a-a", "a", "aa", "aa-aa"},        // find inside its replacement: one pass
        {"xx", "x", "xyx", "xyxxyx"},
        {"ab", "ab", "xaby", "xaby"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        Core::replaceAll(text, c.find, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.find << " / " << c.replacement;
    }
}

TEST(ReplaceAllInText, ShorterResultLeavesNoTraceOfTheOldTail)
{
    char buffer[32];
    // The filler shows who wrote the zeros: strcpy leaves "x" behind its terminator, so the zeros
    // from byte 6 to byte 31 must come from the call.
    std::memset(buffer, 'x', sizeof buffer);
    std::strcpy(buffer, "a long name");
    Core::replaceAllInText(buffer, "long ", "", int(sizeof buffer));
    EXPECT_STREQ(buffer, "a name");
    for (size_t i = std::strlen(buffer); i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], '\0') << i;
}

TEST(ReplaceAllInText, TooSmallSizeCutsTheResultInsideTheBuffer)
{
    std::vector<char> buffer(16, 'g');
    std::strcpy(buffer.data(), "a b c");
    // The full result "a___b___c" needs 10 bytes with its terminator. Size 8 leaves 7 characters
    // and the terminator, and the "g" bytes from index 8 on show that nothing was written beyond
    // the given size.
    Core::replaceAllInText(buffer.data(), " ", "___", 8);
    EXPECT_STREQ(buffer.data(), "a___b__");
    for (size_t i = 8; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 'g') << i;

    char untouched[] = "a b";
    // Size 0 leaves no room even for a terminator, so the text must not be touched.
    Core::replaceAllInText(untouched, " ", "_", 0);
    EXPECT_STREQ(untouched, "a b");
}

TEST(ReplaceAllInText, NegativeSizeTrustsTheCallersRoom)
{
    char buffer[32] = "a b c";
    // With -1 there is no cut, so the buffer must already hold the grown text: here 7 characters
    // and a terminator in 32 bytes.
    Core::replaceAllInText(buffer, " ", "__", -1);
    EXPECT_STREQ(buffer, "a__b__c");

    // This array is exactly as large as its text, so a replacement of equal length must stay
    // within these 4 bytes.
    char same[] = "a b";
    Core::replaceAllInText(same, " ", " ", -1);
    EXPECT_STREQ(same, "a b");
}

} // namespace
