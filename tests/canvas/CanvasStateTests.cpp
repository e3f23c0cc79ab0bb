// Canvas object and state: attach, clip, clearing, colours and master alpha, gradient tables, blend modes, gamma,
// the single-pixel blend and the state stack.
#include <cmath>

#include "tests/canvas/CanvasFixture.h"

namespace {

// CanvasColor lists red, green, blue, alpha, while the pixels below are read back as Bgra, so kRed
// appears in memory as {0, 0, 255, 255}.
const CanvasColor kRed{255, 0, 0, 255};
const CanvasColor kBlue{0, 0, 255, 255};

TEST(CanvasState, AttachGivesKnownDefaults)
{
    CanvasOn c(20, 10);
    EXPECT_EQ(c.canvas.getLineColor(), (CanvasColor{0, 0, 0, 255}));
    EXPECT_EQ(c.canvas.getFillColor(), (CanvasColor{255, 255, 255, 255}));
    EXPECT_EQ(c.canvas.getLineWidth(), 1.0);
    EXPECT_EQ(c.canvas.getBlendMode(), 28);
    EXPECT_EQ(c.canvas.getImageFilter(), 1);
    EXPECT_EQ(c.canvas.getImageResample(), 0);
    EXPECT_EQ(c.canvas.getMasterAlpha(), 1.0);
    EXPECT_EQ(c.canvas.getImageBlendMode(), 2);
    EXPECT_EQ(c.canvas.getTransform(), CanvasTransform{});
    int x1, y1, x2, y2;
    c.canvas.getRendererClipBox(&x1, &y1, &x2, &y2);
    // The renderer's clip box is inclusive at both ends, so a canvas 20 wide and 10 high gives
    // 0..19 and 0..9.
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{0, 0, 19, 9}));
}

TEST(CanvasState, UnattachedCanvasDrawsNothingAndClipsEverything)
{
    VectorCanvas canvas;
    int x1, y1, x2, y2;
    canvas.getRendererClipBox(&x1, &y1, &x2, &y2);
    // An empty clip box is recognised by x1 > x2. The drawing calls that follow have no
    // expectation of their own: they must simply return, since there is no buffer to write to.
    EXPECT_GT(x1, x2);
    canvas.clearAll(1, 2, 3, 4);
    canvas.drawRectangle(0, 0, 10, 10);
    canvas.stackBlur(0, 0, 10, 10, 3, 3);
    EXPECT_EQ(canvas.getImageFilter(), 0);  // only attach selects bilinear
}

TEST(CanvasState, MasterAlphaAppliesToColoursSetAfterIt)
{
    CanvasOn c(4, 4);
    c.canvas.setMasterAlpha(0.5);
    c.canvas.setFillColorRGBA(10, 20, 30, 255);
    // The product is truncated, not rounded: 255 * 0.5 = 127.5 is stored as 127.
    EXPECT_EQ(c.canvas.getFillColor(), (CanvasColor{10, 20, 30, 127}));
    c.canvas.setMasterAlpha(1.0);
    // Master alpha is multiplied in when a colour is set, so changing it later leaves the stored
    // alpha at 127.
    EXPECT_EQ(c.canvas.getFillColor().a, 127);
    // Low bytes of the integers.
    c.canvas.setLineColorRGBA(256 + 1, 512 + 2, 3, 255 + 256);
    // 257, 514 and 511 keep only their low eight bits: 1, 2 and 255.
    EXPECT_EQ(c.canvas.getLineColor(), (CanvasColor{1, 2, 3, 255}));
    // Clamped to 0..1, so stored alphas never wrap.
    c.canvas.setMasterAlpha(2.0);
    EXPECT_EQ(c.canvas.getMasterAlpha(), 1.0);
    // With a factor of 2.0 left unclamped, 200 would become 400 and wrap to 144 in a byte.
    c.canvas.setFillColor(CanvasColor{1, 1, 1, 200});
    EXPECT_EQ(c.canvas.getFillColor().a, 200);
    c.canvas.setMasterAlpha(-1.0);
    EXPECT_EQ(c.canvas.getMasterAlpha(), 0.0);
}

TEST(CanvasState, ReattachTakesDefaultAlphaFromMasterAlphaThenResetsIt)
{
    CanvasOn c(4, 4);
    c.canvas.setMasterAlpha(0.5);
    // The order inside attach matters: the default colours are set while master alpha is still
    // 0.5, giving 127, and only then does it return to 1.0. The opposite order would give 255.
    c.canvas.attach(c.pixels.bytes(), 4, 4, 16);
    EXPECT_EQ(c.canvas.getLineColor(), (CanvasColor{0, 0, 0, 127}));
    EXPECT_EQ(c.canvas.getFillColor(), (CanvasColor{255, 255, 255, 127}));
    EXPECT_EQ(c.canvas.getMasterAlpha(), 1.0);
}

TEST(CanvasState, NegativeStrideSeesBottomUpRowsTopDown)
{
    PixelBuffer memory(5, 3);
    VectorCanvas canvas;
    canvas.attach(memory.bytes(), 5, 3, -20);
    CanvasImage target;
    canvas.getTargetImage(&target);
    EXPECT_EQ(target.buffer, memory.bytes());
    // A row takes 5 * 4 = 20 bytes, and with a negative stride the first canvas row is the last of
    // the three in memory, 2 * 20 = 40 bytes in. The buffer pointer itself stays at the lowest
    // address.
    EXPECT_EQ(target.firstRow, memory.bytes() + 4 * 5 * 2);
    EXPECT_EQ(target.stride, -20);
    // Row 0 of the canvas is the last row in memory.
    canvas.setFillColor(kRed);
    // Without an outline only the fill draws, so the rectangle stays within canvas row 0 and the
    // row at memory.at(0, 0) remains untouched.
    canvas.noLine();
    canvas.drawRectangle(0, 0, 5, 1);
    EXPECT_EQ(memory.at(0, 2), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(memory.at(0, 0), (Bgra{0, 0, 0, 0}));
    // attachImage recomputes firstRow from buffer and stride.
    CanvasImage image = CanvasImage::make(memory.bytes(), 5, 3, -20);
    image.firstRow = nullptr;
    canvas.attachImage(image);
    canvas.getTargetImage(&target);
    EXPECT_EQ(target.firstRow, memory.bytes() + 40);
}

TEST(CanvasState, ClipBoxIsTruncatedNormalisedAndIntersected)
{
    // x1..y2 are the user's corners; e1..e4 are the inclusive pixel box expected after truncation,
    // ordering of the corners and intersection with the 100 x 50 canvas. A box wholly outside,
    // such as 200..300, becomes the empty box 1, 1, 0, 0.
    struct Case {
        double x1, y1, x2, y2;
        int e1, e2, e3, e4;
    };
    const Case cases[] = {
        {-10, -10, 5000, 5000, 0, 0, 99, 49},
        {200, 0, 300, 10, 1, 1, 0, 0},
        {20, 10, 5, 2, 5, 2, 20, 10},
        {1.9, 2.9, 3.9, 4.9, 1, 2, 3, 4},
        {-0.5, 0, 10, 10, 0, 0, 10, 10},
    };
    for (const Case& k : cases) {
        CanvasOn c(100, 50);
        c.canvas.setClipBox(k.x1, k.y1, k.x2, k.y2);
        int x1, y1, x2, y2;
        c.canvas.getRendererClipBox(&x1, &y1, &x2, &y2);
        EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{k.e1, k.e2, k.e3, k.e4})) << k.x1;
        double d1, d2, d3, d4;
        c.canvas.getClipBox(&d1, &d2, &d3, &d4);
        // getClipBox returns the value as the caller gave it: 1.9 is not truncated, and 20 stays
        // first although the renderer's box swaps it with 5.
        EXPECT_EQ(d1, k.x1);
    }
}

TEST(CanvasState, ClearsWriteExactBytesWithoutBlending)
{
    CanvasOn c(6, 4, 0x11223344);
    c.canvas.clearAll(255, 0, 0, 255);
    for (unsigned y = 0; y < 4; ++y) {
        for (unsigned x = 0; x < 6; ++x) {
            ASSERT_EQ(c.at(x, y), (Bgra{0, 0, 255, 255}));
        }
    }
    c.canvas.setMasterAlpha(0.5);
    c.canvas.setClipBox(1, 1, 2, 2);
    // The clear colour takes the master alpha (255 becomes 127), but its channels are stored as
    // they are; blending would have mixed in the red beneath. The clip is inclusive, so pixels 1
    // and 2 are cleared in both directions and pixel 3 is not.
    c.canvas.clearClipBox(CanvasColor{10, 20, 30, 255});
    EXPECT_EQ(c.at(1, 1), (Bgra{30, 20, 10, 127}));
    EXPECT_EQ(c.at(2, 2), (Bgra{30, 20, 10, 127}));
    EXPECT_EQ(c.at(3, 2), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(c.at(0, 1), (Bgra{0, 0, 255, 255}));
    // An empty clip clears nothing.
    c.canvas.setClipBox(50, 50, 60, 60);
    c.canvas.clearClipBox(0, 0, 0, 0);
    EXPECT_EQ(c.at(1, 1), (Bgra{30, 20, 10, 127}));
}

TEST(CanvasState, AlignPointSnapsToPixelCentres)
{
    CanvasOn c(10, 10);
    double x = 3.2, y = 7.9;
    c.canvas.alignPoint(&x, &y);
    EXPECT_EQ(x, 3.5);
    EXPECT_EQ(y, 7.5);
    // The pixel to the left of zero has its centre at -0.5. Truncating toward zero and adding a
    // half would give 0.5 instead.
    x = -0.2, y = 0;
    c.canvas.alignPoint(&x, &y);
    EXPECT_EQ(x, -0.5);
    EXPECT_EQ(y, 0.5);
    c.canvas.setTransform(CanvasTransform::scaling(2, 2));
    x = 1.3, y = 1.0;  // device (2.6, 2.0) -> (2.5, 2.5) -> user (1.25, 1.25)
    c.canvas.alignPoint(&x, &y);
    EXPECT_EQ(x, 1.25);
    EXPECT_EQ(y, 1.25);
}

TEST(CanvasState, TwoColourGradientTables)
{
    const CanvasColor c1{0, 0, 0, 255}, c2{255, 100, 50, 255};
    struct Case {
        double profile;
        bool line;
        int firstRampEntry, firstEndEntry;  // entries before the first are c1, from the second on c2
    };
    // The fill rows fit a ramp from 128 - int(127 * profile) to 128 + int(127 * profile): for 0.7
    // that is 128 - 88 = 40 and 128 + 88 = 216. At profile 0 the ramp still holds one entry, hence
    // 129. The line rows at full profile span the whole table, 0 to 256.
    const Case cases[] = {
        {0.0, false, 128, 129}, {0.7, false, 40, 216}, {1.0, false, 1, 255}, {1.0, true, 0, 256},
        {1.5, true, 0, 256},     // clamped: never past the table
        {-0.3, false, 128, 129}, // clamped to 0
    };
    for (const Case& k : cases) {
        CanvasOn c(4, 4);
        if (k.line) {
            c.canvas.setLineLinearGradient(0, 0, 10, 0, c1, c2, k.profile);
        } else {
            c.canvas.setFillLinearGradient(0, 0, 10, 0, c1, c2, k.profile);
        }
        auto entry = [&](int i) { return k.line ? c.canvas.getLineGradientEntry(i) : c.canvas.getFillGradientEntry(i); };
        for (int i = 0; i < k.firstRampEntry; ++i) {
            ASSERT_EQ(entry(i), c1) << k.profile << " " << i;
        }
        for (int i = k.firstEndEntry; i < 256; ++i) {
            ASSERT_EQ(entry(i), c2) << k.profile << " " << i;
        }
        const int start = k.firstRampEntry, end = k.firstEndEntry;
        for (int i = start; i < end; ++i) {
            // kk is the position in the ramp in 256ths, rounded to nearest. The ramp starts
            // exactly at c1 but stops short of c2: over 256 entries the last has kk = 255, so red
            // is 255 * 255 / 256 = 254.
            const int kk = (int)((i - start) * 256.0 / (end - start) + 0.5);
            EXPECT_EQ(entry(i).r, (255 * kk) / 256) << k.profile << " " << i;
            EXPECT_EQ(entry(i).g, (100 * kk) / 256);
        }
    }
}

// Each half of the table has 128 entries spaced over 127 steps, so both of its ends are exact and
// the middle colour appears twice, at 127 and 128. Falling channels are floored: red at entry 1
// changes by -1.99, which becomes -2 and gives 253, where truncation toward zero would give 254.
TEST(CanvasState, ThreeColourTableAndFallingChannelsRoundDown)
{
    CanvasOn c(4, 4);
    c.canvas.setFillRadialGradient(0, 0, 10, CanvasColor{255, 0, 0, 255}, CanvasColor{0, 255, 0, 255},
                                   CanvasColor{0, 0, 255, 255});
    EXPECT_EQ(c.canvas.getFillGradientEntry(0), (CanvasColor{255, 0, 0, 255}));
    EXPECT_EQ(c.canvas.getFillGradientEntry(127), (CanvasColor{0, 255, 0, 255}));
    EXPECT_EQ(c.canvas.getFillGradientEntry(128), (CanvasColor{0, 255, 0, 255}));
    EXPECT_EQ(c.canvas.getFillGradientEntry(255), (CanvasColor{0, 0, 255, 255}));
    // Entry 1: k = int(1/127*256 + 0.5) = 2; red 255 + floor(-255*2/256) = 253, green floor(255*2/256) = 1.
    EXPECT_EQ(c.canvas.getFillGradientEntry(1), (CanvasColor{253, 1, 0, 255}));
    EXPECT_EQ(c.canvas.getFillGradientKind(), 2);
}

TEST(CanvasState, GradientSetterLeavesColourOpaqueBlackWhateverTheMasterAlpha)
{
    CanvasOn c(4, 4);
    c.canvas.setMasterAlpha(0.0);
    c.canvas.setFillLinearGradient(0, 0, 1, 1, kRed, kBlue, 0.5);
    EXPECT_EQ(c.canvas.getFillColor(), (CanvasColor{0, 0, 0, 255}));
    EXPECT_EQ(c.canvas.getFillGradientEntry(0).a, 0);  // the table's colours do take the master alpha
    c.canvas.setLineRadialGradient(0, 0, 5, kRed, kBlue, 0.5);
    EXPECT_EQ(c.canvas.getLineColor(), (CanvasColor{0, 0, 0, 255}));
    // The kind is 1 after a linear setter, 2 after a radial one and 0 when no gradient is in use;
    // noLine also puts it back to 0.
    EXPECT_EQ(c.canvas.getLineGradientKind(), 2);
    c.canvas.noLine();
    EXPECT_EQ(c.canvas.getLineGradientKind(), 0);
}

TEST(CanvasState, BlendModesOutsideTheirRangeKeepThePreviousMode)
{
    CanvasOn c(4, 4);
    c.canvas.setBlendMode(12);
    for (int bad : {-1, 29, 1000}) {
        c.canvas.setBlendMode(bad);
        EXPECT_EQ(c.canvas.getBlendMode(), 12);
    }
    c.canvas.setBlendMode(28);
    EXPECT_EQ(c.canvas.getBlendMode(), 28);
    c.canvas.setImageBlendMode(5);
    // The two ranges differ by one at the top: 28 is accepted by setBlendMode but refused here.
    for (int bad : {-1, 28, 99}) {
        c.canvas.setImageBlendMode(bad);
        EXPECT_EQ(c.canvas.getImageBlendMode(), 5);
    }
}

TEST(CanvasState, GammaTable)
{
    CanvasOn c(4, 4);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(c.canvas.getGammaEntry(i), i);
    }
    c.canvas.setAntiAliasGamma(2.0);
    // Worked out, (128 / 255)^2 * 255 is about 64.25, so the entry is 64.
    EXPECT_EQ(c.canvas.getGammaEntry(128), (int)(std::pow(128 / 255.0, 2.0) * 255 + 0.5));
    EXPECT_EQ(c.canvas.getGammaEntry(255), 255);
    c.canvas.setAntiAliasGamma(1.0);
    c.canvas.applyAntiAliasGamma();
    EXPECT_EQ(c.canvas.getGammaEntry(77), 77);
    // Gamma 0.5 would put entry 100 at 160, so reading 100 after attach shows that the table was
    // really reset.
    c.canvas.setAntiAliasGamma(0.5);
    c.canvas.attach(c.pixels.bytes(), 4, 4, 16);  // attach restores the identity
    EXPECT_EQ(c.canvas.getGammaEntry(100), 100);
}

TEST(CanvasState, BlendPixelArithmetic)
{
    CanvasOn c(4, 4);
    c.pixels.set(1, 1, Bgra{0, 0, 0, 255});
    c.pixels.set(2, 1, Bgra{200, 100, 0, 100});
    // The coordinates are truncated to a pixel, so (0.9, 0.2) lands on (0, 0).
    c.canvas.blendPixel(0.9, 0.2, CanvasColor{10, 20, 30, 255});  // opaque: overwritten
    EXPECT_EQ(c.at(0, 0), (Bgra{30, 20, 10, 255}));
    c.canvas.blendPixel(1, 1, CanvasColor{255, 0, 0, 128});
    // e = (128 * 129) >> 8 = 64; red = ((255 - 0) * 64 + 0) >> 8 = 63; alpha = 64 + 255 - ((64*255 + 255) >> 8)
    EXPECT_EQ(c.at(1, 1), (Bgra{0, 0, 63, 255}));
    // Green follows the same formula as blue: ((0 - 100) * 157 + (100 << 8)) >> 8 = 38. The
    // resulting alpha is 157 + 100 - 62 = 195.
    c.canvas.blendPixel(2, 1, CanvasColor{0, 0, 0, 200});
    // e = (200 * 201) >> 8 = 157; blue = ((0 - 200) * 157 + (200 << 8)) >> 8 = 77
    EXPECT_EQ(c.at(2, 1), (Bgra{77, 38, 0, 157 + 100 - ((157 * 100 + 255) >> 8)}));
    c.canvas.blendPixel(3, 3, CanvasColor{1, 1, 1, 0});  // alpha 0: nothing
    EXPECT_EQ(c.at(3, 3), (Bgra{0, 0, 0, 0}));
    c.canvas.setClipBox(0, 0, 1, 1);
    c.canvas.blendPixel(3, 3, kRed);  // outside the clip
    EXPECT_EQ(c.at(3, 3), (Bgra{0, 0, 0, 0}));
}

TEST(CanvasState, StateStackRestoresWhatWasSaved)
{
    CanvasOn c(20, 20);
    EXPECT_FALSE(c.canvas.restoreState());
    c.canvas.setFillColor(kRed);
    c.canvas.setLineWidth(3);
    c.canvas.setClipBox(2, 2, 10, 10);
    c.canvas.saveState();
    // This setter also turns the fill colour into opaque black, so the final check for kRed passes
    // only if restoreState brings back the colour as well as the gradient kind.
    c.canvas.setFillLinearGradient(0, 0, 10, 0, kBlue, kRed, 1.0);
    c.canvas.setLineWidth(7);
    c.canvas.setBlendMode(12);
    c.canvas.setMasterAlpha(0.25);
    c.canvas.setTransform(CanvasTransform::scaling(3, 3));
    c.canvas.setClipBox(0, 0, 1, 1);
    c.canvas.setImageFilter(9);
    c.canvas.saveState();
    // Changed after the second save, so the first restore must drop the 9 and return to 7, while
    // the gradient set between the two saves is still in force.
    c.canvas.setLineWidth(9);
    EXPECT_TRUE(c.canvas.restoreState());
    EXPECT_EQ(c.canvas.getLineWidth(), 7);
    EXPECT_EQ(c.canvas.getFillGradientKind(), 1);
    EXPECT_TRUE(c.canvas.restoreState());
    EXPECT_EQ(c.canvas.getFillColor(), kRed);
    EXPECT_EQ(c.canvas.getFillGradientKind(), 0);
    EXPECT_EQ(c.canvas.getLineWidth(), 3);
    EXPECT_EQ(c.canvas.getBlendMode(), 28);
    EXPECT_EQ(c.canvas.getMasterAlpha(), 1.0);
    EXPECT_EQ(c.canvas.getTransform(), CanvasTransform{});
    EXPECT_EQ(c.canvas.getImageFilter(), 1);
    int x1, y1, x2, y2;
    c.canvas.getRendererClipBox(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{2, 2, 10, 10}));
    // Two saves were matched by two restores, so the stack is empty again and a further restore
    // reports false.
    EXPECT_FALSE(c.canvas.restoreState());
}

}  // namespace
