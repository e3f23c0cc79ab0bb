// Images: premultiply and demultiply, the opaque check, blending (opaque images as their copy) and copying at a
// device point, the stack blur, drawing through a mapping with every filter kind, the image blend settings, and the
// comp-op table.
#include "tests/canvas/CanvasFixture.h"

namespace {

// The image blend colour's alpha is the images' opacity (0 after construction): these tests draw opaque.
void opaqueImages(VectorCanvas& canvas) { canvas.setImageBlendColor(CanvasColor{0, 0, 0, 255}); }

// A premultiplied test image whose pixel (x, y) is (b = 10 x, g = 10 y, r = 100, a = 255).
PixelBuffer gradientImage(unsigned w, unsigned h)
{
    PixelBuffer image(w, h);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            image.set(x, y, Bgra{int(10 * x), int(10 * y), 100, 255});
        }
    }
    return image;
}

TEST(CanvasImage, PremultiplyAndDemultiply)
{
    PixelBuffer p(4, 1);
    p.set(0, 0, Bgra{200, 100, 50, 128});
    p.set(1, 0, Bgra{9, 8, 7, 255});
    p.set(2, 0, Bgra{9, 8, 7, 0});
    p.set(3, 0, Bgra{255, 255, 255, 1});
    CanvasImage image = p.image();
    image.premultiply();
    EXPECT_EQ(p.at(0, 0), (Bgra{100, 50, 25, 128}));
    EXPECT_EQ(p.at(1, 0), (Bgra{9, 8, 7, 255}));
    EXPECT_EQ(p.at(2, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(p.at(3, 0), (Bgra{1, 1, 1, 1}));
    image.demultiply();
    EXPECT_EQ(p.at(0, 0), (Bgra{199, 99, 49, 128}));
    EXPECT_EQ(p.at(3, 0), (Bgra{255, 255, 255, 1}));
    // Premultiplied colour above its alpha never wraps.
    p.set(0, 0, Bgra{200, 0, 0, 100});
    image.demultiply();
    EXPECT_EQ(p.at(0, 0).b, 255);
}

TEST(CanvasImage, BlendPlacesAndClipsExactly)
{
    PixelBuffer src = gradientImage(6, 4);
    struct Case {
        double dstX, dstY, masterAlpha;
        int ix1;
        unsigned alpha;
        int expectX;  // device column of image column max(ix1, 0)
    };
    const Case cases[] = {
        {10.9, 5, 1.0, 0, 255, 10}, {-0.5, 5, 1.0, 0, 255, 0}, {10, 5, 1.0, -3, 255, 13},
        {10, 5, 1.0, 0, 256, 10},   // above 255: full opacity
        {10, 5, 1.0, 0, 5000, 10},
    };
    for (const Case& k : cases) {
        CanvasOn c(30, 20, 0xFF000000);
        c.canvas.setMasterAlpha(k.masterAlpha);
        c.canvas.blendImageRect(src.image(), k.ix1, 0, 5, 3, k.dstX, k.dstY, k.alpha);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(c.at(k.expectX + x, 5), src.at(x, 0)) << k.dstX << " " << k.ix1 << " x " << x;
        }
        EXPECT_EQ(c.at(k.expectX + 2, 8), src.at(2, 3));
        if (k.expectX > 0) {
            EXPECT_EQ(c.at(k.expectX - 1, 5), (Bgra{0, 0, 0, 255}));
        }
    }
    // Master alpha 0.5 with alpha 255: cover 127.
    CanvasOn half(10, 10, 0xFF000000);
    PixelBuffer white(1, 1, 0xFFFFFFFF);
    half.canvas.setMasterAlpha(0.5);
    half.canvas.blendImage(white.image(), 0, 0, 255);
    EXPECT_NEAR(half.at(0, 0).r, 127, 1);
    // Only the part inside the clip is written.
    CanvasOn clipped(10, 10);
    clipped.canvas.setClipBox(0, 0, 2, 9);
    clipped.canvas.blendImage(src.image(), 1, 0, 255);
    EXPECT_EQ(clipped.at(2, 0), src.at(1, 0));
    EXPECT_EQ(clipped.at(3, 0).a, 0);
}

TEST(CanvasImage, BlendThroughTheBlendModeAndCopyIgnoresAlpha)
{
    PixelBuffer src(2, 2, 0xFF640000);  // red 100, opaque
    CanvasOn plus(4, 4, 0xFF000000);
    plus.canvas.setBlendMode(12);
    plus.canvas.blendImage(src.image(), 0, 0, 255);
    plus.canvas.blendImage(src.image(), 0, 0, 255);
    EXPECT_EQ(plus.at(1, 1), (Bgra{0, 0, 200, 255}));
    PixelBuffer translucent(2, 2, 0x40102030);
    CanvasOn copy(4, 4, 0xFFFFFFFF);
    copy.canvas.setMasterAlpha(0.2);
    copy.canvas.copyImage(translucent.image(), 1, 1);
    EXPECT_EQ(copy.pixels.words[1 * 4 + 1], 0x40102030u);
    EXPECT_EQ(copy.pixels.words[2 * 4 + 2], 0x40102030u);
    EXPECT_EQ(copy.pixels.words[0], 0xFFFFFFFFu);
    // Copying within the canvas's own buffer reads each pixel before it is overwritten.
    CanvasOn own(8, 1);
    for (unsigned x = 0; x < 8; ++x) {
        own.pixels.words[x] = x + 1;
    }
    own.canvas.copyImageRect(own.pixels.image(), 0, 0, 5, 0, 2, 0);
    EXPECT_EQ(own.pixels.words, (std::vector<uint32_t>{1, 2, 1, 2, 3, 4, 5, 6}));
}

// An image marked opaque is copied where blending it would copy: whatever the place, clip, cover, master alpha and
// blend mode, the result equals, byte for byte, the blend of the same pixels unmarked (over a background that
// varies per pixel and is partly transparent). The mark is whether every alpha byte is 255.
TEST(CanvasImage, OpaqueImagesBlendAsTheirCopy)
{
    PixelBuffer src = gradientImage(7, 5);
    struct Case {
        double dstX, dstY;
        int ix1, iy1, ix2, iy2;
        unsigned alpha;
        double masterAlpha;
        int blendMode;
        int clip[4];  // inclusive device box
    };
    const Case cases[] = {
        {3, 2, 0, 0, 6, 4, 255, 1.0, kBlendAlpha, {0, 0, 19, 11}},
        {3.7, 2.2, 1, 1, 5, 3, 255, 1.0, kBlendAlpha, {0, 0, 19, 11}},   // truncated place, inner rectangle
        {-2, -1, 0, 0, 6, 4, 255, 1.0, kBlendAlpha, {0, 0, 19, 11}},     // off the top-left
        {16, 9, -2, -2, 9, 9, 300, 1.0, kBlendAlpha, {0, 0, 19, 11}},    // off the bottom-right, source beyond
        {3, 2, 0, 0, 6, 4, 255, 1.0, kBlendAlpha, {5, 3, 7, 4}},         // clipped
        {3, 2, 0, 0, 6, 4, 200, 1.0, kBlendAlpha, {0, 0, 19, 11}},       // partial cover: blended
        {3, 2, 0, 0, 6, 4, 255, 0.6, kBlendAlpha, {0, 0, 19, 11}},       // master alpha: blended
        {3, 2, 0, 0, 6, 4, 255, 1.0, kCompPlus, {0, 0, 19, 11}},         // a comp-op: blended
    };
    for (const Case& k : cases) {
        CanvasOn marked(20, 12), plain(20, 12);
        for (CanvasOn* c : {&marked, &plain}) {
            for (unsigned y = 0; y < 12; ++y)
                for (unsigned x = 0; x < 20; ++x)
                    c->pixels.set(x, y, Bgra{int(x * 12), int(y * 20), 90, (x + y) % 3 == 0 ? 128 : 255});
            // Premultiplied background: colour at most alpha.
            for (uint32_t& w : c->pixels.words)
                if ((w >> 24) == 128)
                    w = 0x80402010u;
            c->canvas.setMasterAlpha(k.masterAlpha);
            c->canvas.setBlendMode(k.blendMode);
            c->canvas.setClipBox(k.clip[0], k.clip[1], k.clip[2], k.clip[3]);
        }
        CanvasImage opaque = src.image();
        ASSERT_TRUE(opaque.isEveryPixelOpaque());
        opaque.opaque = true;
        marked.canvas.blendImageRect(opaque, k.ix1, k.iy1, k.ix2, k.iy2, k.dstX, k.dstY, k.alpha);
        plain.canvas.blendImageRect(src.image(), k.ix1, k.iy1, k.ix2, k.iy2, k.dstX, k.dstY, k.alpha);
        EXPECT_EQ(marked.pixels.words, plain.pixels.words) << k.dstX << " " << k.dstY << " " << k.alpha;
    }

    // The check itself: one pixel below 255 is enough; no pixels is not opaque.
    PixelBuffer almost = gradientImage(4, 3);
    almost.set(3, 2, Bgra{0, 0, 0, 254});
    EXPECT_FALSE(almost.image().isEveryPixelOpaque());
    EXPECT_FALSE(CanvasImage().isEveryPixelOpaque());
    PixelBuffer bottomUp = gradientImage(4, 3);
    EXPECT_TRUE(CanvasImage::make(bottomUp.bytes(), 4, 3, -16).isEveryPixelOpaque());
    EXPECT_FALSE(CanvasImage::make(bottomUp.bytes(), 4, 3, 16).opaque);
}

TEST(CanvasImage, StackBlur)
{
    // A uniform region stays exactly that colour.
    CanvasOn uniform(40, 30, 0x80402010);
    uniform.canvas.stackBlur(0, 0, 40, 30, 15, 15);
    for (uint32_t w : uniform.pixels.words) {
        ASSERT_EQ(w, 0x80402010u);
    }
    // One pixel wide: unchanged; outside the rectangle: untouched.
    CanvasOn c(20, 20);
    c.pixels.set(10, 10, Bgra{255, 255, 255, 255});
    const std::vector<uint32_t> before = c.pixels.words;
    c.canvas.stackBlur(10, 0, 10, 19, 5, 5);
    EXPECT_EQ(c.pixels.words, before);
    c.canvas.stackBlur(5, 5, 15, 15, 3, 0.4);  // the vertical pass is skipped
    EXPECT_GT(c.at(9, 10).a, 0);
    EXPECT_EQ(c.at(10, 9).a, 0);
    c.canvas.stackBlur(5, 5, 15, 15, 0, 3);
    EXPECT_GT(c.at(10, 9).a, 0);
    EXPECT_EQ(c.at(4, 10).a, 0);
    EXPECT_EQ(c.at(16, 10).a, 0);
    // Radius 300 acts as 254.
    CanvasOn big(30, 3), capped(30, 3);
    big.pixels.set(15, 1, Bgra{255, 255, 255, 255});
    capped.pixels.set(15, 1, Bgra{255, 255, 255, 255});
    big.canvas.stackBlur(0, 0, 29, 2, 300, 0);
    capped.canvas.stackBlur(0, 0, 29, 2, 254, 0);
    EXPECT_EQ(big.pixels.words, capped.pixels.words);
}

TEST(CanvasImage, IdentityMappingWithNearestSamplesEachPixel)
{
    PixelBuffer src = gradientImage(8, 6);
    CanvasOn c(8, 6);
    opaqueImages(c.canvas);
    c.canvas.setImageFilter(0);
    c.canvas.transformImage(src.image(), 0, 0, 8, 6);
    EXPECT_EQ(c.pixels.words, src.words);
    // Whole-image form and source-rectangle form agree; the path is the destination outline.
    CanvasOn d(8, 6);
    opaqueImages(d.canvas);
    d.canvas.setImageFilter(0);
    d.canvas.transformImage(src.image(), 0, 0, 8, 6, 0.0, 0.0, 8.0, 6.0);
    EXPECT_EQ(d.pixels.words, src.words);
    EXPECT_EQ(d.canvas.getPathVertexCount(), 5u);
}

TEST(CanvasImage, MirroredAndParallelogramMappings)
{
    PixelBuffer src = gradientImage(8, 6);
    CanvasOn mirror(8, 6);
    opaqueImages(mirror.canvas);
    mirror.canvas.setImageFilter(0);
    mirror.canvas.transformImage(src.image(), 8, 0, 0, 6);
    for (unsigned x = 0; x < 8; ++x) {
        EXPECT_EQ(mirror.at(x, 2), src.at(7 - x, 2));
    }
    CanvasOn rect(60, 90), parl(60, 90);
    opaqueImages(rect.canvas);
    opaqueImages(parl.canvas);
    rect.canvas.transformImage(src.image(), 10, 20, 50, 80);
    const double p[6] = {10, 20, 50, 20, 50, 80};
    parl.canvas.transformImage(src.image(), p);
    EXPECT_EQ(rect.pixels.words, parl.pixels.words);
    // The fourth corner of the outline.
    const double q[6] = {10, 10, 30, 20, 20, 40};
    parl.canvas.transformImage(src.image(), 0, 0, 8, 6, q);
    double x, y;
    EXPECT_EQ(parl.canvas.getPathVertex(3, &x, &y), (unsigned)kPathLineTo);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 30);
}

TEST(CanvasImage, MappingsWithoutInverseDrawNothing)
{
    PixelBuffer src = gradientImage(8, 6);
    struct Case {
        int ix1, iy1, ix2, iy2;
        double p[6];
    };
    const Case cases[] = {
        {0, 0, 0, 6, {0, 0, 10, 0, 10, 10}},   // source without width
        {0, 0, 8, 0, {0, 0, 10, 0, 10, 10}},   // source without height
        {0, 0, 8, 6, {0, 0, 10, 10, 20, 20}},  // three points on a line
        {0, 0, 8, 6, {5, 5, 5, 5, 5, 5}},      // destination without area
    };
    for (const Case& k : cases) {
        CanvasOn c(30, 30);
        c.canvas.transformImage(src.image(), k.ix1, k.iy1, k.ix2, k.iy2, k.p);
        EXPECT_TRUE(inkBox(c.pixels, 0).empty());
        EXPECT_EQ(c.canvas.getPathVertexCount(), 5u);  // the outline is there as after any call
        // The canvas draws normally afterwards.
        c.canvas.noLine();
        c.canvas.drawRectangle(0, 0, 2, 2);
        EXPECT_EQ(c.at(1, 1).a, 255);
    }
    CanvasOn empty(10, 10);
    empty.canvas.resetPath();
    empty.canvas.transformImagePath(src.image(), 0.0, 0.0, 10.0, 10.0);
    EXPECT_TRUE(inkBox(empty.pixels, 0).empty());
    EXPECT_EQ(empty.canvas.getPathVertexCount(), 0u);
}

TEST(CanvasImage, EveryFilterReadsTransparentOutsideTheImage)
{
    // An opaque white image scaled up: past its edge the samples fade to transparent, never to dark grey.
    PixelBuffer white(16, 16, 0xFFFFFFFF);
    for (int kind = 0; kind <= 9; ++kind) {
        CanvasOn c(40, 40);
        opaqueImages(c.canvas);
        c.canvas.setImageFilter(kind);
        c.canvas.transformImage(white.image(), 0, 0, 40, 40);
        for (uint32_t w : c.pixels.words) {
            const unsigned a = w >> 24, r = w >> 16 & 255;
            ASSERT_TRUE(r >= a - 1 && r <= a + 1) << "kind " << kind;  // premultiplied white: r tracks a
        }
        EXPECT_GE(c.at(20, 20).a, 254) << kind;  // far from the edge: white (the weight tables round to +-1)
        if (kind != 0) {
            EXPECT_LT(c.at(0, 20).a, 250) << kind;  // at the edge: fading out (nearest has no footprint)
        }
    }
}

TEST(CanvasImage, ImageBlendColourTintsAndFades)
{
    PixelBuffer src(2, 2, 0xFF808080);
    struct Case {
        int mode;
        CanvasColor colour;
        Bgra expect;
    };
    const Case cases[] = {
        {2, {0, 0, 0, 255}, {128, 128, 128, 255}},
        {2, {0, 0, 0, 128}, {64, 64, 64, 127}},         // every channel (v * 128) >> 8 onto black
        {1, {255, 0, 0, 255}, {0, 0, 255, 255}},        // src: the colour replaces the sample
        {12, {100, 0, 0, 255}, {128, 128, 228, 255}},   // plus
    };
    for (const Case& k : cases) {
        CanvasOn c(2, 2, 0xFF000000);
        c.canvas.setImageFilter(0);
        c.canvas.setImageBlendMode(k.mode);
        c.canvas.setImageBlendColor(k.colour);
        c.canvas.transformImage(src.image(), 0, 0, 2, 2);
        const Bgra p = c.at(1, 1);
        EXPECT_NEAR(p.b, k.expect.b, 1) << k.mode;
        EXPECT_NEAR(p.g, k.expect.g, 1) << k.mode;
        EXPECT_NEAR(p.r, k.expect.r, 1) << k.mode;
        EXPECT_NEAR(p.a, k.expect.a == 127 ? 255 : k.expect.a, 1) << k.mode;
    }
}

// The four operations AGG's table lacks, and the renumbered ones after 12, through a full-cover fill.
TEST(CanvasImage, CompOpTableOwnEntries)
{
    struct Case {
        int mode;
        Bgra dst;
        CanvasColor src;
        Bgra expect;
    };
    const Case cases[] = {
        {13, {100, 100, 100, 255}, {30, 60, 200, 255}, {0, 40, 70, 255}},        // minus
        {14, {100, 100, 100, 255}, {255, 255, 255, 255}, {100, 100, 100, 255}},  // multiply by white
        {15, {100, 100, 100, 255}, {0, 0, 0, 255}, {100, 100, 100, 255}},        // screen with black
        {23, {100, 100, 100, 255}, {30, 60, 200, 255}, {100, 40, 70, 255}},      // difference
        {26, {100, 50, 0, 255}, {0, 0, 0, 255}, {155, 205, 255, 255}},           // invert
        {27, {100, 50, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}},             // invert-rgb: (Da - Dca).Sca
        {25, {100, 200, 50, 255}, {128, 128, 128, 255}, {100, 200, 50, 255}},    // contrast one half: same
        {25, {100, 200, 50, 255}, {255, 255, 255, 255}, {73, 255, 0, 255}},      // full contrast
        {0, {100, 200, 50, 255}, {1, 2, 3, 255}, {0, 0, 0, 0}},                  // clear
    };
    for (const Case& k : cases) {
        CanvasOn c(4, 4);
        c.pixels.set(1, 1, k.dst);
        c.canvas.setBlendMode(k.mode);
        c.canvas.noLine();
        c.canvas.setFillColor(k.src);
        c.canvas.drawRectangle(0, 0, 4, 4);
        const Bgra p = c.at(1, 1);
        EXPECT_NEAR(p.b, k.expect.b, 1) << "mode " << k.mode << " " << p;
        EXPECT_NEAR(p.g, k.expect.g, 1) << "mode " << k.mode << " " << p;
        EXPECT_NEAR(p.r, k.expect.r, 1) << "mode " << k.mode << " " << p;
        EXPECT_NEAR(p.a, k.expect.a, 1) << "mode " << k.mode << " " << p;
    }
}

}  // namespace
