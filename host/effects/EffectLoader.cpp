/*
 * Picks the implementation of IHostedEffect for a format; the two library formats first have their
 * path resolved by locatePlugin.
 */
#include "host/effects/EffectLoader.h"

#include "host/effects/CInProcessMBCEffect.h"
#include "host/effects/PluginLocator.h"
#include "host/effects/Vst2HostedEffect.h"
#include "host/effects/Vst3HostedEffect.h"

namespace Host {

std::unique_ptr<IHostedEffect> loadEffect(EffectFormat format, const std::string& plugin, std::string& error)
{
    // The linked-in effect needs no file, so the plugin argument is ignored and error is left
    // untouched.
    if (format == EffectFormat::InProcess)
        return std::make_unique<CInProcessMBCEffect>();
    std::string path;
    if (!locatePlugin(format, plugin, path, error))
        return nullptr;
    if (format == EffectFormat::Vst2)
        return loadVst2Effect(path, error);
    return loadVst3Effect(path, error);
}

} // namespace Host
