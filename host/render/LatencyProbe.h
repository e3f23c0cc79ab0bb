// Measures the effect's real latency: the delay of an impulse from input to output.
#pragma once

#include "host/common/IHostedEffect.h"

namespace Host {

// [main thread] Resets the effect, sends an impulse of 0.5 in both channels at the first frame with the transport
// stopped (so no tempo-synced modulation acts), and returns the frame at which the output first leaves silence
// (any sample above 1e-5 in either channel) within reportedLatency plus 100 ms; -1 when it never does. The effect
// is reset again afterwards, but what the impulse left in it (envelopes a reset keeps) stays: measure on an instance
// that does not render afterwards. The effect must be prepared at sampleRate with blocks of blockFrames.
int measureLatency(IHostedEffect& effect, double sampleRate, int blockFrames, int reportedLatency);

} // namespace Host
