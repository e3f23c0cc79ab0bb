// Radix-2 decimation in time over split real and imaginary arrays in the work buffer. The twiddle factors of each
// stage sit contiguously in the set-up record, so every butterfly loop runs over unit-stride arrays and the
// compiler turns it into SIMD code; the inverse transform runs the same kernel with real and imaginary parts
// exchanged.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize")
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

#include "platform/plat_fft.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Head of the set-up block. The tables follow it in the same memory and are found by byte offsets
// from its start, which cosines, sines and reversed turn into pointers.
struct PlatFftSpecC32 {
    uint32_t magic;
    int order;
    int n;
    int flag;
    float fwdScale;
    float invScale;
    int twiddleOffset; // bytes from the start of the set-up record to the n - 1 cosines, then n - 1 sines
    int reverseOffset; // bytes to the n bit-reversed indices
};

namespace {

// Written by platFftInitC32 and checked by transform, which refuses a record without it.
constexpr uint32_t kSpecMagic = 0x46465443u; // "CTFF"
// An order of 28 passes checkSetup, but its work buffer would take 2 * 2^28 * 4 = 2^31 bytes, so
// fitsInt turns it down with a size error; 27 is the largest order that fits.
constexpr int kMaxOrder = 28;
constexpr int64_t kAlign = 64;

int64_t roundUp(int64_t bytes)
{
    // 65 becomes 128 and 64 stays 64.
    return (bytes + kAlign - 1) / kAlign * kAlign;
}

int checkSetup(int order, int flag, int hint)
{
    if (order < 0 || order > kMaxOrder)
        return kPlatFftOrderError;
    if (flag != kPlatFftDivFwdByN && flag != kPlatFftDivInvByN && flag != kPlatFftDivBySqrtN &&
        flag != kPlatFftNoDivByAny)
        return kPlatFftFlagError;
    if (hint < kPlatFftHintNone || hint > kPlatFftHintAccurate)
        return kPlatFftHintError;
    return kPlatFftOk;
}

struct Layout {
    int64_t twiddleOffset;
    int64_t reverseOffset;
    int64_t specBytes;
    int64_t workBytes;
};

// Both the size query and the initialisation call this, so the size reported and the offsets used
// agree. For order 3 (n = 8) the 32-byte head takes 64 bytes, the 2 * 7 floats (56 bytes) take 64
// and the 8 indices take 64, so specBytes is 192; workBytes is 64.
Layout layoutFor(int order)
{
    const int64_t n = int64_t{1} << order;
    Layout l{};
    l.twiddleOffset = roundUp(static_cast<int64_t>(sizeof(PlatFftSpecC32)));
    // For n = 1 there are no twiddles, but one pair is still reserved; sines and platFftInitC32
    // apply the same minimum and must change together with this line.
    const int64_t twiddleBytes = roundUp(2 * (n > 1 ? n - 1 : 1) * static_cast<int64_t>(sizeof(float)));
    l.reverseOffset = l.twiddleOffset + twiddleBytes;
    l.specBytes = l.reverseOffset + roundUp(n * static_cast<int64_t>(sizeof(int32_t)));
    l.workBytes = roundUp(2 * n * static_cast<int64_t>(sizeof(float)));
    return l;
}

bool fitsInt(const Layout& l)
{
    // The sizes are computed in 64 bits, so this test sees the true values before they are
    // narrowed to int.
    return l.specBytes <= INT32_MAX && l.workBytes <= INT32_MAX;
}

const float* cosines(const PlatFftSpecC32* s)
{
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(s) + s->twiddleOffset);
}
const float* sines(const PlatFftSpecC32* s)
{
    return cosines(s) + (s->n > 1 ? s->n - 1 : 1);
}
const int32_t* reversed(const PlatFftSpecC32* s)
{
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(s) + s->reverseOffset);
}

// Butterfly stages on split arrays already in bit-reversed order; exponent -j with the stored (cos, -sin).
void stages(float* __restrict re, float* __restrict im, int n, const float* __restrict wr,
            const float* __restrict wi)
{
    // Stage h joins neighbouring blocks of h values into blocks of 2h. The earlier stages used 1 +
    // 2 + ... + h/2 = h - 1 twiddles, which is why its own start there; n = 8 uses 1 + 2 + 4 = 7.
    for (int h = 1; h < n; h *= 2) {
        const float* __restrict cr = wr + (h - 1);
        const float* __restrict ci = wi + (h - 1);
        for (int b = 0; b < n; b += 2 * h) {
            float* __restrict ar = re + b;
            float* __restrict ai = im + b;
            float* __restrict br = re + b + h;
            float* __restrict bi = im + b + h;
            for (int j = 0; j < h; ++j) {
                // Twiddle times lower value, as a complex product. Both parts are held in
                // temporaries because br[j] and bi[j] are overwritten next, and the differences
                // are stored before ar[j] and ai[j] change.
                const float tr = br[j] * cr[j] - bi[j] * ci[j];
                const float ti = br[j] * ci[j] + bi[j] * cr[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] = ar[j] + tr;
                ai[j] = ai[j] + ti;
            }
        }
    }
}

int transform(float* data, const PlatFftSpecC32* spec, uint8_t* work, bool inverse)
{
    if (data == nullptr || spec == nullptr || work == nullptr)
        return kPlatFftNullPointer;
    if (spec->magic != kSpecMagic)
        return kPlatFftContextError;
    const int n = spec->n;
    const float scale = inverse ? spec->invScale : spec->fwdScale;
    // The work buffer holds n real parts followed by n imaginary parts. It is filled from data
    // here, so nothing needs to be kept in it between calls, but two transforms running at once
    // need separate buffers.
    float* __restrict re = reinterpret_cast<float*>(work);
    float* __restrict im = re + n;
    const int32_t* __restrict rev = reversed(spec);
    // The inverse transform is the forward one with real and imaginary parts exchanged on the way in and out.
    for (int k = 0; k < n; ++k) {
        // Reading through the index table puts the input in the bit-reversed order that stages
        // expects; its output is then in natural order.
        re[k] = data[2 * rev[k]];
        im[k] = data[2 * rev[k] + 1];
    }
    if (inverse)
        stages(im, re, n, cosines(spec), sines(spec));
    else
        stages(re, im, n, cosines(spec), sines(spec));
    for (int k = 0; k < n; ++k) {
        data[2 * k] = re[k] * scale;
        data[2 * k + 1] = im[k] * scale;
    }
    return kPlatFftOk;
}

} // namespace

int platFftGetSizeC32(int order, int flag, int hint, int* specSize, int* initSize, int* workSize)
{
    if (specSize == nullptr || initSize == nullptr || workSize == nullptr)
        return kPlatFftNullPointer;
    if (const int status = checkSetup(order, flag, hint); status != kPlatFftOk)
        return status;
    const Layout l = layoutFor(order);
    if (!fitsInt(l))
        return kPlatFftSizeError;
    *specSize = static_cast<int>(l.specBytes);
    *initSize = 0;
    *workSize = static_cast<int>(l.workBytes);
    return kPlatFftOk;
}

int platFftInitC32(PlatFftSpecC32** spec, int order, int flag, int hint, uint8_t* specMem, uint8_t* /*initBuf*/)
{
    if (spec == nullptr || specMem == nullptr)
        return kPlatFftNullPointer;
    if (const int status = checkSetup(order, flag, hint); status != kPlatFftOk)
        return status;
    const Layout l = layoutFor(order);
    if (!fitsInt(l))
        return kPlatFftSizeError;
    const int n = 1 << order;
    auto* s = reinterpret_cast<PlatFftSpecC32*>(specMem);
    s->magic = kSpecMagic;
    s->order = order;
    s->n = n;
    s->flag = flag;
    const float byN = 1.0f / static_cast<float>(n);
    const float bySqrtN = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
    // For n = 4 the divide-by-N flags give 0.25 in one direction and 1 in the other, and the
    // square-root flag 0.5 in both. Forward followed by inverse thus restores the input, while
    // kPlatFftNoDivByAny leaves it multiplied by n.
    s->fwdScale = flag == kPlatFftDivFwdByN ? byN : flag == kPlatFftDivBySqrtN ? bySqrtN : 1.0f;
    s->invScale = flag == kPlatFftDivInvByN ? byN : flag == kPlatFftDivBySqrtN ? bySqrtN : 1.0f;
    s->twiddleOffset = static_cast<int>(l.twiddleOffset);
    s->reverseOffset = static_cast<int>(l.reverseOffset);

    auto* wr = reinterpret_cast<float*>(specMem + l.twiddleOffset);
    float* wi = wr + (n > 1 ? n - 1 : 1);
    const double pi = 3.14159265358979323846;
    // Must fill the tables in the layout stages reads. For h = 2 the angles 0 and pi/2 go to
    // entries 1 and 2, as cosines 1 and 0 and negated sines 0 and -1. Angles are computed in
    // double and rounded to float once, so no error builds up along the table.
    for (int h = 1; h < n; h *= 2) {
        for (int j = 0; j < h; ++j) {
            const double angle = pi * j / h;
            wr[h - 1 + j] = static_cast<float>(std::cos(angle));
            wi[h - 1 + j] = static_cast<float>(-std::sin(angle));
        }
    }
    auto* rev = reinterpret_cast<int32_t*>(specMem + l.reverseOffset);
    for (int k = 0; k < n; ++k) {
        int r = 0;
        // Bit b moves to position order - 1 - b: with order 3, k = 6 (110) gives 3 (011) and k = 1
        // gives 4.
        for (int b = 0; b < order; ++b)
            r |= ((k >> b) & 1) << (order - 1 - b);
        rev[k] = r;
    }
    *spec = s;
    return kPlatFftOk;
}

int platFftFwdInplaceC32(float* data, const PlatFftSpecC32* spec, uint8_t* work)
{
    return transform(data, spec, work, false);
}

int platFftInvInplaceC32(float* data, const PlatFftSpecC32* spec, uint8_t* work)
{
    return transform(data, spec, work, true);
}

int platPowerSpectrC32(const float* src, float* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return kPlatFftNullPointer;
    if (len < 1)
        return kPlatFftSizeError;
    // __restrict promises that dst does not overlap src, so the spectrum must not be written in
    // place. src holds 2 * len floats; the pair (3, 4) gives 25.
    const float* __restrict s = src;
    float* __restrict d = dst;
    for (int i = 0; i < len; ++i)
        d[i] = s[2 * i] * s[2 * i] + s[2 * i + 1] * s[2 * i + 1];
    return kPlatFftOk;
}

uint8_t* platFftMalloc(int bytes)
{
    if (bytes < 1)
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes are requested
    // as 128.
    const size_t rounded = static_cast<size_t>(roundUp(bytes));
    return static_cast<uint8_t*>(std::aligned_alloc(static_cast<size_t>(kAlign), rounded));
}

void platFftFree(void* block)
{
    std::free(block);
}

int platFftZero8u(uint8_t* dst, int len)
{
    if (dst == nullptr)
        return kPlatFftNullPointer;
    // A length of zero is refused as well, not treated as an empty success.
    if (len < 1)
        return kPlatFftSizeError;
    std::memset(dst, 0, static_cast<size_t>(len));
    return kPlatFftOk;
}
