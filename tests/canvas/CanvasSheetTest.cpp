// The sample sheet: one picture with every kind of drawing the canvas does, written as canvas-sheet.png into the
// build tree for a person to look at. Nothing compares it with a stored image.
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/canvas/CanvasFixture.h"

namespace {

// Draws one 960 x 1040 sheet through a single VectorCanvas, in seven captioned rows from top to
// bottom, then saves it. The canvas keeps its colours, line, font, transform and modes from one
// call to the next, so a row inherits what the row above left and sets or resets what it depends
// on. The caption helper changes that state too. One small generated image serves both the image
// row and the pattern fills. The only automatic checks are that the regular font loaded and that
// the finished sheet is not blank.
const CanvasColor kInk{30, 30, 40, 255};
const CanvasColor kRed{220, 40, 40, 255};
const CanvasColor kBlue{40, 80, 220, 255};
const CanvasColor kGreen{40, 170, 80, 255};
const CanvasColor kYellow{240, 200, 40, 255};

// Leaves its own font, left alignment and ink fill set on the canvas, so a caller must set its
// fill and font again after a caption. It does not touch the blend mode or the transform: both
// have to be back to normal before the call, or the caption is drawn with them.
void label(VectorCanvas& v, double x, double y, const char* text)
{
    const std::vector<unsigned char>& font = archiveFont("arial.ttf");
    v.setFont("arial.ttf", font.data(), (int)font.size(), 11, 1, 0);
    v.setTextAlignment(0, 0);
    v.setFillColor(kInk);
    v.drawText(x, y, text, true, 0, 0);
}

// A premultiplied 12 x 12 test image: a checkerboard with a red diagonal and a transparent corner.
PixelBuffer testImage()
{
    PixelBuffer image(12, 12);
    for (unsigned y = 0; y < 12; ++y) {
        for (unsigned x = 0; x < 12; ++x) {
            // Whole-number division makes squares of 3 x 3 pixels: at (4, 1) the sum is 1 + 0,
            // odd, so blue; at (4, 4) it is 1 + 1, even, so near white. The bytes run blue, green,
            // red, alpha.
            Bgra p = ((x / 3 + y / 3) % 2) ? Bgra{220, 140, 40, 255} : Bgra{250, 250, 250, 255};
            if (x == y) {
                p = Bgra{30, 30, 230, 255};
            }
            // Clears the six pixels whose x + y is 20 to 22. It comes after the diagonal because
            // it has to overwrite that at (10, 10) and (11, 11). Premultiplied pixels with no
            // alpha carry no colour, hence four zeros.
            if (x + y > 19) {
                p = Bgra{0, 0, 0, 0};
            }
            image.set(x, y, p);
        }
    }
    return image;
}

TEST(CanvasSheet, DrawsEveryItem)
{
    CanvasOn sheet(960, 1040);
    VectorCanvas& v = sheet.canvas;
    v.clearAll(246, 244, 238, 255);
    const std::vector<unsigned char>& regular = archiveFont("arial.ttf");
    const std::vector<unsigned char>& bold = archiveFont("arialbd.ttf");
    // Stops the test before the first caption, which already draws with this font's bytes.
    ASSERT_FALSE(regular.empty());

    // Row 1: strokes at several widths, then the same under a scaling transform.
    label(v, 10, 18, "Strokes 0.5 / 1 / 2 / 4 / 8 px, and filled with stroke; right: the same under a 2x scale");
    const double widths[] = {0.5, 1, 2, 4, 8};
    for (int i = 0; i < 5; ++i) {
        v.setLineColor(kInk);
        v.setLineWidth(widths[i]);
        v.drawLine(20 + i * 40, 30, 50 + i * 40, 90);
    }
    v.setFillColor(kYellow);
    v.setLineColor(kBlue);
    v.setLineWidth(3);
    v.drawRectangle(230, 35, 300, 90);
    // Scaling comes first, so the shift of 320 is not doubled: x = 10 lands at 340, and y from 16
    // to 45 lands at 32 to 90, level with the unscaled strokes on the left.
    v.setTransform(CanvasTransform::scaling(2, 2).then(CanvasTransform::translation(320, 0)));
    for (int i = 0; i < 3; ++i) {
        v.setLineWidth(widths[i + 1]);
        v.drawLine(10 + i * 20, 16, 22 + i * 20, 45);
    }
    v.setLineWidth(1.5);
    v.drawEllipse(110, 30, 25, 14);
    // Back to the identity, or the rows below would be scaled and shifted as well.
    v.setTransform(CanvasTransform{});

    // Row 2: every shape.
    label(v, 10, 118, "Shapes: rectangle, triangle, polygon, polyline, star, ellipse, arc, ring segment, curves, "
                      "rounded rectangles, rounded quad");
    v.setFillColor(kGreen);
    v.setLineColor(kInk);
    v.setLineWidth(2);
    // A cursor along the row: shapes are about 50 wide and x moves on by 60 to 70 after each, so a
    // shape added in the middle pushes the later ones to the right.
    double x = 20;
    const double top = 130, bottom = 200;
    v.drawRectangle(x, top, x + 50, bottom);
    x += 65;
    v.drawTriangle(x, bottom, x + 25, top, x + 50, bottom);
    x += 65;
    // Ten numbers make five points: the count passed below is of points, not of numbers.
    const double poly[] = {x, top + 20, x + 30, top, x + 50, top + 40, x + 25, bottom, x + 5, bottom - 15};
    v.drawPolygon(poly, 5);
    x += 65;
    const double line[] = {x, bottom, x + 15, top, x + 30, bottom, x + 45, top};
    v.drawPolyline(line, 4);
    x += 65;
    v.drawStar(x + 25, (top + bottom) / 2, 14, 34, -1.5707963, 5);
    x += 65;
    v.drawEllipse(x + 25, (top + bottom) / 2, 25, 35);
    x += 65;
    v.drawArc(x + 25, (top + bottom) / 2, 28, 32, 0.3, 4.2);
    x += 65;
    v.drawRingSegment(x + 25, (top + bottom) / 2, 34, 34, 18, 18, -2.5, 3.8);
    x += 70;
    v.drawQuadraticCurve(x, bottom, x + 20, top - 20, x + 50, bottom);
    v.drawCubicCurve(x, top + 10, x + 60, top - 30, x - 10, bottom + 20, x + 50, bottom - 20);
    x += 65;
    v.drawRoundedRect(x, top, x + 50, bottom, 12);
    x += 60;
    v.drawRoundedRectXY(x, top, x + 50, bottom, 20, 8);
    x += 60;
    v.drawRoundedRectCorners(x, top, x + 50, bottom, 0, 8, 20, 4);
    x += 60;
    v.drawRoundedQuad(x, top, x + 50, top, x + 40, bottom, x + 5, bottom, 10, 5, 12, 3);

    // Row 3: gradients with profiles 0, 0.7 and 1; linear (fill), radial (fill), linear line gradient.
    label(v, 10, 228, "Linear and radial gradients, profiles 0 / 0.7 / 1; three-colour; line gradient");
    const double profiles[] = {0.0, 0.7, 1.0};
    // Drops the outline left from the shapes row, so that the swatches show the gradient alone.
    v.noLine();
    for (int i = 0; i < 3; ++i) {
        const double gx = 20 + i * 110;
        v.setFillLinearGradient(gx, 0, gx + 100, 0, kBlue, kYellow, profiles[i]);
        v.drawRectangle(gx, 240, gx + 100, 300);
        const double rx = 380 + i * 90;
        // The outer colour is the sheet's own background, so the disc fades into the paper and its
        // square does not show.
        v.setFillRadialGradient(rx + 40, 270, 38, kRed, CanvasColor{246, 244, 238, 255}, profiles[i]);
        v.drawRectangle(rx, 232, rx + 80, 308);
    }
    v.setFillLinearGradient(660, 0, 780, 0, kRed, kGreen, kBlue);
    v.drawRectangle(660, 240, 780, 300);
    v.setLineLinearGradient(800, 240, 940, 300, kBlue, kRed, 1.0);
    v.setLineWidth(10);
    // Only the stroke is wanted here. With 5 px of line outside the radii the ellipse covers 810
    // to 930 by 240 to 300, inside the gradient's span.
    v.noFill();
    v.drawEllipse(870, 270, 55, 25);

    // Row 4: blend modes 28 and 12, then one swatch per comp-op 0..27.
    label(v, 10, 338, "Blend modes 28 (alpha) and 12 (plus); comp-ops 0..27 (red circle over a blue square)");
    for (int i = 0; i < 2; ++i) {
        const int mode = i == 0 ? 28 : 12;
        const double bx = 20 + i * 90;
        v.setBlendMode(28);
        v.setFillColor(CanvasColor{40, 80, 220, 200});
        v.drawRectangle(bx, 350, bx + 50, 400);
        v.setBlendMode(mode);
        v.setFillColor(CanvasColor{220, 40, 40, 160});
        v.drawEllipse(bx + 45, 395, 28, 28);
        v.setBlendMode(28);
    }
    for (int op = 0; op < 28; ++op) {
        // Two lines of 14 swatches: op 13 is at (886, 350) and op 14 starts the second line at
        // (210, 412).
        const double sx = 210 + (op % 14) * 52, sy = 350 + (op / 14) * 62;
        v.setBlendMode(28);
        v.setFillColor(CanvasColor{40, 80, 220, 190});
        v.drawRectangle(sx, sy, sx + 30, sy + 30);
        v.setBlendMode(op);
        v.setFillColor(CanvasColor{220, 40, 40, 170});
        v.drawEllipse(sx + 28, sy + 28, 16, 16);
        // The caption helper keeps the current blend mode, so without this the number would be
        // drawn with the op under test.
        v.setBlendMode(28);
        char number[12]; // any int
        snprintf(number, sizeof number, "%d", op);
        label(v, sx, sy + 56, number);
    }

    // Row 5: text in the four glyph modes at 9, 12 and 24 px, with the three alignments.
    label(v, 10, 498, "Text: glyph modes 0 mono, 1 grey, 2 LCD, 3 outline at 9 / 12 / 24 px; alignment left, "
                      "right, centred at the red marks");
    const double sizes[] = {9, 12, 24};
    for (int type = 0; type < 4; ++type) {
        for (int s = 0; s < 3; ++s) {
            const double rowOffsets[] = {0, 15, 33};
            // Each mode takes a block 66 high, with the sizes 0, 15 and 33 down in it: mode 1 at
            // 24 px has ty = 504 + 66 + 33 = 603, and its text is placed at 627.
            const double ty = 504 + type * 66 + rowOffsets[s];
            const int align[] = {0, 1, 2};
            const double anchors[] = {20, 620, 780};
            for (int a = 0; a < 3; ++a) {
                const std::vector<unsigned char>& face = (type == 3 && a == 1) ? bold : regular;
                v.setFont("arial.ttf", face.data(), (int)face.size(), sizes[s], type, 0);
                v.setTextAlignment(align[a], 0);
                v.setFillColor(kInk);
                v.noLine();
                char text[96];
                if (a == 0) {
                    // The escaped bytes are UTF-8 for an accented e (two bytes) and the euro sign
                    // (three), so text beyond ASCII is drawn too.
                    snprintf(text, sizeof text, "Mode %d, %g px: Quick brown fox 0123 \xC3\xA9\xE2\x82\xAC", type, sizes[s]);
                } else {
                    snprintf(text, sizeof text, "%s mode %d", a == 1 ? "Right" : "Centred", type);
                }
                v.drawText(anchors[a] + (a == 2 ? 80 : 0), ty + sizes[s], text, false, 0, 0);
                v.setFillColor(kRed);
                // The mark starts at the very point given to drawText, x = 20, 620 or 860, so a
                // wrong alignment shows as text on the wrong side of it.
                v.drawRectangle(anchors[a] + (a == 2 ? 80 : 0), ty + sizes[s], anchors[a] + (a == 2 ? 80 : 0) + 1,
                                ty + sizes[s] + 2);
            }
        }
    }

    // Row 6: one image scaled 3x with each filter kind; a parallelogram; an elliptical cut; a stack blur.
    label(v, 10, 778, "Image 12x12 scaled 3x with filters 0..9; parallelogram mapping; image cut by an ellipse; "
                      "stack blur r15");
    PixelBuffer image = testImage();
    v.setImageBlendColor(CanvasColor{0, 0, 0, 255});
    v.setImageBlendMode(2);
    for (int kind = 0; kind <= 9; ++kind) {
        v.setImageFilter(kind);
        const double ix = 20 + kind * 48;
        // The target is 36 x 36, three times the image, and steps of 48 leave gaps of 12.
        v.transformImage(image.image(), ix, 790, ix + 36, 826);
        char number[12]; // any int
        snprintf(number, sizeof number, "%d", kind);
        label(v, ix + 14, 842, number);
    }
    v.setImageFilter(1);
    // Three corners are enough for a parallelogram. Taken in order round the shape, they put the
    // fourth at (520 + 620 - 600, 800 + 860 - 790) = (540, 870).
    const double parl[6] = {520, 800, 600, 790, 620, 860};
    v.transformImage(image.image(), parl);
    // Empties the path first, so that the ellipse alone cuts the image.
    v.resetPath();
    v.addEllipse(700, 830, 40, 28, 1);
    v.transformImagePath(image.image(), 650, 790, 750, 870);
    // A blurred patch: shapes drawn into a region, then blurred in place.
    v.setFillColor(kBlue);
    v.drawRectangle(790, 790, 940, 880);
    v.setFillColor(kYellow);
    v.drawStar(865, 835, 12, 34, 0, 5);
    // Works on pixels already drawn, so it must follow the rectangle and the star. The far corner
    // is included, which makes the region 151 x 91 pixels.
    v.stackBlur(790, 790, 940, 880, 15, 15);

    // Row 7: bold face, transparent text colour via master alpha, and a pattern fill.
    label(v, 10, 908, "Bold face (LCD), master alpha 0.5, pattern fill (repeat, reflect)");
    v.setFont("arialbd.ttf", bold.data(), (int)bold.size(), 24, 2, 0);
    v.setTextAlignment(0, 0);
    v.setFillColor(kInk);
    v.drawText(20, 950, "Bold LCD text", false, 0, 0);
    v.setMasterAlpha(0.5);
    v.setFillColor(kRed);
    v.drawText(220, 950, "Half alpha", false, 0, 0);
    v.setMasterAlpha(1.0);
    CanvasPattern pattern;
    pattern.image = image.image();
    v.setPattern(pattern);
    v.setPatternEnabled(true);
    v.drawRoundedRect(400, 920, 560, 1020, 14);
    pattern.wrapX = 1;
    // The changed wrap is handed over again before the ellipse, which shows reflection where the
    // rounded rectangle shows repetition.
    v.setPattern(pattern);
    v.drawEllipse(660, 970, 80, 48);
    v.setPatternEnabled(false);

    savePicture(sheet.pixels, "canvas-sheet.png");
    // The first pixel stands for the background, as nothing is drawn in that corner. The picture
    // is saved before this check, so a failure here still leaves a file to look at.
    EXPECT_FALSE(inkBox(sheet.pixels, sheet.pixels.words[0]).empty());
}

}  // namespace
