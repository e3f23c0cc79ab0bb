// File URIs, as other programs name local files to us: the file-chooser portal answers with them, and a file
// manager drags them ("text/uri-list"). One set of rules serves both, so a path means the same wherever it came
// from.
//
// A file URI names a local file when it is "file:///p", "file://localhost/p", "file://<this machine>/p" or
// "file:/p" (scheme and host in any letter case) and its percent escapes decode to an absolute path without a NUL
// byte. Anything else is not a local file: another scheme, another machine's host, a broken escape ('%' not
// followed by two hex digits), a decoded NUL, a relative path or none at all. Nothing is guessed: a broken URI is
// refused, never kept as it stands.
#pragma once

#include <cstddef>
#include <string>

// The local path uri (size bytes, not NUL-terminated) names, for a machine named hostName (empty: only
// "localhost" and the empty host are this machine). False, with path untouched, when uri names no local file.
bool plat_file_uri_path(const char* uri, size_t size, const std::string& hostName, std::string& path);
// This machine's name as a file URI's host gives it (the system's host name); empty when the system has none.
std::string plat_file_uri_host_name();
