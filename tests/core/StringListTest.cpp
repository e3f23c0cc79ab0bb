/*
 * Pins down the string list helpers: building a list from a C array, searching it step by step,
 * removing entries, and writing the MD5 of a string as hex. A finder keeps its position between
 * calls, so the order of the calls on one finder matters, and each new search starts with a new
 * finder. Null pointers and indexes out of range are expected to do nothing or to find nothing.
 */
#include "core/CoreStringList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using List = std::vector<std::string>;

TEST(StringList, FromArray)
{
    const char* const items[] = {"Rock", "Pop", "", "Rock Ballad"};
    EXPECT_EQ(Core::toStringList(items, 4), (List{"Rock", "Pop", "", "Rock Ballad"}));
    EXPECT_EQ(Core::toStringList(items, 2), (List{"Rock", "Pop"}));
    EXPECT_TRUE(Core::toStringList(items, 0).empty());
    EXPECT_TRUE(Core::toStringList(items, -3).empty());
    EXPECT_TRUE(Core::toStringList(nullptr, 4).empty());
    const char* const withNull[] = {"a", nullptr};
    // A null item becomes an empty string instead of being dropped, so later items would keep
    // their positions.
    EXPECT_EQ(Core::toStringList(withNull, 2), (List{"a", ""}));
}

TEST(StringList, FinderWalksOnAfterEachMatch)
{
    const List list = {"Rock", "Pop", "Rock Ballad"};
    // Stale values make it visible that a failed search resets both outputs, to "" and -1.
    std::string out = "stale";
    int index = 99;

    Core::CStringListFinder substring(&list, "Rock");
    EXPECT_TRUE(substring.findNextIndexed(&out, &index, false));
    EXPECT_EQ(out, "Rock");
    EXPECT_EQ(index, 0);
    // The search goes on behind the last match at 0, passes "Pop" and stops at 2.
    EXPECT_TRUE(substring.findNextIndexed(&out, &index, false));
    EXPECT_EQ(out, "Rock Ballad");
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(substring.findNextIndexed(&out, &index, false));
    EXPECT_EQ(out, "");
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(substring.findNextIndexed(nullptr, nullptr, false));   // stays at the end

    Core::CStringListFinder exact(&list, "Rock");
    EXPECT_TRUE(exact.findNextIndexed(nullptr, &index, true));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(exact.findNextIndexed(nullptr, &index, true));

    Core::CStringListFinder all(&list, "");
    int found = 0;
    // An empty pattern is contained in every entry, so all three are found before the walk ends.
    while (all.findNext(&out, false))
        ++found;
    EXPECT_EQ(found, 3);

    Core::CStringListFinder caseMatters(&list, "rock");
    EXPECT_FALSE(caseMatters.findNext(&out, false));

    // An entry with a zero byte: exact equality counts every byte, the copy stops at the zero byte.
    const List zeroed = {std::string("ab\0c", 4), "ab"};
    Core::CStringListFinder zero(&zeroed, "ab");
    EXPECT_TRUE(zero.findNextIndexed(&out, &index, true));
    // Entry 0 has four bytes and the pattern two, so exact matching passes over it.
    EXPECT_EQ(index, 1);
    Core::CStringListFinder zeroSubstring(&zeroed, "ab");
    EXPECT_TRUE(zeroSubstring.findNextIndexed(&out, &index, false));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(out, "ab");

    Core::CStringListFinder noList(nullptr, "a");
    EXPECT_FALSE(noList.findNext(&out, false));
    Core::CStringListFinder noPattern(&list, nullptr);
    EXPECT_FALSE(noPattern.findNext(&out, false));
    Core::CStringListFinder negative(&list, "Pop");
    negative.index = -5;
    // A negative position counts as the start of the list.
    EXPECT_TRUE(negative.findNextIndexed(nullptr, &index, true));
    EXPECT_EQ(index, 1);
}

TEST(StringList, Removal)
{
    List list = {"a", "b", "a", "c"};
    // Only the first match goes; the second "a" is left for removeText.
    Core::removeString(list, "a");
    EXPECT_EQ(list, (List{"b", "a", "c"}));
    Core::removeText(list, "a");
    EXPECT_EQ(list, (List{"b", "c"}));
    Core::removeText(list, "x");
    Core::removeText(list, nullptr);
    Core::removeString(list, "");
    EXPECT_EQ(list, (List{"b", "c"}));

    list = {"one", "two", "three"};
    Core::eraseStringAt(list, 1);
    EXPECT_EQ(list, (List{"one", "three"}));
    // Two entries are left, so index 2 is just past the end and changes nothing.
    Core::eraseStringAt(list, 2);
    Core::eraseStringAt(list, -1);
    EXPECT_EQ(list, (List{"one", "three"}));
    Core::eraseStringAt(list, 1);
    Core::eraseStringAt(list, 0);
    EXPECT_TRUE(list.empty());
    Core::eraseStringAt(list, 0);
}

TEST(StringList, Md5HexOfString)
{
    char out[40];
    // The 32 hex digits and the terminator fill out[0] to out[32], so the 'Z' in out[33] must
    // survive.
    std::memset(out, 'Z', sizeof out);
    Core::md5HexOfString("", out);
    EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(out[33], 'Z');
    // The explicit length keeps the embedded zero byte in the string; the digest expected is that
    // of "abc" alone.
    Core::md5HexOfString(std::string("abc\0def", 7), out);   // up to the first zero byte
    EXPECT_STREQ(out, "900150983cd24fb0d6963f7d28e17f72");
    Core::md5HexOfString("abc", nullptr);
}

} // namespace
