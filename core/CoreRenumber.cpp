/*
 * Builds the renumbered text in a separate string and copies it to the caller's buffer only once
 * its length is known to fit, so a failure leaves that buffer untouched.
 */
#include "core/CoreRenumber.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Core {

namespace {

// The renumbered text, or false when text holds no non-zero number.
bool renumber(const char* text, int number, std::string& result)
{
    // In "a0b12" the lone 0 reads as zero and is passed over, then 12 is replaced; "007" reads as
    // 7 from its first zero, so all three digits go.
    for (const char* p = text; *p != '\0'; ++p) {
        char* end = nullptr;
        long value = strtol(p, &end, 10);
        if (value != 0 && end != p) {
            char digits[16];
            snprintf(digits, sizeof(digits), "%d", number);
            result.assign(text, static_cast<size_t>(p - text));
            result += digits;
            result += end;
            return true;
        }
    }
    return false;
}

}  // namespace

char* replaceFirstNumber(char* text, int number)
{
    std::string result;
    // Equal length still fits: "Comp9" can become "Comp8", but not "Comp10".
    if (text == nullptr || !renumber(text, number, result) || result.size() > strlen(text)) {
        return nullptr;
    }
    memcpy(text, result.c_str(), result.size() + 1);
    return text;
}

char* replaceFirstNumberInto(char* out, size_t capacity, const char* text, int number)
{
    std::string result;
    if (out == nullptr || text == nullptr || !renumber(text, number, result) || result.size() >= capacity) {
        return nullptr;
    }
    memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

}  // namespace Core
