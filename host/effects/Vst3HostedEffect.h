// The effect loaded from the built VST 3 bundle through the module's entry points, as the command-line host sees
// it. VST 3 publishes the host-visible parameters by id (the host index) with normalized values, and titles meant
// for people: the effect's parameter table (ProductParameters.h) gives each id its key, name and plain range, and
// plain values are sent as the normalized values that land on them. The other rows are listed, but cannot be set.
// Settings reach the effect as parameter changes, as a host's automation does.
#pragma once

#include "host/common/IHostedEffect.h"
#include "host/effects/Vst3Loader.h"

#include <memory>
#include <string>
#include <vector>

namespace Host {

class CVst3HostedEffect : public IHostedEffect {
public:
    // [main thread] Takes over a loaded module and its initialized plug-in.
    CVst3HostedEffect(std::unique_ptr<Vst3Module> module, std::unique_ptr<Vst3Plugin> plugin);
    ~CVst3HostedEffect() override;

    bool prepare(double sampleRate, int maxBlockFrames, std::string& error) override;
    int latencySamples() override;
    const char* interfaceName() const override { return "VST 3"; }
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

    Vst3Plugin& plugin() { return *plugin_; }

private:
    struct Pending {
        Steinberg::Vst::ParamID id;
        double normalized;
    };

    std::unique_ptr<Vst3Module> module_; // outlives the plug-in
    std::unique_ptr<Vst3Plugin> plugin_;
    std::vector<Pending> pending_; // settings not yet delivered (room reserved)
    Vst3ParameterChanges changes_;
    double sampleRate_ = 44100.0;
    bool running_ = false;
};

// [main thread] Loads the bundle (or library) at path, creates its first class and initializes it; null with a
// message when it cannot, or when it is not the OXR multiband compressor with the parameters this program knows.
std::unique_ptr<IHostedEffect> loadVst3Effect(const std::string& path, std::string& error);

} // namespace Host
