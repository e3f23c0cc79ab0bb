/*
 * Two separate natural-order engines and a plain byte order stand behind the public comparisons.
 * walkNatural moves two Walker ranges forward in step and yields a signed byte difference, while
 * chunkNatural compares the strings run by run and yields a bare sign. The exported natural-order
 * functions only choose the engine, the way the ranges are built and whether case folds. The
 * engines rank some inputs differently, so data sorted with one must not be searched with the
 * other.
 */
#include "core/CoreTextOrder.h"

#include "core/CoreStrings.h"

#include <cstring>

namespace Core {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char foldCase(unsigned char c, bool fold)
{
    return (fold && c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Byte 0xE9 becomes -23, so against 'A' (65) the difference is -88 and the accented byte orders
// first.
int signedByte(unsigned char c) { return static_cast<signed char>(c); }

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// A text being walked: [p, end), which also ends at its first zero byte.
struct Walker {
    const unsigned char* p;
    const unsigned char* end;

    Walker(const char* begin, const char* stop)
        : p(reinterpret_cast<const unsigned char*>(begin)), end(reinterpret_cast<const unsigned char*>(stop))
    {
        // A null or reversed pair collapses to an empty range: done() is then true at once and no
        // pointer is read.
        if (p == nullptr || end == nullptr || end < p)
            p = end = nullptr;
    }
    // The bounds test must come first, because end itself may not be readable.
    bool done() const { return p >= end || *p == 0; }
    size_t digitRun() const
    {
        size_t n = 0;
        while (p + n < end && isDigit(p[n]))
            ++n;
        return n;
    }
};

int walkNatural(Walker a, Walker b, bool fold)
{
    for (;;) {
        // Both ends are tested before either byte is read, and a text that is a prefix of the
        // other orders first.
        if (a.done())
            return b.done() ? 0 : -1;
        if (b.done())
            return 1;
        const unsigned char x = foldCase(*a.p, fold);
        const unsigned char y = foldCase(*b.p, fold);
        if (x == y) {
            ++a.p;
            ++b.p;
            continue;
        }
        // Equal bytes were passed above, so a digit reaches this point only against a different
        // byte. "a5" against "ab" is decided here by '5' - 'b', without looking at the rest of the
        // number.
        if (!isDigit(x) || !isDigit(y))
            return signedByte(x) - signedByte(y);
        // Two different digits: compare the numbers that start here. Only one of them can start with '0'.
        if (x == '0') {
            // "a007" against "a12" differs at '0' and '1'. Skipping the zeros leaves "7" against
            // "12", and the shorter run makes the result -1. A run of zeros alone shrinks to
            // length 0 and so is below any other number.
            while (!a.done() && *a.p == '0')
                ++a.p;
        } else if (y == '0') {
            while (!b.done() && *b.p == '0')
                ++b.p;
        }
        const size_t lengthA = a.digitRun();
        const size_t lengthB = b.digitRun();
        if (lengthA != lengthB)
            return lengthA < lengthB ? -1 : 1;
        for (size_t i = 0; i < lengthA; ++i) {
            if (a.p[i] != b.p[i])
                return signedByte(a.p[i]) - signedByte(b.p[i]);
        }
        // One of the differing digits was not '0', so equal lengths are at least 1 and the walk
        // moves forward here. "x012b" and "x12a" both pass "12" and are then decided by 'b'
        // against 'a'.
        a.p += lengthA;
        b.p += lengthB;
    }
}

Walker stringWalker(const std::string& s)
{
    return Walker(s.data(), s.data() + s.size());
}

Walker textWalker(const char* text)
{
    return text != nullptr ? Walker(text, text + std::strlen(text)) : Walker(nullptr, nullptr);
}

// The run of bytes of one class (digits or not) that starts at position.
size_t chunkLength(const std::string& s, size_t position)
{
    // position must lie inside s. The result is at least 1, which keeps the loop in chunkNatural
    // advancing.
    const bool digit = isDigit(static_cast<unsigned char>(s[position]));
    size_t end = position + 1;
    while (end < s.size() && isDigit(static_cast<unsigned char>(s[end])) == digit)
        ++end;
    return end - position;
}

int chunkNatural(const std::string& a, const std::string& b, bool fold)
{
    size_t pa = 0;
    size_t pb = 0;
    while (pa < a.size() && pb < b.size()) {
        const size_t lengthA = chunkLength(a, pa);
        const size_t lengthB = chunkLength(b, pb);
        const unsigned char* ca = reinterpret_cast<const unsigned char*>(a.data()) + pa;
        const unsigned char* cb = reinterpret_cast<const unsigned char*>(b.data()) + pb;
        size_t na = lengthA;
        size_t nb = lengthB;
        // The positions move past both runs now, since ca, cb, na and nb already describe the
        // current pair.
        pa += lengthA;
        pb += lengthB;
        // Zeros are dropped only when both runs are digits; a digit run against other bytes is
        // compared as it stands.
        if (isDigit(*ca) && isDigit(*cb)) {
            while (na > 0 && *ca == '0') {
                ++ca;
                --na;
            }
            while (nb > 0 && *cb == '0') {
                ++cb;
                --nb;
            }
            // Without leading zeros the longer run is the larger number, so nothing is converted
            // and long digit runs cannot overflow.
            if (na != nb)
                return na < nb ? -1 : 1;
        }
        const size_t shorter = na < nb ? na : nb;
        for (size_t i = 0; i < shorter; ++i) {
            const unsigned char x = foldCase(ca[i], fold);
            const unsigned char y = foldCase(cb[i], fold);
            if (x != y)
                return x < y ? -1 : 1;
        }
        // Only runs of other bytes still differ in length here: "ab1" against "abc" compares "ab"
        // with "abc" and gives -1.
        if (na != nb)
            return na < nb ? -1 : 1;
    }
    // The loop ends when either string runs out, so at most one of them has bytes left.
    const bool aLeft = pa < a.size();
    const bool bLeft = pb < b.size();
    if (aLeft == bLeft)
        return 0;
    return aLeft ? 1 : -1;
}

} // namespace

int compareTexts(const char* a, const char* b)
{
    if (a == nullptr || *a == '\0')
        return 0;
    if (b == nullptr)
        b = "";
    // a[i] is never zero inside the loop, so the terminator of a shorter b differs from it and
    // ends the loop before anything beyond b is read.
    for (size_t i = 0;; ++i) {
        if (a[i] != b[i])
            return signedByte(static_cast<unsigned char>(a[i])) - signedByte(static_cast<unsigned char>(b[i]));
        if (a[i + 1] == '\0')
            return 0;
    }
}

bool isTextGreater(std::string a, std::string b)
{
    return compareTexts(a.c_str(), b.c_str()) > 0;
}

bool isTextLess(std::string a, std::string b)
{
    return compareTexts(a.c_str(), b.c_str()) < 0;
}

int compareNoCase(const std::string& a, const std::string& b)
{
    const std::string la = toLowerCopy(a);
    const std::string lb = toLowerCopy(b);
    const size_t shorter = la.size() < lb.size() ? la.size() : lb.size();
    // memcmp promises only the sign of its result, hence sign(). Zero bytes inside the strings are
    // compared like others.
    const int bytes = std::memcmp(la.data(), lb.data(), shorter);
    if (bytes != 0)
        return sign(bytes);
    if (la.size() == lb.size())
        return 0;
    return la.size() < lb.size() ? -1 : 1;
}

int compareNoCaseN(const std::string& a, const std::string& b, int n)
{
    if (n < 0)
        return compareNoCase(a, b);
    const size_t limit = static_cast<size_t>(n);
    // An n of 0 compares two empty strings and gives 0.
    return compareNoCase(a.substr(0, limit), b.substr(0, limit));
}

int compareNaturalRangeNoCase(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd)
{
    return walkNatural(Walker(aBegin, aEnd), Walker(bBegin, bEnd), true);
}

int compareNaturalRange(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd)
{
    return walkNatural(Walker(aBegin, aEnd), Walker(bBegin, bEnd), false);
}

int compareNaturalNoCase(const std::string& a, const std::string& b)
{
    return walkNatural(stringWalker(a), stringWalker(b), true);
}

int compareNatural(const std::string& a, const std::string& b)
{
    return walkNatural(stringWalker(a), stringWalker(b), false);
}

int compareNaturalTextNoCase(const char* a, const char* b)
{
    return walkNatural(textWalker(a), textWalker(b), true);
}

int compareNaturalText(const char* a, const char* b)
{
    return walkNatural(textWalker(a), textWalker(b), false);
}

int naturalCompareNoCase(const std::string& a, const std::string& b)
{
    // Unlike the walking form, this one goes by size(), so a zero byte does not end the string.
    return chunkNatural(a, b, true);
}

int naturalCompare(const std::string& a, const std::string& b)
{
    return chunkNatural(a, b, false);
}

} // namespace Core
