// The system's text conversions: 7-bit text to UTF-16 and UTF-16 to UTF-8.
#pragma once

// Converts 7-bit text to UTF-16, one unit per byte (a byte of 0x80 or above, which callers never pass, becomes
// U+FFFD). length -1 converts up to and including the terminating zero byte; any other length converts exactly
// that many bytes, zero bytes among them, and adds no terminator.
// With out null or outCount 0, returns the number of units the conversion needs (the terminator counted when
// length is -1). Otherwise converts into out and returns the number of units written, or 0 when out is too
// small (nothing written then). Returns 0 for a null text or a length of 0 or below -1.
int platAsciiToUtf16(const char* text, int length, char16_t* out, int outCount);

// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD. length -1 converts up to and including the
// terminating zero unit; any other length converts exactly that many units.
// With out null or outSize 0, returns the number of bytes the conversion needs (the terminator counted when
// length is -1). Otherwise converts into out and returns the number of bytes written, or 0 when out is too
// small (nothing written then). Returns 0 for a null text or a length of 0 or below -1.
int platUtf16ToUtf8(const char16_t* text, int length, char* out, int outSize);
