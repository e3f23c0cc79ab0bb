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

void StackBlur::blur(uint8_t* top, unsigned width, unsigned height, ptrdiff_t stride, unsigned rx, unsigned ry,
                     Lanes lanes)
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
    if (ry > 0) {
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
