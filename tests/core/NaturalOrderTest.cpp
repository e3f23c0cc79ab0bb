/*
 * Pins down the results of the text comparisons in Core: a plain one led by the length of its
 * first text, ones that ignore case, and two kinds of natural order, where runs of digits count as
 * numbers. The natural kinds, called walking and chunk in the table, run over the same pairs
 * because they differ on some zeros and on bytes above 0x7F. Walking results are mostly reduced to
 * their sign, while chunk results must be exactly -1, 0 or 1. Null pointers, unterminated ranges
 * and a real sort complete the checks.
 */
#include "core/CoreTextOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The result depends on the argument order: "ab" against "abc" is 0, since the first text ends
// before a difference, yet "abc" against "ab" is positive. A 0 therefore means that the second
// text begins with the first, not that they are equal. A null text acts as an empty one.
TEST(TextOrder, CompareTextsStopsAtTheEndOfTheFirstText)
{
    EXPECT_EQ(Core::compareTexts("ab", "abc"), 0);
    EXPECT_GT(Core::compareTexts("abc", "ab"), 0);
    EXPECT_EQ(Core::compareTexts("", "abc"), 0);
    EXPECT_EQ(Core::compareTexts("abc", "abc"), 0);
    EXPECT_EQ(Core::compareTexts("abd", "abc"), 1);
    EXPECT_EQ(Core::compareTexts("a", "b"), -1);
    EXPECT_LT(Core::compareTexts("\xE4", "a"), 0);   // bytes are signed
    EXPECT_GT(Core::compareTexts("a", ""), 0);
    EXPECT_EQ(Core::compareTexts(nullptr, "a"), 0);
    EXPECT_GT(Core::compareTexts("a", nullptr), 0);

    EXPECT_FALSE(Core::isTextLess("ab", "abc"));
    EXPECT_TRUE(Core::isTextGreater("abc", "ab"));
    EXPECT_TRUE(Core::isTextLess("Preset A", "Preset B"));
    EXPECT_FALSE(Core::isTextGreater("Preset A", "Preset A"));
}

TEST(TextOrder, CompareNoCase)
{
    EXPECT_EQ(Core::compareNoCase("ABC", "abd"), -1);
    EXPECT_EQ(Core::compareNoCase("abc", "ABC"), 0);
    EXPECT_EQ(Core::compareNoCase("ab", "abc"), -1);
    EXPECT_EQ(Core::compareNoCase("abc", "AB"), 1);
    EXPECT_EQ(Core::compareNoCase("", ""), 0);
    EXPECT_EQ(Core::compareNoCase("\xE4", "z"), 1);   // unsigned bytes here
    // A zero byte inside a std::string does not end it here; the 'b' and 'c' behind it decide.
    EXPECT_EQ(Core::compareNoCase(std::string("a\0b", 3), std::string("a\0c", 3)), -1);

    // The limit of 6 covers only "Preset", equal without case; 8 reaches '1' against '2'. A limit
    // past the end, or -1, still ranks the shorter text first, and 0 compares nothing.
    EXPECT_EQ(Core::compareNoCaseN("Preset 1", "PRESET 2", 6), 0);
    EXPECT_EQ(Core::compareNoCaseN("Preset 1", "PRESET 2", 8), -1);
    EXPECT_EQ(Core::compareNoCaseN("ab", "ABC", 5), -1);
    EXPECT_EQ(Core::compareNoCaseN("ab", "ABC", -1), -1);
    EXPECT_EQ(Core::compareNoCaseN("ab", "xy", 0), 0);
}

struct NaturalCase {
    const char* a;
    const char* b;
    int walking;        // sign of compareNaturalText
    int walkingNoCase;  // sign of compareNaturalTextNoCase
    int chunk;          // naturalCompare
    int chunkNoCase;    // naturalCompareNoCase
};

TEST(TextOrder, NaturalOrderTable)
{
    // Case is settled before a later number: 'f' is above 'F', so "file2" follows "File10" until
    // case is ignored. Zero runs of different length, such as "00" and "000", differ when walking
    // but have equal value in chunks.
    const NaturalCase cases[] = {
        {"Preset 2", "Preset 10", -1, -1, -1, -1},
        {"Preset 10", "Preset 2", 1, 1, 1, 1},
        {"file2", "File10", 1, -1, 1, -1},
        {"00", "000", -1, -1, 0, 0},
        {"a15", "a105", 0, 0, -1, -1},   // the walking form skips the zero after the shared '1'
        {"a007", "a7", 0, 0, 0, 0},
        {"img12", "img012", 0, 0, 0, 0},
        {"a9", "a10", -1, -1, -1, -1},
        {"a19", "a20", -1, -1, -1, -1},
        {"x12y", "x12z", -1, -1, -1, -1},
        {"\xE4", "a", -1, -1, 1, 1},      // signed bytes walking, unsigned bytes in chunks
        {"", "", 0, 0, 0, 0},
        {"", "a", -1, -1, -1, -1},
        {"a", "", 1, 1, 1, 1},
        {"abc", "ABC", 1, 0, 1, 0},
        {"v1.2.10", "v1.2.9", 1, 1, 1, 1},
        {"ab", "abc", -1, -1, -1, -1},
        {"a1", "ab", -1, -1, -1, -1},
        {"0", "00", -1, -1, 0, 0},
        {"Track 0010", "Track 9", 1, 1, 1, 1},
    };
    for (const NaturalCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.a + "\" vs \"" + c.b + "\"");
        EXPECT_EQ(sign(Core::compareNaturalText(c.a, c.b)), c.walking);
        EXPECT_EQ(sign(Core::compareNaturalTextNoCase(c.a, c.b)), c.walkingNoCase);
        EXPECT_EQ(sign(Core::compareNatural(c.a, c.b)), c.walking);
        EXPECT_EQ(sign(Core::compareNaturalNoCase(c.a, c.b)), c.walkingNoCase);
        // The pointer ranges come from these strings, and the walking forms must all agree on each
        // pair.
        const std::string a = c.a;
        const std::string b = c.b;
        EXPECT_EQ(sign(Core::compareNaturalRange(a.data(), a.data() + a.size(), b.data(), b.data() + b.size())),
                  c.walking);
        EXPECT_EQ(
            sign(Core::compareNaturalRangeNoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size())),
            c.walkingNoCase);
        EXPECT_EQ(Core::naturalCompare(a, b), c.chunk);
        EXPECT_EQ(Core::naturalCompareNoCase(a, b), c.chunkNoCase);
    }
}

TEST(TextOrder, NaturalRangesEndAtTheirEndOrAtAZeroByte)
{
    // Ranges inside a buffer without terminators.
    const char buffer[] = {'P', '1', '0', 'x', 'P', '9'};
    // Compares "P10" with "P9": 10 is above 9, although '1' is below '9'.
    EXPECT_GT(Core::compareNaturalRange(buffer, buffer + 3, buffer + 4, buffer + 6), 0);
    EXPECT_GT(Core::compareNaturalRange(buffer, buffer + 2, buffer + 4, buffer + 5), 0);   // "P1" after "P"
    // The '0' after the first range must not be read: "P10" would come after "P9" and turn the
    // sign around.
    EXPECT_LT(Core::compareNaturalRange(buffer, buffer + 2, buffer + 4, buffer + 6), 0);   // 1 < 9
    EXPECT_EQ(Core::compareNaturalRange(buffer, buffer, buffer + 4, buffer + 4), 0);
    EXPECT_EQ(Core::compareNaturalRange(buffer + 3, buffer, buffer, buffer), 0);   // an inverted range is empty
    EXPECT_EQ(Core::compareNaturalRangeNoCase(nullptr, nullptr, buffer, buffer + 1), -1);

    // The walking form stops at a zero byte even in a std::string, so the 'c' behind it is not
    // compared.
    const std::string withZero("ab\0c", 4);
    EXPECT_EQ(Core::compareNatural(withZero, "ab"), 0);
    EXPECT_EQ(Core::compareNaturalText(nullptr, ""), 0);
    EXPECT_LT(Core::compareNaturalTextNoCase(nullptr, "a"), 0);
}

TEST(TextOrder, SortingPresetNames)
{
    std::vector<std::string> names = {"Preset 10", "preset 2", "Preset 1", "Preset 02b", "Preset 9"};
    // std::sort needs a strict order, so equal names must give false; hence `< 0`.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Core::naturalCompareNoCase(a, b) < 0; });
    // "Preset 02b" has the same number as "preset 2" and follows it because of the extra 'b'; as
    // plain text, its '0' would put it first.
    const std::vector<std::string> expected = {"Preset 1", "preset 2", "Preset 02b", "Preset 9", "Preset 10"};
    EXPECT_EQ(names, expected);
}

} // namespace
