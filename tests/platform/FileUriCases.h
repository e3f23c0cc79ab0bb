// One file URI at a time, well formed and hostile, with the local path each names (or none): the table both
// readers of file URIs run, the file dialog's answers from the portal and the file lists dragged onto our windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace PlatformTest {

struct FileUriCase {
    std::string what;
    std::string uri;
    std::optional<std::string> path; // none: the URI names no local file
};

// The cases for a machine named hostName (empty: a machine without a name, whose own-host case is left out).
inline std::vector<FileUriCase> fileUriCases(const std::string& hostName)
{
    std::vector<FileUriCase> cases = {
        {"escapes decoded", "file:///a%20b", "/a b"},
        {"an escaped separator", "file:///c%2Fd", "/c/d"},
        {"escaped UTF-8", "file:///tmp/B%C3%A4ss.wav", "/tmp/B\xC3\xA4ss.wav"},
        {"localhost in any case", "File://LocalHost/b", "/b"},
        {"the scheme in capitals", "FILE:///c", "/c"},
        {"no authority", "file:/e", "/e"},
        {"another machine", "file://another-host.invalid/a", std::nullopt},
        {"a web address", "https://example.org/a", std::nullopt},
        {"a network share", "smb://server/share/a", std::nullopt},
        {"a decoded NUL", "file:///a%00b", std::nullopt},
        {"an escape cut short", "file:///a%2", std::nullopt},
        {"a '%' at the end", "file:///a%", std::nullopt},
        {"an escape that is not hex", "file:///a%g0", std::nullopt},
        {"no path", "file://", std::nullopt},
        {"the scheme alone", "file:", std::nullopt},
        {"a host without a path", "file://localhost", std::nullopt},
        {"a relative path", "file:a", std::nullopt},
    };
    if (!hostName.empty()) {
        std::string upper = hostName;
        for (char& c : upper)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        cases.push_back({"this machine, in capitals", "file://" + upper + "/d", "/d"});
    }
    return cases;
}

} // namespace PlatformTest
