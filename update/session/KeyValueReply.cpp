/*
 * Answers key lookups on a text reply by scanning the caller's bytes in place, and converts packed
 * versions and decimal texts. getValue and isTrue both rest on findValue, which starts again at
 * the first byte on every call. getValue copies what it finds into value_, so a later getValue or
 * isTrue overwrites the text an earlier one returned.
 */
#include "update/session/KeyValueReply.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace Orvel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

} // namespace

CKeyValueReply::CKeyValueReply(const char* body, int length) : body_(body), length_(length > 0 ? length : 0) {}

const char* CKeyValueReply::findValue(const char* key) const
{
    if (body_ == nullptr || key == nullptr || key[0] == '\0')
        return nullptr;
    const size_t keyLength = strlen(key);
    const size_t length = static_cast<size_t>(length_);
    bool lineStart = true;
    for (size_t at = 0; at < length && body_[at] != '\0'; ++at) {
        const char c = body_[at];
        if (c == '\r' || c == '\n') {
            lineStart = true;
            continue;
        }
        if (!lineStart)
            continue;
        lineStart = false;
        if (length - at < keyLength || memcmp(body_ + at, key, keyLength) != 0)
            continue;
        size_t value = at + keyLength;
        if (value < length && !isLineEnd(body_[value]) && !isBlank(body_[value]) && body_[value] != '=')
            continue; // a longer key that starts with this one
        // Separators are skipped in any mix, so "URL = x" gives "x". A key with nothing after it
        // gives a pointer to its line end, or one past the last byte when the body ends there:
        // check the length before reading.
        while (value < length && (isBlank(body_[value]) || body_[value] == '='))
            ++value;
        return body_ + value;
    }
    return nullptr;
}

const char* CKeyValueReply::getValue(const char* key)
{
    value_.clear();
    const char* start = findValue(key);
    if (start == nullptr)
        return value_.c_str();
    const char* end = body_ + length_;
    const char* stop = start;
    while (stop < end && !isLineEnd(*stop))
        ++stop;
    // Trailing blanks stay in the value, so "UPDATE=1 " does not pass isTrue.
    value_.assign(start, stop);
    return value_.c_str();
}

bool CKeyValueReply::isTrue(const char* key) { return strcmp(getValue(key), "1") == 0; }

void formatVersionText(char* out, size_t capacity, int version)
{
    if (out == nullptr || capacity == 0)
        return;
    const unsigned packed = static_cast<unsigned>(version);
    snprintf(out, capacity, "%u.%u.%u", (packed >> 16) & 255u, (packed >> 8) & 255u, packed & 255u);
}

int64_t parseDecimal(const char* text)
{
    if (text == nullptr)
        return 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        // Tested before multiplying, because signed overflow is undefined. At 922337203685477580 a
        // following 7 still fits and gives kMax exactly; an 8 returns kMax from here.
        if (value > (kMax - digit) / 10)
            return kMax;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace Orvel
