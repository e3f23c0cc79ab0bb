// The file of the module (shared library or program) that holds this code.
#pragma once

#include <cstddef>

// [any thread] The absolute path of the module's file, found when the module was loaded (so a relative name
// given to the loader still resolves against the folder that was current then). False (out empty) when it is
// unknown or does not fit in capacity bytes.
bool plat_module_path(char* out, size_t capacity);
