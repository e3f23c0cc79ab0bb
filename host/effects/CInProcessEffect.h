// The effect linked into the host: a Norix::NorixOS driven the way the host-format adapters drive it. Blocks run
// through the framework's block runner (the change queue, sub-blocks, the transport's advance, the guard that
// silences a non-finite output channel and resets the effect), and a preset reaches the effect as the program chunk
// of its file, which the effect itself accepts or refuses.
#pragma once

#include "framework/CBlockRunner.h"
#include "host/common/IHostedEffect.h"
#include "host/effects/CHostCallback.h"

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

class CInProcessEffect : public IHostedEffect, private Norix::IBlockSlices {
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
    // [audio] The block's own channels, from offset on; non-finite input samples are silenced in place.
    void beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept override;

    CHostCallback callback_; // outlives the plug-in
    std::unique_ptr<Norix::NorixOS> plugin_;
    InProcessTraits traits_;
    double sampleRate_ = 44100.0;
    int maxBlock_ = 0;
    // A channel whose output is no longer finite is silenced, as the VST 3 interface does.
    Norix::CBlockRunner runner_{Norix::CBlockRunner::Guard::Channel};
    float* const* blockInputs_ = nullptr;  // the block being processed
    float* const* blockOutputs_ = nullptr;
};

} // namespace Host
