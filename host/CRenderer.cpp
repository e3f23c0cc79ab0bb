/*
 * Runs an input buffer through an effect block by block and stores the result with the effect's
 * latency removed. prepare must succeed first and keeps pointers to the effect and the input, so
 * both must outlive the rendering. Each renderBlock call then moves position_ towards total_, and
 * run repeats it until nothing is left.
 */
#include "host/CRenderer.h"

#include "host/HostMessages.h"

#include <algorithm>

namespace Host {

bool CRenderer::prepare(IHostedEffect& effect, const AudioBuffer& input, const RenderSettings& settings, int latency,
                        std::string& error)
{
    if (settings.blockFrames < 1 || input.channelCount < 1 || input.channelCount > 2) {
        error = Messages::badPrepare(input.sampleRate, settings.blockFrames);
        return false;
    }
    effect_ = &effect;
    input_ = &input;
    settings_ = settings;
    latency_ = std::max(latency, 0);
    position_ = 0;
    // The effect must run for latency_ extra frames to deliver its last output: 1000 input frames
    // with a latency of 64 take 1064.
    total_ = static_cast<long>(input.frames()) + latency_;
    // Allocated here at full block size so that renderBlock can reuse them for each block.
    for (int c = 0; c < 2; ++c) {
        in_[c].assign(static_cast<size_t>(settings.blockFrames), 0.0f);
        out_[c].assign(static_cast<size_t>(settings.blockFrames), 0.0f);
    }
    output_.resize(2, input.frames(), input.sampleRate);
    gains_.start(effect);
    return true;
}

bool CRenderer::renderBlock() noexcept
{
    if (effect_ == nullptr || position_ >= total_)
        return false;
    const int n = static_cast<int>(std::min<long>(settings_.blockFrames, total_ - position_));
    const long inputFrames = static_cast<long>(input_->frames());

    // Input: the file's frames, then silence for the tail; a mono input feeds both channels.
    const long available = std::clamp(inputFrames - position_, 0L, static_cast<long>(n));
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& source = input_->channels[input_->channelCount == 2 ? c : 0];
        // In the tail position_ can lie beyond the source's end, where even forming the iterator
        // would be invalid.
        if (available > 0)
            std::copy_n(source.begin() + position_, available, in_[c].begin());
        std::fill(in_[c].begin() + available, in_[c].begin() + n, 0.0f);
    }

    HostTransport transport;
    transport.samplePos = static_cast<double>(position_);
    transport.ppqPos = position_ * settings_.tempo / (60.0 * input_->sampleRate);
    transport.tempo = settings_.tempo;
    transport.playing = true;
    float* inputs[2] = {in_[0].data(), in_[1].data()};
    float* outputs[2] = {out_[0].data(), out_[1].data()};
    effect_->process(inputs, outputs, n, transport);
    gains_.update(*effect_);

    // Output: frame i of the block belongs at position + i - latency.
    const long first = std::max(position_, static_cast<long>(latency_));
    for (long g = first; g < position_ + n; ++g) {
        const long target = g - latency_;
        if (target >= inputFrames)
            break;
        output_.channels[0][static_cast<size_t>(target)] = out_[0][static_cast<size_t>(g - position_)];
        output_.channels[1][static_cast<size_t>(target)] = out_[1][static_cast<size_t>(g - position_)];
    }
    position_ += n;
    return true;
}

void CRenderer::run() noexcept
{
    while (renderBlock()) {
    }
}

} // namespace Host
