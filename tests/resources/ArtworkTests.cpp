// The editor's artwork in the resource archive: every image at its layout size, knob strips on the shared sweep,
// lit meter images in register with the unlit LEDs of the background, and the generator's output reproduced byte
// for byte.
#include "editor/common/EditorLayout.h"
#include "framework/ResourceStore.h"
#include "support/TempFolder.h"
#include "tools/make_artwork/Artwork.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace EditorLayout;

// An archive entry's bytes ("" when absent).
std::string archiveEntry(const std::string& name)
{
    Norix::openEmbeddedResourceArchive();
    unsigned size = 0;
    void* data = Norix::getResource(name.c_str(), &size);
    std::string bytes = data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
    Norix::releaseResource(data);
    Norix::closeResourceArchive();
    return bytes;
}

// A decoded image: straight-alpha RGBA, rows top-down.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* at(int x, int y) const { return &rgba[4 * ((size_t)y * (size_t)width + (size_t)x)]; }
    int alpha(int x, int y) const { return at(x, y)[3]; }
    int brightest(int x, int y) const { return std::max({at(x, y)[0], at(x, y)[1], at(x, y)[2]}); }
};

bool decodePng(const std::string& bytes, Decoded& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

Decoded archiveImage(const ImageSpec& spec)
{
    Decoded image;
    EXPECT_TRUE(decodePng(archiveEntry(spec.name), image)) << spec.name;
    return image;
}

TEST(ArtworkArchive, HoldsEveryImageAtItsLayoutSize)
{
    ASSERT_EQ(kImageCount, 32);
    for (const ImageSpec& spec : kAllImages) {
        Decoded image;
        ASSERT_TRUE(decodePng(archiveEntry(spec.name), image)) << spec.name;
        EXPECT_EQ(image.width, spec.width) << spec.name;
        EXPECT_EQ(image.height, spec.height * spec.frames) << spec.name;
    }
}

// The centre of the pointer's pixels in one frame: the gain knob's amber pointer (no other light part), the pan
// ring's white tick (its value arc is amber).
struct Centroid {
    double x = 0.0, y = 0.0;
    int count = 0;
};
Centroid pointerCentroid(const Decoded& strip, const ImageSpec& spec, int frame, bool whitePointer)
{
    Centroid c;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const uint8_t* p = strip.at(x, frame * spec.height + y);
            if (p[0] > 200 && (!whitePointer || p[2] > 200) && p[3] > 128) {
                c.x += x + 0.5;
                c.y += y + 0.5;
                ++c.count;
            }
        }
    if (c.count > 0) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

TEST(ArtworkArchive, CentredStripsPointUpMidwayAndSweepFromLowerLeftToLowerRight)
{
    // The gain knob's centre, in each strip's frame (the pan ring lies around the gain knob).
    struct Strip {
        const ImageSpec& spec;
        double cx, cy;
        bool whitePointer;
    };
    const Strip strips[] = {
        {kGainDialImage, kGainDialImage.width / 2.0, kGainDialImage.height / 2.0, false},
        {kPanDialImage, kInputGain.x - kInputPan.x + kGainDialImage.width / 2.0,
         kInputGain.y - kInputPan.y + kGainDialImage.height / 2.0, true},
    };
    for (const Strip& s : strips) {
        ASSERT_EQ(s.spec.frames, 93);
        const Decoded strip = archiveImage(s.spec);
        ASSERT_EQ(strip.height, s.spec.height * s.spec.frames);
        const Centroid middle = pointerCentroid(strip, s.spec, (s.spec.frames - 1) / 2, s.whitePointer);
        ASSERT_GT(middle.count, 0) << s.spec.name;
        EXPECT_NEAR(middle.x, s.cx, 0.6) << s.spec.name;
        EXPECT_LT(middle.y, s.cy - s.spec.height * 0.2) << s.spec.name;
        // Value 0 at the lower left, value 1 at the lower right.
        const Centroid first = pointerCentroid(strip, s.spec, 0, s.whitePointer);
        const Centroid last = pointerCentroid(strip, s.spec, s.spec.frames - 1, s.whitePointer);
        EXPECT_LT(first.x, s.cx - 3) << s.spec.name;
        EXPECT_GT(first.y, s.cy) << s.spec.name;
        EXPECT_GT(last.x, s.cx + 3) << s.spec.name;
        EXPECT_GT(last.y, s.cy) << s.spec.name;
    }
    // The pan ring is transparent inside, where the gain knob shows through.
    const Decoded pan = archiveImage(kPanDialImage);
    const Strip& ring = strips[1];
    const int inside[9][2] = {{0, 0}, {19, 0}, {-19, 0}, {0, 19}, {0, -19}, {13, 13}, {-13, 13}, {13, -13}, {-13, -13}};
    for (int frame = 0; frame < kPanDialImage.frames; ++frame)
        for (const auto& d : inside)
            EXPECT_EQ(pan.alpha((int)ring.cx + d[0], frame * kPanDialImage.height + (int)ring.cy + d[1]), 0)
                << "frame " << frame << " (" << d[0] << ", " << d[1] << ")";
}

// One meter image placed on the background: LED j lies along the image's axis from `start` over `length` pixels,
// across the middle of the image.
struct MeterPlacement {
    const ImageSpec& spec;
    Point origin;  // the image's top left on the background
    bool vertical; // LEDs run down the image
    std::vector<int> starts;
    int length;
};

std::vector<MeterPlacement> meterPlacements()
{
    std::vector<MeterPlacement> meters;
    std::vector<int> vu;
    for (int i = 0; i < kLedVu.segments; ++i)
        vu.push_back(ledVuSegmentTop(i));
    for (const Rect& r : {kInputMeterLeft, kOutputMeterLeft})
        meters.push_back({kLeftVuImage, r.origin(), true, vu, kLedVu.pitch - 1});
    for (const Rect& r : {kInputMeterRight, kOutputMeterRight})
        meters.push_back({kRightVuImage, r.origin(), true, vu, kLedVu.pitch - 1});
    auto leds = [](const SimpleLedGeometry& g, const ImageSpec& spec, const Rect& view) {
        std::vector<int> starts;
        for (int j = 0; j < simpleLedCount(g, view); ++j)
            starts.push_back(simpleLedStart(g, spec, j));
        return starts;
    };
    for (int band = 0; band < kBandCount; ++band) {
        const double x = kBandPanel.left + kBandColumnWidth * band, y = kBandPanel.top;
        for (int channel = 0; channel < kLevelMeterLeds.channels; ++channel) {
            const Point at = simpleLedChannelOrigin(kLevelMeter, kLevelMeterImage, kLevelMeterLeds, channel);
            meters.push_back({kLevelMeterImage, {x + at.x, y + at.y}, false,
                              leds(kLevelMeterLeds, kLevelMeterImage, kLevelMeter), kLevelMeterLeds.pitch - 1});
        }
        meters.push_back({kCompMeterImage, {x + kCompMeter.left, y + kCompMeter.top}, false,
                          leds(kCompMeterLeds, kCompMeterImage, kCompMeter), kCompMeterLeds.pitch - 1});
        meters.push_back({kLimiterMeterImage, {x + kLimiterMeter.left, y + kLimiterMeter.top}, true,
                          leds(kLimiterMeterLeds, kLimiterMeterImage, kLimiterMeter), kLimiterMeterLeds.pitch - 1});
        // The clip light: one LED in the middle of its image.
        meters.push_back({kClipImage, {x + kClipLight.left, y + kClipLight.top}, false,
                          {kClipImage.width / 2 - 1}, 2});
    }
    return meters;
}

// Rec. 601 luma of a background pixel.
double luma(const Decoded& image, int x, int y)
{
    const uint8_t* p = image.at(x, y);
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

TEST(ArtworkArchive, LitMeterImagesLieInRegisterOverTheBackgroundsDarkLeds)
{
    const Decoded background = archiveImage(kBackgroundImage);
    ASSERT_EQ(background.width, kBackgroundImage.width);
    const std::vector<MeterPlacement> meters = meterPlacements();
    ASSERT_EQ(meters.size(), 4u + 5u * kBandCount);
    for (const MeterPlacement& m : meters) {
        const Decoded lit = archiveImage(m.spec);
        ASSERT_EQ(lit.width, m.spec.width);
        ASSERT_GT(m.starts.size(), 0u);
        const int across = (m.vertical ? m.spec.width : m.spec.height) / 2;
        for (size_t j = 0; j < m.starts.size(); ++j) {
            const int along = m.starts[j] + m.length / 2;
            const int x = m.vertical ? across : along, y = m.vertical ? along : across;
            const int bx = (int)m.origin.x + x, by = (int)m.origin.y + y;
            SCOPED_TRACE(std::string(m.spec.name) + " LED " + std::to_string(j) + " at (" + std::to_string(bx) +
                         ", " + std::to_string(by) + ")");
            // Lit: opaque and bright (the images the meters add hold light only, but light in plenty).
            EXPECT_GT(lit.alpha(x, y), 200);
            EXPECT_GT(lit.brightest(x, y), 120);
            // The background holds the LED dark: a tinted dark pixel, darker than any label, lighter than the
            // meter's housing between the LEDs.
            EXPECT_LT(luma(background, bx, by), 50.0);
            EXPECT_GT(background.brightest(bx, by), 20);
            // Between this LED and the next, the lit image is transparent and the background is the housing.
            if (j + 1 < m.starts.size()) {
                const int gap = std::max(m.starts[j], m.starts[j + 1]) - 1;
                const int gx = m.vertical ? across : gap, gy = m.vertical ? gap : across;
                EXPECT_EQ(lit.alpha(gx, gy), 0);
                EXPECT_LT(background.brightest((int)m.origin.x + gx, (int)m.origin.y + gy),
                          background.brightest(bx, by));
            }
        }
    }
}

// The generator draws the archive's images again, byte for byte (the build is reproducible), and names the file
// it cannot write.
TEST(ArtworkGenerator, RedrawsTheArchivesBytesAndNamesAFailedFile)
{
    Artwork::Fonts fonts;
    std::string error;
    ASSERT_TRUE(Artwork::loadFonts(NORIX_FONT_REGULAR, NORIX_FONT_BOLD, fonts, error)) << error;
    Artwork::ImageSet images;
    ASSERT_TRUE(Artwork::drawArtwork(fonts, images, error)) << error;
    TestSupport::TempFolder folder;
    ASSERT_TRUE(Artwork::writeArtwork(images, folder.path(), error)) << error;
    for (const ImageSpec& spec : kAllImages) {
        std::ifstream file(folder.file(spec.name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(bytes == archiveEntry(spec.name)) << spec.name;
    }

    const std::string missing = folder.file("no such folder");
    EXPECT_FALSE(Artwork::writeArtwork(images, missing, error));
    EXPECT_NE(error.find(missing + "/"), std::string::npos) << error;
}

}  // namespace
