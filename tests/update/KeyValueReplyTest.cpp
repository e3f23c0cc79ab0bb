/*
 * Checks how the update server's KEY=value text is read: which line a key matches, where its value
 * starts and ends, and what bad input gives. The reply object is built over a body and a length,
 * then asked by key. The version formatter and the decimal parser are tested here as well.
 */
#include "update/session/KeyValueReply.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using Orvel::CKeyValueReply;

namespace {

// The value is copied into a string before reply goes out of scope, so the caller does not depend
// on the reply object.
std::string valueOf(const std::string& body, const char* key)
{
    CKeyValueReply reply(body.data(), static_cast<int>(body.size()));
    return reply.getValue(key);
}

} // namespace

TEST(KeyValueReplyTest, ValuesAreFoundAtTheStartOfALine)
{
    // Spaces and equals signs after the key are skipped as one run, and either a carriage return
    // or a line feed ends the value. A missing key and an empty value both read as "".
    struct Case {
        const char* body;
        const char* key;
        const char* value;
    } cases[] = {
        {"UPDATE=1", "UPDATE", "1"},
        {"UPDATE = 1\r\n", "UPDATE", "1"},
        {"UPDATE==  =1\n", "UPDATE", "1"},
        {"A=1\r\nURL=http://h/x.exe\r\nB=2", "URL", "http://h/x.exe"},
        {"A=1\nB=last line without end", "B", "last line without end"},
        {"A=1\rB=2\r", "B", "2"},
        {"A=1", "B", ""},
        {"URL=", "URL", ""},
        {"URL\r\nX=1", "URL", ""},
        // Inside another line the key does not count, nor does a longer key that starts with it.
        {"PRODUCT_PAGE=http://x/UPDATE=1\r\nUPDATE=0\r\n", "UPDATE", "0"},
        {"PRODUCT_PAGE=http://x/UPDATE=1\r\n", "UPDATE", ""},
        {"UPDATE_URL=http://x\r\nUPDATE=1", "UPDATE", "1"},
        {" UPDATE=1", "UPDATE", ""},
        {"X=UPDATE=1", "UPDATE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(valueOf(c.body, c.key), c.value);
    }
}

TEST(KeyValueReplyTest, OnlyExactlyOneIsTrue)
{
    // The whole value has to be "1": a trailing space stays part of the value, so "UPDATE=1 " is
    // false.
    struct Case {
        const char* body;
        bool update;
    } cases[] = {
        {"UPDATE=1", true},      {"UPDATE = 1\r\n", true}, {"UPDATE=10", false}, {"UPDATE=1 ", false},
        {"UPDATE=0", false},     {"", false},              {"UPDATE", false},    {"XUPDATE=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CKeyValueReply reply(c.body, static_cast<int>(strlen(c.body)));
        EXPECT_EQ(reply.isTrue("UPDATE"), c.update);
    }
}

TEST(KeyValueReplyTest, ReadingStopsAtTheLengthAndAtAZeroByte)
{
    // Bytes beyond the length are never read: the array has no terminator after them.
    const char bytes[] = {'U', 'R', 'L', '=', 'a', 'b', 'c', 'd'};
    // Six bytes cover "URL=ab", so the value is cut to "ab"; two bytes cover only "UR", too short
    // for the key to match.
    CKeyValueReply cut(bytes, 6);
    EXPECT_STREQ(cut.getValue("URL"), "ab");
    CKeyValueReply whole(bytes, sizeof(bytes));
    EXPECT_STREQ(whole.getValue("URL"), "abcd");
    CKeyValueReply keyCut(bytes, 2);
    EXPECT_STREQ(keyCut.getValue("URL"), "");

    const char zero[] = "A=1\0URL=x";
    // The length spans all nine bytes, the second entry included, so it is the zero byte that ends
    // the reading.
    CKeyValueReply stopped(zero, sizeof(zero) - 1);
    EXPECT_STREQ(stopped.getValue("URL"), "");

    CKeyValueReply none(nullptr, 10);
    EXPECT_STREQ(none.getValue("URL"), "");
    EXPECT_EQ(none.findValue("URL"), nullptr);
    CKeyValueReply negative("URL=x", -4);
    EXPECT_STREQ(negative.getValue("URL"), "");
}

TEST(KeyValueReplyTest, FindValuePointsIntoTheBody)
{
    const char body[] = "A=1\nURL = x.exe\n";
    CKeyValueReply reply(body, sizeof(body) - 1);
    // "A=1" and its line feed take 4 bytes and "URL = " takes 6, so the value starts at offset 10.
    EXPECT_EQ(reply.findValue("URL"), body + 10);
    EXPECT_EQ(reply.findValue("B"), nullptr);
    EXPECT_EQ(reply.findValue(""), nullptr);
    EXPECT_EQ(reply.findValue(nullptr), nullptr);
}

TEST(KeyValueReplyTest, VersionTextUsesTheLow24Bits)
{
    char text[Orvel::kVersionTextCapacity];
    // Each of the three low bytes is one part: 0x01, 0x02 and 0x06 give 1.2.6. The top byte, 0x7F
    // below, is dropped.
    Orvel::formatVersionText(text, sizeof(text), 0x10206);
    EXPECT_STREQ(text, "1.2.6");
    Orvel::formatVersionText(text, sizeof(text), 0x7F010203);
    EXPECT_STREQ(text, "1.2.3");
    Orvel::formatVersionText(text, sizeof(text), -1);
    EXPECT_STREQ(text, "255.255.255");
    // Four bytes hold three characters and the terminator, so 1.2.6 is cut to "1.2".
    char small[4];
    Orvel::formatVersionText(small, sizeof(small), 0x10206);
    EXPECT_STREQ(small, "1.2");
}

TEST(KeyValueReplyTest, ParseDecimalReadsLeadingDigitsOnly)
{
    // A sign or a leading space means there is no leading digit, so the result is 0. Numbers too
    // large for the type stop at INT64_MAX instead of wrapping.
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {
        {"", 0},          {"0", 0}, {"-5", 0}, {"+5", 0}, {" 5", 0}, {"abc", 0}, {"123abc", 123},
        {"1700000000", 1700000000}, {"9223372036854775807", INT64_MAX}, {"99999999999999999999999", INT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Orvel::parseDecimal(c.text), c.value);
    }
    EXPECT_EQ(Orvel::parseDecimal(nullptr), 0);
}
