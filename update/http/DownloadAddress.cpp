/*
 * Checks and splits address texts before they become a host, a port, a request target or a file
 * name. splitDownloadAddress uses most of the rest: splitAuthority reads host and port,
 * makeRequestTarget escapes the path, and the last path segment goes through decodePercentEscapes
 * into makeSafeFileName. No function keeps state between calls, and unusable input shows as a
 * false or empty result that callers must test before they use the outputs. A refused file name
 * does not refuse the address; it only leaves the name empty.
 */
#include "update/http/DownloadAddress.h"

#include <cstring>
#include <strings.h>

namespace Orvel {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isFileNameCharacter(char c)
{
    return isLetterOrDigit(c) || c == ' ' || c == '.' || c == '-' || c == '_' || c == '+' || c == '(' || c == ')';
}

bool endsWithNoCase(const char* text, size_t length, const char* suffix)
{
    const size_t suffixLength = strlen(suffix);
    if (length < suffixLength)
        return false;
    // Counts back from length, not from the terminator, because makeSafeFileName may pass a text
    // whose closing quote still follows.
    return strncasecmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// text with its %XX escapes decoded; false when an escape stands for a byte that separates folders or ends a
// text ('/', '\\', 0). Other '%' are kept as they are.
bool decodePercentEscapes(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a cut-off "%4" at the end stays literal, as
        // "%zz" does.
        const int high = i + 2 < text.size() && text[i] == '%' ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low < 0) {
            out.push_back(text[i]);
            continue;
        }
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '/' || byte == '\\' || byte == '\0')
            return false;
        out.push_back(byte);
        // Steps over the two digits so that decoded output is not decoded again: "%2541" yields
        // "%41", not "A".
        i += 2;
    }
    return true;
}

bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Reads "host[:port]" from [begin, end).
bool splitAuthority(const char* begin, const char* end, int defaultPort, std::string& host, int& port)
{
    const char* colon = static_cast<const char*>(memchr(begin, ':', static_cast<size_t>(end - begin)));
    const char* hostEnd = colon ? colon : end;
    const size_t hostLength = static_cast<size_t>(hostEnd - begin);
    if (hostLength == 0 || hostLength > kMaxHostLength)
        return false;
    for (const char* c = begin; c < hostEnd; ++c) {
        if (!isHostCharacter(*c))
            return false;
    }
    port = defaultPort;
    if (colon != nullptr) {
        const char* digits = colon + 1;
        // At most five digits keep value at 99999 or below, so it cannot overflow before the range
        // check; "00080" still reads as 80.
        if (digits == end || end - digits > 5)
            return false;
        long value = 0;
        for (const char* c = digits; c < end; ++c) {
            if (*c < '0' || *c > '9')
                return false;
            value = value * 10 + (*c - '0');
        }
        if (value < 1 || value > 65535)
            return false;
        port = static_cast<int>(value);
    }
    // Covers a defaultPort out of range, which the digit loop never saw.
    if (port < 1 || port > 65535)
        return false;
    host.assign(begin, hostLength);
    return true;
}

} // namespace

bool isValidHostName(const char* host)
{
    if (host == nullptr)
        return false;
    const size_t length = strlen(host);
    if (length == 0 || length > kMaxHostLength)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (!isHostCharacter(host[i]))
            return false;
    }
    return true;
}

bool makeSafeFileName(const char* name, std::string& out)
{
    out.clear();
    if (name == nullptr)
        return false;
    const char* base = name;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\')
            base = c + 1;
    }
    size_t length = strlen(base);
    // The folder part is already gone, so a quoted name after a '/' still loses its quotes here.
    // Requiring two characters keeps a lone quote from counting as both ends, which would wrap
    // length below zero.
    if (length >= 2 && base[0] == '"' && base[length - 1] == '"') {
        ++base;
        length -= 2;
    }
    if (length == 0 || length > kMaxFileNameLength)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (!isFileNameCharacter(base[i]))
            return false;
    }
    if (base[0] == '.' || base[0] == ' ' || base[length - 1] == ' ')
        return false;
    if (endsWithNoCase(base, length, ".desktop") || endsWithNoCase(base, length, ".kdelnk"))
        return false;
    out.assign(base, length);
    return true;
}

bool makeRequestTarget(const char* path, size_t maxLength, std::string& target)
{
    target.clear();
    if (path == nullptr)
        return false;
    while (*path == '/')
        ++path;
    static const char kHex[] = "0123456789ABCDEF";
    target.push_back('/');
    for (const char* c = path; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (isControl(byte))
            return false;
        // Byte 0xE9 becomes the three characters "%E9". A '%' already in the path passes
        // unchanged, so existing escapes are not escaped twice.
        if (byte == ' ') {
            target += "%20";
        } else if (byte > 0x7E) {
            target.push_back('%');
            target.push_back(kHex[byte >> 4]);
            target.push_back(kHex[byte & 15]);
        } else {
            target.push_back(static_cast<char>(byte));
        }
        // Ends the work soon after the limit is passed, however long path is; the test after the
        // loop covers an empty path, whose target is just "/".
        if (target.size() > maxLength)
            return false;
    }
    return target.size() <= maxLength;
}

bool splitServerAddress(const char* setting, int defaultPort, std::string& host, int& port)
{
    if (setting == nullptr)
        return false;
    return splitAuthority(setting, setting + strlen(setting), defaultPort, host, port);
}

bool splitDownloadAddress(const char* address, int defaultPort, DownloadAddress& out)
{
    if (address == nullptr)
        return false;
    if (strncmp(address, "http://", 7) == 0)
        address += 7;
    const char* end = address + strlen(address);
    const char* slash = strchr(address, '/');
    const char* authorityEnd = slash ? slash : end;
    if (!splitAuthority(address, authorityEnd, defaultPort, out.host, out.port))
        return false;

    std::string path(authorityEnd, end);
    const size_t fragment = path.find('#');
    if (fragment != std::string::npos)
        path.erase(fragment);
    // Measured without the fragment and before escaping. The first byte is '/', so 255 bytes grow
    // to at most 1 + 254 * 3 = 763 characters, within the target limit.
    if (path.size() > kMaxPathLength)
        return false;
    if (!makeRequestTarget(path.c_str(), kMaxRequestTargetLength, out.target))
        return false;

    // The file name: the last segment of the path proper (before the query).
    std::string pathOnly = path.substr(0, path.find('?'));
    // For "/dl/a%2B1.exe?f=x/y" the query is already cut, so its '/' does not count; the segment
    // is "a%2B1.exe" and decodes to "a+1.exe". Decoding comes before the name check so that the
    // check sees the final characters.
    const size_t lastSlash = pathOnly.find_last_of('/');
    const std::string segment = lastSlash == std::string::npos ? std::string() : pathOnly.substr(lastSlash + 1);
    std::string decoded;
    if (decodePercentEscapes(segment, decoded))
        makeSafeFileName(decoded.c_str(), out.fileName);
    else
        out.fileName.clear();
    return true;
}

std::string addressScheme(const char* address)
{
    if (address == nullptr || !((*address >= 'a' && *address <= 'z') || (*address >= 'A' && *address <= 'Z')))
        return std::string();
    size_t length = 1;
    while (isLetterOrDigit(address[length]) || address[length] == '+' || address[length] == '-' ||
           address[length] == '.')
        ++length;
    // The character after ':' is read only when the ':' is there, so an address that ends at
    // length is not read past its terminator.
    if (address[length] != ':' || (address[length + 1] >= '0' && address[length + 1] <= '9') ||
        length > kMaxSchemeLength)
        return std::string();
    return std::string(address, length);
}

} // namespace Orvel
