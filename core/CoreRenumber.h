// Renumbering names such as "Comp1" or "DPC1Patt": the first non-zero number in a text is replaced by another.
#pragma once

#include <cstddef>

namespace Core {

// Replaces the first number of text by number ("%d"), in place. The number is found as the C library's strtol
// reads one in base 10 from each position in turn (leading blanks and one sign belong to it); the first position
// whose reading is non-zero starts it. Returns text, or null with text unchanged when there is no non-zero number,
// or when the result would be longer than text (the caller's buffer is only known to hold text).
char* replaceFirstNumber(char* text, int number);

// The same, writing the result into out (capacity bytes) and returning out; null with out untouched when there is
// no number or the result does not fit.
char* replaceFirstNumberInto(char* out, size_t capacity, const char* text, int number);

}  // namespace Core
