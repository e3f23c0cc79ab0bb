// Text and the glyph engine: the faces in the archive, measuring, UTF-8 decoding, alignment, the four glyph modes,
// the LCD filter and blend, fonts brought back by restoreState, failures of faces and sizes, and the engine's face
// table and signature.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "canvas/GlyphEngine.h"
#include "tests/canvas/CanvasFixture.h"

namespace {

const std::vector<unsigned char>& regular() { return archiveFont("arial.ttf"); }

bool setRegular(VectorCanvas& canvas, double height, int type, double angle = 0.0)
{
    const std::vector<unsigned char>& bytes = regular();
    return canvas.setFont("arial.ttf", bytes.data(), (int)bytes.size(), height, type, angle);
}

TEST(CanvasText, BothFacesAreInTheArchive)
{
    for (const char* name : {"arial.ttf", "arialbd.ttf"}) {
        const std::vector<unsigned char>& bytes = archiveFont(name);
        ASSERT_GT(bytes.size(), 10000u) << name;
        EXPECT_EQ(std::memcmp(bytes.data(), "\x00\x01\x00\x00", 4), 0) << name;  // TrueType
    }
    EXPECT_NE(archiveFont("arial.ttf"), archiveFont("arialbd.ttf"));
}

TEST(CanvasText, WidthsAddUpAndFollowTheTransform)
{
    for (int type : {0, 1, 2, 3}) {
        CanvasOn c(10, 10);
        ASSERT_TRUE(setRegular(c.canvas, 12, type)) << type;
        const double h = c.canvas.getTextWidth("H");
        EXPECT_GT(h, 5.0) << type;
        EXPECT_LT(h, 12.0) << type;
        EXPECT_NEAR(c.canvas.getTextWidth("HHHH"), 4 * h, 1e-9) << type;
        EXPECT_EQ(c.canvas.getTextWidth(""), 0.0);
        EXPECT_EQ(c.canvas.getTextWidth(nullptr), 0.0);
        EXPECT_GT(c.canvas.getTextWidth(" "), 0.0);
        EXPECT_EQ(c.canvas.getFontHeight(), 12.0);
    }
    // Under a scale of 2 the face is set twice as high and the width comes back in user units.
    CanvasOn plain(10, 10), scaled(10, 10);
    setRegular(plain.canvas, 12, 1);
    scaled.canvas.setTransform(CanvasTransform::scaling(2, 2));
    setRegular(scaled.canvas, 12, 1);
    const char* text = "Scaled text measures alike";
    EXPECT_NEAR(scaled.canvas.getTextWidth(text), plain.canvas.getTextWidth(text), 0.03 * plain.canvas.getTextWidth(text));
}

TEST(CanvasText, Utf8IsDecodedStrictly)
{
    CanvasOn c(10, 10);
    ASSERT_TRUE(setRegular(c.canvas, 16, 1));
    const char* fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* bytes;
        std::string same;  // valid UTF-8 with the same characters
    };
    const Case cases[] = {
        {"A\x80" "B", std::string("A") + fffd + "B"},         // the byte that ends a bad run is kept
        {"A\x80\x80\x80" "B", std::string("A") + fffd + "B"}, // one U+FFFD per bad sequence
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xC0\x80" "A", std::string(fffd) + "A"},             // overlong NUL
        {"\xE0\x80\xAF" "A", std::string(fffd) + "A"},         // overlong '/'
        {"\xED\xA0\x80" "A", std::string(fffd) + "A"},         // surrogate
        {"\xF5\x80\x80\x80" "A", std::string(fffd) + "A"},     // beyond U+10FFFF
        {"\xE2\x82" "A", std::string(fffd) + "A"},             // cut short
        {"A\xE2\x82", std::string("A") + fffd},                // cut short by the NUL
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.canvas.getTextWidth(k.bytes), c.canvas.getTextWidth(k.same.c_str())) << k.bytes;
    }
    EXPECT_GT(c.canvas.getTextWidth(fffd), 0.0);
}

TEST(CanvasText, CharactersAboveTheBmpNeverShareAGlyph)
{
    CanvasOn c(10, 10);
    ASSERT_TRUE(setRegular(c.canvas, 16, 1));
    EXPECT_GT(c.canvas.getTextWidth("\xE2\x82\xAC"), 0.0);  // U+20AC cached first
    // U+120AC has the same low 16 bits: it has no glyph here rather than the euro sign's.
    EXPECT_EQ(c.canvas.getTextWidth("\xF0\x92\x82\xAC"), 0.0);
}

struct DrawnText {
    InkBox box;
    PixelBuffer pixels{1, 1};
};

DrawnText draw(int type, int alignX, int alignY, double x, double y, const char* text, double height = 20,
               bool roundOff = false)
{
    CanvasOn c(200, 80);
    setRegular(c.canvas, height, type);
    c.canvas.setFillColor(CanvasColor{255, 255, 255, 255});
    c.canvas.noLine();
    c.canvas.setTextAlignment(alignX, alignY);
    c.canvas.drawText(x, y, text, roundOff, 0, 0);
    return DrawnText{inkBox(c.pixels, 0), c.pixels};
}

TEST(CanvasText, AlignmentPlacesTheInk)
{
    for (int type : {1, 2}) {
        const char* text = "HIH";
        CanvasOn m(10, 10);
        setRegular(m.canvas, 20, type);
        const double width = m.canvas.getTextWidth(text);
        // Horizontal: start, end or centre at x (H has side bearings of about a pixel and a half at 20 px).
        const InkBox left = draw(type, 0, 0, 50, 50, text).box;
        const InkBox right = draw(type, 1, 0, 150, 50, text).box;
        const InkBox centre = draw(type, 2, 0, 100, 50, text).box;
        EXPECT_NEAR(left.x1, 50, 3) << type;
        EXPECT_NEAR(left.x2 + 1, 50 + width, 3) << type;
        EXPECT_NEAR(right.x2 + 1, 150, 3) << type;
        EXPECT_NEAR((centre.x1 + centre.x2 + 1) / 2.0, 100, 1.5) << type;
        // Vertical: baseline at y, top of the capital H at y, middle of it at y.
        const InkBox base = draw(type, 0, 0, 50, 50, text).box;
        const InkBox top = draw(type, 0, 1, 50, 20, text).box;
        const InkBox middle = draw(type, 0, 2, 50, 40, text).box;
        EXPECT_EQ(base.y2 + 1, 50) << type;
        EXPECT_NEAR(top.y1, 20, 1) << type;
        EXPECT_NEAR((middle.y1 + middle.y2 + 1) / 2.0, 40, 1) << type;
        const int capHeight = base.y2 - base.y1 + 1;
        EXPECT_NEAR(capHeight, 0.716 * 20, 1.5) << type;  // Liberation Sans: cap height 0.716 em
    }
}

TEST(CanvasText, RoundOffTruncatesTheStart)
{
    const DrawnText a = draw(1, 0, 0, 10.7, 40.6, "Round", 20, true);
    const DrawnText b = draw(1, 0, 0, 10.0, 40.0, "Round", 20, false);
    EXPECT_EQ(a.pixels.words, b.pixels.words);
    const DrawnText c = draw(1, 0, 0, 10.7, 40.6, "Round", 20, false);
    EXPECT_NE(c.pixels.words, b.pixels.words);
}

TEST(CanvasText, LcdBlendArithmeticAndAlphaByte)
{
    // Unfiltered (a distribution of 1, 0, 0) and with the default LCD filter, whose tables give full cover 254
    // (floor(0.4 * 255) + 2 floor(0.2 * 255) + 2 floor(0.1 * 255)).
    struct Case {
        bool filtered;
        int fullCoverByte;
    };
    for (const Case& k : {Case{false, 254}, Case{true, 253}}) {
        // Black pixels with an alpha byte the text must never change.
        CanvasOn c(120, 60, 0x4D000000);
        if (!k.filtered) {
            c.canvas.getGlyphEngine().setLcdDistribution(1, 0, 0);
        }
        setRegular(c.canvas, 40, 2);
        c.canvas.setFillColor(CanvasColor{255, 255, 255, 255});
        c.canvas.drawText(10, 50, "HIT", false, 0, 0);
        int maxByte = 0;
        bool inked = false;
        for (uint32_t w : c.pixels.words) {
            ASSERT_EQ(w >> 24, 0x4Du);
            for (int s = 0; s < 24; s += 8) {
                maxByte = std::max(maxByte, int(w >> s & 255));
            }
            inked = inked || (w & 0xFFFFFF) != 0;
        }
        EXPECT_TRUE(inked);
        // (0 * 256 + v * 255) >> 8 with v = (255 * (cover + 1)) >> 8: full cover over black
        EXPECT_EQ(maxByte, k.fullCoverByte) << k.filtered;
        // Over white it stays 255; colours other than the fill's never appear in a channel beyond it.
        CanvasOn w(120, 60, 0xFFFFFFFF);
        if (!k.filtered) {
            w.canvas.getGlyphEngine().setLcdDistribution(1, 0, 0);
        }
        setRegular(w.canvas, 40, 2);
        w.canvas.setFillColor(CanvasColor{255, 255, 255, 255});
        w.canvas.drawText(10, 50, "HIT", false, 0, 0);
        for (uint32_t v : w.pixels.words) {
            ASSERT_EQ(v, 0xFFFFFFFFu);
        }
    }
}

// A grey glyph's coverage as the glyph engine serialises it: subpixel columns x1..x2 and rows y1..y2 (inclusive,
// the glyph's own coordinates), 0 where no span lies.
struct Coverage {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    std::vector<int> cells;
    int at(int x, int y) const
    {
        if (x < x1 || x > x2 || y < y1 || y > y2) {
            return 0;
        }
        return cells[(size_t)(y - y1) * (size_t)(x2 - x1 + 1) + (size_t)(x - x1)];
    }
};

int32_t readInt(const std::vector<unsigned char>& data, size_t& pos)
{
    int32_t v = 0;
    std::memcpy(&v, data.data() + pos, 4);
    pos += 4;
    return v;
}

// Prepares the glyph of code in the canvas's current font and reads its serialised scanlines: the bounds, then
// per scanline its byte size, y and span count, per span x, length and covers (one byte for a run).
Coverage glyphCoverage(VectorCanvas& canvas, unsigned code)
{
    GlyphEngine& engine = canvas.getGlyphEngine();
    Coverage c;
    if (!engine.prepareGlyph(code) || engine.getDataType() != 2) {
        ADD_FAILURE() << "no grey glyph for " << code;
        return c;
    }
    std::vector<unsigned char> data(engine.getDataSize());
    engine.writeGlyphTo(data.data());
    size_t pos = 0;
    c.x1 = readInt(data, pos);
    c.y1 = readInt(data, pos);
    c.x2 = readInt(data, pos);
    c.y2 = readInt(data, pos);
    c.cells.assign((size_t)(c.x2 - c.x1 + 1) * (size_t)(c.y2 - c.y1 + 1), 0);
    while (pos < data.size()) {
        const size_t start = pos;
        const int32_t recordSize = readInt(data, pos);
        const int32_t y = readInt(data, pos);
        const int32_t spans = readInt(data, pos);
        for (int32_t n = 0; n < spans; ++n) {
            const int32_t x = readInt(data, pos);
            const int32_t len = readInt(data, pos);
            for (int32_t i = 0; i < std::abs(len); ++i) {
                c.cells[(size_t)(y - c.y1) * (size_t)(c.x2 - c.x1 + 1) + (size_t)(x + i - c.x1)] =
                    data[pos + (len < 0 ? 0 : (size_t)i)];
            }
            pos += len < 0 ? 1 : (size_t)len;
        }
        EXPECT_EQ(pos - start, (size_t)recordSize);
    }
    return c;
}

TEST(CanvasText, LcdFilterSpreadsCoverageByTheDistributionTables)
{
    // Every byte of the buffer against the filter and blend worked out here: filtered cover
    // f(d) = min(255, P(c[d]) + S(c[d - 1]) + S(c[d + 1]) + T(c[d - 2]) + T(c[d + 2])), table entries
    // floor(weight x i) with the weights normalised to primary + 2 secondary + 2 tertiary = 1; then
    // v = (alpha (f + 1)) >> 8 and byte = (byte 256 + v (k - byte)) >> 8 in the column's own byte; the alpha byte
    // never changes. Columns outside the clip (and the buffer) receive nothing.
    enum Place { kInside, kLeftEdge, kRightEdge, kClipped };
    struct Case {
        double primary, secondary, tertiary;  // 0, 0, 0: the engine's default tables (0.4, 0.2, 0.1)
        Place place;
    };
    const Case cases[] = {
        {0, 0, 0, kInside},     {1, 0, 0, kInside},  {3, 2, 1, kInside},    {0.5, 0.25, 0, kInside},
        {0, 0, 0, kLeftEdge},   {0, 0, 0, kRightEdge}, {0, 0, 0, kClipped},
    };
    const unsigned width = 24, height = 20;
    const uint32_t background = 0x4D1EC85Au;  // alpha 0x4D, red 0x1E, green 0xC8, blue 0x5A
    const CanvasColor colour{250, 10, 120, 200};
    for (const Case& k : cases) {
        for (unsigned code : {unsigned('W'), unsigned('e'), unsigned('g')}) {
            CanvasOn c(width, height, background);
            GlyphEngine& engine = c.canvas.getGlyphEngine();
            double weights[3] = {0.4, 0.2, 0.1};
            if (k.primary != 0) {
                engine.setLcdDistribution(k.primary, k.secondary, k.tertiary);
                const double n = 1.0 / (k.primary + 2 * k.secondary + 2 * k.tertiary);
                weights[0] = k.primary * n;
                weights[1] = k.secondary * n;
                weights[2] = k.tertiary * n;
            }
            int table[3][256];
            for (int t = 0; t < 3; ++t) {
                for (int i = 0; i < 256; ++i) {
                    table[t][i] = (int)std::floor(weights[t] * i) & 255;
                }
            }
            ASSERT_TRUE(setRegular(c.canvas, 11, 2));
            c.canvas.setFillColor(colour);
            const Coverage g = glyphCoverage(c.canvas, code);
            ASSERT_LT(g.x1, g.x2);
            int clip[4] = {0, 0, (int)width - 1, (int)height - 1};  // pixels, inclusive
            int subX = 19;                                          // a column in the middle of a pixel
            const int rowY = 14;
            if (k.place == kLeftEdge) {
                subX = -g.x1;  // coverage from column 0: the filter's spill to its left is cut off
            } else if (k.place == kRightEdge) {
                subX = 3 * (int)width - 1 - g.x2;  // coverage to the last column
            } else if (k.place == kClipped) {
                clip[0] = 8, clip[1] = 9, clip[2] = 11, clip[3] = 11;
                c.canvas.setClipBox(clip[0], clip[1], clip[2], clip[3]);
            }
            ASSERT_TRUE(c.canvas.renderLcdGlyphScanlines(code, subX, rowY));
            PixelBuffer expected(width, height, background);
            unsigned char* bytes = expected.bytes();
            const int component[3] = {colour.r, colour.g, colour.b};
            for (int y = g.y1; y <= g.y2; ++y) {
                const int row = y + rowY;
                if (row < clip[1] || row > clip[3]) {
                    continue;
                }
                for (int x = g.x1 - 2; x <= g.x2 + 2; ++x) {
                    const int d = x + subX;
                    if (d < 3 * clip[0] || d > 3 * clip[2] + 2) {
                        continue;
                    }
                    const int f = std::min(255, table[0][g.at(x, y)] + table[1][g.at(x - 1, y)] +
                                                    table[1][g.at(x + 1, y)] + table[2][g.at(x - 2, y)] +
                                                    table[2][g.at(x + 2, y)]);
                    const int v = (colour.a * (f + 1)) >> 8;
                    unsigned char& byte = bytes[((size_t)row * width + (size_t)(d / 3)) * 4 + (size_t)(2 - d % 3)];
                    byte = (unsigned char)((byte * 256 + v * (component[d % 3] - byte)) >> 8);
                }
            }
            const std::string what = "case " + std::to_string(&k - cases) + ", code " + std::to_string(code);
            ASSERT_NE(expected.words, PixelBuffer(width, height, background).words) << what;
            for (unsigned y = 0; y < height; ++y) {
                for (unsigned x = 0; x < width; ++x) {
                    ASSERT_EQ(c.at(x, y), expected.at(x, y)) << what << " at " << x << ", " << y;
                }
            }
        }
    }
}

// Largest channel minus smallest channel of each pixel: the colour a grey text shows at its edges.
struct Fringes {
    int largest = 0;
    long total = 0;
};
Fringes fringes(const PixelBuffer& pixels)
{
    Fringes f;
    for (unsigned y = 0; y < pixels.height; ++y) {
        for (unsigned x = 0; x < pixels.width; ++x) {
            const Bgra p = pixels.at(x, y);
            const int spread = std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
            f.largest = std::max(f.largest, spread);
            f.total += spread;
        }
    }
    return f;
}

TEST(CanvasText, LcdFilterBoundsColourFringesAndKeepsMeasures)
{
    // Black text on white at the editor's small sizes, unfiltered and filtered. With black on white each byte is
    // 255 - f for the filtered cover f, so a pixel's spread is the largest difference of f between columns at
    // most two apart. The filter's weights (0.1, 0.2, 0.4, 0.2, 0.1) bound that by 0.6 x 255 (the positive part
    // of the kernel minus itself moved by two columns), and the tables' floors by 5 more.
    const char* text = "Quick brown fox jumps 0123 -12.5 dB WAVE %";
    for (double size : {9.0, 10.0, 11.0, 12.0}) {
        CanvasOn plain(260, 24, 0xFFFFFFFF), filtered(260, 24, 0xFFFFFFFF);
        plain.canvas.getGlyphEngine().setLcdDistribution(1, 0, 0);
        for (CanvasOn* c : {&plain, &filtered}) {
            ASSERT_TRUE(setRegular(c->canvas, size, 2));
            c->canvas.setFillColor(CanvasColor{0, 0, 0, 255});
            c->canvas.setTextAlignment(0, 0);
            c->canvas.drawText(4, 17, text, false, 0, 0);
        }
        const Fringes before = fringes(plain.pixels), after = fringes(filtered.pixels);
        EXPECT_GT(before.largest, 200) << size;  // unfiltered edges show nearly pure colours
        EXPECT_LE(after.largest, 153 + 5) << size;
        EXPECT_LT(after.total * 10, before.total * 9) << size;  // the sum over all pixels drops too
        // The filter spreads ink at most one pixel further on each side and never onto other rows.
        const InkBox a = inkBox(plain.pixels, 0xFFFFFFFF), b = inkBox(filtered.pixels, 0xFFFFFFFF);
        EXPECT_EQ(b.y1, a.y1) << size;
        EXPECT_EQ(b.y2, a.y2) << size;
        EXPECT_GE(b.x1, a.x1 - 1) << size;
        EXPECT_LE(b.x2, a.x2 + 1) << size;
        // Measures do not depend on the filter.
        EXPECT_EQ(filtered.canvas.getTextWidth(text), plain.canvas.getTextWidth(text)) << size;
        EXPECT_EQ(filtered.canvas.getFontHeight(), size);
        std::printf("LCD text at %g px: largest channel spread %d unfiltered, %d filtered; sum %ld, %ld\n", size,
                    before.largest, after.largest, before.total, after.total);
    }
}

TEST(CanvasText, LcdTextReachesTheLastColumnOfTheClip)
{
    // Unclipped first, to find a column in which all three subpixel bytes are inked (inside a stem).
    auto drawOn = [](CanvasOn& c) {
        setRegular(c.canvas, 30, 2);
        c.canvas.setFillColor(CanvasColor{255, 255, 255, 255});
        c.canvas.setTextAlignment(0, 0);
        c.canvas.drawText(2, 35, "HHHHHH", false, 0, 0);
    };
    CanvasOn whole(100, 40);
    drawOn(whole);
    const unsigned row = 25;
    unsigned column = 0;
    for (unsigned x = 20; x < 90 && column == 0; ++x) {
        const Bgra p = whole.at(x, row);
        if (p.r > 200 && p.g > 200 && p.b > 200) {
            column = x;
        }
    }
    ASSERT_NE(column, 0u);
    CanvasOn c(100, 40);
    c.canvas.setClipBox(0, 0, column, 40);  // columns 0..column inclusive
    drawOn(c);
    EXPECT_EQ(c.at(column, row), whole.at(column, row));  // all three bytes of the last column
    for (unsigned y = 0; y < 40; ++y) {
        ASSERT_EQ(c.pixels.words[y * 100 + column + 1], 0u);
    }
}

TEST(CanvasText, GlyphModesDrawByTheirRules)
{
    // Mono: every inked pixel is fully the fill colour.
    const DrawnText mono = draw(0, 0, 0, 20, 50, "Mo no", 20);  // a blank between: nothing to render, an advance
    ASSERT_FALSE(mono.box.empty());
    for (uint32_t w : mono.pixels.words) {
        ASSERT_TRUE(w == 0 || w == 0xFFFFFFFF);
    }
    // Grey: anti-aliased edges.
    const DrawnText grey = draw(1, 0, 0, 20, 50, "Grey", 20);
    bool partial = false;
    for (uint32_t w : grey.pixels.words) {
        partial = partial || (w >> 24 != 0 && w >> 24 != 255);
    }
    EXPECT_TRUE(partial);
    // Outline: drawn as paths with the current transform; the path keeps the last glyph.
    CanvasOn c(200, 80);
    setRegular(c.canvas, 20, 3);
    c.canvas.noLine();
    c.canvas.setTextAlignment(0, 0);
    c.canvas.drawText(20, 50, "Out", false, 0, 0);
    EXPECT_GT(c.canvas.getPathVertexCount(), 0u);
    const InkBox outline = inkBox(c.pixels, 0);
    EXPECT_EQ(outline.y2 + 1, 50);
    EXPECT_NEAR(outline.x2 - outline.x1 + 1, c.canvas.getTextWidth("Out"), 3);
}

TEST(CanvasText, OnlyOutlineTextRotates)
{
    for (int type : {1, 3}) {
        CanvasOn flat(200, 120), turned(200, 120), negative(200, 120);
        for (auto* c : {&flat, &turned, &negative}) {
            c->canvas.noLine();
        }
        setRegular(flat.canvas, 20, type, 0.0);
        setRegular(turned.canvas, 20, type, 0.5);
        setRegular(negative.canvas, 20, type, -0.5);
        for (auto* c : {&flat, &turned, &negative}) {
            c->canvas.drawText(40, 40, "Rotate", false, 0, 0);
        }
        EXPECT_EQ(negative.pixels.words, flat.pixels.words) << type;
        EXPECT_EQ(turned.pixels.words == flat.pixels.words, type == 1) << type;
    }
}

TEST(CanvasText, FailedFacesAndRefusedSizesDrawNothingOfTheEarlierFace)
{
    CanvasOn c(100, 40);
    ASSERT_TRUE(setRegular(c.canvas, 16, 1));
    ASSERT_GT(c.canvas.getTextWidth("A"), 0.0);  // cached under the working face
    static const unsigned char garbage[64] = {1, 2, 3};
    EXPECT_FALSE(c.canvas.setFont("broken.ttf", garbage, sizeof garbage, 16, 1, 0));
    EXPECT_EQ(c.canvas.getTextWidth("A"), 0.0);
    c.canvas.drawText(10, 30, "A", false, 0, 0);
    EXPECT_TRUE(inkBox(c.pixels, 0).empty());
    EXPECT_FALSE(c.canvas.setFont("/no/such/font.ttf", nullptr, 0, 16, 1, 0));
    EXPECT_EQ(c.canvas.getTextWidth("A"), 0.0);
    // Sizes of 0 or below are refused.
    for (double size : {0.0, -12.0}) {
        EXPECT_FALSE(setRegular(c.canvas, size, 1));
        EXPECT_EQ(c.canvas.getTextWidth("A"), 0.0);
    }
    // The working face comes back.
    EXPECT_TRUE(setRegular(c.canvas, 16, 1));
    EXPECT_GT(c.canvas.getTextWidth("A"), 0.0);
}

TEST(CanvasText, RestoredStatesBringBackTheirFont)
{
    // What text measures and draws after restoreState is what it measured and drew when the state was saved,
    // including no font at all.
    static const unsigned char garbage[64] = {1, 2, 3};
    const std::vector<unsigned char>& bold = archiveFont("arialbd.ttf");
    auto setBold = [&](VectorCanvas& v) { return v.setFont("arialbd.ttf", bold.data(), (int)bold.size(), 20, 1, 0); };
    auto setBroken = [](VectorCanvas& v) { return v.setFont("broken.ttf", garbage, sizeof garbage, 16, 2, 0); };
    auto setLcd = [](VectorCanvas& v) { return setRegular(v, 12, 2); };
    auto nothing = [](VectorCanvas&) { return true; };
    struct Case {
        const char* what;
        std::function<bool(VectorCanvas&)> beforeSave, afterSave;
        CanvasTransform transformAtSave;
    };
    const Case cases[] = {
        {"no font, then one", nothing, setLcd, {}},
        {"no font, then one under a scale", nothing, setLcd, CanvasTransform::scaling(0.25, 0.25)},
        {"a face that failed, then one", setBroken, setLcd, {}},
        {"LCD font, then another", setLcd, setBold, {}},
        {"LCD font, then a failed face", setLcd, setBroken, {}},
        {"grey font under a scale, then another", setBold, setLcd, CanvasTransform::scaling(2, 2)},
    };
    const char* text = "Hello";
    for (const Case& k : cases) {
        CanvasOn c(120, 40);
        c.canvas.setFillColor(CanvasColor{255, 255, 255, 255});
        c.canvas.setTransform(k.transformAtSave);
        k.beforeSave(c.canvas);
        const double width = c.canvas.getTextWidth(text);
        const double height = c.canvas.getFontHeight();
        c.canvas.drawText(10, 30, text, false, 0, 0);
        const PixelBuffer drawnAtSave = c.pixels;
        std::fill(c.pixels.words.begin(), c.pixels.words.end(), 0u);
        c.canvas.saveState();
        c.canvas.setTransform(CanvasTransform::scaling(3, 3));
        k.afterSave(c.canvas);
        ASSERT_TRUE(c.canvas.restoreState()) << k.what;
        EXPECT_EQ(c.canvas.getFontHeight(), height) << k.what;
        EXPECT_EQ(c.canvas.getTextWidth(text), width) << k.what;
        c.canvas.drawText(10, 30, text, false, 0, 0);
        EXPECT_EQ(c.pixels.words, drawnAtSave.words) << k.what;
    }
    // Nested: a fontless state under a state with a font.
    CanvasOn c(10, 10);
    c.canvas.saveState();
    ASSERT_TRUE(setLcd(c.canvas));
    const double lcdWidth = c.canvas.getTextWidth(text);
    c.canvas.saveState();
    ASSERT_TRUE(setBold(c.canvas));
    ASSERT_TRUE(c.canvas.restoreState());
    EXPECT_EQ(c.canvas.getTextWidth(text), lcdWidth);
    ASSERT_TRUE(c.canvas.restoreState());
    EXPECT_EQ(c.canvas.getTextWidth(text), 0.0);
    EXPECT_EQ(c.canvas.getFontHeight(), 0.0);
    // A font set afterwards works as ever.
    ASSERT_TRUE(setLcd(c.canvas));
    EXPECT_EQ(c.canvas.getTextWidth(text), lcdWidth);
}

TEST(CanvasText, FacesAreToldApartByData)
{
    CanvasOn c(10, 10);
    const std::vector<unsigned char>& bold = archiveFont("arialbd.ttf");
    ASSERT_TRUE(setRegular(c.canvas, 30, 1));
    const double regularWidth = c.canvas.getTextWidth("Wide words");
    // The same name with the bold bytes opens the bold face.
    ASSERT_TRUE(c.canvas.setFont("arial.ttf", bold.data(), (int)bold.size(), 30, 1, 0));
    EXPECT_GT(c.canvas.getTextWidth("Wide words"), regularWidth + 2);
    ASSERT_TRUE(setRegular(c.canvas, 30, 1));
    EXPECT_EQ(c.canvas.getTextWidth("Wide words"), regularWidth);
}

TEST(CanvasText, SettingTheFontItHasLeavesTheEngineAlone)
{
    // Views set their font at every draw. The same font again leaves the engine as it is (its change stamp too);
    // any difference in face, type, height or transform reaches it.
    const std::vector<unsigned char>& bold = archiveFont("arialbd.ttf");
    const char* text = "Same font";
    for (int type : {0, 1, 2, 3}) {
        CanvasOn c(10, 10);
        GlyphEngine& engine = c.canvas.getGlyphEngine();
        ASSERT_TRUE(setRegular(c.canvas, 12, type)) << type;
        const double width = c.canvas.getTextWidth(text);
        const std::string signature = engine.getSignature();
        const int stamp = engine.getChangeStamp();
        ASSERT_TRUE(setRegular(c.canvas, 12, type)) << type;
        EXPECT_EQ(engine.getChangeStamp(), stamp) << type;
        EXPECT_EQ(c.canvas.getTextWidth(text), width) << type;

        struct Change {
            const char* what;
            std::function<bool(VectorCanvas&)> set;
        };
        const Change changes[] = {
            {"height", [&](VectorCanvas& v) { return setRegular(v, 13, type); }},
            {"type", [&](VectorCanvas& v) { return setRegular(v, 12, type == 1 ? 2 : 1); }},
            {"face", [&](VectorCanvas& v) { return v.setFont("arial.ttf", bold.data(), (int)bold.size(), 12, type, 0); }},
            {"transform",
             [&](VectorCanvas& v) {
                 v.setTransform(CanvasTransform::scaling(2, 2));
                 const bool ok = setRegular(v, 12, type);
                 v.setTransform(CanvasTransform());
                 return ok;
             }},
        };
        for (const Change& k : changes) {
            if (type == 3 && std::strcmp(k.what, "transform") == 0)
                continue; // outline text is sized in world units
            ASSERT_TRUE(k.set(c.canvas)) << type << " " << k.what;
            EXPECT_NE(engine.getSignature(), signature) << type << " " << k.what;
            ASSERT_TRUE(setRegular(c.canvas, 12, type)) << type << " " << k.what;
            EXPECT_EQ(engine.getSignature(), signature) << type << " " << k.what;
            EXPECT_EQ(c.canvas.getTextWidth(text), width) << type << " " << k.what;
        }
    }
}

TEST(GlyphEngine, SignatureSizesAndFaceTable)
{
    GlyphEngine engine(32);
    EXPECT_EQ(engine.findFace("F"), -1);
    EXPECT_EQ(engine.getAscender(), 0.0);
    EXPECT_FALSE(engine.setHeight(12));
    EXPECT_FALSE(engine.prepareGlyph('A'));
    const std::vector<unsigned char>& bytes = regular();
    ASSERT_TRUE(engine.loadFont("F", 0, 2, bytes.data(), (unsigned)bytes.size()));
    engine.setHinting(1);
    engine.setFlipY(true);
    ASSERT_TRUE(engine.setHeight(12));
    ASSERT_TRUE(engine.setWidth(15 * 12));
    EXPECT_STREQ(engine.getSignature(),
                 "F,0,0,2,0:768x11520,1,1,000100000000000000000000000100000000000000000000,0.000000,0.000000,"
                 "1.000000");
    ASSERT_TRUE(engine.setHeight(12.3));
    EXPECT_EQ(engine.getCharHeight(), 787u);
    const int stamp = engine.getChangeStamp();
    engine.setHinting(5);
    EXPECT_EQ(engine.getChangeStamp(), stamp + 1);
    EXPECT_NE(std::string(engine.getSignature()).find(",5,1,"), std::string::npos);
    EXPECT_GT(engine.getAscender(), 0.0);
    // A blank in grey or LCD mode: 16 bytes of data and an advance.
    EXPECT_TRUE(engine.prepareGlyph(' '));
    EXPECT_EQ(engine.getDataSize(), 16u);
    EXPECT_GT(engine.getAdvanceX(), 0.0);
    double kx = 1, ky = 2;
    EXPECT_FALSE(engine.addKerning(0, 5, &kx, &ky));
    EXPECT_EQ(kx, 1);
    EXPECT_EQ(ky, 2);
    // Refused sizes change nothing.
    EXPECT_FALSE(engine.setHeight(0));
    EXPECT_FALSE(engine.setHeight(-3));
    EXPECT_EQ(engine.getCharHeight(), 787u);
    // A long name stays whole in the signature.
    const std::string longName(300, 'n');
    ASSERT_TRUE(engine.loadFont(longName.c_str(), 0, 1, bytes.data(), (unsigned)bytes.size()));
    EXPECT_EQ(std::string(engine.getSignature()).rfind(longName + ",0,0,1,", 0), 0u);
}

TEST(GlyphEngine, TableOf32DropsItsOldest)
{
    GlyphEngine engine(32);
    const std::vector<unsigned char>& bytes = regular();
    for (int i = 0; i < 33; ++i) {
        ASSERT_TRUE(engine.loadFont(("face" + std::to_string(i)).c_str(), 0, 1, bytes.data(), (unsigned)bytes.size()));
    }
    EXPECT_EQ(engine.getFaceCount(), 32u);
    EXPECT_EQ(engine.findFace("face0"), -1);
    EXPECT_EQ(engine.findFace("face1"), 0);
    ASSERT_TRUE(engine.loadFont("face0", 0, 1, bytes.data(), (unsigned)bytes.size()));
    EXPECT_EQ(engine.findFace("face1"), -1);
    EXPECT_EQ(engine.findFace("face0"), 31);
}

TEST(GlyphEngine, GlyphModesProduceTheirDataTypes)
{
    GlyphEngine engine(4);
    const std::vector<unsigned char>& bytes = regular();
    const int expected[4] = {1, 2, 2, 3};
    for (int mode = 0; mode < 4; ++mode) {
        ASSERT_TRUE(engine.loadFont("F", 0, mode, bytes.data(), (unsigned)bytes.size()));
        engine.setFlipY(true);
        ASSERT_TRUE(engine.setHeight(20));
        ASSERT_TRUE(engine.setWidth(mode == 2 ? 300 : 0));
        ASSERT_TRUE(engine.prepareGlyph('H')) << mode;
        EXPECT_EQ(engine.getDataType(), expected[mode]) << mode;
        std::vector<unsigned char> data(engine.getDataSize());
        engine.writeGlyphTo(data.data());
        const agg::rect_i b = engine.getGlyphBounds();
        // With the flip the glyph lies above the baseline at negative y, about 14 px tall (cap height 0.716 em).
        EXPECT_NEAR(b.y2 - b.y1, 14, 1.5) << mode;
        EXPECT_LE(b.y2, 1) << mode;
        // LCD: three columns per pixel; its advance is in columns x 5.
        const double pixelAdvance = mode == 2 ? engine.getAdvanceX() / 15 : engine.getAdvanceX();
        EXPECT_NEAR(pixelAdvance, 20 * 0.722, 1.0) << mode;
    }
    EXPECT_TRUE(engine.loadFont("F", 0, 7, bytes.data(), (unsigned)bytes.size()));
    EXPECT_FALSE(engine.prepareGlyph('H'));
}

}  // namespace
