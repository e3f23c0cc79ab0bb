// The render loop: streams audio through the effect block by block with a steady, playing transport, follows the
// band gain readings, and collects the output aligned with the input (the reported latency is taken off the
// front and the tail is rendered from silence).
//
//     CRenderer renderer;
//     if (renderer.prepare(effect, input, settings, effect.latencySamples(), error))
//         renderer.run();
//     writeWavFile(path, renderer.output(), error);
#pragma once

#include "host/AudioBuffer.h"
#include "host/CBandGainTracker.h"
#include "host/IHostedEffect.h"

#include <string>
#include <vector>

namespace Host {

struct RenderSettings {
    int blockFrames = 512; // the block size the effect was prepared with
    double tempo = 120.0;  // beats per minute
};

class CRenderer {
public:
    // [main thread] Sets up a render of input (mono is fed to both inputs) through a prepared effect: the output
    // is stereo, as long as the input and at its rate. Allocates everything the loop needs.
    bool prepare(IHostedEffect& effect, const AudioBuffer& input, const RenderSettings& settings, int latency,
                 std::string& error);
    // [audio thread] Renders the next block; false once everything is rendered. Allocates nothing.
    bool renderBlock() noexcept;
    // [main thread] Renders what is left.
    void run() noexcept;

    const AudioBuffer& output() const { return output_; }
    const CBandGainTracker& bandGains() const { return gains_; }

private:
    IHostedEffect* effect_ = nullptr;
    const AudioBuffer* input_ = nullptr;
    RenderSettings settings_;
    int latency_ = 0;
    long position_ = 0; // frames processed so far
    long total_ = 0;    // input frames plus the latency
    std::vector<float> in_[2];
    std::vector<float> out_[2];
    AudioBuffer output_;
    CBandGainTracker gains_;
};

} // namespace Host
