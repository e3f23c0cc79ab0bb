// Vector kernels of the crossover bank's four-band network: both channels in the lanes of one register, with the
// low and high parts of the network side by side where four lanes are available. Each lane computes exactly what
// the bank's scalar form computes for its channel, operation for operation in the same order and precision (no
// fused multiply-add), so the output is bit-identical to it.
//
// The kernels keep the coefficients and the state of every section in registers for the length of a call and hand
// the state back to the bank's cascades at its end. They need the same number of sections in every cascade (the
// bank's crossovers all carry one slope, as the splitter sets them) and 1 to 4 sections; otherwise they do nothing
// and return false, and the bank runs its scalar form.
#pragma once

#include <cstdint>

class CCrossoverBank;

namespace CrossoverKernels {

enum class Kind { Scalar, Sse2, Avx2 };

// The fastest kind this processor runs: Avx2 where it has AVX2 (asked of the processor once), else Sse2 on
// x86-64, else Scalar.
Kind bestKind() noexcept;
// Whether this processor runs kind.
bool isSupported(Kind kind) noexcept;

// [audio thread] Splits band 1's pair of bandPairs in place into the four band pairs, both channels at once,
// with the bank's four-band network (both branches on, channels not linked). False, with nothing done, when the
// cascades' section counts do not fit the kernel.
bool splitFourBandsSse2(CCrossoverBank& bank, float* const* bandPairs, int32_t count) noexcept;
bool splitFourBandsAvx2(CCrossoverBank& bank, float* const* bandPairs, int32_t count) noexcept;

} // namespace CrossoverKernels
