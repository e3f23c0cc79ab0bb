// The per-user preset folder of a product: the registry value "PresetFolder" under the product's key of the
// maker "BRACKMOOR". Neither function creates the folder on disk; callers do that when they need it.
#pragma once

#include <string>

namespace Norix {

// [any thread] Fills *out with the preset folder of product and returns out (null for a null out):
// the current user's value; else the machine-wide value, which is then copied to the current user; else
// defaultFolder, which is then stored for the current user. A null defaultFolder stands for the shared program
// files folder followed by "Brackmoor/" and product (no trailing '/'); when that folder cannot be found, the
// default is empty and nothing is stored. A stored value that cannot be read (too long, unreadable store) is
// kept as it is and the default is returned. The text comes back unchanged ('%' included).
std::string* readPresetFolder(std::string* out, const char* product, const char* defaultFolder);

// [any thread] The preset folder stored for product (the current user's value, else the machine-wide one) into
// *out, without storing anything; false (and *out empty) when neither is stored.
bool findPresetFolder(std::string* out, const char* product);

// [any thread] Stores folder, unchanged, as the preset folder of product in the current user's hive. 1 when it
// was stored; 0 when nothing was stored (empty or null folder, a folder longer than a registry text holds, a
// store that cannot be written), and then the stored value stays as it was.
int writePresetFolder(const char* product, const char* folder);

}  // namespace Norix
