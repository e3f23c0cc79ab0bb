// A small regular-expression engine over 8-bit terminated texts, used to select archive entries by name.
//
// A pattern is compiled once into an array of nodes held by a CRegex object, which then matches whole texts or
// searches for the first match in a text. Parsing is recursive descent and stops at the first error; matching
// walks the nodes without general backtracking: a repetition stops as soon as what follows it can match, and is
// never reconsidered afterwards (so ".*\.png" matches "icon.png" but not "a.b.png").
//
// Syntax: printable characters match themselves; "." any byte; "^" first in the pattern, a group or an
// alternative is the start of the text (elsewhere a literal '^'); "$" the end of the text; "x|y" alternatives;
// "(x)" numbered group; "(?:x)" group without a number; "[...]" and "[^...]" classes with ranges "a-z";
// "*", "+", "?", "{n}", "{n,}", "{n,m}" repetitions; "\n \t \r \f \v" control characters; "\b" and "\B" word
// boundary tests (a boundary lies between white space and another byte; outside the text counts as white
// space); "\" with one of a A w W s S d D x X c C p P l u a shorthand class (classified as in the C
// locale: letter, word character, white space, digit, hex digit, control, punctuation, lower, upper; the
// capital forms negate); "\" with any other byte that byte literally.
//
// Runaway patterns and texts are bounded: patterns are at most kMaxPatternLength bytes long with groups nested at
// most kMaxNesting deep, and a match or search that needs more than its budget of steps or recursion depth ends
// as "no match" instead of running on. The budget allows the usual cost (text length times node count, within a
// cap) plus a plain scan of any text; the recursion stays within a few hundred kilobytes of stack. An unbounded
// repetition ends after 65536 rounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The exception the archive reader throws (by value) when a name pattern does not compile. It carries the
// compile error text, a static text of the engine that is never freed. The engine itself throws nothing.
class CRegexParseException {
public:
    explicit CRegexParseException(const char* text) : errorText(text) {}
    const char* errorText;
};

// One node of a compiled expression; -1 means none. next links the node to the one that follows it.
struct RegexNode {
    int32_t type;
    int32_t left;
    int32_t right;
    int32_t next;
};

// The text a numbered group matched in the match in progress.
struct RegexCapture {
    const char* begin;
    int length;
};

class CRegex {
public:
    // Deepest nesting of groups a pattern may have ("groups nested too deeply"), and its longest length in bytes
    // ("pattern too long").
    static constexpr int kMaxNesting = 100;
    static constexpr size_t kMaxPatternLength = 1 << 20;

    // [any thread] Compiles pattern. Returns a new object, or null when the pattern does not compile; then the
    // error text (a static text of the engine, never freed) is stored in *errorText when errorText is given.
    // A null pattern fails like an empty one, with "letter expected".
    static CRegex* compile(const char* pattern, const char** errorText);
    // Frees the object and everything it holds; null is ignored.
    static void destroy(CRegex* regex);

    // One object serves one thread at a time: matching keeps the text and the captures in the object.

    // True when the whole text matches. A null text never matches.
    bool match(const char* text);
    // Looks for the first start position in [begin, end) where the expression matches. On success stores the
    // match's begin and end in the given pointers (each may be null) and returns true. An empty or inverted
    // range never matches.
    bool searchRange(const char* begin, const char* end, const char** matchBegin, const char** matchEnd);
    // searchRange over the whole text up to its terminator. A null text never matches.
    bool search(const char* text, const char** matchBegin, const char** matchEnd);

    CRegex(const CRegex&) = delete;
    CRegex& operator=(const CRegex&) = delete;

private:
    CRegex() = default;
    ~CRegex() = default;

    // ---- Parsing (each returns a node index, or -1 once the compilation has failed) ----
    int newNode(int type);
    void fail(const char* text);
    int parseList();
    int parseChain();
    int parseElement();
    int parseRepetition(int element);
    int parseCharacter(bool inClass);
    int parseClass();
    int parseNumber();

    // ---- Matching ----
    void beginMatch(const char* begin, const char* end);
    const char* matchNode(int node, const char* position, int follower);
    const char* matchChain(int first, const char* position, int follower, bool ownNextAsFollower);
    bool isWordBoundary(const char* position) const;

    // The text being matched: [textStart, textEnd).
    const char* textEnd = nullptr;
    const char* textStart = nullptr;
    // Parse position in the pattern during compile.
    const char* cursor = nullptr;
    // Index of the root node: the numbered group 0 around the whole expression.
    int root = -1;
    std::vector<RegexNode> nodes;
    int groupCount = 0;
    std::vector<RegexCapture> captures;
    // The next group number due to record its start while matching.
    int currentGroup = 0;

    // The first error of the compilation in progress; once set, every parse step returns at once.
    const char* failure = nullptr;
    int nesting = 0;

    // Bounds of the match or search in progress: recursion depth, steps left, and whether a bound was hit
    // (which ends the whole match or search as "no match").
    int depth = 0;
    uint64_t stepsLeft = 0;
    bool aborted = false;
};
