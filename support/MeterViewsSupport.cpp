/*
 * Supplies images, a drawing surface and small helpers for tests of views. Bitmaps come from the
 * embedded archive or are painted pixel by pixel from a function. Surface starts from a cleared
 * canvas, so after a view has drawn on it, any non-zero pixel counts as painted, and the two
 * counting methods and the PNG export read that same canvas.
 */
#include "support/MeterViewsSupport.h"

#include "framework/ResourceStore.h"
#include "support/PngWriter.h"

#include <cstdio>
#include <cstdlib>

namespace MeterTest {

BitmapRef archiveBitmap(const char* name)
{
    // The archive is open just while the bitmap is constructed by name, so the calls have to stay
    // in this order.
    Norix::openEmbeddedResourceArchive();
    BitmapRef bitmap = BitmapRef::adopt(new CPngBitmap(name, false));
    Norix::closeResourceArchive();
    return bitmap;
}

BitmapRef paintedBitmap(int width, int height, const std::function<CRgba(int, int)>& colour)
{
    BitmapRef bitmap = BitmapRef::adopt(new CPngBitmap());
    bitmap->create(width, height);
    const CanvasImage& image = bitmap->getImage();
    for (int y = 0; y < height; ++y) {
        // A pixel takes four bytes in the order blue, green, red, alpha. The products below use
        // integer division, so red 200 at alpha 128 is stored as 25600 / 255 = 100, and alpha 255
        // leaves a colour unchanged.
        unsigned char* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const CRgba c = colour(x, y);
            // Premultiplied, as the canvas keeps its pixels.
            row[4 * x + 0] = static_cast<unsigned char>(c.blue * c.alpha / 255);
            row[4 * x + 1] = static_cast<unsigned char>(c.green * c.alpha / 255);
            row[4 * x + 2] = static_cast<unsigned char>(c.red * c.alpha / 255);
            row[4 * x + 3] = c.alpha;
        }
    }
    return bitmap;
}

Surface::Surface() : context_(nullptr, nullptr, nullptr)
{
    context_.clear();
}

int Surface::countOutside(const CViewRect& r, int margin) const
{
    int count = 0;
    // The upper bounds are exclusive. For a rectangle from 100 to 120 and a margin of 40, the scan
    // covers 60 to 159.
    for (int y = static_cast<int>(r.top) - margin; y < static_cast<int>(r.bottom) + margin; ++y) {
        for (int x = static_cast<int>(r.left) - margin; x < static_cast<int>(r.right) + margin; ++x) {
            if (r.pointInside(CViewPoint(x, y)))
                continue;
            const CRgba c = pixel(x, y);
            // Any non-zero channel counts, so even a faint trace outside the rectangle is found.
            if (c.red != 0 || c.green != 0 || c.blue != 0 || c.alpha != 0)
                ++count;
        }
    }
    return count;
}

int Surface::countInside(const CViewRect& r) const
{
    int count = 0;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            const CRgba c = pixel(x, y);
            if (c.red != 0 || c.green != 0 || c.blue != 0 || c.alpha != 0)
                ++count;
        }
    }
    return count;
}

std::string Surface::save(const std::string& fileName, int width, int height) const
{
    CanvasImage image;
    // The pixels and the stride come from the canvas, but the size comes from the caller, so width
    // and height must not exceed the canvas.
    context_.getCanvas()->getTargetImage(&image);
    const std::string path = TestSupport::testOutputPath(fileName);
    TestSupport::writePng(path, image.firstRow, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          image.stride, true);
    return path;
}

std::unique_ptr<Norix::CProperty> makeProperty(float min, float max, float value, int type)
{
    auto p = std::make_unique<Norix::CProperty>();
    // Type 0 leaves the property with the type its constructor gave it.
    if (type != 0)
        p->setType(type);
    // The range goes in first, so the value meets a property that already has its limits.
    p->setMax(max);
    p->setMin(min);
    p->setValue(value);
    return p;
}

bool near(const CRgba& a, const CRgba& b, int tolerance)
{
    // Channels are judged one by one and differences do not add up: (10, 10, 10, 255) and (11, 11,
    // 11, 254) match at tolerance 1.
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

std::string describe(const CRgba& c)
{
    // Four channels of up to 255 need 20 characters and the terminator; snprintf would cut
    // anything longer.
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", c.red, c.green, c.blue, c.alpha);
    return text;
}

} // namespace MeterTest
