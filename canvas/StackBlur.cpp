// The stack blur (StackBlur.h). AGG's blur walks a line with a ring of the 2r + 1 pixels under its window; the ring
// at step x holds the line's pixels x - r .. x + r, each index held to the line's ends. So the sums' step needs only
// three of them: the one leaving (x - r), the one crossing the middle (x + 1) and the one entering (x + r + 1):
//   sum     += sum_in - sum_out + entering
//   sum_out += crossing - leaving
//   sum_in  += entering - crossing
// which, modulo 2^32 as AGG's unsigned sums are, are AGG's sums at every step. The output is AGG's
// (sum * mul) >> shr from its tables; sum never passes 255 (r + 1)^2, so the product stays below 2^32 and the
// result at most 255.
//
// Across, each row is copied with its ends repeated r times on both sides (the pixels leaving are already blurred
// when they are needed), and written in place. Down, the rows are swept top to bottom with every column's three
// sums in memory: the rows entering and crossing are still unblurred, the rows leaving are kept as they were in a
// ring of the last r + 1 rows. The last step's update, which AGG makes but never uses, is left out (it would read
// the last row after its blur).
//
// Radii up to 15 run the same steps in 16-bit lanes (Narrow16, Wide16): across, two or four rows side by side, down,
// two or four columns to a register, the sums' start swept down the rows like the steps.
#include "canvas/StackBlur.h"

#include <algorithm>
#include <cstring>

#include <agg_pixfmt_rgba.h>
#include <agg_rendering_buffer.h>

#include "canvas/PixelFormats.h"

namespace CanvasDetail {

namespace {

inline uint32_t loadPixel(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

#if defined(__SSE2__)
namespace Narrow {

// A pixel's four bytes in four 32-bit lanes.
inline __m128i widen(uint32_t p)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
}

// (sum * mul) >> shr in each lane, as a pixel's four bytes: SSE2 multiplies lanes 0 and 2, then 1 and 3, to 64 bits.
inline uint32_t narrow(__m128i sum, __m128i mul, __m128i shr)
{
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(sum, mul), shr);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), mul), shr);
    const __m128i v = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    const __m128i w = _mm_packs_epi32(v, v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

// One row across: pad holds the row's pixels -r .. w - 1 + r (the ends repeated).
inline void blurRow(uint8_t* row, const uint32_t* pad, unsigned w, unsigned r, __m128i mul, __m128i shr)
{
    __m128i sum = _mm_setzero_si128(), in = _mm_setzero_si128(), out = _mm_setzero_si128();
    const __m128i first = widen(pad[r]);
    for (unsigned i = 0; i <= r; ++i) {
        out = _mm_add_epi32(out, first);
        sum = _mm_add_epi32(sum, out);
    }
    for (unsigned i = 1; i <= r; ++i) {
        in = _mm_add_epi32(in, widen(pad[r + i]));
        sum = _mm_add_epi32(sum, in);
    }
    for (unsigned x = 0; x + 1 < w; ++x) {
        storePixel(row + 4 * x, narrow(sum, mul, shr));
        const __m128i leaving = widen(pad[x]);
        const __m128i crossing = widen(pad[x + r + 1]);
        const __m128i entering = widen(pad[x + 2 * r + 1]);
        sum = _mm_add_epi32(_mm_sub_epi32(sum, out), _mm_add_epi32(in, entering));
        out = _mm_add_epi32(out, _mm_sub_epi32(crossing, leaving));
        in = _mm_add_epi32(in, _mm_sub_epi32(entering, crossing));
    }
    storePixel(row + 4 * (w - 1), narrow(sum, mul, shr));
}

// The column c's sums at the top: the first pixel r + 1 times, then the pixels 1 .. r below it.
inline void startColumn(const uint8_t* top, ptrdiff_t stride, unsigned c, unsigned h, unsigned r, __m128i& sum,
                        __m128i& in, __m128i& out)
{
    sum = in = out = _mm_setzero_si128();
    const __m128i first = widen(loadPixel(top + 4 * c));
    for (unsigned i = 0; i <= r; ++i) {
        out = _mm_add_epi32(out, first);
        sum = _mm_add_epi32(sum, out);
    }
    for (unsigned i = 1; i <= r; ++i) {
        in = _mm_add_epi32(in, widen(loadPixel(top + std::min(i, h - 1) * stride + 4 * c)));
        sum = _mm_add_epi32(sum, in);
    }
}

// One column's step down at row y: its pixel written, its sums moved on.
inline void stepColumn(uint32_t* sums, unsigned w, unsigned c, uint8_t* row, uint32_t leaving, const uint8_t* crossing,
                       const uint8_t* entering, __m128i mul, __m128i shr)
{
    __m128i* s = reinterpret_cast<__m128i*>(sums) + c;
    __m128i sum = _mm_loadu_si128(s), in = _mm_loadu_si128(s + w), out = _mm_loadu_si128(s + 2 * w);
    storePixel(row + 4 * c, narrow(sum, mul, shr));
    const __m128i l = widen(leaving), x = widen(loadPixel(crossing + 4 * c)), e = widen(loadPixel(entering + 4 * c));
    sum = _mm_add_epi32(_mm_sub_epi32(sum, out), _mm_add_epi32(in, e));
    out = _mm_add_epi32(out, _mm_sub_epi32(x, l));
    in = _mm_add_epi32(in, _mm_sub_epi32(e, x));
    _mm_storeu_si128(s, sum);
    _mm_storeu_si128(s + w, in);
    _mm_storeu_si128(s + 2 * w, out);
}

} // namespace Narrow
#endif

#if defined(CANVAS_WIDE_LANES)
namespace Wide {

// Two pixels' bytes (eight in memory) in the 32-bit lanes of the two halves.
CANVAS_AVX2 inline __m256i widen(const void* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}

CANVAS_AVX2 inline __m256i product(__m256i sum, __m256i mul, __m128i shr)
{
    return _mm256_srl_epi32(_mm256_mullo_epi32(sum, mul), shr);
}

// The pixel in each half, one to a, one to b.
CANVAS_AVX2 inline void store(uint8_t* a, uint8_t* b, __m256i v)
{
    const __m256i words = _mm256_packs_epi32(v, v);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    storePixel(a, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes))));
    storePixel(b, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1))));
}

// Two rows across at once, a row in each half; pad holds the two rows' pixels -r .. w - 1 + r side by side.
CANVAS_AVX2 void blurRows(uint8_t* rowA, uint8_t* rowB, const uint32_t* pad, unsigned w, unsigned r, int factor,
                          __m128i shr)
{
    const __m256i mul = _mm256_set1_epi32(factor);
    __m256i sum = _mm256_setzero_si256(), in = _mm256_setzero_si256(), out = _mm256_setzero_si256();
    const __m256i first = widen(pad + 2 * r);
    for (unsigned i = 0; i <= r; ++i) {
        out = _mm256_add_epi32(out, first);
        sum = _mm256_add_epi32(sum, out);
    }
    for (unsigned i = 1; i <= r; ++i) {
        in = _mm256_add_epi32(in, widen(pad + 2 * (r + i)));
        sum = _mm256_add_epi32(sum, in);
    }
    for (unsigned x = 0; x + 1 < w; ++x) {
        store(rowA + 4 * x, rowB + 4 * x, product(sum, mul, shr));
        const __m256i leaving = widen(pad + 2 * x);
        const __m256i crossing = widen(pad + 2 * (x + r + 1));
        const __m256i entering = widen(pad + 2 * (x + 2 * r + 1));
        sum = _mm256_add_epi32(_mm256_sub_epi32(sum, out), _mm256_add_epi32(in, entering));
        out = _mm256_add_epi32(out, _mm256_sub_epi32(crossing, leaving));
        in = _mm256_add_epi32(in, _mm256_sub_epi32(entering, crossing));
    }
    store(rowA + 4 * (w - 1), rowB + 4 * (w - 1), product(sum, mul, shr));
}

// Columns c and c + 1's step down at row y (see Narrow::stepColumn).
CANVAS_AVX2 inline void stepColumns(uint32_t* sums, unsigned w, unsigned c, uint8_t* row, const uint32_t* leaving,
                                    const uint8_t* crossing, const uint8_t* entering, __m256i mul, __m128i shr)
{
    uint32_t* s = sums + 4 * c;
    const size_t plane = 4 * static_cast<size_t>(w);
    __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + plane));
    __m256i out = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * plane));
    const __m256i v = product(sum, mul, shr);
    // Each half's words, then the two pixels' in one half: the low quarters of the two halves side by side.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
    const __m128i low = _mm256_castsi256_si128(words);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 4 * c), _mm_packus_epi16(low, low));
    const __m256i l = widen(leaving + c), x = widen(crossing + 4 * c), e = widen(entering + 4 * c);
    sum = _mm256_add_epi32(_mm256_sub_epi32(sum, out), _mm256_add_epi32(in, e));
    out = _mm256_add_epi32(out, _mm256_sub_epi32(x, l));
    in = _mm256_add_epi32(in, _mm256_sub_epi32(e, x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s), sum);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + plane), in);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + 2 * plane), out);
}

// A row's step down, two columns at a time; an odd last column one at a time.
CANVAS_AVX2 void stepRow(uint32_t* sums, unsigned w, uint8_t* row, const uint32_t* leaving, const uint8_t* crossing,
                         const uint8_t* entering, int factor, __m128i shr)
{
    const __m256i mul = _mm256_set1_epi32(factor);
    unsigned c = 0;
    for (; c + 1 < w; c += 2)
        stepColumns(sums, w, c, row, leaving, crossing, entering, mul, shr);
    if (c < w)
        Narrow::stepColumn(sums, w, c, row, leaving[c], crossing, entering, _mm_set1_epi32(factor), shr);
}

} // namespace Wide
#endif

#if defined(__SSE2__)
// Where every sum fits in 16 bits, the same sums in 16-bit lanes, twice the pixels to a register. The largest sum is
// 255 (r + 1)^2 (a window of 255s), at most 65535 for r <= 15; sum_out and sum_in are at most 255 (r + 1) and 255 r.
// The steps' additions and subtractions wrap modulo 2^16, but their results are the exact sums, which fit.
constexpr unsigned kLargest16BitRadius = 15;

// (sum * mul) >> shr for 16-bit sums with _mm_mulhi_epu16, which keeps the product's upper 16 bits: for shr >= 16
// it is ((sum * mul) >> 16) >> (shr - 16); below, mul << (16 - shr) (under 2^16 for AGG's radii 1 .. 15) in its place.
struct Scale16 {
    int mul;
    int shift;
};

inline Scale16 scale16(unsigned r)
{
    const int mul = agg::stack_blur_tables<int>::g_stack_blur8_mul[r];
    const int shr = agg::stack_blur_tables<int>::g_stack_blur8_shr[r];
    return shr >= 16 ? Scale16{mul, shr - 16} : Scale16{mul << (16 - shr), 0};
}

namespace Narrow16 {

// N pixels (one or two) in the 16-bit lanes of a register's low 4N.
template <unsigned N>
inline __m128i widen(const void* p)
{
    const __m128i v = N == 2 ? _mm_loadl_epi64(static_cast<const __m128i*>(p))
                             : _mm_cvtsi32_si128(static_cast<int>(loadPixel(static_cast<const uint8_t*>(p))));
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

template <unsigned N>
inline __m128i load(const uint16_t* s)
{
    return N == 2 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))
                  : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
}

template <unsigned N>
inline void store(uint16_t* s, __m128i v)
{
    if constexpr (N == 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s), v);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(s), v);
}

inline __m128i product(__m128i sum, __m128i mul, __m128i shift)
{
    return _mm_srl_epi16(_mm_mulhi_epu16(sum, mul), shift);
}

// The N pixels' bytes of (sum * mul) >> shr.
template <unsigned N>
inline void storeProduct(uint8_t* p, __m128i sum, __m128i mul, __m128i shift)
{
    const __m128i bytes = _mm_packus_epi16(product(sum, mul, shift), product(sum, mul, shift));
    if constexpr (N == 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bytes);
    else
        storePixel(p, static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)));
}

// Down, columns c .. c + N - 1: the sums' planes (sum, in, out) `plane` values apart.
template <unsigned N>
inline void addBelow(uint16_t* sums, size_t plane, unsigned c, const uint8_t* below)
{
    uint16_t* s = sums + 4 * static_cast<size_t>(c);
    const __m128i in = _mm_add_epi16(load<N>(s + plane), widen<N>(below + 4 * c));
    store<N>(s + plane, in);
    store<N>(s, _mm_add_epi16(load<N>(s), in));
}

template <unsigned N>
inline void stepColumns(uint16_t* sums, size_t plane, unsigned c, uint8_t* row, const uint32_t* leaving,
                        const uint8_t* crossing, const uint8_t* entering, __m128i mul, __m128i shift)
{
    uint16_t* s = sums + 4 * static_cast<size_t>(c);
    __m128i sum = load<N>(s), in = load<N>(s + plane), out = load<N>(s + 2 * plane);
    storeProduct<N>(row + 4 * c, sum, mul, shift);
    const __m128i l = widen<N>(leaving + c), x = widen<N>(crossing + 4 * c), e = widen<N>(entering + 4 * c);
    sum = _mm_add_epi16(_mm_sub_epi16(sum, out), _mm_add_epi16(in, e));
    out = _mm_add_epi16(out, _mm_sub_epi16(x, l));
    in = _mm_add_epi16(in, _mm_sub_epi16(e, x));
    store<N>(s, sum);
    store<N>(s + plane, in);
    store<N>(s + 2 * plane, out);
}

// A row of columns from c on, two at a time, an odd last one alone.
inline void addBelowRow(uint16_t* sums, size_t plane, unsigned c, unsigned w, const uint8_t* below)
{
    for (; c + 1 < w; c += 2)
        addBelow<2>(sums, plane, c, below);
    if (c < w)
        addBelow<1>(sums, plane, c, below);
}

inline void stepRow(uint16_t* sums, size_t plane, unsigned c, unsigned w, uint8_t* row, const uint32_t* leaving,
                    const uint8_t* crossing, const uint8_t* entering, __m128i mul, __m128i shift)
{
    for (; c + 1 < w; c += 2)
        stepColumns<2>(sums, plane, c, row, leaving, crossing, entering, mul, shift);
    if (c < w)
        stepColumns<1>(sums, plane, c, row, leaving, crossing, entering, mul, shift);
}

inline void storeRow(const uint16_t* sums, unsigned c, unsigned w, uint8_t* row, __m128i mul, __m128i shift)
{
    for (; c + 1 < w; c += 2)
        storeProduct<2>(row + 4 * c, load<2>(sums + 4 * static_cast<size_t>(c)), mul, shift);
    if (c < w)
        storeProduct<1>(row + 4 * c, load<1>(sums + 4 * static_cast<size_t>(c)), mul, shift);
}

// Two rows across at once, each pixel's lanes next to the other row's; pad holds the two rows' pixels -r .. w - 1 + r
// side by side (padRows).
inline void blurRows(uint8_t* rowA, uint8_t* rowB, const uint32_t* pad, unsigned w, unsigned r, __m128i mul,
                     __m128i shift)
{
    __m128i sum = _mm_setzero_si128(), in = _mm_setzero_si128(), out = _mm_setzero_si128();
    const __m128i first = widen<2>(pad + 2 * r);
    for (unsigned i = 0; i <= r; ++i) {
        out = _mm_add_epi16(out, first);
        sum = _mm_add_epi16(sum, out);
    }
    for (unsigned i = 1; i <= r; ++i) {
        in = _mm_add_epi16(in, widen<2>(pad + 2 * (r + i)));
        sum = _mm_add_epi16(sum, in);
    }
    for (unsigned x = 0;; ++x) {
        const __m128i v = product(sum, mul, shift);
        const __m128i bytes = _mm_packus_epi16(v, v);
        storePixel(rowA + 4 * x, static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)));
        storePixel(rowB + 4 * x, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4))));
        if (x + 1 == w)
            break;
        const __m128i leaving = widen<2>(pad + 2 * x);
        const __m128i crossing = widen<2>(pad + 2 * (x + r + 1));
        const __m128i entering = widen<2>(pad + 2 * (x + 2 * r + 1));
        sum = _mm_add_epi16(_mm_sub_epi16(sum, out), _mm_add_epi16(in, entering));
        out = _mm_add_epi16(out, _mm_sub_epi16(crossing, leaving));
        in = _mm_add_epi16(in, _mm_sub_epi16(entering, crossing));
    }
}

} // namespace Narrow16
#endif

#if defined(CANVAS_WIDE_LANES)
namespace Wide16 {

// Four pixels in the 16-bit lanes of a 256-bit register, in order.
CANVAS_AVX2 inline __m256i widen(const void* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(static_cast<const __m128i*>(p)));
}

CANVAS_AVX2 inline __m256i load(const uint16_t* s) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)); }

CANVAS_AVX2 inline void store(uint16_t* s, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(s), v); }

CANVAS_AVX2 inline void storeProduct(uint8_t* p, __m256i sum, __m256i mul, __m128i shift)
{
    const __m256i v = _mm256_srl_epi16(_mm256_mulhi_epu16(sum, mul), shift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// Four columns at a time, the last ones (up to three) in SSE2's lanes.
CANVAS_AVX2 void addBelowRow(uint16_t* sums, size_t plane, unsigned w, const uint8_t* below)
{
    unsigned c = 0;
    for (; c + 3 < w; c += 4) {
        uint16_t* s = sums + 4 * static_cast<size_t>(c);
        const __m256i in = _mm256_add_epi16(load(s + plane), widen(below + 4 * c));
        store(s + plane, in);
        store(s, _mm256_add_epi16(load(s), in));
    }
    Narrow16::addBelowRow(sums, plane, c, w, below);
}

CANVAS_AVX2 void stepRow(uint16_t* sums, size_t plane, unsigned w, uint8_t* row, const uint32_t* leaving,
                         const uint8_t* crossing, const uint8_t* entering, int factor, int shiftBy)
{
    const __m256i mul = _mm256_set1_epi16(static_cast<short>(factor));
    const __m128i shift = _mm_cvtsi32_si128(shiftBy);
    unsigned c = 0;
    for (; c + 3 < w; c += 4) {
        uint16_t* s = sums + 4 * static_cast<size_t>(c);
        __m256i sum = load(s), in = load(s + plane), out = load(s + 2 * plane);
        storeProduct(row + 4 * c, sum, mul, shift);
        const __m256i l = widen(leaving + c), x = widen(crossing + 4 * c), e = widen(entering + 4 * c);
        sum = _mm256_add_epi16(_mm256_sub_epi16(sum, out), _mm256_add_epi16(in, e));
        out = _mm256_add_epi16(out, _mm256_sub_epi16(x, l));
        in = _mm256_add_epi16(in, _mm256_sub_epi16(e, x));
        store(s, sum);
        store(s + plane, in);
        store(s + 2 * plane, out);
    }
    Narrow16::stepRow(sums, plane, c, w, row, leaving, crossing, entering, _mm_set1_epi16(static_cast<short>(factor)),
                      shift);
}

CANVAS_AVX2 void storeRow(const uint16_t* sums, unsigned w, uint8_t* row, int factor, int shiftBy)
{
    const __m256i mul = _mm256_set1_epi16(static_cast<short>(factor));
    const __m128i shift = _mm_cvtsi32_si128(shiftBy);
    unsigned c = 0;
    for (; c + 3 < w; c += 4)
        storeProduct(row + 4 * c, load(sums + 4 * static_cast<size_t>(c)), mul, shift);
    Narrow16::storeRow(sums, c, w, row, _mm_set1_epi16(static_cast<short>(factor)), shift);
}

// Four rows across at once; pad holds the four rows' pixels -r .. w - 1 + r side by side (padRows4).
CANVAS_AVX2 void blurRows(uint8_t* const rows[4], const uint32_t* pad, unsigned w, unsigned r, int factor, int shiftBy)
{
    const __m256i mul = _mm256_set1_epi16(static_cast<short>(factor));
    const __m128i shift = _mm_cvtsi32_si128(shiftBy);
    __m256i sum = _mm256_setzero_si256(), in = _mm256_setzero_si256(), out = _mm256_setzero_si256();
    const __m256i first = widen(pad + 4 * r);
    for (unsigned i = 0; i <= r; ++i) {
        out = _mm256_add_epi16(out, first);
        sum = _mm256_add_epi16(sum, out);
    }
    for (unsigned i = 1; i <= r; ++i) {
        in = _mm256_add_epi16(in, widen(pad + 4 * (r + i)));
        sum = _mm256_add_epi16(sum, in);
    }
    for (unsigned x = 0;; ++x) {
        const __m256i v = _mm256_srl_epi16(_mm256_mulhi_epu16(sum, mul), shift);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        storePixel(rows[0] + 4 * x, static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)));
        storePixel(rows[1] + 4 * x, static_cast<uint32_t>(_mm_extract_epi32(bytes, 1)));
        storePixel(rows[2] + 4 * x, static_cast<uint32_t>(_mm_extract_epi32(bytes, 2)));
        storePixel(rows[3] + 4 * x, static_cast<uint32_t>(_mm_extract_epi32(bytes, 3)));
        if (x + 1 == w)
            break;
        const __m256i leaving = widen(pad + 4 * x);
        const __m256i crossing = widen(pad + 4 * (x + r + 1));
        const __m256i entering = widen(pad + 4 * (x + 2 * r + 1));
        sum = _mm256_add_epi16(_mm256_sub_epi16(sum, out), _mm256_add_epi16(in, entering));
        out = _mm256_add_epi16(out, _mm256_sub_epi16(crossing, leaving));
        in = _mm256_add_epi16(in, _mm256_sub_epi16(entering, crossing));
    }
}

} // namespace Wide16
#endif

// The pixels -r .. w - 1 + r of a row, the ends repeated.
inline void padRow(uint32_t* pad, const uint8_t* row, unsigned w, unsigned r)
{
    std::fill(pad, pad + r, loadPixel(row));
    std::memcpy(pad + r, row, 4 * static_cast<size_t>(w));
    std::fill(pad + r + w, pad + 2 * r + w, loadPixel(row + 4 * (w - 1)));
}

#if defined(__SSE2__)
// The same of two rows side by side: a's pixel, then b's, for each of the w + 2r.
inline void padRows(uint32_t* pad, const uint8_t* a, const uint8_t* b, unsigned w, unsigned r)
{
    const uint32_t ends[4] = {loadPixel(a), loadPixel(b), loadPixel(a + 4 * (w - 1)), loadPixel(b + 4 * (w - 1))};
    uint32_t* p = pad;
    for (unsigned i = 0; i < r; ++i, p += 2)
        std::memcpy(p, ends, 8);
    unsigned x = 0;
    for (; x + 4 <= w; x += 4, p += 8) {
        const __m128i fromA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * x));
        const __m128i fromB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi32(fromA, fromB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), _mm_unpackhi_epi32(fromA, fromB));
    }
    for (; x < w; ++x, p += 2) {
        p[0] = loadPixel(a + 4 * x);
        p[1] = loadPixel(b + 4 * x);
    }
    for (unsigned i = 0; i < r; ++i, p += 2)
        std::memcpy(p, ends + 2, 8);
}

// The same of four rows: a 4 x 4 transpose of each four pixels of the rows.
inline void padRows4(uint32_t* pad, uint8_t* const rows[4], unsigned w, unsigned r)
{
    uint32_t ends[8];
    for (unsigned k = 0; k < 4; ++k) {
        ends[k] = loadPixel(rows[k]);
        ends[4 + k] = loadPixel(rows[k] + 4 * (w - 1));
    }
    uint32_t* p = pad;
    for (unsigned i = 0; i < r; ++i, p += 4)
        std::memcpy(p, ends, 16);
    unsigned x = 0;
    for (; x + 4 <= w; x += 4, p += 16) {
        const auto at = [&](unsigned k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + 4 * x)); };
        const __m128i a = at(0), b = at(1), c = at(2), d = at(3);
        const __m128i abLow = _mm_unpacklo_epi32(a, b), abHigh = _mm_unpackhi_epi32(a, b);
        const __m128i cdLow = _mm_unpacklo_epi32(c, d), cdHigh = _mm_unpackhi_epi32(c, d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi64(abLow, cdLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), _mm_unpackhi_epi64(abLow, cdLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_unpacklo_epi64(abHigh, cdHigh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), _mm_unpackhi_epi64(abHigh, cdHigh));
    }
    for (; x < w; ++x, p += 4)
        for (unsigned k = 0; k < 4; ++k)
            p[k] = loadPixel(rows[k] + 4 * x);
    for (unsigned i = 0; i < r; ++i, p += 4)
        std::memcpy(p, ends + 4, 16);
}
#endif

template <class T>
void grow(std::vector<T>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

} // namespace

StackBlur::Lanes StackBlur::machineLanes()
{
#if defined(CANVAS_WIDE_LANES)
    if (wideLanes())
        return Lanes::Wide;
#endif
#if defined(__SSE2__)
    return Lanes::Narrow;
#else
    return Lanes::Agg;
#endif
}

void StackBlur::blurAgg(uint8_t* top, unsigned width, unsigned height, ptrdiff_t stride, unsigned rx, unsigned ry)
{
    // AGG's rows start at the lowest address whatever the stride's sign.
    uint8_t* lowest = stride >= 0 ? top : top + static_cast<ptrdiff_t>(height - 1) * stride;
    agg::rendering_buffer rows(lowest, width, height, static_cast<int>(stride));
    agg::pixfmt_bgra32_pre pixels(rows);
    agg_.blur_x(pixels, rx);
    agg_.blur_y(pixels, ry);
}

unsigned StackBlur::product16(unsigned sum, unsigned r)
{
#if defined(__SSE2__)
    const Scale16 scale = scale16(r);
    const __m128i v = Narrow16::product(_mm_set1_epi16(static_cast<short>(sum)),
                                        _mm_set1_epi16(static_cast<short>(scale.mul)), _mm_cvtsi32_si128(scale.shift));
    return static_cast<uint16_t>(_mm_cvtsi128_si32(v));
#else
    return (sum * agg::stack_blur_tables<int>::g_stack_blur8_mul[r]) >>
           agg::stack_blur_tables<int>::g_stack_blur8_shr[r];
#endif
}

#if defined(__SSE2__)
// The pass down with 16-bit sums (see Narrow16): the same sweep as the 32-bit one in blur, with the sums' start
// also swept down the rows, every column at once.
void StackBlur::blurDown16(uint8_t* top, unsigned w, unsigned h, ptrdiff_t stride, unsigned r,
                           [[maybe_unused]] bool wide)
{
    const Scale16 scale = scale16(r);
    const __m128i mul8 = _mm_set1_epi16(static_cast<short>(scale.mul));
    const __m128i shift = _mm_cvtsi32_si128(scale.shift);
    const size_t plane = 4 * static_cast<size_t>(w);
    const unsigned kept = std::min(r + 1, h); // rows y - r .. y as they were
    grow(sums16_, 3 * plane);
    grow(kept_, static_cast<size_t>(kept) * w);
    uint16_t* sums = sums16_.data();
    // The first pixel r + 1 times in sum_out, and weighted 1 + .. + (r + 1) in sum; then the pixels 1 .. r below.
    const unsigned firstWeight = (r + 1) * (r + 2) / 2;
    for (size_t i = 0; i < plane; ++i) {
        sums[i] = static_cast<uint16_t>(firstWeight * top[i]);
        sums[plane + i] = 0;
        sums[2 * plane + i] = static_cast<uint16_t>((r + 1) * top[i]);
    }
    for (unsigned i = 1; i <= r; ++i) {
        const uint8_t* below = top + static_cast<ptrdiff_t>(std::min(i, h - 1)) * stride;
#if defined(CANVAS_WIDE_LANES)
        if (wide) {
            Wide16::addBelowRow(sums, plane, w, below);
            continue;
        }
#endif
        Narrow16::addBelowRow(sums, plane, 0, w, below);
    }
    for (unsigned y = 0; y < h; ++y) {
        uint8_t* row = top + static_cast<ptrdiff_t>(y) * stride;
        if (y + 1 == h) {
#if defined(CANVAS_WIDE_LANES)
            if (wide) {
                Wide16::storeRow(sums, w, row, scale.mul, scale.shift);
                break;
            }
#endif
            Narrow16::storeRow(sums, 0, w, row, mul8, shift);
            break;
        }
        std::memcpy(kept_.data() + static_cast<size_t>(y % kept) * w, row, plane);
        const uint32_t* leaving = kept_.data() + static_cast<size_t>((y < r ? 0 : y - r) % kept) * w;
        const uint8_t* crossing = row + stride;
        const uint8_t* entering = top + static_cast<ptrdiff_t>(std::min(y + r + 1, h - 1)) * stride;
#if defined(CANVAS_WIDE_LANES)
        if (wide) {
            Wide16::stepRow(sums, plane, w, row, leaving, crossing, entering, scale.mul, scale.shift);
            continue;
        }
#endif
        Narrow16::stepRow(sums, plane, 0, w, row, leaving, crossing, entering, mul8, shift);
    }
}
#endif

void StackBlur::blur(uint8_t* top, unsigned width, unsigned height, ptrdiff_t stride, unsigned rx, unsigned ry,
                     Lanes lanes, bool sums16)
{
    if (width == 0 || height == 0)
        return;
    lanes = std::min(lanes, machineLanes());
    // Radii past AGG's tables take its division instead: AGG's code does those.
    if (lanes == Lanes::Agg || rx > 254 || ry > 254) {
        blurAgg(top, width, height, stride, rx, ry);
        return;
    }
#if defined(__SSE2__)
    const unsigned w = width, h = height;
    if (rx > 0) {
        const unsigned r = rx;
        const __m128i shr = _mm_cvtsi32_si128(agg::stack_blur_tables<int>::g_stack_blur8_shr[r]);
        const int mul = agg::stack_blur_tables<int>::g_stack_blur8_mul[r];
        const size_t padded = w + 2 * static_cast<size_t>(r);
        unsigned y = 0;
        if (r <= kLargest16BitRadius && sums16) {
            const Scale16 scale = scale16(r);
#if defined(CANVAS_WIDE_LANES)
            if (lanes == Lanes::Wide) {
                grow(rows_, 4 * padded);
                for (; y + 3 < h; y += 4) {
                    uint8_t* const rows[4] = {top + static_cast<ptrdiff_t>(y) * stride,
                                              top + static_cast<ptrdiff_t>(y + 1) * stride,
                                              top + static_cast<ptrdiff_t>(y + 2) * stride,
                                              top + static_cast<ptrdiff_t>(y + 3) * stride};
                    padRows4(rows_.data(), rows, w, r);
                    Wide16::blurRows(rows, rows_.data(), w, r, scale.mul, scale.shift);
                }
            }
#endif
            grow(rows_, 2 * padded);
            const __m128i mul8 = _mm_set1_epi16(static_cast<short>(scale.mul));
            const __m128i shift = _mm_cvtsi32_si128(scale.shift);
            for (; y + 1 < h; y += 2) {
                uint8_t* a = top + static_cast<ptrdiff_t>(y) * stride;
                padRows(rows_.data(), a, a + stride, w, r);
                Narrow16::blurRows(a, a + stride, rows_.data(), w, r, mul8, shift);
            }
        }
#if defined(CANVAS_WIDE_LANES)
        if (lanes == Lanes::Wide) {
            grow(rows_, 2 * padded);
            for (; y + 1 < h; y += 2) {
                uint8_t* a = top + static_cast<ptrdiff_t>(y) * stride;
                padRows(rows_.data(), a, a + stride, w, r);
                Wide::blurRows(a, a + stride, rows_.data(), w, r, mul, shr);
            }
        }
#endif
        grow(rows_, padded);
        const __m128i mul4 = _mm_set1_epi32(mul);
        for (; y < h; ++y) {
            uint8_t* row = top + static_cast<ptrdiff_t>(y) * stride;
            padRow(rows_.data(), row, w, r);
            Narrow::blurRow(row, rows_.data(), w, r, mul4, shr);
        }
    }
    if (ry > 0 && ry <= kLargest16BitRadius && sums16) {
        blurDown16(top, w, h, stride, ry, lanes == Lanes::Wide);
    } else if (ry > 0) {
        const unsigned r = ry;
        const __m128i shr = _mm_cvtsi32_si128(agg::stack_blur_tables<int>::g_stack_blur8_shr[r]);
        const int mul = agg::stack_blur_tables<int>::g_stack_blur8_mul[r];
        const __m128i mul4 = _mm_set1_epi32(mul);
        const unsigned kept = std::min(r + 1, h); // rows y - r .. y as they were
        grow(sums_, 12 * static_cast<size_t>(w));
        grow(kept_, static_cast<size_t>(kept) * w);
        uint32_t* sums = sums_.data();
        for (unsigned c = 0; c < w; ++c) {
            __m128i sum, in, out;
            Narrow::startColumn(top, stride, c, h, r, sum, in, out);
            __m128i* s = reinterpret_cast<__m128i*>(sums) + c;
            _mm_storeu_si128(s, sum);
            _mm_storeu_si128(s + w, in);
            _mm_storeu_si128(s + 2 * w, out);
        }
        [[maybe_unused]] const bool wide = lanes == Lanes::Wide;
        for (unsigned y = 0; y < h; ++y) {
            uint8_t* row = top + static_cast<ptrdiff_t>(y) * stride;
            if (y + 1 == h) {
                for (unsigned c = 0; c < w; ++c)
                    storePixel(row + 4 * c, Narrow::narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums) + c),
                                                           mul4, shr));
                break;
            }
            std::memcpy(kept_.data() + static_cast<size_t>(y % kept) * w, row, 4 * static_cast<size_t>(w));
            const uint32_t* leaving = kept_.data() + static_cast<size_t>((y < r ? 0 : y - r) % kept) * w;
            const uint8_t* crossing = row + stride;
            const uint8_t* entering = top + static_cast<ptrdiff_t>(std::min(y + r + 1, h - 1)) * stride;
#if defined(CANVAS_WIDE_LANES)
            if (wide) {
                Wide::stepRow(sums, w, row, leaving, crossing, entering, mul, shr);
                continue;
            }
#endif
            for (unsigned c = 0; c < w; ++c)
                Narrow::stepColumn(sums, w, c, row, leaving[c], crossing, entering, mul4, shr);
        }
    }
#endif
}

} // namespace CanvasDetail
