// The titles hosts show for the effect's parameters. The four bands' rows share their names ("Threshold" four
// times), so a band row's title names its band first: "Band 2 Threshold". Every host-visible parameter thus has a
// title of its own, at most kMBCTitleLength characters long.
#pragma once

#include <cstddef>

constexpr size_t kMBCTitleLength = 31;

// [any thread] The title of parameter id (0 to 103) into out, cut to capacity - 1 bytes and terminated; an empty
// text for other ids.
void copyMBCParameterTitle(int id, char* out, size_t capacity);
