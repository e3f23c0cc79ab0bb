// The canvas's pixel formats blend as AGG's own: every solid span, span with covers and premultiplied row they blend
// four pixels at a time leaves the bytes AGG's BGRA formats leave. Exhaustive over the blend's three 8-bit inputs
// (pixel, colour, alpha) and over colour alpha times cover, random over lengths, offsets, tails and overlaps; the
// four- and eight-pixel blends each on their own, whichever the machine's formats use.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <agg_renderer_base.h>

#include "canvas/CanvasImpl.h"
#include "tests/canvas/CanvasFixture.h"

namespace {

// A picture of width x height BGRA pixels with a rendering buffer over it.
struct Picture {
    std::vector<uint8_t> bytes;
    agg::rendering_buffer rows;
    Picture(unsigned width, unsigned height) : bytes(4u * width * height)
    {
        rows.attach(bytes.data(), width, height, static_cast<int>(4 * width));
    }
};

// Two copies of one picture: one blended by our formats, one by AGG's.
struct Pair {
    Picture ours, theirs;
    Pair(unsigned width, unsigned height, Random& random) : ours(width, height), theirs(width, height)
    {
        for (uint8_t& b : ours.bytes)
            b = random.byte();
        theirs.bytes = ours.bytes;
    }
};

// A row of pixels i = (i, 255 - i, i * k, i): every value in every channel, alpha included.
void ramp(std::vector<uint8_t>& bytes, unsigned k)
{
    for (unsigned i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        const uint8_t pixel[4] = {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v * k), v};
        std::memcpy(&bytes[4 * i], pixel, 4);
    }
}

agg::rgba8 colourOf(Random& random)
{
    // Opaque, clear and in between, so AGG's copy and skip paths are met too.
    const unsigned kind = random.below(4);
    const uint8_t a = kind == 0 ? 255 : kind == 1 ? 0 : random.byte();
    return agg::rgba8(random.byte(), random.byte(), random.byte(), a);
}

TEST(CanvasPixelFormats, SolidSpanEqualsAggForEveryPixelColourAndAlpha)
{
    // A row of the 256 values of a channel (every channel, alpha included, runs through them) blended with every
    // colour value at every alpha, once with a full cover and once through the cover that gives that alpha.
    Random random(7);
    Pair pair(256, 1, random);
    ramp(pair.ours.bytes, 7);
    const std::vector<uint8_t> start = pair.ours.bytes;
    CanvasDetail::PixFmt ours(pair.ours.rows);
    agg::pixfmt_bgra32 theirs(pair.theirs.rows);
    for (unsigned q = 0; q < 256; ++q) {
        for (unsigned a = 0; a < 256; ++a) {
            const agg::rgba8 colour(static_cast<uint8_t>(q), static_cast<uint8_t>(255 - q),
                                    static_cast<uint8_t>(q * 13), static_cast<uint8_t>(a));
            for (const agg::int8u cover : {agg::int8u(255), agg::int8u(a == 0 ? 0 : 1 + (q * 31 + a) % 255)}) {
                pair.ours.bytes = start;
                pair.theirs.bytes = start;
                ours.blend_hline(0, 0, 256, colour, cover);
                theirs.blend_hline(0, 0, 256, colour, cover);
                ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << "colour " << q << " alpha " << a << " cover "
                                                              << static_cast<int>(cover);
            }
        }
    }
}

TEST(CanvasPixelFormats, SpanWithCoversEqualsAggForEveryAlphaAndCover)
{
    // Every colour alpha with all 256 covers along the span, over random pixels.
    Random random(11);
    Pair pair(256, 1, random);
    CanvasDetail::PixFmt ours(pair.ours.rows);
    agg::pixfmt_bgra32 theirs(pair.theirs.rows);
    agg::int8u covers[256];
    for (unsigned i = 0; i < 256; ++i)
        covers[i] = static_cast<agg::int8u>((i * 97 + 5) % 256);
    for (unsigned a = 0; a < 256; ++a) {
        const agg::rgba8 colour(random.byte(), random.byte(), random.byte(), static_cast<uint8_t>(a));
        ours.blend_solid_hspan(0, 0, 256, colour, covers);
        theirs.blend_solid_hspan(0, 0, 256, colour, covers);
        ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << "alpha " << a;
    }
}

TEST(CanvasPixelFormats, RandomSpansEqualAggAtAnyOffsetAndLength)
{
    // Lengths 1 to 40 (whole groups of four and every tail), anywhere in the row, one cover or many.
    Random random(23);
    Pair pair(53, 9, random);
    CanvasDetail::PixFmt ours(pair.ours.rows);
    agg::pixfmt_bgra32 theirs(pair.theirs.rows);
    agg::renderer_base<CanvasDetail::PixFmt> ourBase(ours);
    agg::renderer_base<agg::pixfmt_bgra32> theirBase(theirs);
    agg::int8u covers[64];
    for (int round = 0; round < 4000; ++round) {
        const agg::rgba8 colour = colourOf(random);
        const int len = 1 + static_cast<int>(random.below(40));
        const int x = static_cast<int>(random.below(53 - len + 1));
        const int y = static_cast<int>(random.below(9));
        for (int i = 0; i < len; ++i)
            covers[i] = random.below(3) == 0 ? (random.below(2) == 0 ? 0 : 255) : random.byte();
        if (random.below(2) == 0) {
            ourBase.blend_hline(x, y, x + len - 1, colour, covers[0]);
            theirBase.blend_hline(x, y, x + len - 1, colour, covers[0]);
        } else {
            ourBase.blend_solid_hspan(x, y, len, colour, covers);
            theirBase.blend_solid_hspan(x, y, len, colour, covers);
        }
        ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << "round " << round;
    }
}

// Premultiplied pixels: valid ones (no colour above the alpha) mostly, some not, some clear, some opaque.
void premultiplied(std::vector<uint8_t>& bytes, Random& random)
{
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const unsigned kind = random.below(5);
        const uint8_t a = kind == 0 ? 0 : kind == 1 ? 255 : random.byte();
        for (int c = 0; c < 3; ++c)
            bytes[i + c] = kind == 4 ? random.byte() : static_cast<uint8_t>(random.below(a + 1u));
        bytes[i + 3] = a;
    }
}

TEST(CanvasPixelFormats, PremultipliedRowsEqualAggForEveryPixelAndSourceAlpha)
{
    // Every destination value under every source alpha (and colour values at, below and above it), full cover and
    // partial.
    Random random(31);
    Picture source(256, 1);
    Pair pair(256, 1, random);
    ramp(pair.ours.bytes, 5);
    const std::vector<uint8_t> start = pair.ours.bytes;
    CanvasDetail::PixFmtPre ours(pair.ours.rows);
    agg::pixfmt_bgra32_pre theirs(pair.theirs.rows);
    CanvasDetail::PixFmtPre from(source.rows);
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned i = 0; i < 256; ++i) {
            const uint8_t pixel[4] = {static_cast<uint8_t>(a * i / 255), static_cast<uint8_t>(random.below(a + 1)),
                                      static_cast<uint8_t>(i), static_cast<uint8_t>(a)};
            std::memcpy(&source.bytes[4 * i], pixel, 4);
        }
        for (const agg::int8u cover : {agg::int8u(255), agg::int8u(1 + a % 254), agg::int8u(random.byte())}) {
            pair.ours.bytes = start;
            pair.theirs.bytes = start;
            ours.blend_from(from, 0, 0, 0, 0, 256, cover);
            theirs.blend_from(from, 0, 0, 0, 0, 256, cover);
            ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << "alpha " << a << " cover " << static_cast<int>(cover);
        }
    }
}

TEST(CanvasPixelFormats, ImageBlendsEqualAggIncludingOverlappingRows)
{
    // Random rectangles of one picture blended over another and over itself (moved left, right, up, down: the
    // overlapping rows AGG walks backward or forward), through the renderer base as the canvas calls it.
    Random random(47);
    Pair pair(41, 13, random);
    Picture source(41, 13);
    premultiplied(pair.ours.bytes, random);
    pair.theirs.bytes = pair.ours.bytes;
    CanvasDetail::PixFmtPre ours(pair.ours.rows);
    agg::pixfmt_bgra32_pre theirs(pair.theirs.rows);
    agg::renderer_base<CanvasDetail::PixFmtPre> ourBase(ours);
    agg::renderer_base<agg::pixfmt_bgra32_pre> theirBase(theirs);
    CanvasDetail::PixFmtPre from(source.rows);
    for (int round = 0; round < 3000; ++round) {
        const bool itself = random.below(3) == 0;
        if (!itself)
            premultiplied(source.bytes, random);
        const int x1 = static_cast<int>(random.below(41)), y1 = static_cast<int>(random.below(13));
        const agg::rect_i r(x1, y1, x1 + static_cast<int>(random.below(41 - x1)),
                            y1 + static_cast<int>(random.below(13 - y1)));
        const int dx = static_cast<int>(random.below(21)) - 10, dy = static_cast<int>(random.below(7)) - 3;
        const agg::int8u cover = random.below(2) == 0 ? 255 : random.byte();
        if (itself) {
            ourBase.blend_from(ours, &r, dx, dy, cover);
            theirBase.blend_from(theirs, &r, dx, dy, cover);
        } else {
            ourBase.blend_from(from, &r, dx, dy, cover);
            theirBase.blend_from(from, &r, dx, dy, cover);
        }
        ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << "round " << round << (itself ? " (itself)" : "");
    }
}

TEST(CanvasPixelFormats, AdditiveRowsEqualAggForEveryCoverAndSourceValue)
{
    // "plus" of every source value (in every channel, alpha included) at every cover over 256 destination pixels,
    // against AGG's comp-op format, which adds in doubles; random rows too, at any offset and length.
    using namespace CanvasDetail;
    typedef agg::pixfmt_custom_blend_rgba<agg::comp_op_adaptor_rgba_pre<agg::rgba8, agg::order_bgra>,
                                          agg::rendering_buffer>
        AggComp;
    Random random(71);
    Picture source(256, 1);
    Pair pair(256, 1, random);
    for (unsigned j = 0; j < 256; ++j) {
        const uint8_t pixel[4] = {static_cast<uint8_t>(j), static_cast<uint8_t>(j * 3), static_cast<uint8_t>(255 - j),
                                  static_cast<uint8_t>(j * 5)};
        std::memcpy(&pair.ours.bytes[4 * j], pixel, 4);
    }
    const std::vector<uint8_t> start = pair.ours.bytes;
    PixFmtCompPre ours(pair.ours.rows, kCompPlus);
    AggComp theirs(pair.theirs.rows, agg::comp_op_plus);
    agg::pixfmt_bgra32_pre from(source.rows);
    for (unsigned cover = 0; cover < 256; ++cover) {
        for (unsigned v = 0; v < 256; ++v) {
            const uint8_t pixel[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v),
                                      static_cast<uint8_t>(v * 7), static_cast<uint8_t>(v * 13)};
            for (unsigned i = 0; i < 256; ++i)
                std::memcpy(&source.bytes[4 * i], pixel, 4);
            pair.ours.bytes = start;
            pair.theirs.bytes = start;
            ours.blend_from(from, 0, 0, 0, 0, 256, static_cast<agg::int8u>(cover));
            theirs.blend_from(from, 0, 0, 0, 0, 256, static_cast<agg::int8u>(cover));
            ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << "cover " << cover << " value " << v;
        }
    }
    for (int round = 0; round < 3000; ++round) {
        premultiplied(source.bytes, random);
        const unsigned len = 1 + random.below(60);
        const int x = static_cast<int>(random.below(256 - len + 1)), sx = static_cast<int>(random.below(256 - len + 1));
        const agg::int8u cover = random.below(2) == 0 ? 255 : random.byte();
        ours.blend_from(from, x, 0, sx, 0, len, cover);
        theirs.blend_from(from, x, 0, sx, 0, len, cover);
        ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << "round " << round;
    }
}

#if defined(__SSE2__)
TEST(CanvasPixelFormats, FourAndEightPixelBlendsEachEqualAgg)
{
    // The formats use the eight-pixel blends where the machine has AVX2 (the tests above then cover those): here each
    // width blends random spans of every length up to 40 itself, against AGG's blends of the same pixels.
    struct Width {
        const char* name;
        void (*solid)(unsigned char*, unsigned, const agg::rgba8&, unsigned);
        void (*covers)(unsigned char*, unsigned, const agg::rgba8&, const agg::int8u*);
        void (*premultiplied)(unsigned char*, const unsigned char*, unsigned, unsigned);
    };
    std::vector<Width> widths = {{"four", &CanvasDetail::Lanes::blendSolid<agg::order_bgra>,
                                  &CanvasDetail::Lanes::blendSolidCovers<agg::order_bgra>,
                                  &CanvasDetail::Lanes::blendPremultiplied}};
#if defined(CANVAS_WIDE_LANES)
    if (CanvasDetail::wideLanes())
        widths.push_back({"eight", &CanvasDetail::WideLanes::blendSolid<agg::order_bgra>,
                          &CanvasDetail::WideLanes::blendSolidCovers<agg::order_bgra>,
                          &CanvasDetail::WideLanes::blendPremultiplied});
#endif
    for (const Width& width : widths) {
        Random random(59);
        Pair pair(48, 1, random);
        Picture source(48, 1);
        agg::pixfmt_bgra32 theirs(pair.theirs.rows);
        agg::pixfmt_bgra32_pre theirsPre(pair.theirs.rows);
        agg::pixfmt_bgra32_pre from(source.rows);
        agg::int8u covers[48];
        for (int round = 0; round < 3000; ++round) {
            const unsigned len = 1 + random.below(40);
            const unsigned x = random.below(48 - len + 1);
            unsigned char* ours = &pair.ours.bytes[4 * x];
            const unsigned kind = random.below(3);
            if (kind == 0) {
                // One alpha for the span, as the formats hand it over: a clear colour never reaches the blend.
                agg::rgba8 colour = colourOf(random);
                colour.a = static_cast<uint8_t>(std::max(1, static_cast<int>(colour.a)));
                const agg::int8u cover = random.below(2) == 0 ? 255 : random.byte();
                width.solid(ours, len, colour, agg::rgba8::mult_cover(colour.a, cover));
                theirs.blend_hline(static_cast<int>(x), 0, len, colour, cover);
            } else if (kind == 1) {
                agg::rgba8 colour = colourOf(random);
                colour.a = static_cast<uint8_t>(std::max(1, static_cast<int>(colour.a)));
                for (unsigned i = 0; i < len; ++i)
                    covers[i] = random.below(3) == 0 ? (random.below(2) == 0 ? 0 : 255) : random.byte();
                width.covers(ours, len, colour, covers);
                theirs.blend_solid_hspan(static_cast<int>(x), 0, len, colour, covers);
            } else {
                premultiplied(source.bytes, random);
                if (random.below(2) == 0) {
                    // A stretch of clear sources (colour bytes kept or not), which leave their pixels alone.
                    const unsigned first = random.below(48), end = first + random.below(48 - first + 1);
                    const bool keepColour = random.below(2) == 0;
                    for (unsigned i = first; i < end; ++i)
                        for (unsigned c = keepColour ? 3 : 0; c < 4; ++c)
                            source.bytes[4 * i + c] = 0;
                }
                const agg::int8u cover = random.below(2) == 0 ? 255 : random.byte();
                width.premultiplied(ours, source.bytes.data(), len, cover);
                theirsPre.blend_from(from, static_cast<int>(x), 0, 0, 0, len, cover);
            }
            ASSERT_EQ(pair.ours.bytes, pair.theirs.bytes) << width.name << " round " << round << " kind " << kind;
        }
    }
}
#endif

} // namespace
