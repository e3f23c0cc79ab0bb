// Text helpers on std::string and on terminated byte strings: printf-style formatting, copies and equality,
// ASCII case conversion, removal and replacement of bytes and substrings, and shortening of names.
//
// Every helper works on bytes: lengths are byte counts, and only the ASCII letters change case. Plain text is
// never passed as a format; pass it through "%s". None keeps state between calls: all may run on any thread.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define CORE_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define CORE_PRINTF_FORMAT(formatIndex, firstArg)
#endif

namespace Core {

// Size of the working buffer of formatString and appendFormat; longer output is cut at kFormatBufferSize - 1
// bytes.
constexpr int kFormatBufferSize = 32000;

// ---- Formatting ---------------------------------------------------------------------------------------------

// [any thread] The formatted text, cut at 31 999 bytes. An empty format gives an empty string.
std::string formatString(const char* format, ...) CORE_PRINTF_FORMAT(1, 2);
std::string formatStringV(const char* format, va_list args) CORE_PRINTF_FORMAT(1, 0);

// [any thread] Appends the formatted text (cut at 31 999 bytes) to target; an empty result appends nothing.
void appendFormat(std::string& target, const char* format, ...) CORE_PRINTF_FORMAT(2, 3);
void appendFormatV(std::string& target, const char* format, va_list args) CORE_PRINTF_FORMAT(2, 0);

// [any thread] The formatted text of any length. When it formats to nothing (or formatting fails) the result
// is the format text itself, uninterpreted.
std::string formatToString(const char* format, ...) CORE_PRINTF_FORMAT(1, 2);

// ---- Copies and tests ---------------------------------------------------------------------------------------

// Appends a copy of text, unchanged, as the list's new last element.
void addString(std::vector<std::string>& list, const char* text);
// The argument's bytes up to its first zero byte.
std::string copyString(std::string text);
// Byte-for-byte equality of terminated texts (bytes after an embedded zero byte are ignored).
bool stringEquals(const std::string& text, const char* other);
bool stringsEqual(const std::string& a, const std::string& b);
// True when find occurs in text; an empty find always occurs.
bool containsText(const std::string& text, const char* find);
// True when text is not empty and its last byte is c.
bool endsWithChar(const std::string& text, char c);

// ---- Case conversion (ASCII letters only) -------------------------------------------------------------------

void toUpperCase(std::string& text);
void toLowerCase(std::string& text);
std::string toUpperCopy(const std::string& text);
std::string toLowerCopy(const std::string& text);
// Convert the argument in place and return a copy of the converted text.
std::string upperCaseAndCopy(std::string& text);
std::string lowerCaseAndCopy(std::string& text);

// ---- Removal and replacement --------------------------------------------------------------------------------

// Every byte equal to find becomes replacement.
void replaceChar(std::string& text, char find, char replacement);
// Every byte equal to c is removed.
void removeChar(std::string& text, char c);
// Every byte of "aeiou" and of the Latin-1 umlauts 0xE4, 0xFC, 0xF6 is removed (upper case stays).
void removeVowels(std::string& text);

// The removal walk: at each position the byte there is compared once with each byte of set, in the set's
// order; a match deletes it and the comparison goes on with the next set byte against the byte that moved in.
// So removing "a" from "aa" leaves "a", and removing "an" from "banana" leaves "baa".
void removeChars(std::string& text, const char* set);
// The removal walk on text in place (it only ever gets shorter).
void removeCharsFromText(char* text, const char* set);

// The shortening walk: the removal walk over the space and the lower-case vowels (shortenString also over the
// Latin-1 umlauts 0xE4, 0xFC, 0xF6), which stops as soon as the text is at most maxLength bytes long. Bytes go
// strictly from left to right, so "Master Limiter" shortened to 10 gives "MstrLmiter". The result may still be
// longer than maxLength; a negative maxLength changes nothing.
void shortenString(std::string& text, int maxLength);
// The shortening walk (without umlauts) on text in place.
void shortenText(char* text, int maxLength);

// Replaces the first occurrence of find, searching again from the start after each replacement, until none is
// left: "aab" with "ab" -> "b" gives "b". An empty find, or a find equal to the replacement, changes nothing.
// When the replacement contains find, the occurrences are replaced in one left-to-right pass instead, without
// searching the inserted text again (the repeated search would never end).
void replaceAll(std::string& text, const char* find, const char* replacement);

// replaceAll on the text in the caller's buffer of size bytes. The buffer is cleared first (size bytes, or the
// old text's length plus one when size is negative) and the result is written back with its terminator. With a
// positive size the result is cut at size - 1 bytes, so nothing is written beyond size; a size of 0 writes
// nothing. A negative size means the caller guarantees room for the whole result and its terminator.
void replaceAllInText(char* text, const char* find, const char* replacement, int size);

// The shortening lists, terminated byte strings.
extern const char kShorteningListWithUmlauts[];   // " aeiou" then 0xE4, 0xFC, 0xF6
extern const char kShorteningList[];              // " aeiou"
extern const char kVowelSet[];                    // "aeiou" then 0xE4, 0xFC, 0xF6

} // namespace Core
