// UTF-16 texts of the VST 3 interface.
#pragma once

#include "platform/vst3/vst3_base.h"

namespace Steinberg {

// Converts at most inSize bytes of UTF-8 (stopping at a zero byte) into a zero-filled UTF-16 field of capacity
// units, cut at a whole character. Malformed bytes become U+FFFD.
void utf8ToString16(const char* text, int inSize, TChar* out, int capacity);

// Converts UTF-16 (stopping at a zero unit or after inCount units) into UTF-8 in a buffer of outSize bytes, cut
// at a whole character and always terminated. Unpaired surrogates become U+FFFD.
void string16ToUtf8(const TChar* text, int inCount, char* out, int outSize);

} // namespace Steinberg
