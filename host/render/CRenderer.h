// The render loop: streams audio through the effect block by block with a steady, playing transport, follows the
// band gain readings and the input's levels, and hands on the output aligned with the input (the reported
// latency is taken off the front and the tail is rendered from silence, so the output is as long as the input).
// The input comes from a source and the output goes to a sink, block after block, so a render of any length
// keeps no more than a block of audio; a render of audio held in memory has a source and a sink of its own.
//
//     CRenderer renderer;
//     if (!renderer.prepare(effect, reader, writer, settings, effect.latencySamples(), error))
//         return fail(error);
//     while (renderer.renderBlock())
//         showProgress(renderer.position(), renderer.totalFrames());
//     if (renderer.failed())
//         return fail(renderer.error());
#pragma once

#include "host/audio/AudioBuffer.h"
#include "host/audio/Levels.h"
#include "host/audio/RenderStreams.h"
#include "host/common/IHostedEffect.h"
#include "host/render/CBandGainTracker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Host {

struct RenderSettings {
    int blockFrames = 512; // the block size the effect was prepared with
    double tempo = 120.0;  // beats per minute
};

class CRenderer {
public:
    // [main thread] Sets up a render of input held in memory (mono is fed to both inputs) through a prepared
    // effect into output(): stereo, as long as the input and at its rate. Allocates everything the loop needs.
    bool prepare(IHostedEffect& effect, const AudioBuffer& input, const RenderSettings& settings, int latency,
                 std::string& error);
    // [main thread] Sets up a render from source to sink through a prepared effect. Allocates everything the
    // loop needs.
    bool prepare(IHostedEffect& effect, IRenderSource& source, IRenderSink& sink, const RenderSettings& settings,
                 int latency, std::string& error);

    // [main thread] Renders the next block: reads the input, processes it and hands on the output that lines up
    // with the input. False once everything is rendered, or on a failure (failed()). A render of audio held in
    // memory allocates nothing.
    bool renderBlock();
    // [main thread] Renders what is left.
    void run();

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

    // The frames processed so far (input, then tail), and all there are: the input's frames plus the latency, or
    // -1 until the input has ended.
    int64_t position() const { return position_; }
    int64_t totalFrames() const { return total_; }
    // The input's frames read so far, and their levels.
    int64_t inputFrames() const { return inputFrames_; }
    Levels inputLevels() const { return inputLevels_.levels(); }

    // A render of audio held in memory: the output.
    const AudioBuffer& output() const { return output_; }
    const CBandGainTracker& bandGains() const { return gains_; }

private:
    IHostedEffect* effect_ = nullptr;
    IRenderSource* source_ = nullptr;
    IRenderSink* sink_ = nullptr;
    RenderSettings settings_;
    double sampleRate_ = 44100.0;
    int latency_ = 0;
    int64_t position_ = 0;    // frames processed so far
    int64_t total_ = -1;      // input frames plus the latency, once known
    int64_t inputFrames_ = 0; // input frames read so far
    bool inputEnded_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::string error_;
    std::vector<float> in_[2];
    std::vector<float> out_[2];
    std::unique_ptr<CBufferSource> bufferSource_; // a render of audio held in memory
    std::unique_ptr<CBufferSink> bufferSink_;
    AudioBuffer output_;
    CBandGainTracker gains_;
    CLevelMeter inputLevels_;
};

} // namespace Host
