// Conversion between the program's UTF-8 texts and the UTF-16 texts of system calls.
//
// Both converters write into the caller's buffer when one is given, and otherwise allocate the result, which
// the caller releases with freeString. Neither is told the size of a caller's buffer: size it by the rules
// below. Neither keeps state between calls; both may run on any thread.
#pragma once

#include <cstddef>
#include <string>

namespace Core {

// [any thread] The UTF-16 form of text. length is -1 for a text that ends at its zero byte, or the number of
// bytes to convert, zero bytes included (then no terminator is added beyond what the bytes contain, unless the
// text holds bytes of 0x80 or above). Returns out, or a new buffer when out is null (null only when memory runs
// out). A caller's buffer must hold one unit per input byte plus one: the result never has more units than the
// input has bytes.
// Malformed UTF-8 never makes the conversion read past the text or write past that size: a stray byte
// (0x80-0xBF not followed by a lead byte, 0xF8-0xFF) and a sequence cut short each become U+FFFD.
char16_t* utf8ToWide(const char* text, char16_t* out, int length);

// [any thread] The UTF-8 form of text up to and including its terminating zero unit; an unpaired surrogate
// becomes U+FFFD. Returns out, or a new buffer when out is null (null only when memory runs out). A caller's
// buffer must hold the whole result with its terminator (at most three bytes per unit plus one).
char* wideToUtf8(const char16_t* text, char* out);

// [any thread] Releases a buffer that utf8ToWide or wideToUtf8 allocated; null does nothing.
void freeString(void* buffer);

// Number of units before the terminating zero unit.
size_t wideLength(const char16_t* text);

// [any thread] The number of bytes of the well-formed UTF-8 sequence that begins at text, of the length bytes
// there: 1 to 4, or 0 when none begins there (a stray continuation byte, a byte that begins no sequence, a
// sequence cut short, an overlong form, a surrogate, a code point beyond U+10FFFF).
size_t utf8SequenceLength(const char* text, size_t length);

// [any thread] True when the length bytes at text, one well-formed UTF-8 character as utf8SequenceLength measures
// it, are a control character, which a terminal may obey and a name never holds: a C0 control (below U+0020), DEL
// (U+007F) or a C1 control (U+0080 to U+009F, the bytes C2 80 to C2 9F).
bool isControlCharacter(const char* text, size_t length);

// [any thread] How many of the length bytes of text to keep when at most limit of them fit: length when it fits,
// else limit, moved back to the start of a character that would not fit whole (so a cut text never ends in part
// of a character). Bytes that belong to no character are cut anywhere.
size_t utf8CutLength(const char* text, size_t length, size_t limit);

// [any thread] True when the length bytes of text are well-formed UTF-8, or well-formed UTF-8 up to one character
// cut short at the end after at least one character of several bytes (a cut inside a character left such a name;
// read in the code page it would lose its letters).
bool readsAsUtf8(const char* text, size_t length);

// [any thread] The UTF-8 form of the length bytes of text read as Windows-1252, the 8-bit code page of Western
// Windows systems: bytes below 0x80 stay as they are, 0x80 to 0x9F are its letters and signs (0x80 the euro sign
// U+20AC, 0x9F U+0178), 0xA0 to 0xFF are U+00A0 to U+00FF. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) are left out. The result is well-formed UTF-8, at most three bytes per byte read.
std::string windows1252ToUtf8(const char* text, size_t length);

} // namespace Core
