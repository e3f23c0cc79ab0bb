// Vector kernels of the band dynamics: four compressors (or four limiters) in the four lanes of one register, each
// lane computing exactly what the processor's own sample step computes, operation for operation in the same order
// and precision (no fused multiply-add; the power function is DynamicsMath's, which the sample step uses too), so
// the output is bit-identical to running the processors one after the other.
//
// They cover the steady case: hard knee, a fixed release (not the automatic one), no glide of the settings and no
// bypass crossfade. The processors check that before they hand a block to a kernel.
#pragma once

#include "dspvector/InstructionSet.h"

namespace DSP::DynamicsKernels {

using Kind = InstructionSet::Kind;
using InstructionSet::bestKind;
using InstructionSet::isSupported;

constexpr int kLanes = 4;

// Four compressors' pieces: inputs, running values in and out, and where each writes.
struct CompressorLanes {
    const float* level[kLanes];   // detector output per sample
    float* left[kLanes];          // wet pair, multiplied in place
    float* right[kLanes];
    float* gainShown[kLanes];     // gain and level display per sample
    float* levelShown[kLanes];
    float threshold[kLanes];      // linear
    float power[kLanes];          // -(1 - 1 / ratio)
    float knee[kLanes];           // threshold ^ (1 - 1 / ratio)
    float factor[kLanes];         // boost * makeup gain
    double attack[kLanes];
    double release[kLanes];
    float envelope[kLanes];       // in and out
    float gain[kLanes];           // out: the last sample's gain
};

// Four limiters' pieces.
struct LimiterLanes {
    const float* level[kLanes];   // detector output per sample
    float* left[kLanes];          // limited in place
    float* right[kLanes];
    float threshold;              // linear, the same for every lane
    float power;                  // ratio reciprocal - 1, within 1e-4 of -1
    float knee;
    float outputGain[kLanes];     // output gain * makeup gain
    double attack[kLanes];
    double release[kLanes];
    float envelope[kLanes];       // in and out
    float followerLeft[kLanes];   // safety followers, in and out
    float followerRight[kLanes];
    float gain[kLanes];           // out: the last sample's gain
};

// [audio thread] count samples of four lanes. kind must be supported (Scalar runs the lanes one by one).
void compress(Kind kind, CompressorLanes& lanes, int count) noexcept;
void limit(Kind kind, LimiterLanes& lanes, int count) noexcept;

} // namespace DSP::DynamicsKernels
