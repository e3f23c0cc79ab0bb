#include "core/CoreStrings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace Core {

const char kShorteningListWithUmlauts[] = " aeiou\xE4\xFC\xF6";
const char kShorteningList[] = " aeiou";
const char kVowelSet[] = "aeiou\xE4\xFC\xF6";

namespace {

// A replacement run that keeps finding new occurrences is stopped once the text grows past this many bytes or
// after this many replacements, so that no pair of texts can make replaceAll run away.
constexpr size_t kMaxReplaceLength = size_t(1) << 24;
constexpr size_t kMaxReplaceSteps = size_t(1) << 24;

// True when a text of this length needs no further shortening. maxLength is compared as an unsigned number,
// so a negative maxLength counts every length as short enough.
bool shortEnough(size_t length, int64_t maxLength)
{
    return uint64_t(length) <= uint64_t(maxLength);
}

// The removal walk over set; with limited, it stops as soon as the text is at most maxLength bytes long.
void removalWalk(std::string& text, const char* set, bool limited, int64_t maxLength)
{
    if (text.empty())
        return;
    const size_t setLength = std::strlen(set);
    for (size_t p = 0; p < text.size(); ++p) {
        for (size_t k = 0; k < setLength; ++k) {
            if (limited && shortEnough(text.size(), maxLength))
                return;
            if (p >= text.size())
                break;
            if (text[p] == set[k])
                text.erase(p, 1);
        }
    }
}

void writeBack(char* text, const std::string& result)
{
    std::memcpy(text, result.c_str(), result.size() + 1);
}

} // namespace

// ---- Formatting ---------------------------------------------------------------------------------------------

std::string formatStringV(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    char buffer[kFormatBufferSize];
    // vsnprintf cuts the text at kFormatBufferSize - 1 bytes and always terminates it.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0)
        return std::string();
    return std::string(buffer);
}

std::string formatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = formatStringV(format, args);
    va_end(args);
    return result;
}

void appendFormatV(std::string& target, const char* format, va_list args)
{
    const std::string text = formatStringV(format, args);
    if (!text.empty())
        target += text;
}

void appendFormat(std::string& target, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    appendFormatV(target, format, args);
    va_end(args);
}

std::string formatToString(const char* format, ...)
{
    if (format == nullptr)
        return std::string();
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 1) {
        va_end(args);
        return std::string(format);
    }
    std::vector<char> buffer(size_t(length) + 2, '\0');
    std::vsnprintf(buffer.data(), size_t(length) + 1, format, args);
    va_end(args);
    return std::string(buffer.data());
}

// ---- Copies and tests ---------------------------------------------------------------------------------------

void addString(std::vector<std::string>& list, const char* text)
{
    list.emplace_back(text);
}

std::string copyString(std::string text)
{
    return std::string(text.c_str());
}

bool stringEquals(const std::string& text, const char* other)
{
    return std::strcmp(text.c_str(), other) == 0;
}

bool stringsEqual(const std::string& a, const std::string& b)
{
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

bool containsText(const std::string& text, const char* find)
{
    return text.find(find) != std::string::npos;
}

bool endsWithChar(const std::string& text, char c)
{
    return !text.empty() && text.back() == c;
}

// ---- Case conversion ----------------------------------------------------------------------------------------

void toUpperCase(std::string& text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
}

void toLowerCase(std::string& text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
}

std::string toUpperCopy(const std::string& text)
{
    std::string copy = text;
    toUpperCase(copy);
    return copy;
}

std::string toLowerCopy(const std::string& text)
{
    std::string copy = text;
    toLowerCase(copy);
    return copy;
}

std::string upperCaseAndCopy(std::string& text)
{
    toUpperCase(text);
    return text;
}

std::string lowerCaseAndCopy(std::string& text)
{
    toLowerCase(text);
    return text;
}

// ---- Removal and replacement --------------------------------------------------------------------------------

void replaceChar(std::string& text, char find, char replacement)
{
    std::replace(text.begin(), text.end(), find, replacement);
}

void removeChar(std::string& text, char c)
{
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

void removeVowels(std::string& text)
{
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c != '\0' && std::strchr(kVowelSet, c) != nullptr; }),
               text.end());
}

void removeChars(std::string& text, const char* set)
{
    removalWalk(text, set, false, 0);
}

void removeCharsFromText(char* text, const char* set)
{
    if (text == nullptr)
        return;
    std::string copy(text);
    removalWalk(copy, set, false, 0);
    writeBack(text, copy);
}

void shortenString(std::string& text, int maxLength)
{
    removalWalk(text, kShorteningListWithUmlauts, true, int64_t(maxLength));
}

void shortenText(char* text, int maxLength)
{
    if (text == nullptr)
        return;
    std::string copy(text);
    removalWalk(copy, kShorteningList, true, int64_t(maxLength));
    writeBack(text, copy);
}

void replaceAll(std::string& text, const char* find, const char* replacement)
{
    const size_t findLength = std::strlen(find);
    if (findLength == 0 || std::strcmp(find, replacement) == 0)
        return;
    const size_t replacementLength = std::strlen(replacement);

    if (std::strstr(replacement, find) != nullptr) {
        // Searching the inserted text again would find find forever: one pass from left to right.
        size_t pos = text.find(find, 0, findLength);
        while (pos != std::string::npos) {
            text.replace(pos, findLength, replacement, replacementLength);
            pos = text.find(find, pos + replacementLength, findLength);
        }
        return;
    }

    // The first occurrence after each replacement is searched for from the start. Nothing before the replaced
    // position matched before, so a new occurrence must overlap the inserted text: the search can resume at
    // findLength - 1 bytes before it and finds the same occurrence.
    size_t from = 0;
    for (size_t steps = 0; steps < kMaxReplaceSteps && text.size() <= kMaxReplaceLength; ++steps) {
        const size_t pos = text.find(find, from, findLength);
        if (pos == std::string::npos)
            return;
        text.replace(pos, findLength, replacement, replacementLength);
        from = pos + 1 > findLength ? pos + 1 - findLength : 0;
    }
}

void replaceAllInText(char* text, const char* find, const char* replacement, int size)
{
    if (text == nullptr || std::strcmp(find, replacement) == 0)
        return;
    std::string copy(text);
    if (size >= 0)
        std::memset(text, 0, size_t(size));
    else
        std::memset(text, 0, copy.size() + 1);

    replaceAll(copy, find, replacement);

    if (size < 0) {
        writeBack(text, copy);
    } else if (size > 0) {
        const size_t length = std::min(copy.size(), size_t(size) - 1);
        std::memcpy(text, copy.data(), length);
        text[length] = '\0';
    }
}

} // namespace Core
