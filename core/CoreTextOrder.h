// Ordering comparisons of texts, among them two kinds of natural order in which digit runs compare as numbers
// (so that "Preset 2" sorts before "Preset 10").
//
// Results follow strcmp's sign convention: negative when the first text orders first, 0 when the two are equal
// in this order, positive otherwise. Functions said to return -1, 0 or 1 return exactly those; the others return
// a difference whose size carries no meaning. Texts are bytes; the case-blind forms fold ASCII letters only, and
// a digit is a byte '0' to '9'. Null texts count as empty. None keeps state: all may run on any thread.
#pragma once

#include <string>

namespace Core {

// ---- Plain orders -------------------------------------------------------------------------------------------

// The difference a[i] - b[i] (bytes as signed 8-bit values) at the first position where they differ. The
// comparison stops once a has no byte after the current one, so a prefix of b compares equal to b ("ab" and
// "abc" give 0, "abc" and "ab" a positive value); an empty a gives 0.
int compareTexts(const char* a, const char* b);
// compareTexts(a, b) is positive (negative).
bool isTextGreater(std::string a, std::string b);
bool isTextLess(std::string a, std::string b);

// -1, 0 or 1: lower-cased copies compared as unsigned bytes over the shorter length; when that part is equal,
// the shorter string orders first.
int compareNoCase(const std::string& a, const std::string& b);
// compareNoCase of the first n bytes of each (all of a shorter string); a negative n compares the whole strings.
int compareNoCaseN(const std::string& a, const std::string& b, int n);

// ---- Natural order, walking form: a difference ---------------------------------------------------------------
//
// Both texts are walked together; equal bytes pass one by one. At the first pair that differs, a non-digit
// decides by its byte value (signed, so bytes from 0x80 order before ASCII). Two differing digits compare their
// digit runs: leading zeros of the run that starts with '0' are skipped, the longer run is the larger number,
// runs of equal length compare digit by digit, and identical runs let the walk go on behind them. Digits the two
// texts share pass one by one, so zeros are skipped only where the runs first differ: "a15" and "a105" are equal,
// as are "a007" and "a7". A text that ends first orders first ("00" before "000").
//
// A text ends at its end pointer, at the end of the string, or at its first zero byte.

int compareNaturalRangeNoCase(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd);
int compareNaturalRange(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd);
int compareNaturalNoCase(const std::string& a, const std::string& b);
int compareNatural(const std::string& a, const std::string& b);
int compareNaturalTextNoCase(const char* a, const char* b);
int compareNaturalText(const char* a, const char* b);

// ---- Natural order, chunk form: -1, 0 or 1 -------------------------------------------------------------------
//
// Each string is cut into maximal runs of digits and of other bytes. Pairs of runs compare in turn: two digit
// runs without their leading zeros compare by length first (the shorter number orders first); then the runs
// compare as unsigned bytes, a run that is a prefix of the other ordering first. A string that runs out first
// orders first. So "a15" orders before "a105", and "00" equals "000".

int naturalCompareNoCase(const std::string& a, const std::string& b);
int naturalCompare(const std::string& a, const std::string& b);

} // namespace Core
