/*
 * Converts text between UTF-8 and UTF-16 for fixed-size buffers by way of single code points. One
 * direction decodes with a helper that consumes at least one byte a call, then writes one unit or
 * a surrogate pair; the other joins pairs and writes one to four bytes. Both reserve room for the
 * terminating zero and stop before the first character that does not fit whole. No state is kept
 * between calls.
 */
#include "platform/vst3/vst3_string.h"

namespace Steinberg {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[i] (i < size); advances i.
char32_t decodeUtf8(const unsigned char* text, int size, int& i)
{
    const unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t c = 0;
    // The lead byte's high bits give the length and its low bits the top of the code point. For C3
    // A9, the lead leaves 3, and (3 << 6) | 0x29 is 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it is decoded afresh as the next character: C3 41
        // gives U+FFFD and then 'A'. A zero byte likewise stays in place to end the caller's loop.
        if (i >= size || text[i] == 0 || (text[i] & 0xC0) != 0x80)
            return kReplacement;
        c = (c << 6) | (text[i++] & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacement;
    return c;
}

} // namespace

void utf8ToString16(const char* text, int inSize, TChar* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return;
    int n = 0;
    if (text != nullptr) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        int i = 0;
        while (i < inSize && bytes[i] != 0) {
            const char32_t c = decodeUtf8(bytes, inSize, i);
            if (c >= 0x10000) {
                // The last unit is kept for the zero, and a pair goes in whole or not at all: with
                // capacity 4 and n at 2, 4 > 3 ends the loop.
                if (n + 2 > capacity - 1)
                    break;
                // U+1F600 leaves v = 0xF600, which splits into 0xD800 + 0x3D = 0xD83D and 0xDC00 +
                // 0x200 = 0xDE00.
                const char32_t v = c - 0x10000;
                out[n++] = static_cast<TChar>(0xD800 + (v >> 10));
                out[n++] = static_cast<TChar>(0xDC00 + (v & 0x3FF));
            } else {
                if (n + 1 > capacity - 1)
                    break;
                out[n++] = static_cast<TChar>(c);
            }
        }
    }
    // Since n is at most capacity - 1, this writes at least one zero. It also leaves no old
    // content in the field, and a null text yields all zeros.
    for (int k = n; k < capacity; ++k)
        out[k] = 0;
}

void string16ToUtf8(const TChar* text, int inCount, char* out, int outSize)
{
    if (out == nullptr || outSize <= 0)
        return;
    int n = 0;
    for (int i = 0; text != nullptr && i < inCount && text[i] != 0; ++i) {
        char32_t c = text[i];
        // The bound on i + 1 keeps a high surrogate in the last unit from reading past inCount; it
        // then falls to the replacement below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < inCount && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        // Encoded here first, so the length is known before anything reaches the output and no
        // partial sequence is left at the end.
        unsigned char buf[4];
        int len = 0;
        if (c < 0x80) {
            buf[len++] = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            buf[len++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            buf[len++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buf[len++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            buf[len++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            buf[len++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            buf[len++] = static_cast<unsigned char>(0xF0 | (c >> 18));
            buf[len++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            buf[len++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            buf[len++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        if (n + len > outSize - 1)
            break;
        for (int k = 0; k < len; ++k)
            out[n++] = static_cast<char>(buf[k]);
    }
    out[n] = '\0';
}

} // namespace Steinberg
