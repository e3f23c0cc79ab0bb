// Coverage kept for later blending: the covers captureCoverage stores, blended by blendCoverage in drawPath's
// order, give drawPath's bytes over random polygons, curves and strokes, transforms, clip boxes, colours, gamma and
// blend modes; captures and blends cut into pieces equal whole ones; paints it cannot replay are refused.
#include <cstring>

#include "tests/canvas/CanvasFixture.h"

namespace {

constexpr unsigned kWidth = 61;
constexpr unsigned kHeight = 47;

// A mask of its own, every byte set to fill.
struct Mask {
    std::vector<unsigned char> bytes;
    CanvasCoverMask mask;
    // Points mask at the bytes of this same object, one cover per pixel with no gap between rows.
    // A copied Mask would still point at the bytes of the one it came from, so use it in place or
    // by reference.
    explicit Mask(unsigned char fill = 0) : bytes((size_t)kWidth * kHeight, fill)
    {
        mask.firstRow = bytes.data();
        mask.width = kWidth;
        mask.height = static_cast<int32_t>(kHeight);
        mask.stride = static_cast<int32_t>(kWidth);
    }
};

// Premultiplied pixels of random colours and opacities (some opaque, some clear).
void randomBackground(PixelBuffer& pixels, Random& random)
{
    for (uint32_t& word : pixels.words) {
        const int kind = random.below(4);
        // About a quarter of the pixels are clear, a quarter opaque and the rest of random alpha.
        // Taking each colour modulo a + 1 keeps it at or below alpha, as premultiplied pixels
        // need; alpha 0 gives the word 0.
        const uint32_t a = kind == 0 ? 0u : (kind == 1 ? 255u : random.next() % 256u);
        const uint32_t r = random.next() % (a + 1), g = random.next() % (a + 1), b = random.next() % (a + 1);
        word = a << 24 | r << 16 | g << 8 | b;
    }
}

CanvasColor randomColour(Random& random)
{
    const int kind = random.below(4);
    const uint8_t a = kind == 0 ? 255 : static_cast<uint8_t>(random.below(256));
    // These channels are chosen independently of alpha, so unlike the background's they may exceed
    // it.
    return CanvasColor{static_cast<uint8_t>(random.below(256)), static_cast<uint8_t>(random.below(256)),
                       static_cast<uint8_t>(random.below(256)), a};
}

// One random drawing state and path, set up the same on any canvas.
struct Scene {
    CanvasTransform transform;
    double clip[4];
    double lineWidth;
    double gamma;
    int blendMode;
    CanvasColor fill, line;
    std::vector<double> points;  // x, y pairs
    int curves;                  // smooth cubic curves appended to the polygon
    bool ellipse;

    explicit Scene(Random& random)
    {
        if (random.below(3) == 0) {
            transform = CanvasTransform::rotation(random.between(-1.0, 1.0))
                            .then(CanvasTransform::scaling(random.between(0.5, 2.0), random.between(0.5, 2.0)))
                            .then(CanvasTransform::translation(random.between(-5, 20), random.between(-5, 20)));
        }
        if (random.below(2) == 0) {
            // The ends are chosen independently, so the box can come out reversed, as with 35 for
            // the left end and 12 for the right.
            clip[0] = random.between(-10, 40);
            clip[1] = random.between(-10, 30);
            clip[2] = random.between(10, 80);
            clip[3] = random.between(10, 60);
        } else {
            clip[0] = 0;
            clip[1] = 0;
            clip[2] = kWidth;
            clip[3] = kHeight;
        }
        const double widths[] = {0.0, 0.5, 1.0, 1.7, 4.0, 9.5};
        lineWidth = widths[random.below(6)];
        gamma = random.below(3) == 0 ? random.between(0.4, 2.5) : 1.0;
        const int modes[] = {kBlendAlpha, kBlendAlpha, kBlendAlpha, kCompSrcOver, kCompXor, kCompMultiply, kCompSrc};
        blendMode = modes[random.below(7)];
        fill = randomColour(random);
        line = randomColour(random);
        // Between 2 and 31 vertices, spread up to 15 units beyond the canvas so that outlines can
        // cross its edges.
        const int count = 2 + random.below(30);
        for (int i = 0; i < count; ++i) {
            points.push_back(random.between(-15, kWidth + 15));
            points.push_back(random.between(-15, kHeight + 15));
        }
        curves = random.below(3);
        // Two points per curve, placed after the polygon's vertices; apply relies on this layout
        // to find them.
        for (int i = 0; i < 2 * curves; ++i) {
            points.push_back(random.between(-5, kWidth + 5));
            points.push_back(random.between(-5, kHeight + 5));
        }
        ellipse = random.below(4) == 0;
    }

    // Takes no random numbers, so applying one scene to two canvases gives both the same state and
    // path. It expects a new canvas: a gamma of 1.0 is not set, so an earlier gamma would remain.
    void apply(VectorCanvas& canvas) const
    {
        canvas.setTransform(transform);
        canvas.setClipBox(clip[0], clip[1], clip[2], clip[3]);
        canvas.setLineWidth(lineWidth);
        if (gamma != 1.0) {
            canvas.setAntiAliasGamma(gamma);
            canvas.applyAntiAliasGamma();
        }
        canvas.setBlendMode(blendMode);
        canvas.setFillColor(fill);
        canvas.setLineColor(line);
        canvas.resetPath();
        // With 10 vertices and 2 curves there are 14 points: 28 / 2 - 4 = 10, and the curves start
        // at points 10 and 12.
        const size_t polygon = points.size() / 2 - 2 * static_cast<size_t>(curves);
        canvas.moveTo(points[0], points[1]);
        for (size_t i = 1; i < polygon; ++i) {
            canvas.lineTo(points[2 * i], points[2 * i + 1]);
        }
        for (int c = 0; c < curves; ++c) {
            const size_t i = polygon + 2 * static_cast<size_t>(c);
            canvas.smoothCubicCurveTo(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
        }
        canvas.closePolygon();
        if (ellipse) {
            canvas.addEllipse(points[0], points[1], 9.0, 5.0, 1);
        }
    }
};

}  // namespace

TEST(CanvasCoverage, CaptureThenBlendEqualsDrawing)
{
    Random random(20261213u);
    int drew = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const Scene scene(random);
        CanvasOn drawn(kWidth, kHeight), replayed(kWidth, kHeight);
        randomBackground(drawn.pixels, random);
        // Copying a vector of equal size keeps the target's storage, which its canvas is attached
        // to; a move or swap would leave the canvas writing elsewhere.
        replayed.pixels.words = drawn.pixels.words;
        const std::vector<uint32_t> background = drawn.pixels.words;

        scene.apply(drawn.canvas);
        drawn.canvas.drawPath(2);
        drew += drawn.pixels.words != background ? 1 : 0;

        scene.apply(replayed.canvas);
        Mask area, stroke;
        replayed.canvas.captureCoverage(0, area.mask, -5, -5, 1000, 1000);
        replayed.canvas.captureCoverage(1, stroke.mask, -5, -5, 1000, 1000);
        EXPECT_EQ(replayed.pixels.words, background) << "capturing drew";
        // The path stays: drawing it again after the capture is drawing it once.
        ASSERT_TRUE(replayed.canvas.blendCoverage(area.mask, true, 0, 0, kWidth - 1, kHeight - 1));
        // The flag picks the paint: true the fill colour, false the line colour. The stroke comes
        // second, as in drawPath(2); swapped, the fill would cover the part of the line that lies
        // inside the shape.
        ASSERT_TRUE(replayed.canvas.blendCoverage(stroke.mask, false, 0, 0, kWidth - 1, kHeight - 1));
        ASSERT_EQ(replayed.pixels.words, drawn.pixels.words);
    }
    // Equality also holds when neither canvas is touched, which transparent colours or clipped
    // shapes can bring about; up to 49 of the 300 scenes may do so.
    EXPECT_GT(drew, 250) << "most scenes draw something";
}

// Rectangles: a capture writes only its rectangle (all of it), so captures of the columns in pieces fill the mask
// as one whole capture does, and blends in pieces equal one whole blend.
TEST(CanvasCoverage, CapturesAndBlendsInPiecesEqualWholeOnes)
{
    Random random(77u);
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const Scene scene(random);
        CanvasOn whole(kWidth, kHeight), pieces(kWidth, kHeight);
        randomBackground(whole.pixels, random);
        pieces.pixels.words = whole.pixels.words;
        scene.apply(whole.canvas);
        scene.apply(pieces.canvas);

        // The two masks start with different bytes, so a byte that a capture should write but
        // skips makes them unequal below.
        Mask wholeMask(0xAB), pieceMask(0xCD);
        whole.canvas.captureCoverage(1, wholeMask.mask, 0, 0, kWidth - 1, kHeight - 1);
        // split is 1 .. 59 and rowSplit 1 .. 45, so no piece is empty. With 20 and 10 the captures
        // take columns 0 .. 19 whole, then columns 20 .. 60 as rows 0 .. 9 and rows 10 .. 46.
        const int split = 1 + random.below(kWidth - 2);
        const int rowSplit = 1 + random.below(kHeight - 2);
        pieces.canvas.captureCoverage(1, pieceMask.mask, 0, 0, split - 1, kHeight - 1);
        // Outside its rectangle a capture leaves the mask alone.
        EXPECT_EQ(pieceMask.bytes[kWidth - 1], 0xCD);
        pieces.canvas.captureCoverage(1, pieceMask.mask, split, 0, kWidth + 3, rowSplit - 1);
        pieces.canvas.captureCoverage(1, pieceMask.mask, split, rowSplit, kWidth - 1, kHeight + 9);
        ASSERT_EQ(pieceMask.bytes, wholeMask.bytes);

        ASSERT_TRUE(whole.canvas.blendCoverage(wholeMask.mask, false, -3, -3, kWidth + 3, kHeight + 3));
        // The blends are cut differently from the captures: here the left columns are divided by
        // row. The pieces must not overlap, since a pixel blended twice with a translucent colour
        // would take on more of it.
        ASSERT_TRUE(pieces.canvas.blendCoverage(pieceMask.mask, false, split, 0, kWidth - 1, kHeight - 1));
        ASSERT_TRUE(pieces.canvas.blendCoverage(pieceMask.mask, false, 0, rowSplit, split - 1, kHeight - 1));
        ASSERT_TRUE(pieces.canvas.blendCoverage(pieceMask.mask, false, 0, 0, split - 1, rowSplit - 1));
        ASSERT_EQ(pieces.pixels.words, whole.pixels.words);
    }
}

TEST(CanvasCoverage, PaintsThatAreNoSolidColourAreRefused)
{
    CanvasOn c(kWidth, kHeight, 0x80402010u);
    const std::vector<uint32_t> before = c.pixels.words;
    c.canvas.drawRectangle(5, 5, 40, 30);  // leaves the path
    c.pixels.words = before;
    Mask area, stroke;
    c.canvas.captureCoverage(0, area.mask, 0, 0, kWidth - 1, kHeight - 1);
    c.canvas.captureCoverage(1, stroke.mask, 0, 0, kWidth - 1, kHeight - 1);
    EXPECT_EQ(area.mask.row(20)[20], 255);
    EXPECT_EQ(c.pixels.words, before) << "capturing drew";

    c.canvas.setFillLinearGradient(0, 0, 60, 0, CanvasColor{255, 0, 0, 255}, CanvasColor{0, 0, 255, 255}, 1.0);
    EXPECT_FALSE(c.canvas.blendCoverage(area.mask, true, 0, 0, kWidth - 1, kHeight - 1));
    EXPECT_EQ(c.pixels.words, before);
    EXPECT_TRUE(c.canvas.blendCoverage(stroke.mask, false, 0, 0, kWidth - 1, kHeight - 1)) << "the line is solid";
    EXPECT_NE(c.pixels.words, before);

    c.pixels.words = before;
    // A solid fill again, so that the pattern alone is the reason for the refusal below.
    c.canvas.setFillColor(CanvasColor{1, 2, 3, 255});
    PixelBuffer tile(2, 2, 0xFF00FF00u);
    CanvasPattern pattern;
    // The pattern refers to the tile's own pixels, so tile has to live for as long as the pattern
    // is in use.
    pattern.image = tile.image();
    c.canvas.setPattern(pattern);
    c.canvas.setPatternEnabled(true);
    EXPECT_FALSE(c.canvas.blendCoverage(area.mask, true, 0, 0, kWidth - 1, kHeight - 1));
    EXPECT_EQ(c.pixels.words, before);

    // A transparent colour draws nothing, as drawing leaves it out; a stroke of width 0 covers nothing.
    c.canvas.setPatternEnabled(false);
    c.canvas.setFillColor(CanvasColor{200, 100, 50, 0});
    // This mode replaces the pixels beneath, so blending a transparent colour with it would clear
    // them; unchanged pixels show that the colour was skipped. The call still returns true,
    // because a transparent colour is no reason to refuse.
    c.canvas.setBlendMode(kCompSrc);
    EXPECT_TRUE(c.canvas.blendCoverage(area.mask, true, 0, 0, kWidth - 1, kHeight - 1));
    EXPECT_EQ(c.pixels.words, before);
    c.canvas.setLineWidth(0.0);
    // The mask still holds the covers of the earlier stroke; capturing nothing has to overwrite
    // them with zeros.
    c.canvas.captureCoverage(1, stroke.mask, 0, 0, kWidth - 1, kHeight - 1);
    EXPECT_EQ(stroke.bytes, std::vector<unsigned char>(stroke.bytes.size(), 0));
}
