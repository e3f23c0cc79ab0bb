// PNG bitmaps: decoding every colour type to premultiplied BGRA, refusing bad and huge images, the three sources
// and their streams, and where a bitmap's pixels land when drawn.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "canvas/VectorCanvas.h"
#include "framework/CResourceArchive2.h"
#include "framework/ResourceStore.h"
#include "platform/plat_resource.h"
#include "support/TempFolder.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/drawing/PNGStreams.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace ToolkitTest;

namespace {

// The decoded pixel (x, y): bytes blue, green, red, alpha.
std::vector<int> bgra(const CPngBitmap& bitmap, int x, int y)
{
    const CanvasImage& image = bitmap.getImage();
    // Four bytes make a pixel. Neither coordinate is checked, so callers must stay inside a loaded
    // image.
    const unsigned char* p = image.row(y) + 4 * x;
    // Widened to int so that a failed comparison prints numbers instead of characters.
    return {p[0], p[1], p[2], p[3]};
}

bool decode(CPngBitmap& bitmap, const std::vector<unsigned char>& png)
{
    // The stream lives only for this call, so the bitmap has to finish reading before
    // loadFromStream returns.
    BytesStream stream(png);
    return bitmap.loadFromStream(&stream);
}

// A failed load has to clear the flag, both sizes and the pixel buffer together; a size left
// behind without pixels would mislead whoever draws the bitmap.
void expectEmpty(const CPngBitmap& bitmap)
{
    EXPECT_FALSE(bitmap.isLoaded());
    EXPECT_EQ(bitmap.getWidth(), 0.0);
    EXPECT_EQ(bitmap.getHeight(), 0.0);
    EXPECT_EQ(bitmap.getImage().buffer, nullptr);
}

// A PNG of only a signature and an IHDR chunk declaring the size.
std::vector<unsigned char> headerOnly(uint32_t width, uint32_t height)
{
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG stores its numbers with the highest byte first, so the shifts run 24, 16, 8, 0.
    auto put32 = [&out](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<unsigned char>(v >> s));
    };
    // Type and data are collected apart from the output because the checksum covers these two but
    // not the length in front of them.
    std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            chunk.push_back(static_cast<unsigned char>(v >> s));
    // Eight bits per sample, colour type 6 (RGBA), then the standard compression, the standard
    // filtering and no interlacing.
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    // The length counts the data alone: 4 + 4 bytes of size and the 5 above, without the 4 letters
    // of the type.
    put32(13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The checksum has to be right, or libpng would turn the image down for that before its size
    // mattered.
    put32(static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return out;
}

// A 4 x 2 film strip of two 2 x 2 frames: red on the left, green on the right.
std::vector<unsigned char> filmStrip()
{
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool left = x < 2;
            // Alpha is 255 in every pixel; the opaque marking test depends on that.
            rgba.insert(rgba.end(), {static_cast<unsigned char>(left ? 255 : 0),
                                     static_cast<unsigned char>(left ? 0 : 255), 0, 255});
        }
    }
    return encodeRgba(4, 2, rgba);
}

} // namespace

TEST(PngBitmapTest, DecodesRgbaPremultipliedKeepingOpaqueColours)
{
    CPngBitmap bitmap;
    // The second pixel is blue at alpha 128: 255 x 128 / 255 = 128, so blue and alpha come out
    // equal. The third has colour but alpha 0, and premultiplying wipes the colour out.
    ASSERT_TRUE(decode(bitmap, encodeRgba(3, 1, {255, 0, 0, 255, 0, 0, 255, 128, 50, 60, 70, 0})));
    EXPECT_TRUE(bitmap.isLoaded());
    EXPECT_EQ(bitmap.getWidth(), 3.0);
    EXPECT_EQ(bitmap.getHeight(), 1.0);
    EXPECT_EQ(bgra(bitmap, 0, 0), (std::vector<int>{0, 0, 255, 255})) << "opaque 255 stays 255";
    EXPECT_EQ(bgra(bitmap, 1, 0), (std::vector<int>{128, 0, 0, 128}));
    EXPECT_EQ(bgra(bitmap, 2, 0), (std::vector<int>{0, 0, 0, 0})) << "fully transparent is all zero";
    // Three pixels of four bytes, with no padding at the end of the row.
    EXPECT_EQ(bitmap.getImage().stride, 12);
}

// Decoding marks an image whose every pixel is opaque (drawn then by copying its rows); one translucent pixel, a
// transparent colour key, a bitmap made empty or drawn into through its own context are not marked. The marked
// strip draws exactly what the unmarked one blends.
TEST(PngBitmapTest, DecodingMarksOpaqueImages)
{
    CPngBitmap strip;
    ASSERT_TRUE(decode(strip, filmStrip()));
    EXPECT_TRUE(strip.isOpaque());
    CPngBitmap translucent;
    // An alpha of 254 is the closest a pixel can come to opaque, so a test for "nearly 255" would
    // fail here.
    ASSERT_TRUE(decode(translucent, encodeRgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 254})));
    EXPECT_FALSE(translucent.isOpaque());
    CPngBitmap layer;
    ASSERT_TRUE(layer.create(4, 2));
    EXPECT_FALSE(layer.isOpaque());

    CPngBitmap unmarked;
    ASSERT_TRUE(unmarked.create(4, 2));
    // The rectangle given to copyFrom includes its right and bottom edge: 0 to 3 and 0 to 1 cover
    // all 4 x 2 pixels. The draw rectangles below stop before that edge.
    unmarked.copyFrom(strip.getDrawContext(), rect(0, 0, 3, 1), CViewPoint(0, 0));
    EXPECT_FALSE(strip.isOpaque()) << "its context may have drawn into it";
    // Asking for the draw context has removed the mark, so the strip is decoded again to get it
    // back for the comparison.
    ASSERT_TRUE(decode(strip, filmStrip()));
    ASSERT_TRUE(strip.isOpaque());
    CPaintContext a(nullptr, nullptr, nullptr), b(nullptr, nullptr, nullptr);
    for (CPaintContext* c : {&a, &b}) {
        // The ground is half transparent, so a difference in how the two ways of drawing treat the
        // target's alpha would show as well as one in colour.
        c->getCanvas()->clearAll(10, 20, 30, 128);
        c->setClipRect(rect(0, 0, 20, 20));
    }
    strip.draw(&a, rect(3, 4, 7, 6), CViewPoint(0, 0));
    unmarked.draw(&b, rect(3, 4, 7, 6), CViewPoint(0, 0));
    CanvasImage pixelsA, pixelsB;
    a.getCanvas()->getTargetImage(&pixelsA);
    b.getCanvas()->getTargetImage(&pixelsB);
    // Comparing the whole 20 x 20 area, not just the 4 x 2 drawn pixels, also catches a row copy
    // that writes too far.
    for (int y = 0; y < 20; ++y)
        ASSERT_EQ(std::memcmp(pixelsA.row(y), pixelsB.row(y), 4 * 20), 0) << "row " << y;
    // Two untouched canvases would be equal too; the red pixel proves that the strip was really
    // drawn.
    EXPECT_EQ(a.getPixel(3, 4), CRgba(255, 0, 0, 255));
}

TEST(PngBitmapTest, DecodesEveryColourTypeToEightBitBgra)
{
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<int> first; // decoded pixel (0, 0)
    };
    std::vector<Case> cases;
    {
        PngSpec s;
        s.width = 2;
        s.colourType = PNG_COLOR_TYPE_RGB;
        // The first pixel is 10, 20, 30 in red, green, blue order and has to come out reversed,
        // with an alpha of 255 filled in.
        s.rows = {10, 20, 30, 40, 50, 60};
        cases.push_back({"rgb", s, {30, 20, 10, 255}});
    }
    {
        PngSpec s;
        s.width = 2;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.rows = {77, 200};
        cases.push_back({"grey", s, {77, 77, 77, 255}});
    }
    {
        PngSpec s;
        s.width = 8;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 1;
        // One byte holds all eight pixels, the highest bit being the leftmost. That bit is set,
        // and a 1 has to be spread to the full 255, not left at 1.
        s.rows = {0x80};
        cases.push_back({"grey 1 bit", s, {255, 255, 255, 255}});
    }
    {
        PngSpec s;
        s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {200, 255};
        cases.push_back({"grey alpha", s, {200, 200, 200, 255}});
    }
    {
        PngSpec s;
        s.width = 1;
        s.colourType = PNG_COLOR_TYPE_RGBA;
        s.bitDepth = 16;
        // Samples are two bytes, high byte first, and the high byte is what remains: red 0xFF10
        // gives 255, green 0x8020 gives 128, blue 0x0030 gives 0. Scaling by 257 with rounding
        // would make the red 254.
        s.rows = {0xFF, 0x10, 0x80, 0x20, 0x00, 0x30, 0xFF, 0xFF};
        cases.push_back({"rgba 16 bit", s, {0, 128, 255, 255}});
    }
    {
        PngSpec s;
        s.width = 2;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        // The first pixel uses palette entry 1, which is 10, 200, 30 with the second transparency
        // value, 255. Entry 0 is the transparent one.
        s.rows = {1, 0};
        s.palette = {0, 0, 0, 10, 200, 30};
        s.transparency = {0, 255};
        cases.push_back({"palette with tRNS", s, {30, 200, 10, 255}});
    }
    {
        PngSpec s;
        s.width = 9;
        s.height = 9;
        s.colourType = PNG_COLOR_TYPE_RGBA;
        s.interlaced = true;
        // Red carries the pixel's running number, so a pixel put in the wrong place by the
        // interlacing passes can be told from its neighbours. Nine a side also goes one past the 8
        // x 8 interlacing pattern.
        for (int i = 0; i < 81; ++i)
            s.rows.insert(s.rows.end(), {static_cast<unsigned char>(i), 40, 50, 255});
        cases.push_back({"interlaced", s, {50, 40, 0, 255}});
    }
    for (const Case& c : cases) {
        CPngBitmap bitmap;
        ASSERT_TRUE(decode(bitmap, encodePng(c.spec))) << c.name;
        EXPECT_EQ(bgra(bitmap, 0, 0), c.first) << c.name;
        EXPECT_EQ(bitmap.getWidth(), c.spec.width) << c.name;
    }
    // The interlaced image's last pixel comes out of the last pass.
    CPngBitmap interlaced;
    // This relies on the interlaced case being the last in the list, so new cases belong before
    // it. Pixel (8, 8) has number 8 x 9 + 8 = 80, its red value.
    ASSERT_TRUE(decode(interlaced, encodePng(cases.back().spec)));
    EXPECT_EQ(bgra(interlaced, 8, 8), (std::vector<int>{50, 40, 80, 255}));
}

TEST(PngBitmapTest, DamagedImagesLeaveTheBitmapEmpty)
{
    // Varied bytes keep the compressed image data long, so that the middle of the file falls
    // inside it for the cut and the damage below.
    std::vector<unsigned char> rgba(64 * 64 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<unsigned char>(i * 7 + i / 13);
    const std::vector<unsigned char> good = encodeRgba(64, 64, rgba);
    CPngBitmap bitmap;
    // A good image is loaded first, so the first failure has to throw away existing pixels and not
    // merely leave an empty bitmap empty.
    ASSERT_TRUE(decode(bitmap, good));

    // Cut short in the middle of the image data, at the end (no IEND), and before the header ends.
    for (size_t cut : {good.size() / 2, good.size() - 12, size_t(20), size_t(0)}) {
        std::vector<unsigned char> shorter(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_FALSE(decode(bitmap, shorter)) << cut;
        expectEmpty(bitmap);
    }
    // A damaged byte in the image data (its checksum no longer matches).
    std::vector<unsigned char> damaged = good;
    // XOR with a value other than zero is sure to change the byte, whatever it was.
    damaged[good.size() / 2] ^= 0x5A;
    EXPECT_FALSE(decode(bitmap, damaged));
    expectEmpty(bitmap);
    // Not a PNG at all.
    EXPECT_FALSE(decode(bitmap, std::vector<unsigned char>(100, 'x')));
    expectEmpty(bitmap);
    EXPECT_FALSE(bitmap.loadFromStream(nullptr));
    // A bitmap that failed draws nothing and loads again.
    EXPECT_TRUE(decode(bitmap, good));
    EXPECT_EQ(bitmap.getWidth(), 64.0);
}

TEST(PngBitmapTest, HugeImagesAreRefusedBeforeAnyPixelIsAllocated)
{
    CPngBitmap bitmap;
    // Over the side limit (libpng refuses while reading the header), and within it but over the byte limit.
    EXPECT_FALSE(decode(bitmap, headerOnly(100000, 10)));
    expectEmpty(bitmap);
    // At four bytes a pixel, 16384 x 16384 comes to 1 GiB.
    EXPECT_FALSE(decode(bitmap, headerOnly(16384, 16384)));
    expectEmpty(bitmap);
    // This is the largest side the PNG format allows. Even one row, at four bytes a pixel, no
    // longer fits in 32 bits, so size sums have to be done in a wider type.
    EXPECT_FALSE(decode(bitmap, headerOnly(0x7fffffff, 0x7fffffff)));
    expectEmpty(bitmap);
}

TEST(PngBitmapTest, DrawPlacesTheSourceAtTheDestinationInsideTheClip)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    context.getCanvas()->clearAll(0, 0, 0, 255);
    CPngBitmap strip;
    ASSERT_TRUE(decode(strip, filmStrip()));
    // The offset moves drawing and clip but not getPixel, which reads the canvas directly: a draw
    // at (0, 0) is looked up at (10, 20).
    context.setOffset(CViewPoint(10, 20));
    context.setClipRect(rect(0, 0, 2, 2)); // a view's rectangle: the bitmap ends at its edge
    // The point is where reading starts in the source. Column 2 is the first of the right frame,
    // so green is expected and red would mean the point was ignored.
    strip.draw(&context, rect(0, 0, 2, 2), CViewPoint(2, 0));
    EXPECT_EQ(context.getPixel(10, 20), CRgba(0, 255, 0, 255));
    EXPECT_EQ(context.getPixel(11, 21), CRgba(0, 255, 0, 255));
    // The pixels at 12 and 22 are the first ones past the right and bottom edge of the clip.
    EXPECT_EQ(context.getPixel(12, 20), CRgba(0, 0, 0, 255));
    EXPECT_EQ(context.getPixel(10, 22), CRgba(0, 0, 0, 255));
    CViewRect clip;
    EXPECT_EQ(context.getClipRect(clip), rect(0, 0, 2, 2)) << "the clip is left as it was";
    // A clip one pixel wide draws nothing.
    context.getCanvas()->clearAll(0, 0, 0, 255);
    context.setClipRect(rect(0, 0, 1, 2));
    strip.draw(&context, rect(0, 0, 4, 2), CViewPoint(0, 0));
    // The source starts at column 0 here, so any drawing would have left red at this place.
    EXPECT_EQ(context.getPixel(10, 20), CRgba(0, 0, 0, 255));
    EXPECT_EQ(context.getClipRect(clip), rect(0, 0, 1, 2));
}

TEST(PngBitmapTest, AlphaBlendTakesTheSameSourceColumnsAsDraw)
{
    CPngBitmap strip;
    ASSERT_TRUE(decode(strip, filmStrip()));
    for (int alpha : {255, 128}) {
        CPaintContext context(nullptr, nullptr, nullptr);
        context.getCanvas()->clearAll(0, 0, 0, 255);
        context.setClipRect(rect(0, 0, 100, 100));
        // The destination takes columns 5 and 6. One column too many would read source column 2
        // and put the green of the next frame at 7, which the check further down looks for.
        strip.drawAlphaBlend(&context, rect(5, 5, 7, 7), CViewPoint(0, 0), static_cast<unsigned char>(alpha));
        // Over black, full red at 128 comes out as about 128; the tolerance of 1 leaves room for
        // rounding.
        EXPECT_NEAR(context.getPixel(5, 5).red, alpha, 1);
        EXPECT_NEAR(context.getPixel(6, 6).red, alpha, 1);
        EXPECT_EQ(context.getPixel(7, 5), CRgba(0, 0, 0, 255)) << "no column of the next frame";
        EXPECT_EQ(context.getPixel(5, 7), CRgba(0, 0, 0, 255)) << "no row below the frame";
    }
}

TEST(PngBitmapTest, DrawScaledStretchesTheSourceRectangle)
{
    CPngBitmap strip;
    ASSERT_TRUE(decode(strip, filmStrip()));
    CPaintContext context(nullptr, nullptr, nullptr);
    context.getCanvas()->clearAll(0, 0, 0, 255);
    context.setClipRect(rect(0, 0, 200, 200));
    // Everything grows tenfold, so the colours meet at column 20. The columns read, 5 and 28, keep
    // well away from it, where smoothing could mix red and green.
    strip.drawScaled(&context, rect(0, 0, 4, 2), rect(0, 0, 40, 20));
    EXPECT_EQ(context.getPixel(5, 10), CRgba(255, 0, 0, 255));
    EXPECT_EQ(context.getPixel(28, 10), CRgba(0, 255, 0, 255));
    EXPECT_EQ(context.getPixel(45, 10), CRgba(0, 0, 0, 255));
}

TEST(PngBitmapTest, CreateMakesADrawableLayer)
{
    CPngBitmap layer;
    ASSERT_TRUE(layer.create(8, 4));
    EXPECT_TRUE(layer.isLoaded());
    EXPECT_EQ(layer.getWidth(), 8.0);
    CPaintContext* inside = layer.getDrawContext();
    // The context draws on the layer's own canvas, so what it paints is in the bitmap at once,
    // with no step to copy it back.
    ASSERT_EQ(inside->getCanvas(), layer.getCanvas());
    inside->setFillColor(CRgba(0, 0, 255, 255));
    inside->drawRect(rect(0, 0, 4, 4), 1);
    EXPECT_EQ(bgra(layer, 3, 3), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(bgra(layer, 4, 3), (std::vector<int>{0, 0, 0, 0}));
    CPaintContext target(nullptr, nullptr, nullptr);
    target.setClipRect(rect(0, 0, 100, 100));
    // The layer's column 0 lands at 50, so its blue half covers 50 to 53 and the untouched half
    // from 54 leaves the target transparent.
    layer.draw(&target, rect(50, 50, 58, 54), CViewPoint());
    EXPECT_EQ(target.getPixel(53, 53), CRgba(0, 0, 255, 255));
    EXPECT_EQ(target.getPixel(54, 53), CRgba(0, 0, 0, 0));
    // Copy back bytes unchanged.
    CPngBitmap copy;
    ASSERT_TRUE(copy.create(4, 4));
    // Both edges count, so 52 to 55 fills the 4 x 4 copy. Its pixel (1, 1) is the target's blue
    // (53, 53) and (2, 1) the transparent (54, 53).
    copy.copyFrom(&target, rect(52, 52, 55, 55), CViewPoint(0, 0));
    EXPECT_EQ(bgra(copy, 1, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(bgra(copy, 2, 1), (std::vector<int>{0, 0, 0, 0}));
    // A refused size also drops the layer that was there before, so the bitmap must not be used
    // afterwards as if it still had its old pixels.
    EXPECT_FALSE(copy.create(-1, 4));
    EXPECT_FALSE(copy.isLoaded());
}

TEST(PngBitmapTest, LoadsFromFilesModuleBlocksAndTheArchive)
{
    const std::vector<unsigned char> png = encodeRgba(2, 2, std::vector<unsigned char>(16, 200));
    TestSupport::TempFolder folder;
    const std::string path = folder.file("image.png");
    {
        // The inner block closes the stream, which writes out the buffered bytes before the bitmap
        // opens the same path.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // True means that the name is a file path; with false, further down, it names an entry of the
    // open archive.
    CPngBitmap fromFile(path.c_str(), true);
    EXPECT_TRUE(fromFile.isLoaded());
    EXPECT_EQ(fromFile.getWidth(), 2.0);
    CPngBitmap missing((path + ".none").c_str(), true);
    expectEmpty(missing);
    EXPECT_FALSE(missing.loadFromFile(nullptr));

    // Module blocks of type "PNG", by number and by name.
    ASSERT_TRUE(plat_resource_add(nullptr, "PNG/#101", png.data(), png.size()));
    ASSERT_TRUE(plat_resource_add(nullptr, "PNG/KNOB", png.data(), png.size()));
    CPngBitmap byNumber;
    EXPECT_TRUE(byNumber.loadFromResource(ResourceRef{0, 101, nullptr}));
    CPngBitmap byName;
    EXPECT_TRUE(byName.loadFromResource(ResourceRef{1, 0, u"KNOB"}));
    // The block is looked up before the old image is given up. That differs from data which is
    // found but cannot be decoded, where the bitmap ends up empty.
    EXPECT_FALSE(byName.loadFromResource(ResourceRef{0, 102, nullptr}));
    EXPECT_TRUE(byName.isLoaded()) << "a missing block leaves the bitmap as it was";
    // The blocks were added outside any object of this test, so they are taken out by hand to keep
    // them from later tests.
    plat_resource_remove(nullptr, "PNG/#101");
    plat_resource_remove(nullptr, "PNG/KNOB");

    // Entries of the open resource archive.
    Norix::CResourceArchive2 builder(nullptr, 0);
    ASSERT_TRUE(builder.addData(png.data(), static_cast<int>(png.size()), "art/knob.png"));
    ASSERT_TRUE(builder.addData("", 0, "art/empty.png"));
    const std::string archivePath = folder.file("art.bin");
    ASSERT_TRUE(builder.writeArchive(archivePath.c_str(), false));
    std::ifstream in(archivePath, std::ios::binary);
    const std::vector<unsigned char> archive((std::istreambuf_iterator<char>(in)), {});
    // No handle is returned: there is one open archive that the loads below find by themselves.
    // The byte vector stays alive until after the archive is closed.
    Norix::openResourceArchive(archive.data(), static_cast<int>(archive.size()));
    CPngBitmap fromArchive("art/knob.png", false);
    EXPECT_TRUE(fromArchive.isLoaded());
    CPngBitmap absent("art/none.png", false);
    expectEmpty(absent);
    PNGNewResourceStream empty;
    EXPECT_FALSE(empty.open("art/empty.png")) << "an entry of size 0";
    Norix::closeResourceArchive();
}

TEST(PngStreamTest, MemoryStreamsServeWholeReadsOnly)
{
    std::vector<unsigned char> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    BytesStream stream(bytes);
    unsigned char buffer[100] = {};
    EXPECT_TRUE(stream.read(buffer, 8));
    // Reads continue where the last one stopped: after 8 bytes, the next begins with value 8. The
    // three reads take 8 + 25 + 67 = 100 bytes, so the last byte of the third, index 66, is 33 +
    // 66 = 99.
    EXPECT_TRUE(stream.read(buffer, 25));
    EXPECT_EQ(buffer[0], 8);
    EXPECT_TRUE(stream.read(buffer, 67));
    EXPECT_EQ(buffer[66], 99);
    // A marker that does not occur in the stream's data, so a refused read that still wrote
    // something would be noticed.
    buffer[0] = 0xEE;
    EXPECT_FALSE(stream.read(buffer, 1));
    EXPECT_EQ(buffer[0], 0xEE) << "nothing copied";
    EXPECT_EQ(stream.getPosition(), 100u);
    // Asking for nothing succeeds even at the end, since zero bytes are left to give.
    EXPECT_TRUE(stream.read(buffer, 0));
    EXPECT_EQ(stream.getPosition(), 100u);

    char name[32];
    EXPECT_TRUE(PNGResourceStream::blockName(ResourceRef{0, 101, nullptr}, name, sizeof(name)));
    EXPECT_STREQ(name, "PNG/#101");
    // The name comes in as UTF-16 and is written as UTF-8, so the one unit U+00E4 becomes the two
    // bytes C3 A4. A buffer therefore has to be sized in bytes, not characters.
    EXPECT_TRUE(PNGResourceStream::blockName(ResourceRef{1, 0, u"B\u00e4r"}, name, sizeof(name)));
    EXPECT_STREQ(name, "PNG/B\xc3\xa4r");
    PNGResourceStream missing;
    EXPECT_FALSE(missing.open(ResourceRef{0, 9999, nullptr}));

    TestSupport::TempFolder folder;
    const std::string path = folder.file("ten.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out.write("0123456789", 10);
    }
    PNGFileStream file;
    EXPECT_FALSE(file.read(buffer, 1)) << "not open";
    ASSERT_TRUE(file.open(path.c_str()));
    // Six of the ten bytes are taken here, and the next request for six has to fail as a whole
    // instead of handing over the remaining four as a short read.
    EXPECT_TRUE(file.read(buffer, 6));
    EXPECT_FALSE(file.read(buffer, 6)) << "only four bytes left";
}
