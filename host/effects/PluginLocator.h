// Where the plug-in is found: the path given with --plugin, else the first place it is built or installed.
// Looked for, in order, for VST 3 (<name>.vst3 bundles) and VST 2.4 (<name>.so):
//   <this program's folder>/../plugin       the build tree (build/<dir>/host/oxr-render)
//   <this program's folder>/../lib/vst3     an installation under a prefix (<prefix>/bin/oxr-render),
//                          /../lib/vst      system-wide
//   ~/.vst3, ~/.vst                         a per-user installation
//   /usr/local/lib/vst3, /usr/local/lib/vst, /usr/lib/vst3, /usr/lib/vst
#pragma once

#include "host/common/EffectFormat.h"

#include <string>
#include <vector>

namespace Host {

// [main thread] The places the plug-in of the format (vst2 or vst3) is looked for, in order.
std::vector<std::string> pluginSearchPaths(EffectFormat format);

// [main thread] The plug-in to load for the format. A given path must exist; a VST 3 bundle given for vst2 gives
// the library inside it (one library serves both interfaces). Without one, the first search path that exists.
// False with a message (the places searched) when there is none.
bool locatePlugin(EffectFormat format, const std::string& given, std::string& path, std::string& error);

} // namespace Host
