// The column mask: a masked draw gives every admitted pixel the bytes of the same draw unmasked and leaves every
// other pixel as it was, for each way the canvas blends (solid and gradient fills, strokes, grey, mono and LCD text,
// a compositing blend mode).
#include "tests/canvas/CanvasFixture.h"

#include <functional>
#include <random>

namespace {

constexpr unsigned kWidth = 120;
constexpr unsigned kHeight = 80;

struct MaskCase {
    const char* name;
    std::function<void(VectorCanvas&)> draw;
};

// Returns false when the archive yields no bytes for the face, so a text case fails through
// ASSERT_TRUE instead of drawing nothing. The cases pass type 0 for mono, 1 for grey and 2 for LCD
// text.
bool useFont(VectorCanvas& canvas, int type)
{
    const std::vector<unsigned char>& bytes = archiveFont("arial.ttf");
    return !bytes.empty() && canvas.setFont("arial.ttf", bytes.data(), (int)bytes.size(), 17, type, 0);
}

// Leaves a closed zigzag as the current path and draws nothing; the caller sets the paints and
// calls drawPath. The sine product stays within -1 .. 1, so floor gives 1 .. 49 and each y of the
// zigzag falls on a half between 11.5 and 59.5, above the base line at 70.
void curve(VectorCanvas& canvas)
{
    canvas.resetPath();
    canvas.moveTo(4, 70);
    for (int i = 0; i < 110; ++i)
        canvas.lineTo(4.5 + i, 10.5 + std::floor(25 + 24 * std::sin(i * 0.37) * std::cos(i * 0.05)));
    canvas.lineTo(114, 70);
    canvas.closePolygon();
}

// Each entry runs on a new canvas every time, once unmasked and once per masked round, so it must
// set up all it needs and give the same result when repeated.
const MaskCase kCases[] = {
    {"solid fill and stroke",
     [](VectorCanvas& c) {
         curve(c);
         c.setFillColor(CanvasColor{200, 80, 50, 128});
         c.setLineColor(CanvasColor{161, 163, 193, 200});
         c.setLineWidth(1.0);
         c.drawPath(2);
     }},
    {"vertical gradient fill and thin stroke",
     [](VectorCanvas& c) {
         curve(c);
         c.setLineColor(CanvasColor{161, 163, 193, 102});
         c.setFillLinearGradient(0, 2, 0, 70, CanvasColor{193, 161, 163, 20}, CanvasColor{193, 161, 163, 4}, 0.7);
         c.setLineWidth(0.5);
         c.drawPath(2);
     }},
    {"diagonal and radial gradients",
     [](VectorCanvas& c) {
         curve(c);
         c.setLineColor(CanvasColor{0, 0, 0, 0});
         c.setFillLinearGradient(0, 0, 120, 80, CanvasColor{20, 200, 90, 200}, CanvasColor{220, 30, 60, 40}, 1.0);
         c.drawPath(0);
         c.setFillRadialGradient(60, 40, 35, CanvasColor{250, 250, 20, 180}, CanvasColor{20, 20, 250, 30}, 0.8);
         c.drawEllipse(60, 40, 40, 28);
     }},
    {"grey text", [](VectorCanvas& c) {
         ASSERT_TRUE(useFont(c, 1));
         c.setFillColor(CanvasColor{255, 190, 60, 255});
         c.drawText(8, 30, "-12.50dB 4000Hz", false, 0, 0);
     }},
    {"mono text", [](VectorCanvas& c) {
         ASSERT_TRUE(useFont(c, 0));
         c.setFillColor(CanvasColor{255, 190, 60, 200});
         c.drawText(8, 50, "1kHz 18k", false, 0, 0);
     }},
    {"LCD text", [](VectorCanvas& c) {
         ASSERT_TRUE(useFont(c, 2));
         c.setFillColor(CanvasColor{255, 190, 60, 255});
         c.drawText(8, 60, "+8dB -oodB", false, 0, 0);
     }},
    {"plus blend mode", [](VectorCanvas& c) {
         c.setBlendMode(kCompPlus);
         c.setFillColor(CanvasColor{60, 90, 200, 140});
         c.setLineColor(CanvasColor{0, 0, 0, 0});
         c.drawEllipse(60, 40, 45, 30);
     }},
};

// A background with some texture, so that blends of every pixel differ.
void paintBackground(PixelBuffer& pixels)
{
    // Only the red product passes 255 and wraps: pixel (100, 50) gets b 200, g 150 and r 5000 %
    // 256 = 136.
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x)
            pixels.set(x, y, Bgra{int(x * 2 % 256), int(y * 3 % 256), int((x * y) % 256), 255});
}

} // namespace

TEST(CanvasColumnMask, AdmittedPixelsAsUnmaskedOthersUntouched)
{
    std::mt19937 random(77);
    for (const MaskCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CanvasOn whole(kWidth, kHeight);
        paintBackground(whole.pixels);
        c.draw(whole.canvas);
        // A failed ASSERT inside a case's lambda returns from the lambda alone, so the test has to
        // stop itself here.
        if (HasFatalFailure())
            return;

        for (int round = 0; round < 4; ++round) {
            CanvasOn masked(kWidth, kHeight);
            paintBackground(masked.pixels);
            const PixelBuffer before = masked.pixels;
            // Columns 10 .. 109 with random row ranges, some empty; columns outside admit nothing.
            const int x0 = 10, count = 100;
            std::vector<int> top(count), bottom(count);
            for (int i = 0; i < count; ++i) {
                top[i] = (int)(random() % kHeight);
                // Round 0 runs each column down to the last row, so none is empty. Later the end
                // lies in top - 8 .. top + 31: an end above top admits nothing, and ends such as
                // -5 or 110 fall outside the canvas.
                bottom[i] = round == 0 ? (int)kHeight - 1 : top[i] + (int)(random() % 40) - 8;
            }
            masked.canvas.setColumnMask(x0, count, top.data(), bottom.data());
            EXPECT_TRUE(masked.canvas.hasColumnMask());
            c.draw(masked.canvas);
            masked.canvas.setColumnMask(0, 0, nullptr, nullptr);
            EXPECT_FALSE(masked.canvas.hasColumnMask());

            int admitted = 0, changed = 0;
            for (unsigned y = 0; y < kHeight; ++y)
                for (unsigned x = 0; x < kWidth; ++x) {
                    // The cast comes before the subtraction: column 3 must give -7, where unsigned
                    // arithmetic would wrap. The range of i is then tested before it indexes the
                    // row ends, which are both inclusive.
                    const int i = (int)x - x0;
                    const bool in = i >= 0 && i < count && top[i] <= (int)y && (int)y <= bottom[i];
                    const Bgra want = in ? whole.at(x, y) : before.at(x, y);
                    ASSERT_EQ(masked.at(x, y), want) << "pixel " << x << ", " << y << (in ? " admitted" : " outside");
                    admitted += in ? 1 : 0;
                    changed += in && !(whole.at(x, y) == before.at(x, y)) ? 1 : 0;
                }
            // Without this a round whose mask missed the drawing would pass by comparing
            // background with background.
            EXPECT_GT(changed, 0) << "the draw reaches admitted pixels";
        }
    }
}

// copyImageInMask puts the image's bytes on the admitted pixels inside the clip box and nowhere else.
TEST(CanvasColumnMask, ImageCopiedOntoAdmittedPixels)
{
    CanvasOn target(kWidth, kHeight);
    paintBackground(target.pixels);
    const PixelBuffer before = target.pixels;
    PixelBuffer image(50, 40, 0xFF2040C0u);
    // The image is lower than it is wide, so this marks the diagonal pixel (y, y) of each row, and
    // a copy that is shifted or upside down would show.
    for (unsigned y = 0; y < image.height; ++y)
        image.set(y % image.width, y, Bgra{(int)y, 255 - (int)y, 7, 255});
    const int x0 = 20, count = 40;
    std::vector<int> top(count), bottom(count);
    for (int i = 0; i < count; ++i) {
        top[i] = 15 + (i * 7) % 30;
        // Every fifth column is empty: column 0 of the mask runs 15 .. 14, while column 1 runs 22
        // .. 35.
        bottom[i] = i % 5 == 0 ? top[i] - 1 : top[i] + (i * 13) % 25;
    }
    // The clip box ends at 58, inclusive, one short of the mask's last column 59, so both limits
    // have to hold at once.
    target.canvas.setClipBox(0, 0, 58, kHeight - 1);
    // Nothing without a mask.
    target.canvas.copyImageInMask(image.image(), 15, 10);
    ASSERT_EQ(target.pixels.words, before.words);
    target.canvas.setColumnMask(x0, count, top.data(), bottom.data());
    target.canvas.copyImageInMask(image.image(), 15, 10);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            const int i = (int)x - x0;
            const bool inImage = x >= 15 && x < 65 && y >= 10 && y < 50;
            const bool in = inImage && x <= 58 && i >= 0 && i < count && top[i] <= (int)y && (int)y <= bottom[i];
            ASSERT_EQ(target.at(x, y), in ? image.at(x - 15, y - 10) : before.at(x, y)) << x << ", " << y;
        }
}
