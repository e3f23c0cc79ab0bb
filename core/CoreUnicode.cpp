/*
 * Text is converted between UTF-8, UTF-16 and Windows-1252, and UTF-8 is measured and checked.
 * utf8ToWide gives purely 7-bit text to the platform converter and everything else to decodeUtf8;
 * wideToUtf8 asks the platform for the size first and then converts. utf8SequenceLength is the
 * strict test of a single character, and utf8CutLength and readsAsUtf8 build on it, while the
 * decoder follows its own rules for malformed input. Buffers allocated here come from the global
 * operator new, so they must go back through freeString.
 */
#include "core/CoreUnicode.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/plat_text.h"

namespace Core {

namespace {

constexpr char16_t kReplacementUnit = 0xFFFD;

// The nothrow form lets running out of memory reach the caller as null instead of an exception.
void* allocateZeroed(size_t bytes)
{
    void* buffer = ::operator new(bytes, std::nothrow);
    if (buffer != nullptr)
        std::memset(buffer, 0, bytes);
    return buffer;
}

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }
bool isLead(unsigned char b) { return b >= 0xC0 && b <= 0xF7; }

// Decodes count bytes of UTF-8 into out, which holds capacity units; writes a terminator after the last unit.
void decodeUtf8(const unsigned char* text, size_t count, char16_t* out, size_t capacity)
{
    // capacity must be at least 1, or this subtraction wraps round to a huge limit.
    const size_t limit = capacity - 1;   // room for the terminator
    size_t w = 0;
    size_t i = 0;
    auto put = [&](char16_t unit) {
        if (w < limit)
            out[w++] = unit;
    };

    while (i < count && w < limit) {
        const unsigned char b = text[i];
        if (b < 0x80) {
            put(char16_t(b));
            ++i;
            continue;
        }
        if (isContinuation(b)) {
            // A run of continuation bytes where a character should start: skipped when a lead byte follows,
            // otherwise each of its bytes stands for a bad character.
            size_t j = i;
            while (j < count && isContinuation(text[j]))
                ++j;
            // The bytes 80 80 C3 A9 give only U+00E9, while 80 80 41 gives two U+FFFD and then
            // 'A'.
            if (j < count && isLead(text[j])) {
                i = j;
                continue;
            }
            for (; i < j; ++i)
                put(kReplacementUnit);
            continue;
        }
        if (!isLead(b)) {
            put(kReplacementUnit);   // 0xF8-0xFF
            ++i;
            continue;
        }

        const int k = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for a length of 2,
        // 3 or 4. For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
        uint32_t c = b & (0x7Fu >> k);
        size_t j = i + 1;
        int taken = 1;
        while (taken < k && j < count && isContinuation(text[j])) {
            c = (c << 6) | (text[j] & 0x3Fu);
            ++j;
            ++taken;
        }
        // Decoding resumes at the first byte not taken, so E2 82 41 gives one U+FFFD and the 'A'
        // survives.
        i = j;
        if (taken < k) {
            put(kReplacementUnit);   // cut short: go on at the byte that ended it
            continue;
        }
        if (c < 0x10000) {
            put(char16_t(c));
        } else if (c > 0x10FFFF) {
            put(kReplacementUnit);
        } else if (w + 2 <= limit) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its low ten bits
            // 0x200 give DE00.
            put(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            put(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            // With room for only one more unit the text ends here, so a pair is never split.
            break;
        }
    }
    out[w] = 0;
}

} // namespace

char16_t* utf8ToWide(const char* text, char16_t* out, int length)
{
    if (text == nullptr)
        text = "";
    const bool terminated = length < 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);

    size_t count = 0;
    bool sevenBit = true;
    if (terminated) {
        for (; bytes[count] != 0; ++count)
            if (bytes[count] >= 0x80)
                sevenBit = false;
    } else {
        count = size_t(length);
        // With a given length the scan may stop at the first high byte, since count is already
        // known; the terminated form above must go on to find the end.
        for (size_t i = 0; i < count && sevenBit; ++i)
            sevenBit = bytes[i] < 0x80;
    }

    if (sevenBit) {
        const int sourceLength = terminated ? -1 : length;
        // This call has no output buffer and only measures; the second call below must produce
        // exactly as many units.
        const int units = platAsciiToUtf16(text, sourceLength, nullptr, 0);
        if (out == nullptr) {
            // The 4 extra bytes are two zero units, so a buffer allocated here is terminated even
            // when a given length covers no zero byte.
            out = static_cast<char16_t*>(allocateZeroed(size_t(units > 0 ? units : 0) * 2 + 4));
            if (out == nullptr)
                return nullptr;
        }
        if (units <= 0 || platAsciiToUtf16(text, sourceLength, out, units) != units)
            out[0] = 0;   // nothing to convert (a length of 0): an empty, terminated text
        return out;
    }

    // Never more units than bytes, so one unit per byte plus the terminator always suffices.
    const size_t capacity = count + 1;
    if (out == nullptr) {
        out = static_cast<char16_t*>(allocateZeroed(capacity * sizeof(char16_t)));
        if (out == nullptr)
            return nullptr;
    }
    decodeUtf8(bytes, count, out, capacity);
    return out;
}

char* wideToUtf8(const char16_t* text, char* out)
{
    static const char16_t kEmpty[1] = {0};
    if (text == nullptr)
        text = kEmpty;
    // Measured first without a buffer; the same count is then the size passed to the real
    // conversion.
    const int bytes = platUtf16ToUtf8(text, -1, nullptr, 0);
    if (out == nullptr) {
        out = static_cast<char*>(allocateZeroed(size_t(bytes > 0 ? bytes : 0) + 2));
        if (out == nullptr)
            return nullptr;
    }
    // If nothing was measured or the second call disagrees with the first, the result is an empty
    // text rather than a partial one.
    if (bytes <= 0 || platUtf16ToUtf8(text, -1, out, bytes) != bytes)
        out[0] = '\0';
    return out;
}

void freeString(void* buffer)
{
    ::operator delete(buffer);
}

size_t wideLength(const char16_t* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

size_t utf8SequenceLength(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return 0;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = t[0];
    if (lead < 0x80)
        return 1;
    // The well-formed sequences: the lead byte fixes the length and the range of the second byte.
    size_t count = 0;
    // This is the usual range of a second byte; the leads E0, ED, F0 and F4 narrow it below.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out, as they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong form
        else if (lead == 0xED)
            high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        if (lead == 0xF0)
            low = 0x90; // no overlong form
        else if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The length is tested before t[1] is read. E0 80 80 fails here because 0x80 is below the
    // narrowed low of 0xA0.
    if (length < count || t[1] < low || t[1] > high)
        return 0;
    for (size_t i = 2; i < count; ++i)
        if (!isContinuation(t[i]))
            return 0;
    return count;
}

bool isControlCharacter(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    // A single byte can only be a C0 control or DEL; the C1 controls take two bytes and are tested
    // below.
    if (length == 1)
        return lead < 0x20 || lead == 0x7F;
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
}

size_t utf8CutLength(const char* text, size_t length, size_t limit)
{
    if (text == nullptr || length <= limit)
        return length;
    // The character the byte after the cut belongs to begins at most three bytes before it.
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    size_t start = limit;
    // length is greater than limit here, so t[limit], the first byte to be dropped, can be read.
    // For 61 C3 A9 with a limit of 2, start moves from 2 to 1, the character there is 2 bytes long
    // and ends at 3, and the result is 1.
    while (start > 0 && limit - start < 3 && isContinuation(t[start]))
        --start;
    // Either the first dropped byte begins something itself, or no lead byte was found within
    // reach; in both cases the cut can stay at limit.
    if (start == limit || isContinuation(t[start]))
        return limit;
    const size_t whole = utf8SequenceLength(text + start, length - start);
    // A malformed sequence measures 0, and one that ends by limit is not split, so neither moves
    // the cut.
    return whole > 0 && start + whole > limit ? start : limit;
}

bool readsAsUtf8(const char* text, size_t length)
{
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    bool severalBytes = false;
    size_t i = 0;
    while (i < length) {
        const size_t n = utf8SequenceLength(text + i, length - i);
        // The loop stops at the first byte that begins no well-formed character; what follows
        // decides whether it is only a cut-off ending.
        if (n == 0)
            break;
        severalBytes = severalBytes || n > 1;
        i += n;
    }
    if (i == length)
        return true;
    const unsigned char lead = t[i];
    const size_t count = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // A byte that cannot lead has a count of 0 and always fails here. C3 A9 C3 passes, as one byte
    // of two remains after a whole character, but 63 61 66 E9 fails because only ASCII came
    // before.
    if (!severalBytes || length - i >= count)
        return false;
    for (size_t k = i + 1; k < length; ++k)
        if (t[k] < 0x80 || t[k] > 0xBF)
            return false;
    return true;
}

std::string windows1252ToUtf8(const char* text, size_t length)
{
    // The characters of 0x80 to 0x9F; 0 where the code page defines none.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    std::string out;
    if (text == nullptr)
        return out;
    // Only an estimate: characters that need three bytes can make the string grow beyond it.
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        // From 0xA0 up the byte value is the code point itself, so E9 becomes C3 A9; 0x80 goes
        // through the table to 0x20AC and becomes E2 82 AC.
        const char16_t c = b <= 0x9F ? kHigh[b - 0x80] : char16_t(b);
        if (c == 0)
            continue; // undefined in the code page
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace Core
