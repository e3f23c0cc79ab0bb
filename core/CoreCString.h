// Helpers on terminated byte strings in the caller's buffer: freeing, hashing, character replacement, ASCII
// case conversion, searching, number parsing, the user interface's language code, and a delimiter tokenizer.
// Helpers that return their char* argument return the same pointer; none allocates or frees a text except
// safeFree. None keeps state between calls: all may run on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace Core {

// Frees p with free() when p is not null.
void safeFree(void* p);

// Case-blind hash: h = 5381, then h = h * 33 + tolower(byte) for each byte, modulo 2^32.
uint32_t hashTextNoCase(const char* text);

// Every byte of text that occurs in set becomes '_'. Returns text.
char* replaceSetWithUnderscore(char* text, const char* set);
// ASCII case conversion in place. Return text (null stays null).
char* toUpperText(char* text);
char* toLowerText(char* text);

// The n-th occurrence (counting from 1) of c in text; null when there are fewer than n.
const char* findNthChar(const char* text, char c, int n);

// Copies src into dst up to, not including, the first stop byte or src's end, writing replacement wherever
// find occurs, and terminates dst; dst must hold that part of src and the terminator. Returns the position in
// src just after the stop byte, or of src's terminator when there is none. With src or dst null, writes
// nothing and returns src.
const char* copyUntilChar(char* dst, const char* src, char stop, char find, char replacement);

// Case-blind search for the first (last) occurrence of find within the first 255 bytes of text. Returns a
// pointer to the occurrence inside text, or null; a find longer than 255 bytes is never found.
const char* findTextNoCase(const char* text, const char* find);
const char* findLastTextNoCase(const char* text, const char* find);

// The decimal digits at the start of text (no sign, no spaces), wrapping; 0 when text starts with no digit.
uint32_t parseUnsigned(const char* text);
int64_t parseInt64(const char* text);
// The hexadecimal digits of the whole text; every other byte is skipped ("0x1F" gives 0x1F). Wraps.
uint32_t parseHex(const char* text);

// Writes the two-letter code of the user interface's language ("en", "de" or "ja"; any other language gives
// "en") with its terminator into out, which holds at least 3 bytes. Returns out; null out gives null.
char* getUiLanguageCode(char* out);
// The code for a locale identifier (its low byte is the primary language): "de", "ja" or "en".
const char* uiLanguageCodeFor(uint32_t localeId);

// Every byte equal to find becomes replacement. Returns text (null stays null).
char* replaceCharInText(char* text, char find, char replacement);
// The same replacement, without a result; text is not null.
void substituteChar(char* text, char find, char replacement);

// Index of the first of the count entries of list equal to text; -1 when none is, or count is not positive.
int indexOfText(const char* text, const char* const* list, int count);

// Splits a text at delimiter bytes. Walk it by calling next() with the stored position until it returns false:
//     CTokenizer t("a,b");
//     while (t.next(t.position, ",")) use(t.token);
struct CTokenizer {
    CTokenizer() = default;
    explicit CTokenizer(std::string text, uint64_t position = 0) : text(std::move(text)), position(position) {}

    // Finds the first delimiter at or after from. Found at d: token is the text from `from`, d - position bytes
    // long (position as stored before the call), and position becomes d + 1. None: token is the rest of the
    // text and position becomes its length plus one, unless from is at or beyond the end (then false, and
    // nothing changes). True when a token was taken.
    bool next(uint64_t from, const char* delimiters);

    std::string text;       // the text being split
    std::string token;      // the last token found
    uint64_t position = 0;  // just after the last delimiter found (length + 1 after the last token)
};

} // namespace Core
