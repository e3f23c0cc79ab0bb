// Persistent settings: string values under a per-product key of the current user's registry hive, read with a
// fall-back to the machine-wide hive.
//
// Values are stored as UTF-16 text (the registry's string type) of at most kRegistryMaxTextUnits units; texts
// inside the program are UTF-8. Values are written to the current user's hive only; the machine-wide hive is
// only read. Nothing is cached: every call goes to the store. All functions may run on any thread and take no
// lock of their own (the store underneath serialises its writes).
#pragma once

#include <cstddef>

namespace Core {

// Size of a key path buffer (the path itself takes at most 255 bytes).
constexpr size_t kRegistryKeyPathCapacity = 256;
// Longest text a value holds, in UTF-16 units without the terminator (the stored data takes at most 520 bytes).
constexpr int kRegistryMaxTextUnits = 259;
// An output buffer of this size holds any stored value as UTF-8 with its terminator.
constexpr size_t kRegistryTextCapacity = 1024;

// [any thread] Writes "Software\\" + company + "\\" + product + "\\" into out (kRegistryKeyPathCapacity bytes)
// and returns out. When a text is null or the path would not fit, out is the empty text, which every reader and
// writer below refuses (so a cut name can never reach another product's key).
char* makeRegistryKeyPath(char* out, const char* company, const char* product);

// [any thread] Stores text as the string value valueName of the key keyPath in the current user's hive (the key
// is created when missing) and flushes it. True when the value was stored. False, with nothing changed, for an
// empty or null text, an empty key path, a text longer than kRegistryMaxTextUnits UTF-16 units, or a store that
// cannot be written (an unreadable or corrupt store is refused, never overwritten).
bool writeRegistryString(const char* keyPath, const char* valueName, const char* text);

// [any thread] Reads the string value valueName of keyPath into out (capacity bytes, UTF-8, always terminated):
//  1. out = defaultText ("" when null).
//  2. A value in the current user's hive: out = its text, true.
//  3. Otherwise a value in the machine-wide hive: out = its text, true; a non-empty text is copied to the
//     current user's hive.
//  4. Otherwise false with out holding the default; a non-empty default is written to the current user's hive.
// The value's bytes are read as UTF-16 text up to its first zero unit, whatever its stored type; a missing or
// half terminator is fine. A value whose data exceeds (kRegistryMaxTextUnits + 1) * 2 bytes, or whose text does
// not fit in out, is there but cannot be read: the result is false with out holding the default, and nothing is
// written (the stored value is kept, never replaced by the default). An unreadable store is treated the same way.
// Texts cut to fit out (the default only, as stored values are refused) are cut between characters. Write-back
// failures are ignored.
bool readRegistryString(const char* keyPath, const char* valueName, char* out, size_t capacity,
                        const char* defaultText);
// The same into a character array, whose size is the capacity (there is no form that assumes one).
template <size_t N>
bool readRegistryString(const char* keyPath, const char* valueName, char (&out)[N], const char* defaultText)
{
    return readRegistryString(keyPath, valueName, out, N, defaultText);
}

}  // namespace Core
