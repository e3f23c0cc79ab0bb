/*
 * Chooses between an effect built in process and a plug-in library, whose path is settled first
 * and then handed to the loader of its format.
 */
#include "host/EffectLoader.h"

#include "host/CInProcessMBCEffect.h"
#include "host/PluginLocator.h"
#include "host/Vst2HostedEffect.h"
#include "host/Vst3HostedEffect.h"

namespace Host {

std::unique_ptr<IHostedEffect> loadEffect(EffectFormat format, const std::string& plugin, std::string& error)
{
    // Neither plugin nor error is used here.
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
