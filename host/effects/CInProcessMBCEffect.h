// The OXR multiband compressor (CMBCPlugin) linked into the host, with its per-band gain readings. No editor
// factory is registered in the host, so the effect runs with its editor closed.
#pragma once

#include "host/effects/CInProcessEffect.h"
#include "host/parameters/ProductParameters.h"

class CMBCPlugin;

namespace Host {

class CInProcessMBCEffect : public CInProcessEffect {
public:
    // The effect's four-character unique id 'OXRB', carried by its preset files.
    static constexpr int32_t kUniqueId = kProductUniqueId;

    CInProcessMBCEffect();

    // The effect's own properties, with the split frequencies marked as kept apart.
    bool parameterInfo(int index, ParameterInfo& info) override;

    int bandCount() noexcept override;
    BandGains bandGains(int band) noexcept override;
    // Through the effect's own band preset loading, as its editor does.
    bool loadBandPreset(const std::string& path, int band, std::string& error) override;

    // [main thread] The effect itself, for what has no parameter (the DPC patterns' steps).
    CMBCPlugin& effect();
};

} // namespace Host
