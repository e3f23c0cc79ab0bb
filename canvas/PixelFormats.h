// The canvas's BGRA pixel formats: AGG's, with the blends its renderers spend their time in done several pixels at a
// time: a solid colour along a span (one cover for the span, or one per pixel: the solid scanline renderer's calls)
// and a premultiplied image row over another (image blending). Each writes the bytes AGG's own blend writes, pixel
// for pixel: the same integer arithmetic (its lerp, prelerp and multiply on 8-bit values), in 16-bit lanes, four
// pixels at a time with SSE2 and eight where the machine has AVX2. Every other call, and every call on a machine
// without SSE2, is AGG's.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <agg_pixfmt_rgba.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace CanvasDetail {

#if defined(__SSE2__)
namespace Lanes {

// AGG's multiply of 8-bit values, a * b / 255 rounded, per 16-bit lane: t = a * b + 128, ((t >> 8) + t) >> 8. No
// lane leaves 16 bits unsigned (at most 65153 + 254).
inline __m128i multiply(__m128i a, __m128i b)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(t, 8), t), 8);
}

// Two pixels in 16-bit lanes p, each pixel's alpha in all four of its lanes of a, blended toward the colour q (its
// lanes in the pixels' order, 0 in the alpha lane): AGG's non-premultiplied blend, lerp(p, q, a) in the colour
// lanes and prelerp(p, a, a) in the alpha lane (alphaLanes all ones there). AGG's lerp,
// p + ((t >> 8) + t) >> 8 with t = (q - p) * a + 128 - (p > q), is p + multiply(q - p, a) when q >= p and
// p - multiply(p - q, a) when q < p (it is symmetric under 255 - x), so both lane kinds are p plus or minus
// multiply(|q - p|, a), which stays in 16 bits: with q = 0 the alpha lane's is p - multiply(p, a) (p > 0; both
// signs give p when p = 0), and a is added there.
inline __m128i lerpTwo(__m128i p, __m128i a, __m128i q, __m128i alphaLanes)
{
    const __m128i distance = _mm_sub_epi16(_mm_max_epi16(p, q), _mm_min_epi16(p, q));
    const __m128i down = _mm_cmpgt_epi16(p, q); // all ones where the lane falls
    const __m128i m = multiply(distance, a);
    const __m128i step = _mm_sub_epi16(_mm_xor_si128(m, down), down);
    return _mm_add_epi16(_mm_add_epi16(p, step), _mm_and_si128(a, alphaLanes));
}

// Up to four pixels (n of them, 1 to 4) loaded into, and stored from, the low lanes of a register; the lanes past
// n are zero and nothing past the n pixels is read or written.
inline __m128i loadPixels(const unsigned char* p, unsigned n)
{
    if (n >= 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    uint32_t one;
    if (n == 2)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if (n == 3) {
        std::memcpy(&one, p + 8, 4);
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_cvtsi32_si128(static_cast<int>(one)));
    }
    std::memcpy(&one, p, 4);
    return _mm_cvtsi32_si128(static_cast<int>(one));
}

inline void storePixels(unsigned char* p, __m128i v, unsigned n)
{
    if (n >= 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    uint32_t one;
    if (n >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        if (n == 2)
            return;
        p += 8;
        v = _mm_unpackhi_epi64(v, v);
    }
    one = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &one, 4);
}

// Up to four covers, as 16-bit lanes 0 to 3 (zero past n).
inline __m128i loadCovers(const agg::int8u* covers, unsigned n)
{
    uint32_t packed = 0;
    if (n >= 4)
        std::memcpy(&packed, covers, 4);
    else
        for (unsigned i = 0; i < n; ++i)
            packed |= static_cast<uint32_t>(covers[i]) << (8 * i);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(packed)), _mm_setzero_si128());
}

// Four pixels blended toward q with the alphas aLo (pixels 0 and 1) and aHi (2 and 3).
inline __m128i lerpFour(__m128i px, __m128i aLo, __m128i aHi, __m128i q, __m128i alphaLanes)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = lerpTwo(_mm_unpacklo_epi8(px, zero), aLo, q, alphaLanes);
    const __m128i hi = lerpTwo(_mm_unpackhi_epi8(px, zero), aHi, q, alphaLanes);
    return _mm_packus_epi16(lo, hi);
}

// The colour's lanes for two pixels, in the byte order of Order, as lerpTwo takes them (0 in the alpha lane: it
// blends toward the alpha itself).
template <class Order> inline __m128i colourLanes(const agg::rgba8& c)
{
    const uint64_t pixel = static_cast<uint64_t>(c.r) << (16 * Order::R) |
                           static_cast<uint64_t>(c.g) << (16 * Order::G) |
                           static_cast<uint64_t>(c.b) << (16 * Order::B);
    return _mm_set1_epi64x(static_cast<long long>(pixel));
}

template <class Order> inline __m128i alphaLaneMask()
{
    return _mm_set1_epi64x(static_cast<long long>(uint64_t{0xFFFF} << (16 * Order::A)));
}

// len pixels at p blended toward c with the one alpha a (AGG's blend_pix of each).
template <class Order> inline void blendSolid(unsigned char* p, unsigned len, const agg::rgba8& c, unsigned a)
{
    const __m128i q = colourLanes<Order>(c);
    const __m128i alphaLanes = alphaLaneMask<Order>();
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(a));
    for (; len >= 4; len -= 4, p += 16) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), lerpFour(px, alpha, alpha, q, alphaLanes));
    }
    if (len > 0)
        storePixels(p, lerpFour(loadPixels(p, len), alpha, alpha, q, alphaLanes), len);
}

// Four pixels' alphas multiply(c.a, cover) from their covers (16-bit lanes 0 to 3), each in its pixel's four lanes.
inline void coverAlphas(__m128i covers, __m128i colourAlpha, __m128i& aLo, __m128i& aHi)
{
    const __m128i a = multiply(covers, colourAlpha);
    const __m128i pairs = _mm_unpacklo_epi16(a, a);
    aLo = _mm_unpacklo_epi32(pairs, pairs);
    aHi = _mm_unpackhi_epi32(pairs, pairs);
}

// len pixels at p blended toward c with the alphas multiply(c.a, cover) of their covers (AGG's blend_pix with a
// cover; a full cover of an opaque colour, which AGG copies, gives the colour's bytes here too).
template <class Order>
inline void blendSolidCovers(unsigned char* p, unsigned len, const agg::rgba8& c, const agg::int8u* covers)
{
    const __m128i q = colourLanes<Order>(c);
    const __m128i alphaLanes = alphaLaneMask<Order>();
    const __m128i colourAlpha = _mm_set1_epi16(static_cast<short>(c.a));
    const __m128i zero = _mm_setzero_si128();
    __m128i aLo, aHi;
    for (; len >= 4; len -= 4, p += 16, covers += 4) {
        uint32_t packed;
        std::memcpy(&packed, covers, 4);
        coverAlphas(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(packed)), zero), colourAlpha, aLo, aHi);
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), lerpFour(px, aLo, aHi, q, alphaLanes));
    }
    if (len > 0) {
        coverAlphas(loadCovers(covers, len), colourAlpha, aLo, aHi);
        storePixels(p, lerpFour(loadPixels(p, len), aLo, aHi, q, alphaLanes), len);
    }
}

// r where the source pixel's alpha (of s, 16-bit lanes) is not 0, d where it is: AGG leaves a pixel under a clear
// source as it is.
inline __m128i unlessSourceClear(__m128i d, __m128i s, __m128i r)
{
    const __m128i sourceAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i keep = _mm_cmpeq_epi16(sourceAlpha, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, r));
}

// Two premultiplied pixels d (16-bit lanes) under the premultiplied source s: AGG's premultiplied blend,
// prelerp(d, c, c.a) = d + c - multiply(d, c.a) in every lane with c = s, or s's lanes multiplied by the cover
// when it is not full; a source of alpha 0 leaves d as it is.
inline __m128i preBlendTwo(__m128i d, __m128i s, __m128i cover, bool fullCover)
{
    const __m128i c = fullCover ? s : multiply(s, cover);
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m128i r = _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(d, c), multiply(d, a)), _mm_set1_epi16(0xFF));
    return unlessSourceClear(d, s, r);
}

// len premultiplied pixels s blended over d with the cover (the alpha lane is the fourth byte of each pixel).
inline __m128i preBlendFour(__m128i dst, __m128i src, __m128i cover, bool full)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = preBlendTwo(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(src, zero), cover, full);
    const __m128i hi = preBlendTwo(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(src, zero), cover, full);
    return _mm_packus_epi16(lo, hi);
}

inline void blendPremultiplied(unsigned char* d, const unsigned char* s, unsigned len, unsigned cover)
{
    const __m128i coverLanes = _mm_set1_epi16(static_cast<short>(cover));
    const bool full = cover == 255;
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; len >= 4; len -= 4, d += 16, s += 16) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        // Four clear sources leave their pixels as they are.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alphaBytes), _mm_setzero_si128())) == 0xFFFF)
            continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), preBlendFour(dst, src, coverLanes, full));
    }
    if (len > 0)
        storePixels(d, preBlendFour(loadPixels(d, len), loadPixels(s, len), coverLanes, full), len);
}

// AGG's "plus" of a premultiplied source over a premultiplied pixel (done in doubles there):
// Da' = min(Da + Sa, 1), Dc' = min(Dc + Sc, Da'), each rounded to the nearest byte, where the source's channels are
// scaled by cover / 255 when the cover is not full, and a source of alpha 0 leaves the pixel as it is. In bytes
// that is Sc' = round(Sc * cover / 255) (never a tie: no odd multiple of 1/2 is a multiple of 1/255), then
// min(D + S', min(Da + Sa', 255)) in every lane, the alpha lane's own included. The cover is not 0.
inline __m128i plusTwo(__m128i d, __m128i s, __m128i cover, bool fullCover)
{
    __m128i scaled = s;
    if (!fullCover) {
        // round(x / 255) for x = s * cover: (t + 1 + (t >> 8)) >> 8 with t = x + 127 is t / 255 for t < 65536.
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, cover), _mm_set1_epi16(127));
        scaled = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
    }
    const __m128i sum = _mm_add_epi16(d, scaled);
    const __m128i alpha = _mm_min_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(sum, 0xFF), 0xFF), _mm_set1_epi16(255));
    const __m128i r = _mm_min_epi16(sum, alpha);
    return unlessSourceClear(d, s, r);
}

// len premultiplied pixels s added to d with the cover (1 to 255), as AGG's "plus" adds them.
inline void blendPlus(unsigned char* d, const unsigned char* s, unsigned len, unsigned cover)
{
    const __m128i coverLanes = _mm_set1_epi16(static_cast<short>(cover));
    const bool full = cover == 255;
    const __m128i zero = _mm_setzero_si128();
    const auto four = [&](__m128i dst, __m128i src) {
        const __m128i lo = plusTwo(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(src, zero), coverLanes, full);
        const __m128i hi = plusTwo(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(src, zero), coverLanes, full);
        return _mm_packus_epi16(lo, hi);
    };
    for (; len >= 4; len -= 4, d += 16, s += 16) {
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), four(dst, src));
    }
    if (len > 0)
        storePixels(d, four(loadPixels(d, len), loadPixels(s, len)), len);
}

} // namespace Lanes

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CANVAS_WIDE_LANES 1
#define CANVAS_AVX2 __attribute__((target("avx2")))

// The same blends eight pixels at a time in AVX2's 256-bit registers, on machines that have it (wideLanes); the
// last pixels of a span, fewer than eight, go to the four-pixel blends. AVX2's unpacks and packs work within each
// 128-bit half, so a register's pixels 0, 1 and 4, 5 share one unpacked half and 2, 3 and 6, 7 the other.
namespace WideLanes {

CANVAS_AVX2 inline __m256i multiply(__m256i a, __m256i b)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_srli_epi16(t, 8), t), 8);
}

CANVAS_AVX2 inline __m256i lerpHalf(__m256i p, __m256i a, __m256i q, __m256i alphaLanes)
{
    const __m256i distance = _mm256_sub_epi16(_mm256_max_epi16(p, q), _mm256_min_epi16(p, q));
    const __m256i down = _mm256_cmpgt_epi16(p, q);
    const __m256i m = multiply(distance, a);
    const __m256i step = _mm256_sub_epi16(_mm256_xor_si256(m, down), down);
    return _mm256_add_epi16(_mm256_add_epi16(p, step), _mm256_and_si256(a, alphaLanes));
}

CANVAS_AVX2 inline __m256i lerpEight(__m256i px, __m256i aLo, __m256i aHi, __m256i q, __m256i alphaLanes)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = lerpHalf(_mm256_unpacklo_epi8(px, zero), aLo, q, alphaLanes);
    const __m256i hi = lerpHalf(_mm256_unpackhi_epi8(px, zero), aHi, q, alphaLanes);
    return _mm256_packus_epi16(lo, hi);
}

template <class Order>
CANVAS_AVX2 inline void blendSolid(unsigned char* p, unsigned len, const agg::rgba8& c, unsigned a)
{
    const __m256i q = _mm256_broadcastsi128_si256(Lanes::colourLanes<Order>(c));
    const __m256i alphaLanes = _mm256_broadcastsi128_si256(Lanes::alphaLaneMask<Order>());
    const __m256i alpha = _mm256_set1_epi16(static_cast<short>(a));
    for (; len >= 8; len -= 8, p += 32) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), lerpEight(px, alpha, alpha, q, alphaLanes));
    }
    Lanes::blendSolid<Order>(p, len, c, a);
}

template <class Order>
CANVAS_AVX2 inline void blendSolidCovers(unsigned char* p, unsigned len, const agg::rgba8& c, const agg::int8u* covers)
{
    const __m256i q = _mm256_broadcastsi128_si256(Lanes::colourLanes<Order>(c));
    const __m256i alphaLanes = _mm256_broadcastsi128_si256(Lanes::alphaLaneMask<Order>());
    const __m128i colourAlpha = _mm_set1_epi16(static_cast<short>(c.a));
    for (; len >= 8; len -= 8, p += 32, covers += 8) {
        // The eight alphas, then each in its pixel's four lanes: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
        const __m128i a = Lanes::multiply(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers)), _mm_setzero_si128()),
            colourAlpha);
        const __m128i first = _mm_unpacklo_epi16(a, a), second = _mm_unpackhi_epi16(a, a);
        const __m256i aLo = _mm256_set_m128i(_mm_unpacklo_epi32(second, second), _mm_unpacklo_epi32(first, first));
        const __m256i aHi = _mm256_set_m128i(_mm_unpackhi_epi32(second, second), _mm_unpackhi_epi32(first, first));
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), lerpEight(px, aLo, aHi, q, alphaLanes));
    }
    Lanes::blendSolidCovers<Order>(p, len, c, covers);
}

CANVAS_AVX2 inline __m256i preBlendHalf(__m256i d, __m256i s, __m256i cover, bool fullCover)
{
    const __m256i c = fullCover ? s : multiply(s, cover);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m256i r =
        _mm256_and_si256(_mm256_sub_epi16(_mm256_add_epi16(d, c), multiply(d, a)), _mm256_set1_epi16(0xFF));
    const __m256i sourceAlpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i keep = _mm256_cmpeq_epi16(sourceAlpha, _mm256_setzero_si256());
    return _mm256_or_si256(_mm256_and_si256(keep, d), _mm256_andnot_si256(keep, r));
}

CANVAS_AVX2 inline void blendPremultiplied(unsigned char* d, const unsigned char* s, unsigned len, unsigned cover)
{
    const __m256i coverLanes = _mm256_set1_epi16(static_cast<short>(cover));
    const bool full = cover == 255;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (; len >= 8; len -= 8, d += 32, s += 32) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        // Eight clear sources leave their pixels as they are.
        if (_mm256_testz_si256(src, alphaBytes))
            continue;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i lo =
            preBlendHalf(_mm256_unpacklo_epi8(dst, zero), _mm256_unpacklo_epi8(src, zero), coverLanes, full);
        const __m256i hi =
            preBlendHalf(_mm256_unpackhi_epi8(dst, zero), _mm256_unpackhi_epi8(src, zero), coverLanes, full);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
    }
    Lanes::blendPremultiplied(d, s, len, cover);
}

} // namespace WideLanes

// Whether this machine runs AVX2 (asked once).
inline bool wideLanes()
{
    static const bool avx2 = [] {
        __builtin_cpu_init(); // a library's first draw may come before the CPU model's own initialiser ran
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}
#else
inline bool wideLanes() { return false; }
#endif
#endif

// AGG's BGRA pixel format over a rendering buffer, non-premultiplied colours blended into it.
class PixFmt : public agg::pixfmt_bgra32 {
public:
    using agg::pixfmt_bgra32::pixfmt_bgra32;

#if defined(__SSE2__)
    void blend_hline(int x, int y, unsigned len, const color_type& c, agg::int8u cover)
    {
        if (c.is_transparent() || len == 0)
            return;
        if (c.is_opaque() && cover == agg::cover_mask) {
            agg::pixfmt_bgra32::blend_hline(x, y, len, c, cover);
            return;
        }
        const unsigned alpha = cover == agg::cover_mask ? c.a : color_type::mult_cover(c.a, cover);
        unsigned char* p = pix_value_ptr(x, y, len)->c;
#if defined(CANVAS_WIDE_LANES)
        if (wideLanes()) {
            WideLanes::blendSolid<order_type>(p, len, c, alpha);
            return;
        }
#endif
        Lanes::blendSolid<order_type>(p, len, c, alpha);
    }

    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const agg::int8u* covers)
    {
        if (c.is_transparent() || len == 0)
            return;
        unsigned char* p = pix_value_ptr(x, y, len)->c;
#if defined(CANVAS_WIDE_LANES)
        if (wideLanes()) {
            WideLanes::blendSolidCovers<order_type>(p, len, c, covers);
            return;
        }
#endif
        Lanes::blendSolidCovers<order_type>(p, len, c, covers);
    }
#endif
};

// AGG's BGRA pixel format over a rendering buffer holding premultiplied colours.
class PixFmtPre : public agg::pixfmt_bgra32_pre {
public:
    using agg::pixfmt_bgra32_pre::pixfmt_bgra32_pre;

#if defined(__SSE2__)
    // A row of another premultiplied BGRA format blended over this one; rows of other formats, and a row that
    // overlaps its destination in memory (AGG orders that walk by the direction of the move), go to AGG.
    template <class Source>
    void blend_from(const Source& from, int xdst, int ydst, int xsrc, int ysrc, unsigned len, agg::int8u cover)
    {
        if constexpr (std::is_base_of_v<agg::pixfmt_bgra32_pre, Source>) {
            const auto* source = from.pix_value_ptr(xsrc, ysrc);
            if (source == nullptr || len == 0)
                return;
            unsigned char* d = pix_value_ptr(xdst, ydst, len)->c;
            const unsigned char* s = source->c;
            const size_t bytes = 4u * static_cast<size_t>(len);
            const auto da = reinterpret_cast<std::uintptr_t>(d);
            const auto sa = reinterpret_cast<std::uintptr_t>(s);
            if (da + bytes <= sa || sa + bytes <= da) {
#if defined(CANVAS_WIDE_LANES)
                if (wideLanes()) {
                    WideLanes::blendPremultiplied(d, s, len, cover);
                    return;
                }
#endif
                Lanes::blendPremultiplied(d, s, len, cover);
                return;
            }
        }
        agg::pixfmt_bgra32_pre::blend_from(from, xdst, ydst, xsrc, ysrc, len, cover);
    }
#endif
};

} // namespace CanvasDetail
