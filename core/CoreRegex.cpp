#include "core/CoreRegex.h"

#include <cstring>
#include <new>

namespace {

// Node types. Literal characters use their byte value read as a signed 8-bit number (-128 to 127).
constexpr int kRepetition = 256;    // left: operand; right: minimum * 65536 + maximum
constexpr int kAlternation = 257;   // left: first node of the left chain; right: the remaining alternatives
constexpr int kGroup = 258;         // left: first node of the chain; right: group number
constexpr int kPlainGroup = 259;    // left: first node of the chain
constexpr int kAnyChar = 260;
constexpr int kClass = 261;         // left: first member
constexpr int kShorthand = 262;     // left: the class letter
constexpr int kNegatedClass = 263;  // left: first member
constexpr int kRange = 264;         // left: first character; right: last character
constexpr int kTextEnd = 266;
constexpr int kTextStart = 267;
constexpr int kWordBoundary = 268;  // left: 'b' or 'B'

// A maximum of 65535 means "unbounded"; such a repetition stops at 65536 rounds.
constexpr int kUnbounded = 65535;
constexpr int kUnboundedRounds = 65536;

// Deepest recursion of one match (a few hundred kilobytes of stack at most), and the step budget of one match
// or search call: a base plus a generous multiple of (text length x node count), the cost of the usual cases,
// capped so that no call runs on for long, plus a few steps per byte so that a plain scan of any text fits.
constexpr int kMaxMatchDepth = 1000;
constexpr uint64_t kBaseSteps = 200000;
constexpr uint64_t kStepsPerCharAndNode = 64;
constexpr uint64_t kMaxSteps = 20000000;
constexpr uint64_t kStepsPerChar = 16;

constexpr int kMaxDigits = 9;

const char kUnexpectedCharacter[] = "unexpected character";
const char kExpectedParen[] = "expected paren";
const char kLetterExpected[] = "letter expected";
const char kEmptyClass[] = "empty class";
const char kInvalidRange[] = "invalid range";
const char kClassInRange[] = "cannot use character classes in ranges";
const char kNumberExpected[] = "number expected";
const char kNumericOverflow[] = "overflow in numeric constant";
const char kCommaOrBraceExpected[] = ", or } expected";
const char kNestedTooDeeply[] = "groups nested too deeply";
const char kPatternTooLong[] = "pattern too long";

// Classification of a byte as in the C locale, independent of whatever locale the host process has set.
bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isAlpha(unsigned char c) { return isUpper(c) || isLower(c); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isXDigit(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool isPrint(unsigned char c) { return c >= 0x20 && c < 0x7F; }
bool isPunct(unsigned char c) { return isPrint(c) && c != ' ' && !isAlpha(c) && !isDigit(c); }

bool isShorthandLetter(char c)
{
    return c != '\0' && std::strchr("aAwWsSdDxXcCpPlu", c) != nullptr;
}

bool shorthandMatches(int letter, unsigned char c)
{
    switch (letter) {
    case 'a': return isAlpha(c);
    case 'A': return !isAlpha(c);
    case 'w': return isAlpha(c) || isDigit(c) || c == '_';
    case 'W': return !(isAlpha(c) || isDigit(c) || c == '_');
    case 's': return isSpace(c);
    case 'S': return !isSpace(c);
    case 'd': return isDigit(c);
    case 'D': return !isDigit(c);
    case 'x': return isXDigit(c);
    case 'X': return !isXDigit(c);
    case 'c': return isControl(c);
    case 'C': return !isControl(c);
    case 'p': return isPunct(c);
    case 'P': return !isPunct(c);
    case 'l': return isLower(c);
    case 'u': return isUpper(c);
    default: return false;
    }
}

// The control character of the escapes \n \t \r \f \v, or 0 for any other letter.
char controlEscape(char c)
{
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return 0;
    }
}

int signedByte(char c) { return static_cast<signed char>(c); }

int repetitionMin(const RegexNode& node) { return static_cast<int>(static_cast<uint32_t>(node.right) >> 16); }
int repetitionMax(const RegexNode& node) { return node.right & 0xFFFF; }

bool countSatisfies(int count, int min, int max)
{
    return (count == min && min == max) || (count >= min && max == kUnbounded) || (min <= count && count <= max);
}

} // namespace

// ---- Compiling ----------------------------------------------------------------------------------------------

CRegex* CRegex::compile(const char* pattern, const char** errorText)
{
    if (pattern == nullptr)
        pattern = "";
    CRegex* regex = new (std::nothrow) CRegex();
    if (regex == nullptr) {
        if (errorText != nullptr)
            *errorText = kLetterExpected;
        return nullptr;
    }
    regex->cursor = pattern;
    const size_t length = std::strlen(pattern);
    if (length > kMaxPatternLength) {
        if (errorText != nullptr)
            *errorText = kPatternTooLong;
        destroy(regex);
        return nullptr;
    }
    regex->nodes.reserve(length > 0 ? length : 1);

    regex->root = regex->newNode(kGroup);
    const int list = regex->parseList();
    if (regex->failure == nullptr) {
        regex->nodes[regex->root].left = list;
        if (*regex->cursor != '\0')
            regex->fail(kUnexpectedCharacter);
    }
    if (regex->failure != nullptr) {
        if (errorText != nullptr)
            *errorText = regex->failure;
        destroy(regex);
        return nullptr;
    }
    regex->cursor = nullptr;
    regex->captures.assign(static_cast<size_t>(regex->groupCount), RegexCapture{nullptr, 0});
    return regex;
}

void CRegex::destroy(CRegex* regex)
{
    delete regex;
}

void CRegex::fail(const char* text)
{
    if (failure == nullptr)
        failure = text;
}

int CRegex::newNode(int type)
{
    RegexNode node{type, -1, -1, -1};
    if (type == kGroup)
        node.right = groupCount++;
    nodes.push_back(node);
    return static_cast<int>(nodes.size()) - 1;
}

// The alternatives of the pattern or of a group. "x|y|z" becomes an alternation whose left is the chain x and
// whose right is the alternation of y and z; built in a loop so that long lists of alternatives cost no stack.
int CRegex::parseList()
{
    int result = -1;
    int openAlternation = -1;   // the alternation whose right the next alternative fills
    for (;;) {
        int first = -1;
        if (*cursor == '^') {
            ++cursor;
            first = newNode(kTextStart);
        }
        const int chain = parseChain();
        if (failure != nullptr)
            return -1;
        if (first != -1)
            nodes[first].next = chain;
        else
            first = chain;

        int alternative = first;
        const bool more = *cursor == '|';
        if (more) {
            ++cursor;
            alternative = newNode(kAlternation);
            nodes[alternative].left = first;
        }
        if (openAlternation != -1)
            nodes[openAlternation].right = alternative;
        else
            result = alternative;
        if (!more)
            return result;
        openAlternation = alternative;
    }
}

// One element after the other until '|', ')', '*', '+' or the end of the pattern.
int CRegex::parseChain()
{
    int first = -1;
    int last = -1;
    for (;;) {
        const int element = parseElement();
        if (failure != nullptr)
            return -1;
        if (last == -1)
            first = element;
        else
            nodes[last].next = element;
        last = element;
        const char c = *cursor;
        if (c == '\0' || c == '|' || c == ')' || c == '*' || c == '+')
            return first;
    }
}

int CRegex::parseElement()
{
    int element = -1;
    switch (*cursor) {
    case '(': {
        ++cursor;
        if (*cursor == '?') {
            ++cursor;
            if (*cursor != ':') {
                fail(kExpectedParen);
                return -1;
            }
            ++cursor;
            element = newNode(kPlainGroup);
        } else {
            element = newNode(kGroup);
        }
        if (nesting >= kMaxNesting) {
            fail(kNestedTooDeeply);
            return -1;
        }
        ++nesting;
        const int list = parseList();
        --nesting;
        if (failure != nullptr)
            return -1;
        nodes[element].left = list;
        if (*cursor != ')') {
            fail(kExpectedParen);
            return -1;
        }
        ++cursor;
        break;
    }
    case '[':
        ++cursor;
        element = parseClass();
        if (failure != nullptr)
            return -1;
        if (*cursor != ']') {
            fail(kExpectedParen);
            return -1;
        }
        ++cursor;
        break;
    case '$':
        ++cursor;
        element = newNode(kTextEnd);
        break;
    case '.':
        ++cursor;
        element = newNode(kAnyChar);
        break;
    default:
        element = parseCharacter(false);
        if (failure != nullptr)
            return -1;
        break;
    }
    return parseRepetition(element);
}

// The repetition suffix of element, if any: returns the repetition node that takes the element's place, or the
// element itself.
int CRegex::parseRepetition(int element)
{
    int min = 0;
    int max = 0;
    switch (*cursor) {
    case '*':
        ++cursor;
        min = 0;
        max = kUnbounded;
        break;
    case '+':
        ++cursor;
        min = 1;
        max = kUnbounded;
        break;
    case '?':
        ++cursor;
        min = 0;
        max = 1;
        break;
    case '{':
        ++cursor;
        if (!isDigit(static_cast<unsigned char>(*cursor))) {
            fail(kNumberExpected);
            return -1;
        }
        min = parseNumber();
        if (failure != nullptr)
            return -1;
        if (*cursor == '}') {
            max = min;
        } else if (*cursor == ',') {
            ++cursor;
            max = kUnbounded;
            if (isDigit(static_cast<unsigned char>(*cursor))) {
                max = parseNumber();
                if (failure != nullptr)
                    return -1;
            }
            if (*cursor != '}') {
                fail(kExpectedParen);
                return -1;
            }
        } else {
            fail(kCommaOrBraceExpected);
            return -1;
        }
        ++cursor;   // the '}'
        break;
    default:
        return element;
    }
    const int repetition = newNode(kRepetition);
    nodes[repetition].left = element;
    nodes[repetition].right = static_cast<int32_t>((static_cast<uint32_t>(min) << 16) | static_cast<uint32_t>(max));
    return repetition;
}

// A decimal count of at most nine digits. The count is held in 16 bits, so a larger value is refused too.
int CRegex::parseNumber()
{
    int value = 0;
    int digits = 0;
    while (isDigit(static_cast<unsigned char>(*cursor))) {
        if (++digits > kMaxDigits) {
            fail(kNumericOverflow);
            return -1;
        }
        value = value * 10 + (*cursor - '0');
        ++cursor;
    }
    if (value > 0xFFFF) {
        fail(kNumericOverflow);
        return -1;
    }
    return value;
}

// A literal character, an escape or a shorthand class. Inside a class "\b" and "\B" are the letters b and B;
// outside they are word boundary tests.
int CRegex::parseCharacter(bool inClass)
{
    const char c = *cursor;
    if (c != '\\') {
        if (!isPrint(static_cast<unsigned char>(c))) {
            fail(kLetterExpected);
            return -1;
        }
        ++cursor;
        return newNode(signedByte(c));
    }
    const char escaped = cursor[1];
    if (escaped == '\0') {
        // A pattern that ends in a lone '\': the escaped character is missing.
        fail(kLetterExpected);
        return -1;
    }
    cursor += 2;
    if (const char control = controlEscape(escaped); control != 0)
        return newNode(control);
    if (isShorthandLetter(escaped)) {
        const int node = newNode(kShorthand);
        nodes[node].left = escaped;
        return node;
    }
    if (!inClass && (escaped == 'b' || escaped == 'B')) {
        const int node = newNode(kWordBoundary);
        nodes[node].left = escaped;
        return node;
    }
    return newNode(signedByte(escaped));
}

// The members of a class up to, not including, its closing ']'. Members hang from the class node's left,
// chained through next.
int CRegex::parseClass()
{
    int classNode;
    if (*cursor == '^') {
        ++cursor;
        classNode = newNode(kNegatedClass);
    } else {
        classNode = newNode(kClass);
    }
    if (*cursor == ']') {
        fail(kEmptyClass);
        return -1;
    }
    int first = -1;
    int last = -1;
    auto chain = [&](int member) {
        if (last == -1)
            first = member;
        else
            nodes[last].next = member;
        last = member;
    };
    int pending = -1;
    while (*cursor != ']') {
        if (*cursor == '-' && pending != -1) {
            ++cursor;
            if (nodes[pending].type == kShorthand) {
                fail(kClassInRange);
                return -1;
            }
            char end;
            if (*cursor == '\\') {
                const char escaped = cursor[1];
                if (escaped == '\0') {
                    fail(kLetterExpected);
                    return -1;
                }
                const char control = controlEscape(escaped);
                end = control != 0 ? control : escaped;
                cursor += 2;
            } else {
                if (!isPrint(static_cast<unsigned char>(*cursor))) {
                    fail(kLetterExpected);
                    return -1;
                }
                end = *cursor;
                ++cursor;
            }
            const int firstChar = nodes[pending].type;
            if (firstChar > signedByte(end)) {
                fail(kInvalidRange);
                return -1;
            }
            // The pending literal becomes the range.
            nodes[pending].type = kRange;
            nodes[pending].left = firstChar;
            nodes[pending].right = signedByte(end);
            chain(pending);
            pending = -1;
        } else {
            if (pending != -1)
                chain(pending);
            pending = parseCharacter(true);
            if (failure != nullptr)
                return -1;
        }
    }
    if (pending != -1)
        chain(pending);
    nodes[classNode].left = first;
    return classNode;
}

// ---- Matching -----------------------------------------------------------------------------------------------

void CRegex::beginMatch(const char* begin, const char* end)
{
    textStart = begin;
    textEnd = end;
    depth = 0;
    aborted = false;
    const uint64_t length = static_cast<uint64_t>(end - begin) + 1;
    const uint64_t count = static_cast<uint64_t>(nodes.size());
    uint64_t budget = kMaxSteps;
    if (length < kMaxSteps && count < kMaxSteps) {
        const uint64_t scaled = kBaseSteps + kStepsPerCharAndNode * length * count;
        if (scaled < budget)
            budget = scaled;
    }
    stepsLeft = budget + kStepsPerChar * length;
}

bool CRegex::match(const char* text)
{
    if (text == nullptr)
        return false;
    beginMatch(text, text + std::strlen(text));
    currentGroup = 0;
    const char* end = matchNode(root, text, -1);
    return !aborted && end == textEnd;
}

bool CRegex::searchRange(const char* begin, const char* end, const char** matchBegin, const char** matchEnd)
{
    if (begin == nullptr || end == nullptr || begin >= end)
        return false;
    beginMatch(begin, end);
    for (const char* start = begin; start < end; ++start) {
        currentGroup = 0;
        const char* found = matchNode(root, start, -1);
        if (aborted)
            return false;
        if (found != nullptr) {
            if (matchBegin != nullptr)
                *matchBegin = start;
            if (matchEnd != nullptr)
                *matchEnd = found;
            return true;
        }
    }
    return false;
}

bool CRegex::search(const char* text, const char** matchBegin, const char** matchEnd)
{
    if (text == nullptr)
        return false;
    return searchRange(text, text + std::strlen(text), matchBegin, matchEnd);
}

// Matches the chain from first node to last. With ownNextAsFollower each node gets its own next as follower and
// the last node gets follower; otherwise every node is matched without a follower.
const char* CRegex::matchChain(int first, const char* position, int follower, bool ownNextAsFollower)
{
    for (int node = first; node != -1; node = nodes[node].next) {
        int nodeFollower = -1;
        if (ownNextAsFollower)
            nodeFollower = nodes[node].next != -1 ? nodes[node].next : follower;
        position = matchNode(node, position, nodeFollower);
        if (position == nullptr)
            return nullptr;
    }
    return position;
}

// A word boundary lies between two bytes that differ in being white space; outside the text counts as white
// space, so the start of a text that begins with a word is a boundary and an empty text has none.
bool CRegex::isWordBoundary(const char* p) const
{
    const bool spaceBefore = p <= textStart || isSpace(static_cast<unsigned char>(p[-1]));
    const bool spaceAt = p >= textEnd || isSpace(static_cast<unsigned char>(*p));
    return spaceBefore != spaceAt;
}

// Matches one node at position; returns the position after the match, or null. follower is the node that comes
// after this node's enclosing construct, or -1. Once a bound is hit every call fails, ending the whole match.
const char* CRegex::matchNode(int index, const char* position, int follower)
{
    if (aborted)
        return nullptr;
    if (stepsLeft == 0 || depth >= kMaxMatchDepth) {
        aborted = true;
        return nullptr;
    }
    --stepsLeft;

    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(depth);

    const RegexNode& node = nodes[index];
    const bool atEnd = position >= textEnd;
    const unsigned char c = atEnd ? 0 : static_cast<unsigned char>(*position);

    if (node.type < 256) {
        if (atEnd || signedByte(static_cast<char>(c)) != node.type)
            return nullptr;
        return position + 1;
    }

    switch (node.type) {
    case kAnyChar:
        return atEnd ? nullptr : position + 1;

    case kShorthand:
        return (!atEnd && shorthandMatches(node.left, c)) ? position + 1 : nullptr;

    case kClass:
    case kNegatedClass: {
        if (atEnd)
            return nullptr;
        const int value = signedByte(static_cast<char>(c));
        bool found = false;
        for (int member = node.left; member != -1 && !found; member = nodes[member].next) {
            const RegexNode& m = nodes[member];
            if (m.type == kRange)
                found = m.left <= value && value <= m.right;
            else if (m.type == kShorthand)
                found = shorthandMatches(m.left, c);
            else
                found = m.type == value;
        }
        return found == (node.type == kClass) ? position + 1 : nullptr;
    }

    case kTextStart:
        return position == textStart ? position : nullptr;

    case kTextEnd:
        return position == textEnd ? position : nullptr;

    case kWordBoundary:
        return isWordBoundary(position) == (node.left == 'b') ? position : nullptr;

    case kGroup: {
        const int number = node.right;
        bool recorded = false;
        if (number == currentGroup) {
            captures[static_cast<size_t>(number)] = RegexCapture{position, 0};
            ++currentGroup;
            recorded = true;
        }
        const char* end = matchChain(node.left, position, follower, true);
        if (end == nullptr) {
            captures[static_cast<size_t>(number)] = RegexCapture{nullptr, 0};
            return nullptr;
        }
        if (recorded)
            captures[static_cast<size_t>(number)].length = static_cast<int>(end - position);
        return end;
    }

    case kPlainGroup:
        return matchChain(node.left, position, follower, true);

    case kAlternation: {
        const char* end = matchChain(node.left, position, -1, false);
        if (end != nullptr || aborted)
            return end;
        return matchChain(node.right, position, -1, false);
    }

    case kRepetition: {
        const int min = repetitionMin(node);
        const int max = repetitionMax(node);
        const int rounds = max == kUnbounded ? kUnboundedRounds : max;
        const int operand = node.left;
        const int stop = node.next != -1 ? node.next : follower;
        bool tryStop = false;
        int stopFollower = -1;
        if (stop != -1) {
            const RegexNode& stopNode = nodes[stop];
            tryStop = !(stopNode.type == kRepetition && repetitionMin(stopNode) == 0);
            stopFollower = stopNode.next != -1 ? stopNode.next : (follower != -1 ? nodes[follower].next : -1);
        }
        int count = 0;
        while (count < rounds) {
            const char* end = matchNode(operand, position, stop);
            if (end == nullptr)
                break;
            const bool empty = end == position;
            ++count;
            position = end;
            if (tryStop && countSatisfies(count, min, max) && matchNode(stop, position, stopFollower) != nullptr)
                break;
            if (position >= textEnd)
                break;
            if (empty) {
                // Every further round would match nothing at the same place, as this one did, until the count
                // reaches its limit; go there at once.
                count = rounds;
                break;
            }
        }
        if (aborted)
            return nullptr;
        return countSatisfies(count, min, max) ? position : nullptr;
    }

    default:
        return nullptr;
    }
}
