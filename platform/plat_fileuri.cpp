/*
 * Turns a file URI into a local path in one forward pass: match the scheme, check an optional host
 * against this machine, then percent-decode the rest. The decoded text is built in a local string
 * and moved to the caller only at the end, so a refusal at any step leaves path untouched. The
 * parser takes the machine's name as a parameter, and plat_file_uri_host_name can supply it.
 */
#include "platform/plat_fileuri.h"

#include <unistd.h>

#include <utility>

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const char* a, size_t aSize, const std::string& b)
{
    if (aSize != b.size())
        return false;
    for (size_t i = 0; i < aSize; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool plat_file_uri_path(const char* uri, size_t size, const std::string& hostName, std::string& path)
{
    if (uri == nullptr || size < 6 || !sameIgnoringCase(uri, 5, "file:"))
        return false;
    size_t i = 5;
    if (size - i >= 2 && uri[i] == '/' && uri[i + 1] == '/') {
        const size_t hostStart = i + 2;
        size_t hostEnd = hostStart;
        while (hostEnd < size && uri[hostEnd] != '/')
            ++hostEnd;
        if (hostEnd == size)
            return false; // a host and no path
        const size_t hostSize = hostEnd - hostStart;
        if (hostSize != 0 && !sameIgnoringCase(uri + hostStart, hostSize, "localhost") &&
            (hostName.empty() || !sameIgnoringCase(uri + hostStart, hostSize, hostName)))
            return false; // a file of another machine
        i = hostEnd;
    } else if (uri[i] != '/') {
        return false;
    }
    std::string decoded;
    decoded.reserve(size - i);
    for (; i < size; ++i) {
        char c = uri[i];
        if (c == '%') {
            // Both digits must lie within size, since no terminator guards the reads below.
            if (size - i < 3)
                return false;
            const int high = hexDigit(uri[i + 1]);
            const int low = hexDigit(uri[i + 2]);
            if (high < 0 || low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Tested after decoding, so a raw NUL and "%00" are both refused.
        if (c == '\0')
            return false;
        decoded += c;
    }
    path = std::move(decoded);
    return true;
}

std::string plat_file_uri_host_name()
{
    // The last zero byte is kept from gethostname, so even a cut name ends.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}
