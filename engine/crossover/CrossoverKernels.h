// Vector kernels of the crossover bank's four-band network: both channels in the lanes of one register, with the
// low and high parts of the network side by side where four lanes are available. Each lane computes exactly what
// the bank's scalar form computes for its channel, operation for operation in the same order and precision (no
// fused multiply-add), so the output is bit-identical to it.
//
// The kernels run on a packed copy of the network (PackedNetwork): the coefficients and the state of every section,
// laid out in one contiguous aligned block in the order the kernel reads them, and runs on it in place, instead of
// gathering them from the cascades spread over the heap at every call and scattering the state back. pack builds
// the copy from the bank's cascades, unpack hands its state back to them, split runs blocks on it; the bank decides
// when (see CCrossoverBank). The layout belongs to a kind and a section count: a copy packed by one kind and count
// is only run and unpacked by the same. The kernels need the same number of sections in every cascade (the bank's
// crossovers all carry one slope, as the splitter sets them) and 1 to 4 sections; pack refuses other networks and
// the bank runs its scalar form.
#pragma once

#include "dspvector/InstructionSet.h"

#include <cstdint>

class CCrossoverBank;

namespace CrossoverKernels {

// The kernels' kinds are the instruction sets (see InstructionSet.h). Avx512 runs the same four-lane kernels as
// Avx2, built for AVX-512's VL form (its thirty-two vector registers).
using Kind = DSP::InstructionSet::Kind;
using DSP::InstructionSet::bestKind;
using DSP::InstructionSet::isSupported;

// The four-band network's coefficients and state as a vector kind runs them (room for 4 sections per cascade).
// Raw storage: a kernel creates its own layout in it.
struct alignas(64) PackedNetwork {
    // 22 cascades (11 per channel), 4 sections, 5 coefficients and 4 state values each, in double precision.
    static constexpr int kBytes = 22 * 4 * 9 * 8;
    unsigned char bytes[kBytes];
};

// [audio thread] Packs the bank's four-band network (coefficients and state) into packed for kind (a vector kind)
// and returns its section count; 0, with nothing packed, when the cascades' section counts do not fit the kernel
// or the kind is not a vector kind this build has.
int packFourBands(Kind kind, CCrossoverBank& bank, PackedNetwork& packed) noexcept;
// [audio thread] Writes the state of a copy packed by packFourBands(kind, ...) with sections sections back into
// the bank's cascades; coefficients stay as they are.
void unpackFourBands(Kind kind, CCrossoverBank& bank, const PackedNetwork& packed, int sections) noexcept;
// [audio thread] Splits band 1's pair of bandPairs in place into the four band pairs, both channels at once, with
// a copy packed by packFourBands(kind, ...) with sections sections; its state carries on in packed.
void splitFourBands(Kind kind, PackedNetwork& packed, int sections, float* const* bandPairs,
                    int32_t count) noexcept;

} // namespace CrossoverKernels
