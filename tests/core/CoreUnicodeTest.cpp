#include "core/CoreUnicode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iconv.h>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreStrings.h"

namespace {

using Units = std::u16string;

// Input bytes in a heap block of exactly their size (terminator included when terminated), so that the
// sanitizer sees any read beyond them.
std::vector<char> exactBytes(const std::string& bytes, bool terminated)
{
    std::vector<char> block(bytes.begin(), bytes.end());
    if (terminated)
        block.push_back('\0');
    block.shrink_to_fit();
    return block;
}

// Converts terminated text into a caller's buffer of exactly one unit per byte plus one, and through the
// allocating form; both must agree.
Units toWide(const std::string& bytes)
{
    std::vector<char> input = exactBytes(bytes, true);
    std::vector<char16_t> out(bytes.size() + 1, char16_t(0x7777));
    out.shrink_to_fit();
    EXPECT_EQ(Core::utf8ToWide(input.data(), out.data(), -1), out.data());
    const Units fromCallerBuffer(out.data());

    char16_t* allocated = Core::utf8ToWide(input.data(), nullptr, -1);
    EXPECT_NE(allocated, nullptr);
    const Units fromAllocated(allocated);
    Core::freeString(allocated);
    EXPECT_EQ(fromCallerBuffer, fromAllocated);
    return fromCallerBuffer;
}

std::string toUtf8(const Units& units)
{
    char* allocated = Core::wideToUtf8(units.c_str(), nullptr);
    EXPECT_NE(allocated, nullptr);
    const std::string result(allocated);
    Core::freeString(allocated);

    std::vector<char> out(result.size() + 1, 'x');
    out.shrink_to_fit();
    EXPECT_EQ(Core::wideToUtf8(units.c_str(), out.data()), out.data());
    EXPECT_EQ(std::string(out.data()), result);
    return result;
}

TEST(Utf8ToWide, EmptyAndSevenBitText)
{
    EXPECT_EQ(toWide(""), u"");
    EXPECT_EQ(toWide("Presets/"), u"Presets/");
    EXPECT_EQ(toUtf8(u""), "");
    EXPECT_EQ(toUtf8(u"Presets/"), "Presets/");
}

TEST(Utf8ToWide, DecodesMultiByteCharacters)
{
    const struct {
        const char* bytes;
        Units units;
    } cases[] = {
        {"\xC3\xA4", u"\u00E4"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xB5", Units{char16_t(0xD83C), char16_t(0xDFB5)}},
        {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DF" u"e"},
        {"\x80\x80\xC3\xA4", u"\u00E4"},        // a stray run before a lead byte is skipped
        {"\xC1\x81", u"A"},                     // overlong forms decode arithmetically
    };
    for (const auto& c : cases)
        EXPECT_EQ(toWide(c.bytes), c.units) << c.bytes;
}

TEST(Utf8ToWide, MalformedBytesBecomeReplacementCharacters)
{
    const char16_t R = 0xFFFD;
    const struct {
        const char* bytes;
        Units units;
    } cases[] = {
        {"\x80" "a", Units{R, u'a'}},
        {"\xC3\xA4\x80\x80", Units{0xE4, R, R}},
        {"\xC3", Units{R}},
        {"\xC3" "a", Units{R, u'a'}},
        {"\xE2\x82", Units{R}},
        {"\xE2\x82\xC3\xA4", Units{R, 0xE4}},
        {"\xF0\x9F\x8E", Units{R}},
        {"\xF8\xFF" "b", Units{R, R, u'b'}},
        {"\xF7\xBF\xBF\xBF", Units{R}},         // beyond U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(toWide(c.bytes), c.units) << c.bytes;
}

TEST(Utf8ToWide, ExplicitLengthConvertsExactlyThoseBytes)
{
    // The file selector's filter list: zero-separated texts, converted with their zero bytes.
    const std::string filter("a\0*.fxp\0\0", 9);
    std::vector<char> input = exactBytes(filter, false);
    std::vector<char16_t> out(filter.size() + 1, char16_t(0x7777));
    Core::utf8ToWide(input.data(), out.data(), int(input.size()));
    EXPECT_EQ(Units(out.data(), filter.size()), Units(u"a\0*.fxp\0\0", 9));
    EXPECT_EQ(out[9], char16_t(0x7777));       // no terminator beyond the bytes

    // A cut-short character at the end of the given bytes.
    std::vector<char> cut = exactBytes("\xC3\xA4\xC3", false);
    char16_t* allocated = Core::utf8ToWide(cut.data(), nullptr, 3);
    EXPECT_EQ(Units(allocated), Units({0xE4, 0xFFFD}));
    Core::freeString(allocated);

    // A length of 0 gives an empty, terminated text.
    char16_t single[1] = {0x7777};
    Core::utf8ToWide("abc", single, 0);
    EXPECT_EQ(single[0], 0);
    allocated = Core::utf8ToWide("abc", nullptr, 0);
    EXPECT_EQ(allocated[0], 0);
    Core::freeString(allocated);
}

TEST(WideToUtf8, EncodesPairsAndReplacesUnpairedSurrogates)
{
    const Units pair{char16_t(0xD83C), char16_t(0xDFB5)};
    EXPECT_EQ(toUtf8(pair), "\xF0\x9F\x8E\xB5");
    EXPECT_EQ(toWide(toUtf8(pair)), pair);
    EXPECT_EQ(toUtf8(u"\u00E4\u20AC"), "\xC3\xA4\xE2\x82\xAC");

    EXPECT_EQ(toUtf8(Units{char16_t(0xD800), u'a'}), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(toUtf8(Units{u'a', char16_t(0xDC00)}), "a\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8(Units{char16_t(0xDFB5), char16_t(0xD83C)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WideHelpers, FreeStringAcceptsNullAndWideLengthCounts)
{
    Core::freeString(nullptr);
    EXPECT_EQ(Core::wideLength(u""), 0u);
    EXPECT_EQ(Core::wideLength(u"Presets/"), 8u);
}

// The converters and the formatting helpers keep no state between calls: two threads at once get their own
// results.
// Well-formed sequences are measured whole; everything else begins none, read within the given length only.
TEST(Utf8Sequences, WellFormedSequencesAndEverythingElse)
{
    const std::pair<std::string, size_t> cases[] = {
        {"a", 1},
        {"\x7F", 1},
        {"\xC2\x80", 2},           // U+0080, a C1 control, is a well-formed character
        {"\xC3\xA9", 2},
        {"\xDF\xBF", 2},
        {"\xE0\xA0\x80", 3},
        {"\xED\x9F\xBF", 3},
        {"\xEF\xBF\xBF", 3},
        {"\xF0\x90\x80\x80", 4},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\x80", 0},                // a stray continuation byte
        {"\xC0\xAF", 0},           // overlong '/'
        {"\xC1\xBF", 0},
        {"\xE0\x80\xAF", 0},       // overlong
        {"\xED\xA0\x80", 0},       // a surrogate
        {"\xF0\x80\x80\xAF", 0},   // overlong
        {"\xF4\x90\x80\x80", 0},   // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
        {"\xFE", 0},
        {"\xE6\x97", 0},           // cut short
        {"\xC3" "a", 0},
    };
    for (const auto& [bytes, length] : cases) {
        const std::vector<char> exact = exactBytes(bytes, false);
        EXPECT_EQ(Core::utf8SequenceLength(exact.data(), exact.size()), length) << bytes;
    }
    EXPECT_EQ(Core::utf8SequenceLength("\xC3\xA9", 1), 0u);
    EXPECT_EQ(Core::utf8SequenceLength(nullptr, 3), 0u);
}

// The control characters are C0, DEL and C1, at their edges; the characters beside them are not.
TEST(Utf8Sequences, ControlCharactersAreC0DelAndC1)
{
    const struct {
        std::string character;
        bool control;
    } cases[] = {
        {std::string(1, '\0'), true}, {"\x1F", true}, {"\x7F", true},  // C0 and DEL
        {" ", false}, {"~", false},                                 // beside them
        {"\xC2\x80", true}, {"\xC2\x9B", true}, {"\xC2\x9F", true},  // C1
        {"\xC2\xA0", false}, {"\xC3\x80", false}, {"\xE2\x80\x8B", false}, {"\xF0\x9F\x8E\xB5", false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Core::utf8SequenceLength(c.character.data(), c.character.size()), c.character.size());
        EXPECT_EQ(Core::isControlCharacter(c.character.data(), c.character.size()), c.control)
            << static_cast<int>(static_cast<unsigned char>(c.character[0]));
    }
    EXPECT_FALSE(Core::isControlCharacter(nullptr, 1));
    EXPECT_FALSE(Core::isControlCharacter("\x01", 0));
}

// A cut never ends inside a character: one that does not fit whole is left out; stray bytes are cut anywhere.
TEST(Utf8Sequences, CutsKeepWholeCharacters)
{
    const std::string a38(38, 'a');
    const struct {
        std::string text;
        size_t limit;
        size_t kept;
    } cases[] = {
        {a38 + "\xC3\xA9", 39, 38},            // the name: 38 letters and an e acute
        {a38 + "\xC3\xA9", 40, 40},            // fits
        {a38 + "a\xC3\xA9", 39, 39},           // cut just before a character
        {std::string(37, 'a') + "\xE2\x82\xAC", 39, 37},
        {std::string(36, 'a') + "\xF0\x9F\x8E\xB5", 39, 36},
        {std::string(36, 'a') + "\xF0\x9F\x8E\xB5", 40, 40},
        {"\xC3\xA9\xC3\xA9", 3, 2},
        {"\xC3\xA9\xC3\xA9", 0, 0},
        {"ab\x80\x80\x80\x80\x80", 4, 4},      // no character to keep whole
        {"\xC3\xA9\x80\x80", 3, 3},            // the e acute fits; the stray bytes after it are cut anywhere
        {"short", 39, 5},
    };
    for (const auto& c : cases) {
        const std::vector<char> exact = exactBytes(c.text, false);
        EXPECT_EQ(Core::utf8CutLength(exact.data(), exact.size(), c.limit), c.kept) << c.text << " " << c.limit;
    }
    EXPECT_EQ(Core::utf8CutLength(nullptr, 0, 4), 0u);
}

// Windows-1252 is read as the C library's own converter reads it, byte for byte: every byte it defines becomes that
// character, and the five it leaves undefined (which the converter refuses) are left out. A name grows by up to
// three bytes per byte.
TEST(Windows1252, EveryByteReadsAsTheSystemConverterReadsIt)
{
    iconv_t converter = iconv_open("UTF-8", "WINDOWS-1252");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    int undefined = 0;
    for (int b = 1; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* from = in;
        char* to = out;
        size_t fromLeft = 1;
        size_t toLeft = sizeof(out);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const bool defined = iconv(converter, &from, &fromLeft, &to, &toLeft) != static_cast<size_t>(-1);
        undefined += defined ? 0 : 1;
        const std::vector<char> exact = exactBytes(std::string(in, 1), false);
        EXPECT_EQ(Core::windows1252ToUtf8(exact.data(), 1), defined ? std::string(out, to) : std::string()) << b;
    }
    iconv_close(converter);
    EXPECT_EQ(undefined, 5);

    const std::pair<std::string, std::string> names[] = {
        {"Gr\xF6\xDF" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"Caf\xE9 \x80" "5", "Caf\xC3\xA9 \xE2\x82\xAC" "5"},
        {"\x81\x8D\x8F\x90\x9D", ""},
        {"a\x01\x7F" "b", "a\x01\x7F" "b"}, // control characters are the cleaner's to drop
        {"", ""},
    };
    for (const auto& [in, expected] : names) {
        const std::vector<char> exact = exactBytes(in, false);
        EXPECT_EQ(Core::windows1252ToUtf8(exact.data(), exact.size()), expected) << in;
    }
    EXPECT_EQ(Core::windows1252ToUtf8(nullptr, 4), "");
}

TEST(ConcurrentTextConversion, TwoThreadsConvertIndependently)
{
    auto work = [](const char* base, bool& ok) {
        ok = true;
        for (int i = 0; i < 2000 && ok; ++i) {
            const std::string text = Core::formatString("%s \xC3\xA4 %d", base, i);
            char16_t* wide = Core::utf8ToWide(text.c_str(), nullptr, -1);
            char* back = Core::wideToUtf8(wide, nullptr);
            ok = text == back;
            Core::freeString(back);
            Core::freeString(wide);
        }
    };
    bool firstOk = false;
    bool secondOk = false;
    std::thread first(work, "Band", std::ref(firstOk));
    std::thread second(work, "Gain", std::ref(secondOk));
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

} // namespace
