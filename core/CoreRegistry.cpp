#include "core/CoreRegistry.h"

#include <cstdio>
#include <cstring>

#include "core/CoreUnicode.h"
#include "platform/plat_registry.h"

namespace Core {

namespace {

// Largest value the readers accept: kRegistryMaxTextUnits units and a terminator.
constexpr uint32_t kMaxValueBytes = (kRegistryMaxTextUnits + 1) * 2;

// Copies text into out (capacity bytes), cut before a UTF-8 sequence that would not fit.
void copyBounded(char* out, size_t capacity, const char* text)
{
    size_t n = strnlen(text, capacity);
    if (n >= capacity) {
        n = capacity - 1;
        // Step back over continuation bytes to the start of the sequence that was cut.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    memcpy(out, text, n);
    out[n] = '\0';
}

bool validKeyPath(const char* keyPath)
{
    return keyPath != nullptr && keyPath[0] != '\0';
}

// What a hive holds for a value.
enum class Lookup {
    Found,       // text read into out
    Missing,     // no such value
    Unreadable,  // there, but too large for the readers or the caller's buffer, or the store cannot be read
};

Lookup readString(PlatRegistryHive hive, const char* keyPath, const char* valueName, char* out, size_t capacity)
{
    // A zeroed buffer with room for a terminator beyond the largest accepted value: a value whose terminator is
    // missing or half there still ends.
    unsigned char bytes[kMaxValueBytes + 2] = {};
    uint32_t size = 0;
    PlatRegistryResult result =
        plat_registry_query_value(hive, keyPath, valueName, nullptr, bytes, kMaxValueBytes, &size);
    if (result == kPlatRegistryNotFound) {
        return Lookup::Missing;
    }
    if (result != kPlatRegistryOk) {
        return Lookup::Unreadable;
    }
    // The data are little-endian UTF-16 units, whatever type the value was stored with.
    char16_t units[kMaxValueBytes / 2 + 1];
    for (size_t i = 0; i <= kMaxValueBytes / 2; ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    char text[(kMaxValueBytes / 2) * 3 + 1];
    wideToUtf8(units, text);
    if (strlen(text) >= capacity) {
        return Lookup::Unreadable;
    }
    memcpy(out, text, strlen(text) + 1);
    return Lookup::Found;
}

}  // namespace

char* makeRegistryKeyPath(char* out, const char* company, const char* product)
{
    if (out == nullptr) {
        return nullptr;
    }
    out[0] = '\0';
    if (company == nullptr || product == nullptr) {
        return out;
    }
    int n = snprintf(out, kRegistryKeyPathCapacity, "Software\\%s\\%s\\", company, product);
    if (n < 0 || static_cast<size_t>(n) >= kRegistryKeyPathCapacity) {
        out[0] = '\0';
    }
    return out;
}

bool writeRegistryString(const char* keyPath, const char* valueName, const char* text)
{
    if (!validKeyPath(keyPath) || text == nullptr || text[0] == '\0') {
        return false;
    }
    // No UTF-8 character takes more than four bytes: a longer text cannot fit and is refused unconverted.
    size_t length = strnlen(text, kRegistryMaxTextUnits * 4 + 1);
    if (length > kRegistryMaxTextUnits * 4) {
        return false;
    }
    char16_t units[kRegistryMaxTextUnits * 4 + 1];
    utf8ToWide(text, units, -1);
    size_t count = wideLength(units);
    if (count > static_cast<size_t>(kRegistryMaxTextUnits)) {
        return false;
    }
    unsigned char bytes[kMaxValueBytes];
    for (size_t i = 0; i <= count; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    return plat_registry_set_value(kPlatRegistryCurrentUser, keyPath, valueName, kPlatRegistryTypeString, bytes,
                                   static_cast<uint32_t>((count + 1) * 2)) == kPlatRegistryOk;
}

bool readRegistryString(const char* keyPath, const char* valueName, char* out, size_t capacity,
                        const char* defaultText)
{
    if (out == nullptr || capacity == 0) {
        return false;
    }
    const char* fallback = defaultText != nullptr ? defaultText : "";
    copyBounded(out, capacity, fallback);
    if (!validKeyPath(keyPath)) {
        return false;
    }
    Lookup user = readString(kPlatRegistryCurrentUser, keyPath, valueName, out, capacity);
    if (user == Lookup::Found) {
        return true;
    }
    if (user == Lookup::Unreadable) {
        // The user's value is there: neither the machine-wide value nor the default may replace it.
        return false;
    }
    Lookup machine = readString(kPlatRegistryLocalMachine, keyPath, valueName, out, capacity);
    if (machine == Lookup::Found) {
        if (out[0] != '\0') {
            writeRegistryString(keyPath, valueName, out);
        }
        return true;
    }
    if (machine == Lookup::Missing && fallback[0] != '\0') {
        writeRegistryString(keyPath, valueName, fallback);
    }
    return false;
}

}  // namespace Core
