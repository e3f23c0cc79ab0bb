// The effect loaded from the built plug-in library through its VST 2.4 entry point, as the command-line host sees
// it. VST 2.4 publishes only the host-visible parameters, by index, with normalized values: the effect's parameter
// table (ProductParameters.h) gives each index its key, name and plain range, and plain values are sent as the
// normalized values that land on them (a split frequency's on its fixed span, as the effect maps it). The other
// rows are listed, but cannot be set.
#pragma once

#include "host/common/IHostedEffect.h"
#include "host/effects/Vst2Loader.h"

#include <memory>
#include <string>

namespace Host {

class CVst2HostedEffect : public IHostedEffect {
public:
    // [main thread] Takes over a loaded plug-in.
    explicit CVst2HostedEffect(std::unique_ptr<Vst2Plugin> plugin);

    bool prepare(double sampleRate, int maxBlockFrames, std::string& error) override;
    int latencySamples() override;
    const char* interfaceName() const override { return "VST 2.4"; }
    int parameterCount() override;
    bool parameterInfo(int index, ParameterInfo& info) override;
    bool setParameter(int index, float plainValue) override;
    bool loadPreset(const std::string& path, std::string& error) override;
    void reset() override;
    void process(float* const* inputs, float* const* outputs, int frames,
                 const HostTransport& transport) noexcept override;
    int bandCount() noexcept override { return 0; }
    BandGains bandGains(int) noexcept override { return {}; }
    // Through the effect's state: the band preset is put into it (BandPresets.h) and the state set again.
    bool loadBandPreset(const std::string& path, int band, std::string& error) override;

    Vst2Plugin& plugin() { return *plugin_; }

private:
    std::unique_ptr<Vst2Plugin> plugin_;
    double sampleRate_ = 44100.0;
};

// [main thread] Loads the library at path as a VST 2.4 plug-in; null with a message when it cannot, or when it is
// not the OXR multiband compressor with the parameters this program knows.
std::unique_ptr<IHostedEffect> loadVst2Effect(const std::string& path, std::string& error);


} // namespace Host
