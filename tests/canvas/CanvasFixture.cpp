/*
 * Supplies the canvas tests with font bytes, a scan for the box of pixels that differ from a
 * background, and a PNG dump. The fonts sit in a static map that is never erased from and does not
 * move its entries, so references handed out stay valid as more faces load. The other two
 * functions only read the buffer they are given.
 */
#include "tests/canvas/CanvasFixture.h"

#include <cstring>
#include <map>

#include "framework/ResourceStore.h"
#include "support/PngWriter.h"

const std::vector<unsigned char>& archiveFont(const char* name)
{
    static std::map<std::string, std::vector<unsigned char>> fonts;
    auto found = fonts.find(name);
    if (found != fonts.end()) {
        return found->second;
    }
    // The entry is made before the lookup, so an absent face is remembered as empty and not
    // searched for again.
    std::vector<unsigned char>& bytes = fonts[name];
    Norix::openEmbeddedResourceArchive();
    unsigned size = 0;
    if (void* data = Norix::getResource(name, &size)) {
        bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        Norix::releaseResource(data);
    }
    Norix::closeResourceArchive();
    return bytes;
}

InkBox inkBox(const PixelBuffer& pixels, uint32_t background)
{
    // Starts inside out, so the first differing pixel sets all four sides; x2 stays -1 when there
    // is none.
    InkBox box{(int)pixels.width, (int)pixels.height, -1, -1};
    for (unsigned y = 0; y < pixels.height; ++y) {
        for (unsigned x = 0; x < pixels.width; ++x) {
            if (pixels.words[(size_t)y * pixels.width + x] != background) {
                box.x1 = std::min(box.x1, (int)x);
                box.y1 = std::min(box.y1, (int)y);
                box.x2 = std::max(box.x2, (int)x);
                box.y2 = std::max(box.y2, (int)y);
            }
        }
    }
    if (box.x2 < 0) {
        return InkBox{};
    }
    return box;
}

void savePicture(const PixelBuffer& pixels, const std::string& fileName, bool premultiplied)
{
    EXPECT_TRUE(TestSupport::writePng(TestSupport::testOutputPath(fileName),
                                      reinterpret_cast<const unsigned char*>(pixels.words.data()), pixels.width,
                                      pixels.height, (int)pixels.width * 4, premultiplied));
}
