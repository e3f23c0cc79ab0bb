/*
 * Checks helpers for plain C strings: hashing, in-place edits, bounded copies and searches, number
 * parsing, tokenizing and the choice of a UI language code. Many expectations compare pointers
 * rather than text, because the helpers report a position inside the caller's string or hand back
 * the buffer they were given. The tokenizer instead keeps its token and position in the object,
 * and the caller passes the position back in for the next step. The language tests change the
 * process environment and restore it.
 */
#include "core/CoreCString.h"
#include "core/CorePath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(CStringHelpers, HashIsCaseBlind)
{
    EXPECT_EQ(Core::hashTextNoCase(""), 5381u);
    EXPECT_EQ(Core::hashTextNoCase("Preset"), Core::hashTextNoCase("PRESET"));
    // Each step is hash * 33 + character, starting from 5381: 177573 + 97 = 177670. The 97 shows
    // that letters are folded to lower case, as folding to upper case would add 65.
    EXPECT_EQ(Core::hashTextNoCase("a"), 5381u * 33u + 'a');
    EXPECT_NE(Core::hashTextNoCase("Preset"), Core::hashTextNoCase("Presets"));
}

TEST(CStringHelpers, InPlaceReplacementsAndCase)
{
    // A writable array, not a pointer to a literal, because the helper edits the text where it
    // lies.
    char path[] = "C:\\Temp\\a.fxp";
    EXPECT_EQ(Core::toForwardSlashes(path), path);
    EXPECT_STREQ(path, "C:/Temp/a.fxp");
    EXPECT_EQ(Core::toForwardSlashes(nullptr), nullptr);

    char name[] = "a:b*c?d";
    EXPECT_STREQ(Core::replaceSetWithUnderscore(name, ":*?"), "a_b_c_d");

    char text[] = "Mix \xC3\x84 1";
    EXPECT_STREQ(Core::toUpperText(text), "MIX \xC3\x84 1");
    EXPECT_STREQ(Core::toLowerText(text), "mix \xC3\x84 1");
    EXPECT_EQ(Core::toUpperText(nullptr), nullptr);
    EXPECT_EQ(Core::toLowerText(nullptr), nullptr);

    char dots[] = "1.2.6";
    EXPECT_STREQ(Core::replaceCharInText(dots, '.', '_'), "1_2_6");
    EXPECT_EQ(Core::replaceCharInText(nullptr, '.', '_'), nullptr);
    std::string longText(40, 'a');
    // Index 39 is the last character before the terminator, so a loop that ended early would leave
    // a 'b' there.
    longText[3] = longText[17] = longText[39] = 'b';
    Core::substituteChar(longText.data(), 'b', 'c');
    EXPECT_EQ(longText.find('b'), std::string::npos);
    EXPECT_EQ(longText[17], 'c');
}

TEST(CStringHelpers, FindNthChar)
{
    const char* text = "a/b/c";
    // Occurrences are counted from 1.
    EXPECT_EQ(Core::findNthChar(text, '/', 1), text + 1);
    EXPECT_EQ(Core::findNthChar(text, '/', 2), text + 3);
    EXPECT_EQ(Core::findNthChar(text, '/', 3), nullptr);
}

TEST(CStringHelpers, CopyUntilChar)
{
    const char* src = "key=value";
    char dst[16];
    std::memset(dst, 'x', sizeof dst);
    // The '=' is at index 3 and is consumed, so the result points past it, at "value". Without a
    // stop character the result points at the terminator instead, as with noStop + 5 below.
    EXPECT_EQ(Core::copyUntilChar(dst, src, '=', '\0', '\0'), src + 4);
    EXPECT_STREQ(dst, "key");

    const char* noStop = "a b c";
    EXPECT_EQ(Core::copyUntilChar(dst, noStop, '=', ' ', '_'), noStop + 5);
    EXPECT_STREQ(dst, "a_b_c");

    EXPECT_EQ(Core::copyUntilChar(nullptr, src, '=', 0, 0), src);
    EXPECT_EQ(Core::copyUntilChar(dst, nullptr, '=', 0, 0), nullptr);
}

TEST(CStringHelpers, ParseNumbers)
{
    EXPECT_EQ(Core::parseUnsigned("42abc"), 42u);
    // Digits must start at the first character: a sign or a space ends the number before it
    // begins, which gives 0.
    EXPECT_EQ(Core::parseUnsigned("-5"), 0u);
    EXPECT_EQ(Core::parseUnsigned(" 5"), 0u);
    EXPECT_EQ(Core::parseUnsigned(""), 0u);
    EXPECT_EQ(Core::parseUnsigned("4294967296"), 0u);   // wraps modulo 2^32
    EXPECT_EQ(Core::parseInt64("9000000000x"), 9000000000LL);
    EXPECT_EQ(Core::parseInt64("-1"), 0);

    EXPECT_EQ(Core::parseHex("ff"), 255u);
    EXPECT_EQ(Core::parseHex("zz"), 0u);
    EXPECT_EQ(Core::parseHex("0x1F"), 0x1Fu);
    // Unlike the decimal parsers, this one passes over characters that are not hex digits, here
    // the space and above the 'x'. With nine digits the first is shifted out of the 32 bits.
    EXPECT_EQ(Core::parseHex("12 ab"), 0x12ABu);
    EXPECT_EQ(Core::parseHex("123456789"), 0x23456789u);
}

TEST(CStringHelpers, IndexOfText)
{
    const char* const list[] = {"VST2", "VST3", "AAX"};
    EXPECT_EQ(Core::indexOfText("VST3", list, 3), 1);
    EXPECT_EQ(Core::indexOfText("vst3", list, 3), -1);
    EXPECT_EQ(Core::indexOfText("AAX", list, 2), -1);
    EXPECT_EQ(Core::indexOfText("VST2", list, 0), -1);
    EXPECT_EQ(Core::indexOfText("VST2", list, -1), -1);
}

TEST(FindTextNoCase, FindsFirstAndLastInsideTheText)
{
    const char* text = "Presets/presETS/x";
    EXPECT_EQ(Core::findTextNoCase(text, "PRESETS"), text);
    EXPECT_EQ(Core::findLastTextNoCase(text, "PRESETS"), text + 8);
    EXPECT_EQ(Core::findTextNoCase(text, "comps"), nullptr);
    EXPECT_EQ(Core::findLastTextNoCase(text, "comps"), nullptr);
    const char* overlapping = "aaa";
    // Matches may overlap: "AA" fits at 0 and at 1, and the later one wins.
    EXPECT_EQ(Core::findLastTextNoCase(overlapping, "AA"), overlapping + 1);
}

TEST(FindTextNoCase, LongTextsStayInsideTheWorkingCopies)
{
    std::string text(300, 'a');
    text.replace(240, 5, "Limit");
    text.replace(280, 5, "Limit");
    EXPECT_EQ(Core::findTextNoCase(text.c_str(), "LIMIT"), text.c_str() + 240);
    // Only the first 255 bytes are searched.
    EXPECT_EQ(Core::findLastTextNoCase(text.c_str(), "LIMIT"), text.c_str() + 240);
    // This match would run from index 236 to 255, one byte beyond the searched part.
    EXPECT_EQ(Core::findTextNoCase(text.c_str(), "aaaaLimitaaaaaaaaaaa"), nullptr);

    const std::string longFind(300, 'a');
    EXPECT_EQ(Core::findTextNoCase(text.c_str(), longFind.c_str()), nullptr);
    EXPECT_EQ(Core::findLastTextNoCase(text.c_str(), longFind.c_str()), nullptr);
}

TEST(Tokenizer, WalksDelimitedText)
{
    Core::CTokenizer t("a,b");
    ASSERT_TRUE(t.next(t.position, ","));
    EXPECT_EQ(t.token, "a");
    EXPECT_EQ(t.position, 2u);
    ASSERT_TRUE(t.next(t.position, ","));
    EXPECT_EQ(t.token, "b");
    // One past the text's length of 3, which marks the end; the failed call below changes neither
    // token nor position.
    EXPECT_EQ(t.position, 4u);
    EXPECT_FALSE(t.next(t.position, ","));
    EXPECT_EQ(t.token, "b");
    EXPECT_EQ(t.position, 4u);
}

TEST(Tokenizer, EmptyFieldsAndDelimiterSets)
{
    Core::CTokenizer t("x;;y z");
    std::vector<std::string> tokens;
    while (t.next(t.position, "; "))
        tokens.push_back(t.token);
    // Each character of the set is a delimiter by itself, and two in a row enclose an empty token.
    EXPECT_EQ(tokens, (std::vector<std::string>{"x", "", "y", "z"}));

    Core::CTokenizer whole("abc");
    ASSERT_TRUE(whole.next(0, ""));
    EXPECT_EQ(whole.token, "abc");
    EXPECT_EQ(whole.position, 4u);

    Core::CTokenizer empty("");
    EXPECT_FALSE(empty.next(0, ","));
}

TEST(UiLanguageCode, MapsThePrimaryLanguage)
{
    EXPECT_STREQ(Core::uiLanguageCodeFor(0x0407), "de");
    // The low ten bits hold the primary language: 0x0C07 & 0x3FF is 0x007, the same as for 0x0407.
    EXPECT_STREQ(Core::uiLanguageCodeFor(0x0C07), "de");
    EXPECT_STREQ(Core::uiLanguageCodeFor(0x0411), "ja");
    EXPECT_STREQ(Core::uiLanguageCodeFor(0x0409), "en");
    EXPECT_STREQ(Core::uiLanguageCodeFor(0x040C), "en");
}

// Sets LC_ALL for one test and puts the old value back afterwards.
class UiLanguageFromEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("LC_ALL"))
            saved_ = old;
    }
    void TearDown() override
    {
        if (saved_)
            setenv("LC_ALL", saved_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    // Empty when LC_ALL was not set at all, so that TearDown can tell this from a variable set to
    // "".
    std::optional<std::string> saved_;
};

TEST_F(UiLanguageFromEnvironment, FollowsTheUsersLocale)
{
    const struct {
        const char* locale;
        const char* code;
    } cases[] = {{"de_DE.UTF-8", "de"}, {"de_AT", "de"}, {"ja_JP.UTF-8", "ja"}, {"fr_FR.UTF-8", "en"},
                 {"C", "en"}};
    for (const auto& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        char out[8];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(Core::getUiLanguageCode(out), out);
        EXPECT_STREQ(out, c.code) << c.locale;
        // Two letters and a terminator take bytes 0 to 2; nothing may be written after them.
        EXPECT_EQ(out[3], 'x');
    }
    EXPECT_EQ(Core::getUiLanguageCode(nullptr), nullptr);
}

} // namespace
