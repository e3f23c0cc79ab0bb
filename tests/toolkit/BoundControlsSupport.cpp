/*
 * Makes test bitmaps in memory, computes the colours expected from them and drives the fixture's
 * editor. The strip and stack makers fill bands of rows through fillRows, so a pixel read back
 * from the frame tells which image a control drew; blendOver and addScaled predict mixtures of
 * such colours, and colourNear compares them. The fixture methods need an open editor, so
 * openBlack comes before idleNow or dragBy.
 */
#include "tests/toolkit/BoundControlsSupport.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace ToolkitTest {

namespace {

// Pixels are four bytes in the order blue, green, red, alpha. Rows past the bottom of the image
// are skipped, and a count of 0 writes nothing, as for a strip without extra rows.
void fillRows(CPngBitmap* bitmap, int top, int rows, CRgba colour)
{
    const CanvasImage& image = bitmap->getImage();
    for (int y = top; y < top + rows && y < image.height; ++y) {
        unsigned char* p = image.row(y);
        for (uint32_t x = 0; x < image.width; ++x, p += 4) {
            p[0] = colour.blue;
            p[1] = colour.green;
            p[2] = colour.red;
            p[3] = colour.alpha;
        }
    }
}

} // namespace

// Green falls by one per frame, which keeps frames distinct, while red jumps by 53 or wraps back
// by 147, so neighbours differ clearly. Frame 5 is (105, 245, 165).
CRgba frameColour(int k)
{
    return CRgba(static_cast<uint8_t>(40 + (k * 53) % 200), static_cast<uint8_t>(250 - k),
                 static_cast<uint8_t>(20 + (k * 29) % 220), 255);
}

CPngBitmap* makeStrip(int width, int frameHeight, int frames, int extraRows, CRgba trapColour)
{
    auto* strip = new CPngBitmap();
    strip->create(width, frameHeight * frames + extraRows);
    for (int k = 0; k < frames; ++k)
        fillRows(strip, k * frameHeight, frameHeight, frameColour(k));
    fillRows(strip, frameHeight * frames, extraRows, trapColour);
    return strip;
}

CPngBitmap* makeStack(int width, int imageHeight, std::initializer_list<CRgba> colours)
{
    auto* stack = new CPngBitmap();
    stack->create(width, imageHeight * static_cast<int>(colours.size()));
    int top = 0;
    for (CRgba c : colours) {
        fillRows(stack, top, imageHeight, c);
        top += imageHeight;
    }
    return stack;
}

CPngBitmap* makeKnobLookStrip(int side, int frames, CRgba background)
{
    auto* strip = new CPngBitmap();
    strip->create(side, side * frames);
    VectorCanvas* canvas = strip->getCanvas();
    const double c = side * 0.5;
    for (int k = 0; k < frames; ++k) {
        const double top = k * side;
        // A single frame would divide by zero here, so it gets the start position instead.
        const double t = frames > 1 ? static_cast<double>(k) / (frames - 1) : 0.0;
        // Drawing is confined to this frame's square, so that nothing spills into its neighbours:
        // with a side of 40, frame 1 is clipped to rows 40 to 79.
        canvas->setClipBox(0, top, side - 1, top + side - 1);
        canvas->clearClipBox(CanvasColor{background.red, background.green, background.blue, 255});
        // A dark disc with a ring that lights up with the value, and a pointer from 225 to -45 degrees.
        CRgba ring(0, 0, 0, 255);
        ring.fromHSV(200.0 - 160.0 * t, 0.8, 0.95);
        canvas->setLineWidth(side * 0.08);
        canvas->setFillColor(CanvasColor{46, 50, 62, 255});
        canvas->setLineColor(CanvasColor{ring.red, ring.green, ring.blue, 255});
        canvas->drawEllipse(c, top + c, c * 0.78, c * 0.78);
        // Halfway through, t = 0.5 gives 90 degrees, a pointer straight up. The sine is subtracted
        // below because y grows downwards.
        const double angle = (225.0 - 270.0 * t) * std::numbers::pi / 180.0;
        canvas->setLineColor(CanvasColor{235, 235, 240, 255});
        canvas->setLineWidth(side * 0.07);
        canvas->drawLine(c + std::cos(angle) * c * 0.2, top + c - std::sin(angle) * c * 0.2,
                         c + std::cos(angle) * c * 0.68, top + c - std::sin(angle) * c * 0.68);
    }
    // The clip box is still that of the last frame; widening it lets later drawing on this canvas
    // reach the whole strip.
    canvas->setClipBox(0, 0, side - 1, side * frames - 1);
    return strip;
}

// Below 100, above 200 and alpha 51 give (100 * 204 + 200 * 51) / 255 = 120.
CRgba blendOver(CRgba below, CRgba above, int alpha)
{
    const auto mix = [alpha](uint8_t b, uint8_t a) {
        return static_cast<uint8_t>(std::lround((b * (255 - alpha) + a * alpha) / 255.0));
    };
    return CRgba(mix(below.red, above.red), mix(below.green, above.green), mix(below.blue, above.blue), 255);
}

CRgba addScaled(CRgba a, int wa, CRgba b, int wb)
{
    const auto mix = [wa, wb](uint8_t x, uint8_t y) {
        const long v = std::lround((x * wa + y * wb) / 255.0);
        // The cap comes before the narrowing: 200 and 100 at full weights add up to 300, which
        // would wrap to 44 in a byte.
        return static_cast<uint8_t>(v > 255 ? 255 : v);
    };
    return CRgba(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), 255);
}

::testing::AssertionResult colourNear(CRgba actual, CRgba expected, int tolerance)
{
    const bool near = std::abs(actual.red - expected.red) <= tolerance &&
                      std::abs(actual.green - expected.green) <= tolerance &&
                      std::abs(actual.blue - expected.blue) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(actual.red) << ", " << int(actual.green) << ", "
                                         << int(actual.blue) << ") is not within " << tolerance << " of ("
                                         << int(expected.red) << ", " << int(expected.green) << ", "
                                         << int(expected.blue) << ")";
}

// ---- BoundControlFixture ----

void BoundControlFixture::openBlack(int width, int height)
{
    open(width, height);
    // The colour is set before the frame is marked dirty, so the next draw repaints everything on
    // the known background.
    frame()->setBackgroundColor(kBack);
    frame()->setDirty(true);
}

std::vector<std::string> BoundControlFixture::edits() const
{
    std::vector<std::string> out;
    for (const std::string& entry : log) {
        // rfind with position 0 tests for a prefix, so an entry that merely contains one of these
        // words further on is not taken.
        if (entry.rfind("begin:", 0) == 0 || entry.rfind("perform:", 0) == 0 || entry.rfind("end:", 0) == 0)
            out.push_back(entry);
    }
    return out;
}

void BoundControlFixture::idleNow()
{
    frame()->idle();
    plat_window_pump();
}

// The offsets count from the press point, not from the previous move: a press at y 80 with offsets
// -20 and -40 visits 60 and then 40. Fractions are cut off.
void BoundControlFixture::dragBy(int x, int y, std::initializer_list<CViewPoint> moves, unsigned button,
                                 unsigned modifiers)
{
    press(window(), x, y, button, modifiers);
    for (const CViewPoint& m : moves)
        move(window(), x + static_cast<int>(m.x), y + static_cast<int>(m.y), modifiers);
    // The release happens where the last move ended. An empty list must not be dereferenced, so it
    // falls back to a default point.
    CViewPoint last = moves.size() > 0 ? *(moves.end() - 1) : CViewPoint();
    release(window(), x + static_cast<int>(last.x), y + static_cast<int>(last.y), button, modifiers);
}

} // namespace ToolkitTest
