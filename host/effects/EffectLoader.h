// Creates the effect in the way the command line asks for: linked in, or the plug-in library loaded through its
// VST 3 or VST 2.4 entry points.
#pragma once

#include "host/common/EffectFormat.h"
#include "host/common/IHostedEffect.h"

#include <functional>
#include <memory>
#include <string>

namespace Host {

// plugin: the library or bundle given with --plugin, or empty.
using EffectLoader =
    std::function<std::unique_ptr<IHostedEffect>(EffectFormat format, const std::string& plugin, std::string& error)>;

// [main thread] The OXR multiband compressor in the given format, from the given plug-in or the one found where
// it is built or installed (PluginLocator.h); null with a message when it cannot be found or loaded.
std::unique_ptr<IHostedEffect> loadEffect(EffectFormat format, const std::string& plugin, std::string& error);

} // namespace Host
