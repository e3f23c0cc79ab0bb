/*
 * Searches, converts, hashes and splits terminated byte strings with plain loops over the caller's
 * memory. The case-blind searches work on lower-cased copies on the stack and carry the offset
 * found back to the original text. The language lookup reduces a locale identifier to its low byte
 * and falls back to English.
 */
#include "core/CoreCString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/plat_locale.h"

namespace Core {

namespace {

// Working copies of the case-blind searches hold at most this many bytes and their terminator.
constexpr size_t kSearchCopySize = 256;

// Copies at most size - 1 bytes of src into dst, lower-cased, and terminates it.
void copyLowerCut(char (&dst)[kSearchCopySize], const char* src)
{
    // Stops at 255 bytes, so the terminator below still fits.
    size_t i = 0;
    for (; i < kSearchCopySize - 1 && src[i] != '\0'; ++i)
        dst[i] = char(std::tolower(static_cast<unsigned char>(src[i])));
    dst[i] = '\0';
}

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

struct LanguageCode {
    uint32_t key;
    const char* code;
};

// Codes must be two letters long, since getUiLanguageCode() copies exactly 3 bytes.
constexpr LanguageCode kLanguageCodes[] = {{0x09, "en"}, {0x07, "de"}, {0x11, "ja"}};

} // namespace

void safeFree(void* p)
{
    if (p != nullptr)
        std::free(p);
}

uint32_t hashTextNoCase(const char* text)
{
    uint32_t h = 5381;
    // "A" and "a" both give 5381 * 33 + 97 = 177670.
    for (const unsigned char* b = reinterpret_cast<const unsigned char*>(text); *b != 0; ++b)
        h = h * 33u + uint32_t(std::tolower(*b));
    return h;
}

char* replaceSetWithUnderscore(char* text, const char* set)
{
    // The loop must end before the terminator is tested, because strchr finds a zero byte in any
    // set.
    for (char* c = text; *c != '\0'; ++c)
        if (std::strchr(set, *c) != nullptr)
            *c = '_';
    return text;
}

char* toUpperText(char* text)
{
    // The cast matters for bytes above 0x7F, which toupper does not accept as negative values.
    if (text != nullptr)
        for (char* c = text; *c != '\0'; ++c)
            *c = char(std::toupper(static_cast<unsigned char>(*c)));
    return text;
}

char* toLowerText(char* text)
{
    if (text != nullptr)
        for (char* c = text; *c != '\0'; ++c)
            *c = char(std::tolower(static_cast<unsigned char>(*c)));
    return text;
}

const char* findNthChar(const char* text, char c, int n)
{
    if (text == nullptr || c == '\0' || n < 1)
        return nullptr;
    // n counts down on matches only: in "a.b.c" the second '.' is found at index 3.
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == c && --n == 0)
            return p;
    return nullptr;
}

const char* copyUntilChar(char* dst, const char* src, char stop, char find, char replacement)
{
    if (src == nullptr || dst == nullptr)
        return src;
    // stop is tested before find is replaced. "a_b;c" with stop ';', find '_' and replacement ' '
    // writes "a b" and returns a pointer to "c".
    while (*src != '\0' && *src != stop) {
        *dst++ = *src == find ? replacement : *src;
        ++src;
    }
    *dst = '\0';
    // When stop is itself the zero byte, the second test keeps the result from stepping past the
    // terminator.
    return *src == stop && *src != '\0' ? src + 1 : src;
}

const char* findTextNoCase(const char* text, const char* find)
{
    // A longer find would be cut in its copy and could then match text that differs after the cut.
    if (std::strlen(find) >= kSearchCopySize)
        return nullptr;
    char lowerText[kSearchCopySize];
    char lowerFind[kSearchCopySize];
    copyLowerCut(lowerText, text);
    copyLowerCut(lowerFind, find);
    const char* hit = std::strstr(lowerText, lowerFind);
    // Lower-casing goes byte for byte, so an offset in the copy is the same offset in text.
    return hit != nullptr ? text + (hit - lowerText) : nullptr;
}

const char* findLastTextNoCase(const char* text, const char* find)
{
    if (std::strlen(find) >= kSearchCopySize)
        return nullptr;
    char lowerText[kSearchCopySize];
    char lowerFind[kSearchCopySize];
    copyLowerCut(lowerText, text);
    copyLowerCut(lowerFind, find);
    const char* last = nullptr;
    const char* from = lowerText;
    while (const char* hit = std::strstr(from, lowerFind)) {
        last = hit;
        if (*hit == '\0')
            break;   // an empty find matches at the terminator last; never search beyond it
        // Moving on by one byte lets matches overlap: "aa" in "aaa" is found at 0, then at 1, and
        // 1 is returned.
        from = hit + 1;
    }
    return last != nullptr ? text + (last - lowerText) : nullptr;
}

uint32_t parseUnsigned(const char* text)
{
    uint32_t value = 0;
    for (; isDecimal(*text); ++text)
        value = value * 10u + uint32_t(*text - '0');
    return value;
}

int64_t parseInt64(const char* text)
{
    // Summed unsigned, because overflow of a signed value would be undefined instead of wrapping.
    uint64_t value = 0;
    for (; isDecimal(*text); ++text)
        value = value * 10u + uint64_t(*text - '0');
    return int64_t(value);
}

uint32_t parseHex(const char* text)
{
    uint32_t value = 0;
    for (; *text != '\0'; ++text) {
        const int c = std::toupper(static_cast<unsigned char>(*text));
        if (c >= '0' && c <= '9')
            value = value * 16u + uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16u + uint32_t(c - 'A' + 10);
    }
    return value;
}

const char* uiLanguageCodeFor(uint32_t localeId)
{
    // For example 0x0407 gives 0x07, which is "de".
    const uint32_t key = localeId & 0xFF;
    for (const LanguageCode& entry : kLanguageCodes)
        if (entry.key == key)
            return entry.code;
    return "en";
}

char* getUiLanguageCode(char* out)
{
    if (out == nullptr)
        return nullptr;
    std::memcpy(out, uiLanguageCodeFor(platUserDefaultLocaleId()), 3);
    return out;
}

char* replaceCharInText(char* text, char find, char replacement)
{
    if (text != nullptr)
        substituteChar(text, find, replacement);
    return text;
}

void substituteChar(char* text, char find, char replacement)
{
    for (char* c = text; *c != '\0'; ++c)
        if (*c == find)
            *c = replacement;
}

int indexOfText(const char* text, const char* const* list, int count)
{
    // Null entries are skipped but still count towards the index.
    for (int i = 0; i < count; ++i)
        if (list[i] != nullptr && std::strcmp(list[i], text) == 0)
            return i;
    return -1;
}

// On "a,b" the first call gives "a" and position 2, the second "b" and position 4, and the third
// returns false. In "a,,b" the middle token is empty, but "a," yields no empty token at its end,
// because position 2 is already the length.
bool CTokenizer::next(uint64_t from, const char* delimiters)
{
    const uint64_t length = text.size();
    // An empty delimiter set takes the rest of the text as one token.
    if (delimiters[0] != '\0' && from < length) {
        const size_t d = text.find_first_of(delimiters, size_t(from));
        if (d != std::string::npos) {
            // The token reaches from `from` for d - position bytes; with from == position that is exactly up to
            // the delimiter. A position beyond d gives an empty token.
            const uint64_t count = d >= position ? d - position : 0;
            token = text.substr(size_t(from), size_t(count));
            position = d + 1;
            return true;
        }
    }
    if (from >= length)
        return false;
    token = text.substr(size_t(from));
    position = length + 1;
    return true;
}

} // namespace Core
