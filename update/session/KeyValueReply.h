// The update server's reply format: plain text, one entry per line, each line a key, a run of blanks or equals
// signs, and the value up to the end of the line. Also the two text helpers of the update check (the version
// text sent to the server and the decimal reader of stored times).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvel {

// A read-only view of a reply. The body is not copied: it must outlive the view.
class CKeyValueReply {
public:
    // [any thread] body may be null; length is the number of bytes that may be read (negative reads as 0).
    CKeyValueReply(const char* body, int length);

    // The value of key, or "" when the reply has no such entry. The pointer stays valid until the next call on
    // this reply.
    const char* getValue(const char* key);
    // True when the value of key is exactly "1".
    bool isTrue(const char* key);
    // A pointer into the body at the start of key's value, or null when the key is absent (or the body null).
    //
    // A key counts only where it begins a line and is followed by a blank, an equals sign or the end of the
    // line: "UPDATE" is not found inside "PRODUCT_PAGE=http://x/UPDATE" nor in "UPDATE_URL=...". Reading stops
    // at the body's length and at its first zero byte.
    const char* findValue(const char* key) const;

private:
    std::string value_;
    const char* body_;
    int32_t length_;
};

// Room of a version text: "255.255.255" and its terminator.
constexpr size_t kVersionTextCapacity = 12;

// [any thread] Writes "major.minor.patch" of a packed version (major in bits 16-23, minor 8-15, patch 0-7;
// higher bits are ignored) into out (capacity bytes, always terminated): 0x10206 gives "1.2.6".
void formatVersionText(char* out, size_t capacity, int version);

// [any thread] The value of the decimal digits at the start of text (no sign, no blanks skipped); 0 when text is
// null or does not start with a digit. Values beyond the range of int64 stop at its largest value.
int64_t parseDecimal(const char* text);

} // namespace Orvel
