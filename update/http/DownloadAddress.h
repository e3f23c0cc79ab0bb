// Server-chosen texts made safe before they reach a request line or the file system: the update server's
// address setting, the installer's download address, request targets and file names.
//
// Everything here refuses what it cannot use as it is (too long, control characters, names that would leave
// their folder) rather than cutting it.
#pragma once

#include <cstddef>
#include <string>

namespace Orvel {

// Longest host name, request path (as it appears in an address, before escaping) and file name accepted.
constexpr size_t kMaxHostLength = 255;
constexpr size_t kMaxPathLength = 255;
constexpr size_t kMaxFileNameLength = 255;
// Longest request target (after escaping) of the update check and of the older update client.
constexpr size_t kMaxRequestTargetLength = 1023;

// The parts of an installer's download address.
struct DownloadAddress {
    std::string host;     // host name or IPv4 address
    int port = 80;
    std::string target;   // request target: one leading '/', blanks as %20
    std::string fileName; // the last path segment (query and fragment dropped), decoded and made safe; may be empty
};

// [any thread] Splits "[http://]host[:port][/path]" (the update check has already removed "http://"). The host is
// every character before the first '/': letters, digits, '.', '-' and '_' only, 1 to kMaxHostLength of them,
// optionally followed by ':' and a port of 1 to 65535 (defaultPort otherwise). The path (at most
// kMaxPathLength characters, no control characters) becomes the request target with one leading '/' (also
// when the address has none or several); a fragment ("#...") is not sent. fileName is the path's last segment
// before any '?', its %XX escapes decoded ("My%20Setup.exe" is "My Setup.exe"), through makeSafeFileName; empty
// when it is refused (also when an escape stands for '/' or '\\'). False, with out unspecified, when the address
// cannot be used.
bool splitDownloadAddress(const char* address, int defaultPort, DownloadAddress& out);

// [any thread] The scheme an address begins with: letters, digits, '+', '-' and '.' after a first letter, then a
// ':' that no digit follows (so "host:8080/x" has none). "https://h/x" gives "https"; an address without one
// gives "". Schemes longer than kMaxSchemeLength characters are given as "" too.
constexpr size_t kMaxSchemeLength = 16;
std::string addressScheme(const char* address);

// [any thread] Splits a server setting "host" or "host:port" with the host rules above. False for an empty or
// invalid setting.
bool splitServerAddress(const char* setting, int defaultPort, std::string& host, int& port);

// [any thread] True for a host name of 1 to kMaxHostLength letters, digits, '.', '-' and '_'.
bool isValidHostName(const char* host);

// [any thread] The request target for a path: exactly one leading '/' (leading slashes of path are dropped and
// one is written), every blank written as %20, bytes above 0x7E as %XX. False (target unspecified) when path is
// null, holds a control character, or the target would exceed maxLength characters.
bool makeRequestTarget(const char* path, size_t maxLength, std::string& target);

// [any thread] A file name that may be written to the user's desktop: name without any folder part (after the
// last '/' or '\\') and without surrounding double quotes, when what is left
//  - has 1 to kMaxFileNameLength characters, all of them ASCII letters, digits, blanks and ". - _ + ( )",
//    neither beginning nor ending with a blank;
//  - does not begin with '.' (hidden files, "." and "..", the shell's start-up files);
//  - does not end with ".desktop" or ".kdelnk" in any case (launchers that a desktop runs when they are
//    clicked).
// False (out empty) otherwise.
bool makeSafeFileName(const char* name, std::string& out);

} // namespace Orvel
