/*
 * Pulls audio from a source, runs it through the effect and pushes the result to a sink, shifted
 * back by the latency. Both prepare() forms end in the streaming one, which resets the render
 * state; renderBlock() then advances one block per call until done_ or failed_ is set, and run()
 * repeats it. The caller's effect, source and sink are held as plain pointers, so they must
 * outlive the render.
 */
#include "host/render/CRenderer.h"

#include "host/common/HostMessages.h"

#include <algorithm>

namespace Host {

bool CRenderer::prepare(IHostedEffect& effect, const AudioBuffer& input, const RenderSettings& settings, int latency,
                        std::string& error)
{
    if (input.channelCount < 1 || input.channelCount > 2) {
        error = Messages::badPrepare(input.sampleRate, settings.blockFrames);
        return false;
    }
    output_.resize(2, input.frames(), input.sampleRate);
    auto source = std::make_unique<CBufferSource>(input);
    auto sink = std::make_unique<CBufferSink>(output_);
    if (!prepare(effect, *source, *sink, settings, latency, error))
        return false;
    // Kept only now, because the streaming prepare() drops the previous pair; moving a unique_ptr
    // leaves the objects where source_ and sink_ point.
    bufferSource_ = std::move(source);
    bufferSink_ = std::move(sink);
    return true;
}

bool CRenderer::prepare(IHostedEffect& effect, IRenderSource& source, IRenderSink& sink,
                        const RenderSettings& settings, int latency, std::string& error)
{
    if (settings.blockFrames < 1 || source.channelCount() < 1 || source.channelCount() > 2) {
        error = Messages::badPrepare(source.sampleRate(), settings.blockFrames);
        return false;
    }
    bufferSource_.reset();
    bufferSink_.reset();
    effect_ = &effect;
    sampleRate_ = source.sampleRate();
    source_ = &source;
    sink_ = &sink;
    settings_ = settings;
    latency_ = std::max(latency, 0);
    position_ = 0;
    total_ = -1;
    inputFrames_ = 0;
    inputEnded_ = false;
    done_ = false;
    failed_ = false;
    error_.clear();
    for (int c = 0; c < 2; ++c) {
        in_[c].assign(static_cast<size_t>(settings.blockFrames), 0.0f);
        out_[c].assign(static_cast<size_t>(settings.blockFrames), 0.0f);
    }
    gains_.start(effect);
    inputLevels_.start(source.channelCount());
    return true;
}

bool CRenderer::renderBlock()
{
    if (effect_ == nullptr || done_ || failed_)
        return false;
    int n = settings_.blockFrames;

    // Input: the source's frames, then silence for the tail; a mono input feeds both channels.
    long available = 0;
    if (!inputEnded_) {
        float* channels[2] = {in_[0].data(), in_[1].data()};
        available = source_->read(channels, n, error_);
        if (available < 0) {
            failed_ = true;
            return false;
        }
        inputLevels_.add(channels, available);
        inputFrames_ += available;
        // A short read marks the end of the input, also one of 0 frames when the length is a
        // multiple of the block.
        if (available < n) {
            inputEnded_ = true;
            total_ = inputFrames_ + latency_;
        }
    }
    // n stays at least available, as total_ counts those frames too, so the silence fill below
    // never runs backwards.
    if (inputEnded_)
        n = static_cast<int>(std::min<int64_t>(n, total_ - position_));
    if (n <= 0) {
        done_ = true;
        return false;
    }
    if (source_->channelCount() == 1)
        std::copy_n(in_[0].begin(), available, in_[1].begin());
    for (int c = 0; c < 2; ++c)
        std::fill(in_[c].begin() + available, in_[c].begin() + n, 0.0f);

    HostTransport transport;
    transport.samplePos = static_cast<double>(position_);
    // Position in quarter notes: at 120 BPM and 48000 Hz, frame 24000 is 1.0.
    transport.ppqPos = static_cast<double>(position_) * settings_.tempo / (60.0 * sampleRate_);
    transport.tempo = settings_.tempo;
    transport.playing = true;
    float* inputs[2] = {in_[0].data(), in_[1].data()};
    float* outputs[2] = {out_[0].data(), out_[1].data()};
    effect_->process(inputs, outputs, n, transport);
    gains_.update(*effect_);

    // Output: frame i of the block belongs at position + i - latency, up to the input's length.
    const int64_t first = std::max<int64_t>(position_, latency_);
    // With latency 100, blocks of 512 and 1000 input frames, total_ is 1100: the blocks process
    // 512, 512 and 76 frames and write 412, 512 and 76, which makes 1000.
    int64_t last = position_ + n;
    if (inputEnded_)
        last = std::min(last, inputFrames_ + latency_);
    // A block that lies wholly within the latency writes nothing.
    if (last > first) {
        const float* channels[2] = {out_[0].data() + (first - position_), out_[1].data() + (first - position_)};
        if (!sink_->write(channels, static_cast<long>(last - first), error_)) {
            failed_ = true;
            return false;
        }
    }
    position_ += n;
    // This block still counts as rendered; the next call is the one that returns false.
    if (inputEnded_ && position_ >= total_)
        done_ = true;
    return true;
}

void CRenderer::run()
{
    while (renderBlock()) {
    }
}

} // namespace Host
