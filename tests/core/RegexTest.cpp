#include "core/CoreRegex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct RegexDeleter {
    void operator()(CRegex* regex) const { CRegex::destroy(regex); }
};
using RegexPtr = std::unique_ptr<CRegex, RegexDeleter>;

RegexPtr compileOrFail(const std::string& pattern)
{
    const char* error = nullptr;
    RegexPtr regex(CRegex::compile(pattern.c_str(), &error));
    EXPECT_NE(regex, nullptr) << "pattern \"" << pattern << "\": " << (error ? error : "(no text)");
    return regex;
}

struct MatchCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(Regex, WholeMatchTable)
{
    const MatchCase cases[] = {
        {"a|b", "a", true}, {"a|b", "b", true}, {"a|b", "ab", false}, {"a|b", "", false}, {"a|b", "c", false},
        {"ab", "ab", true}, {"ab", "abc", false}, {"ab", "Ab", false},
        // A repetition stops at the first place where what follows it matches, and is never reconsidered.
        {".*\\.png", "icon.png", true}, {".*\\.png", "a.b.png", false}, {".*\\.png", "png", false},
        {"a*a", "aaa", false}, {"a*a", "a", false},
        {"(a*)a", "aa", true},   // the group passes what follows it to the repetition inside
        {"a{2,3}", "a", false}, {"a{2,3}", "aa", true}, {"a{2,3}", "aaa", true}, {"a{2,3}", "aaaa", false},
        {"a{2}", "aa", true}, {"a{2}", "a", false}, {"a{2}", "aaa", false},
        {"a{2,}", "a", false}, {"a{2,}", "aa", true}, {"a{2,}", "aaaaaaa", true},
        {"a{0}b", "b", true}, {"a{5,3}", "aaaa", false},
        {"a?b", "b", true}, {"a?b", "ab", true}, {"a?b", "aab", false},
        {"a+b+c+", "aabbbc", true}, {"a+b+c+", "abb", false},
        // '?' or '{' right after a suffix starts a new, literal element.
        {"a*?", "aaa?", true}, {"a*?", "?", true}, {"a*?", "aaa", false}, {"a?{", "a{", true},
        // Where an element is required, '{', '*', ')' and the like are literals.
        {"{", "{", true}, {"{a", "{a", true}, {"*a", "*a", true}, {"x|*", "*", true}, {"())", ")", true},
        {"^abc", "abc", true}, {"a^", "a^", true}, {"a|^b", "b", true}, {"(^a)", "a", true},
        {"x$", "x", true}, {"$", "", true}, {"a$b", "ab", false},
        {"a.c", "abc", true}, {"a.c", "a\nc", true}, {"a.c", "ac", false},
        {"(?:ab)+", "abab", true}, {"(?:ab)+", "aba", false}, {"(a|b)c", "bc", true}, {"(a|b)c", "cc", false},
        {"[a-c-e]", "a", true}, {"[a-c-e]", "b", true}, {"[a-c-e]", "c", true}, {"[a-c-e]", "-", true},
        {"[a-c-e]", "e", true}, {"[a-c-e]", "d", false},
        {"[-a]", "-", true}, {"[-a]", "a", true}, {"[-a]", "b", false},
        {"[\\d_]", "7", true}, {"[\\d_]", "_", true}, {"[\\d_]", "a", false},
        {"[^0-9]+", "abc", true}, {"[^0-9]+", "a1", false}, {"[^\\s]", "x", true}, {"[^\\s]", " ", false},
        {"[+-]]", "5", true}, {"[+-]]", "]", true}, {"[+-]]", "a", false},
        {"[\\n\\t]", "\t", true}, {"[\\b]", "b", true}, {"[\\]]", "]", true}, {"[a\\-z]", "-", true},
        {"[ -\\~]+", "Hello, World", true}, {"[\\n-\\r]", "\v", true},
        // Ranges compare bytes as signed values: 0xE4 lies below every ASCII byte.
        {"[\\\xE4-a]", "\xE4", true}, {"[\\\xE4-a]", "\x01", true}, {"[\\\xE4-a]", "b", false},
        {"\\\xE4", "\xE4", true},
        {"\\s\\S", " x", true}, {"\\s\\S", "  ", false}, {"\\n\\t\\r\\f\\v", "\n\t\r\f\v", true},
        {"\\w+", "ab_9Z", true}, {"\\w+", "a-b", false}, {"\\W", "-", true}, {"\\W", "_", false},
        {"\\a\\A", "a1", true}, {"\\a", "\xC4", false}, {"\\d\\D", "1x", true}, {"\\d", "x", false},
        {"\\x+", "09afAF", true}, {"\\x", "g", false}, {"\\X", "g", true},
        {"\\c\\C", "\x01" "a", true}, {"\\c", "\x7F", true}, {"\\c", " ", false},
        {"\\p\\P", "!a", true}, {"\\p", " ", false}, {"\\l\\u", "aB", true}, {"\\l", "A", false},
        {"\\.", ".", true}, {"\\.", "a", false}, {"\\(\\)", "()", true}, {"\\q", "q", true},
        {"\\bab\\b", "ab", true}, {"\\Bab", "ab", false}, {"\\b", "", false},
        // Repetitions of elements that match nothing end at once.
        {"(a*)*b", "aab", true}, {"((a*)*)*", "", true}, {"(x?){3}y", "y", true},
        {"$*", "", true}, {"(\\b)+a", "a", true},
    };
    for (const MatchCase& c : cases) {
        RegexPtr regex = compileOrFail(c.pattern);
        if (regex) {
            EXPECT_EQ(regex->match(c.text), c.matches) << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
        }
    }
}

struct SearchCase {
    const char* pattern;
    const char* text;
    int begin;   // -1: not found
    int end;
};

TEST(Regex, SearchTable)
{
    const SearchCase cases[] = {
        {"a|b", "xa", 1, 2}, {"ab", "abc", 0, 2}, {"\\d+", "ab123c", 2, 5}, {"a*", "xa", 0, 0},
        {"a*", "", -1, -1}, {"x", "", -1, -1}, {"z", "abc", -1, -1}, {"c$", "abc", 2, 3}, {"^b", "abc", -1, -1},
        {"\\.png", "a.b.png", 3, 7}, {"[A-Z][a-z]+", "my Presets", 3, 10},
        // Word boundaries lie between white space and other bytes.
        {"\\bc", "ab cd", 3, 4}, {"b\\b", "ab cd", 1, 2}, {"\\Bb", "ab cd", 1, 2}, {"\\bd", "ab cd", -1, -1},
    };
    for (const SearchCase& c : cases) {
        RegexPtr regex = compileOrFail(c.pattern);
        if (!regex)
            continue;
        const char* begin = nullptr;
        const char* end = nullptr;
        const bool found = regex->search(c.text, &begin, &end);
        ASSERT_EQ(found, c.begin >= 0) << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
        if (found) {
            EXPECT_EQ(begin - c.text, c.begin) << c.pattern;
            EXPECT_EQ(end - c.text, c.end) << c.pattern;
        }
    }
}

TEST(Regex, SearchRangeStaysInsideItsRange)
{
    // The range is a slice of a buffer with no terminator; "$" is the end of the range.
    const std::string source = "name.png.bak";
    std::vector<char> buffer(source.begin(), source.end());
    const char* begin = buffer.data();
    const char* end = begin + 8;   // "name.png"
    RegexPtr regex = compileOrFail("png$");
    const char* found = nullptr;
    const char* foundEnd = nullptr;
    ASSERT_TRUE(regex->searchRange(begin, end, &found, &foundEnd));
    EXPECT_EQ(found - begin, 5);
    EXPECT_EQ(foundEnd - begin, 8);
    RegexPtr tail = compileOrFail("k\\b");
    EXPECT_TRUE(tail->searchRange(begin, begin + buffer.size(), nullptr, nullptr));
    EXPECT_FALSE(tail->searchRange(begin, end, nullptr, nullptr));
    // Empty and inverted ranges and null texts never match; null result pointers are allowed.
    RegexPtr any = compileOrFail(".*");
    EXPECT_FALSE(any->searchRange(begin, begin, nullptr, nullptr));
    EXPECT_FALSE(any->searchRange(end, begin, nullptr, nullptr));
    EXPECT_FALSE(any->searchRange(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(any->search(nullptr, nullptr, nullptr));
    EXPECT_FALSE(any->match(nullptr));
    EXPECT_TRUE(any->search("x", nullptr, nullptr));
}

TEST(Regex, ObjectCanBeReused)
{
    RegexPtr regex = compileOrFail("(a)(b)?c");
    EXPECT_TRUE(regex->match("abc"));
    EXPECT_FALSE(regex->match("abd"));
    EXPECT_TRUE(regex->match("ac"));
    EXPECT_TRUE(regex->search("xxabc", nullptr, nullptr));
    EXPECT_TRUE(regex->match("abc"));
}

struct ErrorCase {
    const char* pattern;
    const char* error;
};

TEST(Regex, CompileErrors)
{
    const ErrorCase cases[] = {
        {"", "letter expected"}, {"a|", "letter expected"}, {"(", "letter expected"}, {"[", "letter expected"},
        {"[abc", "letter expected"}, {"[a-", "letter expected"}, {"^", "letter expected"},
        {"\x01", "letter expected"}, {"a\xC3\xA4", "letter expected"}, {"a\tb", "letter expected"},
        {"a\\", "letter expected"}, {"[a-\\", "letter expected"}, {"[\\", "letter expected"},
        {"a**", "unexpected character"}, {"a+*", "unexpected character"}, {"a?+", "unexpected character"},
        {"a)", "unexpected character"}, {"(a))", "unexpected character"},
        {"(ab", "expected paren"}, {"(?ab)", "expected paren"}, {"(?", "expected paren"}, {"()", "expected paren"},
        {"a{2,3", "expected paren"}, {"a{2,", "expected paren"}, {"a{2,x}", "expected paren"},
        {"[]", "empty class"}, {"[^]", "empty class"},
        {"[z-a]", "invalid range"}, {"[a-]]", "invalid range"},
        {"[\\d-z]", "cannot use character classes in ranges"},
        {"a{x", "number expected"}, {"a{", "number expected"}, {"a{,2}", "number expected"},
        {"a{1234567890}", "overflow in numeric constant"}, {"a{1,0000000001}", "overflow in numeric constant"},
        // A count is held in 16 bits; a larger one is refused instead of wrapping.
        {"a{65536}", "overflow in numeric constant"}, {"a{1,70000}", "overflow in numeric constant"},
        {"a{2x}", ", or } expected"}, {"a{2", ", or } expected"},
    };
    for (const ErrorCase& c : cases) {
        const char* error = nullptr;
        CRegex* regex = CRegex::compile(c.pattern, &error);
        EXPECT_EQ(regex, nullptr) << "pattern \"" << c.pattern << "\"";
        CRegex::destroy(regex);
        ASSERT_NE(error, nullptr) << "pattern \"" << c.pattern << "\"";
        EXPECT_STREQ(error, c.error) << "pattern \"" << c.pattern << "\"";
    }
    EXPECT_EQ(CRegex::compile("(", nullptr), nullptr);   // the error text variable is optional
    const char* error = nullptr;
    EXPECT_EQ(CRegex::compile(nullptr, &error), nullptr);
    EXPECT_STREQ(error, "letter expected");
    CRegex::destroy(nullptr);
    EXPECT_NE(RegexPtr(CRegex::compile("a{9999,65535}", nullptr)), nullptr);
}

TEST(Regex, ParseExceptionCarriesTheErrorText)
{
    const char* error = nullptr;
    ASSERT_EQ(CRegex::compile("[", &error), nullptr);
    try {
        throw CRegexParseException(error);
    } catch (const CRegexParseException& e) {
        EXPECT_STREQ(e.errorText, "letter expected");
    }
}

// Runaway patterns and texts end as a failure, never as a stack overflow or a long run.
TEST(Regex, NestingIsBounded)
{
    const std::string deepest = std::string(CRegex::kMaxNesting, '(') + "a*" + std::string(CRegex::kMaxNesting, ')');
    RegexPtr regex = compileOrFail(deepest + "b");
    ASSERT_NE(regex, nullptr);
    EXPECT_TRUE(regex->match("aaab"));

    const std::string tooDeep = "(" + deepest + ")";
    const char* error = nullptr;
    EXPECT_EQ(CRegex::compile(tooDeep.c_str(), &error), nullptr);
    EXPECT_STREQ(error, "groups nested too deeply");
    const std::string manyOpen(100000, '(');
    EXPECT_EQ(CRegex::compile(manyOpen.c_str(), &error), nullptr);
    EXPECT_STREQ(error, "groups nested too deeply");
    const std::string tooLong(CRegex::kMaxPatternLength + 1, 'a');
    EXPECT_EQ(CRegex::compile(tooLong.c_str(), &error), nullptr);
    EXPECT_STREQ(error, "pattern too long");
    EXPECT_NE(RegexPtr(CRegex::compile(tooLong.c_str() + 1, nullptr)), nullptr);
}

TEST(Regex, LongPatternsAndTexts)
{
    // Long chains and long lists of alternatives are parsed without deep recursion.
    const std::string text(100000, 'x');
    RegexPtr literal = compileOrFail(text);
    EXPECT_TRUE(literal->match(text.c_str()));
    EXPECT_FALSE(literal->match((text + "x").c_str()));

    std::string alternatives;
    for (int i = 0; i < 50000; ++i)
        alternatives += "ab|";
    alternatives += "c";
    RegexPtr list = compileOrFail(alternatives);
    EXPECT_TRUE(list->match("ab"));
    // Trying that many alternatives in turn goes deeper than matching may; the last one is therefore not found.
    EXPECT_FALSE(list->match("c"));

    // An unbounded repetition ends after 65536 rounds.
    RegexPtr greedy = compileOrFail(".*\\.png");
    EXPECT_TRUE(greedy->match((std::string(65535, 'x') + ".png").c_str()));
    EXPECT_FALSE(greedy->match((text + ".png").c_str()));
    // A plain scan of a long text is never cut short by the bounds for runaway patterns.
    std::string haystack(12000000, 'a');
    haystack += "xyz";
    RegexPtr needle = compileOrFail("xyz");
    const char* found = nullptr;
    ASSERT_TRUE(needle->search(haystack.c_str(), &found, nullptr));
    EXPECT_EQ(found - haystack.c_str(), 12000000);

    RegexPtr counted = compileOrFail("x{65535}");
    EXPECT_TRUE(counted->match(std::string(65535, 'x').c_str()));
    EXPECT_FALSE(counted->match(std::string(65534, 'x').c_str()));
}

TEST(Regex, HostilePatternsEndAsNoMatch)
{
    const std::string text(300, 'a');
    // Each repetition tries the next one after every round: the work grows as a power of the text length.
    RegexPtr nested = compileOrFail(".+.+.+.+.+.+.+.+.+.+y");
    EXPECT_FALSE(nested->match(text.c_str()));
    EXPECT_FALSE(nested->search(text.c_str(), nullptr, nullptr));

    // Each repetition's stop test recurses into the next: the depth grows with the pattern.
    std::string chain;
    for (int i = 0; i < 5000; ++i)
        chain += "a+";
    RegexPtr deep = compileOrFail(chain);
    EXPECT_FALSE(deep->match(std::string(5000, 'a').c_str()));

    RegexPtr empties = compileOrFail("(((a*)*)*)*b");
    EXPECT_FALSE(empties->match((text + "c").c_str()));
    EXPECT_TRUE(empties->match((text + "b").c_str()));

    // The object stays usable after a match ended by its bounds.
    RegexPtr reused = compileOrFail(".+.+.+.+.+.+.+.+.+.+y|b");
    EXPECT_FALSE(reused->match(text.c_str()));
    EXPECT_TRUE(reused->match("b"));
}

} // namespace
