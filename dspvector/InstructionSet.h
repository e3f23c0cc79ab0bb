// The instruction sets the vector kernels are built for, and the choice among them at run time. The crossover,
// dynamics, DPC and detector window kernels each come in forms for several of these kinds; every form computes
// the same values, so the choice changes only the speed. A kind is asked of the processor once.
#pragma once

namespace DSP::InstructionSet {

// Scalar: one value at a time (every processor). Sse2: the x86-64 baseline. Avx2 and Avx512: where the processor
// (and the system, for the wider registers) supports them; a kernel may run its AVX2 form for Avx512.
enum class Kind { Scalar, Sse2, Avx2, Avx512 };

// [any thread] The fastest kind this processor runs: Avx512 where it has AVX-512 (foundation and VL, with the
// system's support), else Avx2 where it has AVX2, else Sse2 on x86-64, else Scalar.
Kind bestKind() noexcept;
// [any thread] Whether this processor runs kind.
bool isSupported(Kind kind) noexcept;

} // namespace DSP::InstructionSet
