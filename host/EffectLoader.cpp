#include "host/EffectLoader.h"

#include "host/CInProcessMBCEffect.h"
#include "host/HostMessages.h"
#include "host/Vst2HostedEffect.h"
#include "host/Vst3HostedEffect.h"

namespace Host {

std::unique_ptr<IHostedEffect> loadEffect(EffectFormat format, std::string& error)
{
    if (format == EffectFormat::Vst2)
        return loadVst2Effect(builtPluginPath(), error);
    if (format == EffectFormat::Vst3)
        return loadVst3Effect(builtVst3BundlePath(), error);
    if (format != EffectFormat::InProcess) {
        error = Messages::formatNotAvailable(formatName(format));
        return nullptr;
    }
    return std::make_unique<CInProcessMBCEffect>();
}

} // namespace Host
