// The effect linked into the host: a Norix::NorixOS driven directly, the way a host-format adapter drives it. A
// preset reaches the effect as the program chunk of its file, which the effect itself accepts or refuses.
#pragma once

#include "framework/CProcessContext.h"
#include "host/CHostCallback.h"
#include "host/IHostedEffect.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Norix {
class NorixOS;
}

namespace Host {

// What the host must know of an in-process effect beyond Norix::NorixOS.
struct InProcessTraits {
    int32_t uniqueId = 0; // four-character id that its preset files carry
};

class CInProcessEffect : public IHostedEffect {
public:
    using Factory = std::function<std::unique_ptr<Norix::NorixOS>(Norix::NorixCallback*)>;

    // [main thread] Creates the effect with the host's callback.
    CInProcessEffect(const Factory& create, const InProcessTraits& traits);
    ~CInProcessEffect() override;

    bool prepare(double sampleRate, int maxBlockFrames, std::string& error) override;
    int latencySamples() override;
    const char* interfaceName() const override { return "in-process"; }
    int parameterCount() override;
    bool parameterInfo(int index, ParameterInfo& info) override;
    bool setParameter(int index, float plainValue) override;
    bool loadPreset(const std::string& path, std::string& error) override;
    void reset() override;
    void process(float* const* inputs, float* const* outputs, int frames,
                 const HostTransport& transport) noexcept override;
    int bandCount() noexcept override { return 0; }
    BandGains bandGains(int) noexcept override { return {}; }

protected:
    Norix::NorixOS& plugin() { return *plugin_; }

private:
    CHostCallback callback_; // outlives the plug-in
    std::unique_ptr<Norix::NorixOS> plugin_;
    InProcessTraits traits_;
    double sampleRate_ = 44100.0;
    int maxBlock_ = 0;
    Norix::CProcessContext context_; // the audio thread's, reused from call to call
};

} // namespace Host
