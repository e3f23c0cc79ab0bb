// The effect as the benchmarks and the reference render drive it: 60 s of the host's demo material at 44.1 kHz,
// either in the benchmark's configuration (four bands split at 48 dB per octave, every band compressing and
// limiting with its own DPC pattern, the master limiter on with the automatic release) or at the effect's
// defaults, with the transport playing and the editor closed.
#pragma once

#include "host/audio/AudioBuffer.h"
#include "host/common/IHostedEffect.h"
#include "host/effects/CInProcessMBCEffect.h"

#include <string>
#include <vector>

namespace Bench {

enum class Setup { Benchmark, Defaults };

constexpr double kRate = 44100.0;
constexpr int kBars = 30; // 60 s at the demo's 120 BPM

// [main thread] The 60 s of material (made once).
const Host::AudioBuffer& material();

// [main thread] Prepares effect for blocks of up to maxBlock frames at kRate in the given setup; false with a
// message when a setting is refused.
bool prepareEffect(Host::CInProcessMBCEffect& effect, Setup setup, int maxBlock, std::string& error);

// [main thread] The transport of the block that starts at frame position of the material.
Host::HostTransport transportAt(long position);

// Input and output buffers of one block, and the run of the effect on the material's block at a position.
class BlockRunner {
public:
    explicit BlockRunner(int maxBlock);
    // [main thread] Copies frames position .. position + n - 1 of the material in and processes them.
    void process(Host::CInProcessMBCEffect& effect, long position, int n);
    const float* output(int channel) const { return out_[channel].data(); }

private:
    std::vector<float> in_[2], out_[2];
};

} // namespace Bench
