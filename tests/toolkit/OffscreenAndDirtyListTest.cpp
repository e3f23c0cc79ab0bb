// The 32-bit offscreen (sizes, refusals, its header, the straight and the stretched copy to a surface) and the
// fixed-capacity list of dirty rectangles.
#include "platform/plat_window.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/drawing/CDirtyRectHelper.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/drawing/ImagePixelOps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ToolkitTest;
using Vesto::CWin32Bitmap;

namespace {

struct Surface {
    Surface(int w, int h) : pixels(static_cast<size_t>(w) * h * 4, 0x11)
    {
        surface.pixels = pixels.data();
        surface.width = w;
        surface.height = h;
        surface.stride = 4 * w;
        surface.clip = PlatRect{0, 0, w, h};
    }
    std::vector<unsigned char> pixels;
    PlatSurface surface;
};

// Writes colour c at image pixel (x, y) (top-down) of the offscreen.
void put(CWin32Bitmap& bitmap, int x, int y, CRgba c)
{
    unsigned char* p = bitmap.imageRow(y) + 4 * x;
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    p[3] = c.alpha;
}

} // namespace

TEST(OffscreenTest, CreateSizesZeroesAndWritesTheHeader)
{
    CWin32Bitmap bitmap;
    EXPECT_EQ(bitmap.getPixels(), nullptr);
    ASSERT_TRUE(bitmap.create(0, 0));
    EXPECT_EQ(bitmap.getWidth(), 1);
    EXPECT_EQ(bitmap.getHeight(), 1);
    EXPECT_EQ(bitmap.getSize(), 4);
    EXPECT_EQ(bitmap.getHeader()->width, 1);
    EXPECT_EQ(bitmap.getHeader()->imageSize, 4u);
    ASSERT_TRUE(bitmap.create(838, 727));
    EXPECT_EQ(bitmap.getStride(), 4 * 838);
    EXPECT_EQ(bitmap.getSize(), 4 * 838 * 727);
    const Vesto::CBitmapHeader* header = bitmap.getHeader();
    EXPECT_EQ(header->headerSize, 40u);
    EXPECT_EQ(header->height, 727) << "positive: bottom-up rows";
    EXPECT_EQ(header->planes, 1);
    EXPECT_EQ(header->bitCount, 32);
    EXPECT_EQ(header->compression, 0u);
    bool allZero = true;
    for (int i = 0; i < bitmap.getSize(); ++i)
        allZero = allZero && bitmap.getPixels()[i] == 0;
    EXPECT_TRUE(allZero);
    EXPECT_EQ(bitmap.imageRow(0), bitmap.getPixels() + 726 * 4 * 838) << "image row 0 is the last in memory";
}

TEST(OffscreenTest, RefusesNegativeAndOverflowingSizes)
{
    CWin32Bitmap bitmap;
    ASSERT_TRUE(bitmap.create(10, 10));
    const struct {
        int w, h;
    } refused[] = {{-1, 10}, {10, -5}, {32768, 32768}, {32769, 1}, {1, 40000}, {30000, 20000}};
    for (const auto& r : refused) {
        EXPECT_FALSE(bitmap.create(r.w, r.h)) << r.w << " x " << r.h;
        EXPECT_EQ(bitmap.getPixels(), nullptr);
        EXPECT_EQ(bitmap.getWidth(), 0);
        EXPECT_EQ(bitmap.getSize(), 0);
    }
    Surface s(4, 4);
    std::vector<unsigned char> before = s.pixels;
    bitmap.blit(&s.surface, nullptr, nullptr);
    EXPECT_EQ(s.pixels, before) << "an empty offscreen copies nothing";
}

TEST(OffscreenTest, BlitCopiesStraightWhenSizesMatchAndHonoursTheClip)
{
    CWin32Bitmap bitmap;
    ASSERT_TRUE(bitmap.create(4, 3));
    put(bitmap, 0, 0, CRgba(1, 2, 3, 255));
    put(bitmap, 3, 2, CRgba(9, 8, 7, 255));
    Surface s(10, 10);
    const CViewRect dest(5, 5, 9, 8);
    bitmap.blit(&s.surface, &dest, nullptr);
    EXPECT_EQ(surfacePixel(s.surface, 5, 5), CRgba(1, 2, 3, 255));
    EXPECT_EQ(surfacePixel(s.surface, 8, 7), CRgba(9, 8, 7, 255));
    EXPECT_EQ(surfacePixel(s.surface, 9, 7), CRgba(0x11, 0x11, 0x11, 0x11));
    // A source part without a destination lands at the source's place; the clip keeps one column.
    Surface t(10, 10);
    t.surface.clip = PlatRect{3, 0, 4, 10};
    const CViewRect part(2, 1, 4, 3);
    bitmap.blit(&t.surface, nullptr, &part);
    EXPECT_EQ(surfacePixel(t.surface, 2, 2), CRgba(0x11, 0x11, 0x11, 0x11));
    EXPECT_EQ(surfacePixel(t.surface, 3, 2), CRgba(9, 8, 7, 255));
    // Off the surface: nothing, and no write outside it (ASan).
    const CViewRect away(-20, -20, -16, -17);
    bitmap.blit(&t.surface, &away, nullptr);
    const CViewRect over(8, 8, 12, 11);
    bitmap.blit(&t.surface, &over, nullptr);
    bitmap.destroy();
    Surface u(4, 4);
    std::vector<unsigned char> before = u.pixels;
    bitmap.blit(&u.surface, nullptr, nullptr);
    EXPECT_EQ(u.pixels, before) << "destroyed: nothing";
    EXPECT_EQ(bitmap.getWidth(), 4) << "destroy keeps the size fields";
}

TEST(OffscreenTest, BlitStretchesWhenTheSizesDiffer)
{
    CWin32Bitmap bitmap;
    ASSERT_TRUE(bitmap.create(2, 2));
    put(bitmap, 0, 0, CRgba(200, 0, 0, 255));
    put(bitmap, 1, 0, CRgba(0, 200, 0, 255));
    put(bitmap, 0, 1, CRgba(0, 0, 200, 255));
    put(bitmap, 1, 1, CRgba(100, 100, 100, 255));
    Surface s(4, 4);
    const CViewRect twice(0, 0, 4, 4);
    bitmap.blit(&s.surface, &twice, nullptr);
    EXPECT_EQ(surfacePixel(s.surface, 0, 0), CRgba(200, 0, 0, 255));
    EXPECT_EQ(surfacePixel(s.surface, 1, 1), CRgba(200, 0, 0, 255));
    EXPECT_EQ(surfacePixel(s.surface, 2, 0), CRgba(0, 200, 0, 255));
    EXPECT_EQ(surfacePixel(s.surface, 3, 3), CRgba(100, 100, 100, 255));
    // Half the size: each pixel the average of the four it covers.
    Surface h(1, 1);
    const CViewRect half(0, 0, 1, 1);
    bitmap.blit(&h.surface, &half, nullptr);
    EXPECT_EQ(surfacePixel(h.surface, 0, 0), CRgba(75, 75, 75, 255));
}

TEST(DirtyRectListTest, FixedCapacityCopyAndOutOfRange)
{
    Vesto::CDirtyRectHelper list;
    EXPECT_EQ(list.getCapacity(), 64);
    for (int i = 0; i < 64; ++i)
        list.add(CViewRect(i, 0, i + 1, 1));
    list.add(CViewRect(99, 99, 100, 100));
    EXPECT_EQ(list.getCount(), 64);
    EXPECT_EQ(list.getRect(63), CViewRect(63, 0, 64, 1));
    EXPECT_EQ(list.getRect(64), CViewRect());
    EXPECT_EQ(list.getRect(-1), CViewRect());
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    list.add(CViewRect(1, 2, 3, 4));
    EXPECT_EQ(list.getRect(0), CViewRect(1, 2, 3, 4));

    Vesto::CDirtyRectHelper three;
    for (int i = 0; i < 3; ++i)
        three.add(CViewRect(i, i, i + 5, i + 5));
    Vesto::CDirtyRectHelper copy;
    copy.copyFrom(three);
    EXPECT_EQ(copy.getCount(), 3);
    EXPECT_EQ(copy.getCapacity(), 64);
    EXPECT_EQ(copy.getRect(2), CViewRect(2, 2, 7, 7));

    Vesto::CDirtyRectHelper big;
    big.reserve(100);
    for (int i = 0; i < 80; ++i)
        big.add(CViewRect(i, 0, i + 1, 1));
    copy.copyFrom(big);
    EXPECT_EQ(copy.getCapacity(), 100);
    EXPECT_EQ(copy.getCount(), 80);
    copy.reserve(10);
    EXPECT_EQ(copy.getCount(), 80) << "a smaller reservation changes nothing";
}

TEST(ImagePixelOpsTest, GreyTintAndScaleInsideTheRectangleOnly)
{
    std::vector<unsigned char> pixels(4 * 4 * 3);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 30;       // blue
        pixels[i + 1] = 60;   // green
        pixels[i + 2] = 180;  // red
        pixels[i + 3] = 200;  // alpha
    }
    const CanvasImage image = CanvasImage::make(pixels.data(), 4, 3, 16);
    // Corners given in reverse order; cut to the image.
    Vesto::desaturateImage(image, CViewRect(2, 2, 0, 0), 1.0f);
    EXPECT_EQ(pixels[0], 90);
    EXPECT_EQ(pixels[2], 90);
    EXPECT_EQ(pixels[3], 200);
    EXPECT_EQ(pixels[4 * 2], 30) << "column 2 is outside";
    Vesto::desaturateImage(image, CViewRect(2, 0, 3, 1), 0.5f);
    EXPECT_EQ(pixels[8], 60);  // 30 + (90 - 30) / 2
    EXPECT_EQ(pixels[10], 135); // 180 + (90 - 180) / 2
    Vesto::tintImageToGrey(image, CViewRect(3, 0, 9, 9), 1.0f, 3.0f, 3.0f, 3.0f);
    EXPECT_EQ(pixels[12], 255) << "a weighted grey above 254 is white";
    Vesto::scaleImage(image, CViewRect(0, 2, 4, 3), 0.5f);
    EXPECT_EQ(pixels[32 + 3], 100);
    EXPECT_EQ(pixels[32 + 2], 90);
    Vesto::scaleImage(image, CViewRect(0, 2, 1, 3), 4.0f);
    EXPECT_EQ(pixels[32 + 3], 255) << "kept within a byte";
}
