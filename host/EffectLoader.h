// Creates the effect in the way the command line asks for. Only the in-process effect exists so far; the loaders
// of the built plug-in library (VST 2.4 and VST 3) will sit behind the same call.
#pragma once

#include "host/CommandLine.h"
#include "host/IHostedEffect.h"

#include <functional>
#include <memory>
#include <string>

namespace Host {

using EffectLoader = std::function<std::unique_ptr<IHostedEffect>(EffectFormat format, std::string& error)>;

// [main thread] The OXR multiband compressor in the given format; null with a message when that format cannot be
// loaded.
std::unique_ptr<IHostedEffect> loadEffect(EffectFormat format, std::string& error);

} // namespace Host
