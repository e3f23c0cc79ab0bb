/*
 * Feeds the effect one impulse followed by silence, block by block, and takes the index of the
 * first output frame above the threshold as the delay, since the impulse sits at frame 0.
 */
#include "host/render/LatencyProbe.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Host {

namespace {
constexpr float kImpulse = 0.5f;
constexpr float kSilence = 1e-5f;
} // namespace

int measureLatency(IHostedEffect& effect, double sampleRate, int blockFrames, int reportedLatency)
{
    blockFrames = std::max(blockFrames, 1);
    // A reported 256 at 48000 Hz gives 256 + 4800 = 5056 frames; a negative report counts as 0.
    const long total = std::max(reportedLatency, 0) + static_cast<long>(sampleRate * 0.1);
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(static_cast<size_t>(blockFrames), 0.0f);
        out[c].assign(static_cast<size_t>(blockFrames), 0.0f);
    }
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};

    effect.reset();
    HostTransport transport;
    transport.playing = false;
    int found = -1;
    // The probe runs its whole length whatever the block, so that it leaves the effect in the same state at every
    // block size.
    for (long position = 0; position < total; position += blockFrames) {
        const int n = static_cast<int>(std::min<long>(blockFrames, total - position));
        for (int c = 0; c < 2; ++c) {
            // Cleared for each block, or the impulse of the first one would be sent again.
            std::fill(in[c].begin(), in[c].end(), 0.0f);
            std::fill(out[c].begin(), out[c].end(), 0.0f);
            if (position == 0)
                in[c][0] = kImpulse;
        }
        effect.process(inputs, outputs, n, transport);
        // The search stops at the first hit while the outer loop goes on processing.
        for (int i = 0; i < n && found < 0; ++i)
            if (std::fabs(out[0][i]) > kSilence || std::fabs(out[1][i]) > kSilence)
                found = static_cast<int>(position + i);
    }
    effect.reset();
    return found;
}

} // namespace Host
