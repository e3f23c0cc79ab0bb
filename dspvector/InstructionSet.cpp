/*
 * Detects the processor's vector support with the compiler's built-in checks on x86 and picks the
 * widest kind that passes; other builds offer Scalar alone.
 */
#include "dspvector/InstructionSet.h"

namespace DSP::InstructionSet {

#if defined(__x86_64__) || defined(__SSE2__)

namespace {

bool detectAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// The compiler's check includes the system's saving of the wider registers.
bool detectAvx512() noexcept
{
    __builtin_cpu_init();
    return detectAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

} // namespace

Kind bestKind() noexcept
{
    return isSupported(Kind::Avx512) ? Kind::Avx512 : isSupported(Kind::Avx2) ? Kind::Avx2 : Kind::Sse2;
}

bool isSupported(Kind kind) noexcept
{
    // Function-local statics run each detection once, on the first call, even when several threads
    // arrive together.
    static const bool avx2 = detectAvx2();
    static const bool avx512 = detectAvx512();
    switch (kind) {
    case Kind::Avx2:
        return avx2;
    case Kind::Avx512:
        return avx512;
    case Kind::Scalar:
    case Kind::Sse2:
        break;
    }
    // Scalar and Sse2 need no check in this branch.
    return true;
}

#else

Kind bestKind() noexcept
{
    return Kind::Scalar;
}

bool isSupported(Kind kind) noexcept
{
    return kind == Kind::Scalar;
}

#endif

} // namespace DSP::InstructionSet
