// The effect loaded from the built VST 3 bundle through the module's entry points, as the command-line host sees
// it. Its parameters are the controller's (the program-change parameter left out), with the plain values of the
// controller's own conversion; settings reach the effect as parameter changes of the next block, as a host's
// automation does. VST 3 shows titles only: when the titles are those of the product's parameter table, each
// parameter is offered under the key of its table row (as the in-process effect offers it), else under its title.
#pragma once

#include "host/IHostedEffect.h"
#include "host/Vst3Loader.h"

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
    int parameterCount() override;
    bool parameterInfo(int index, ParameterInfo& info) override;
    bool setParameter(int index, float plainValue) override;
    bool loadPreset(const std::string& path, std::string& error) override;
    void reset() override;
    void process(float* const* inputs, float* const* outputs, int frames,
                 const HostTransport& transport) noexcept override;
    int bandCount() noexcept override { return 0; }
    BandGains bandGains(int) noexcept override { return {}; }

    Vst3Plugin& plugin() { return *plugin_; }

private:
    struct Pending {
        Steinberg::Vst::ParamID id;
        double normalized;
    };

    std::unique_ptr<Vst3Module> module_; // outlives the plug-in
    std::unique_ptr<Vst3Plugin> plugin_;
    std::vector<Steinberg::Vst::ParamID> ids_; // the parameters offered, in the controller's order
    std::vector<std::string> titles_;
    std::vector<std::string> keys_;
    std::vector<Pending> pending_;             // settings not yet delivered (room reserved)
    Vst3ParameterChanges changes_;
    double sampleRate_ = 44100.0;
    bool running_ = false;
};

// [main thread] Loads the bundle (or library) at path, creates its first class and initializes it; null with a
// message when it cannot.
std::unique_ptr<IHostedEffect> loadVst3Effect(const std::string& path, std::string& error);

// [main thread] Where the build puts the VST 3 bundle, seen from this program:
// <build>/plugin/OXRMultibandCompressor.vst3 beside <build>/host/.
std::string builtVst3BundlePath();

} // namespace Host
