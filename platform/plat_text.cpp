/*
 * Converts 7-bit text to UTF-16 and UTF-16 to UTF-8 for callers that may first ask how much room
 * they need. Both conversions settle the number of source units first, then either return the
 * required size or check the caller's buffer before writing to it, so a buffer that is too small
 * stays untouched. UTF-8 takes two passes of the same walk: the first only counts, the second
 * writes.
 */
#include "platform/plat_text.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

constexpr char16_t kReplacementUnit = 0xFFFD;

// Number of units to convert: the given length, or the text's units up to and including its terminator.
template <typename Unit>
bool sourceCount(const Unit* text, int length, size_t& count)
{
    // Lengths below -1 are refused here, so the cast to size_t below sees positive values only.
    if (text == nullptr || length == 0 || length < -1)
        return false;
    if (length > 0) {
        count = size_t(length);
        return true;
    }
    // With length -1 the text must end in a zero unit, as nothing else stops the scan. "ab" gives
    // a count of 3, and the terminator is then converted like the other units.
    count = 0;
    while (text[count] != 0)
        ++count;
    ++count;
    return true;
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Encodes one code point; writes to out only when out is not null. Returns the byte count.
size_t encodeUtf8(uint32_t c, char* out)
{
    unsigned char bytes[4];
    size_t n;
    if (c < 0x80) {
        bytes[0] = static_cast<unsigned char>(c);
        n = 1;
    } else if (c < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: its top 4 bits, then two groups of 6.
        bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        n = 4;
    }
    if (out != nullptr)
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<char>(bytes[i]);
    return n;
}

// Walks the units; with out null only counts. Returns the byte count.
size_t utf16ToUtf8(const char16_t* text, size_t count, char* out)
{
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = text[i];
        // The test on i + 1 comes before text[i + 1] is read, so a high surrogate at the very end
        // counts as unpaired. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra
        // ++i skips the second half.
        if (isHighSurrogate(char16_t(c)) && i + 1 < count && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(char16_t(c)) || isLowSurrogate(char16_t(c))) {
            c = kReplacementUnit;
        }
        written += encodeUtf8(c, out != nullptr ? out + written : nullptr);
    }
    return written;
}

} // namespace

int platAsciiToUtf16(const char* text, int length, char16_t* out, int outCount)
{
    size_t count = 0;
    if (!sourceCount(text, length, count) || count > size_t(std::numeric_limits<int>::max()))
        return 0;
    if (out == nullptr || outCount == 0)
        return int(count);
    if (outCount < 0 || size_t(outCount) < count)
        return 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        out[i] = b < 0x80 ? char16_t(b) : kReplacementUnit;
    }
    return int(count);
}

int platUtf16ToUtf8(const char16_t* text, int length, char* out, int outSize)
{
    size_t count = 0;
    if (!sourceCount(text, length, count))
        return 0;
    const size_t needed = utf16ToUtf8(text, count, nullptr);
    if (needed > size_t(std::numeric_limits<int>::max()))
        return 0;
    if (out == nullptr || outSize == 0)
        return int(needed);
    if (outSize < 0 || size_t(outSize) < needed)
        return 0;
    utf16ToUtf8(text, count, out);
    return int(needed);
}
