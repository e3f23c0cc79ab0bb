// The LED meters and clip lights. The background holds every LED unlit; the lit images hold the same LEDs lit, in
// register, transparent between them. The stereo meters blend their images normally, so those hold the lit look
// itself; the band meters and the clip light add their images ("plus"), so those hold only the light that turns
// the unlit LED beneath into the lit one.
#include "tools/make_artwork/Artwork.h"
#include "tools/make_artwork/Palette.h"

#include <algorithm>
#include <vector>

namespace Artwork {

using namespace EditorLayout;

namespace {

struct Led {
    Rect rect;  // image pixels
    CanvasColor lit;
    CanvasColor off;
};

// LEDs across the middle of each image: columns of the stereo meters' left and right halves, rows of the band
// level and compressor meters, columns of the limiter meter.
constexpr int kVuLedLeft[2] = {4, 8};
constexpr int kVuLedWidth = 20;
constexpr int kLevelLedRows[2] = {2, 8};
constexpr int kCompLedRows[2] = {3, 11};
constexpr int kLimiterLedColumns[2] = {3, 11};

std::vector<Led> vuLeds(int channel)
{
    std::vector<Led> leds;
    for (int i = 0; i < kLedVu.segments; ++i) {
        const bool over = i < kLedVuSegmentsAtOrAbove0dB;
        const bool hot = i < kLedVuSegmentsAtOrAbove0dB + 3;  // -6 to 0 dB
        const double top = ledVuSegmentTop(i);
        leds.push_back({{(double)kVuLedLeft[channel], top, (double)(kVuLedLeft[channel] + kVuLedWidth),
                         top + kLedVu.pitch - 1},
                        over ? Colors::kLedRed : hot ? Colors::kLedAmber : Colors::kLedGreen,
                        over ? Colors::kLedRedOff : hot ? Colors::kLedAmberOff : Colors::kLedGreenOff});
    }
    return leds;
}

// The band level meter: green, amber from -6 dBFS, red at full scale (90 dB over 42 LEDs).
std::vector<Led> levelLeds()
{
    const SimpleLedGeometry& g = kLevelMeterLeds;
    const int count = simpleLedCount(g, kLevelMeter);
    std::vector<Led> leds;
    for (int j = 0; j < count; ++j) {
        const double x = simpleLedStart(g, kLevelMeterImage, j);
        const bool over = j == count - 1;
        const bool hot = j >= count - 3;
        leds.push_back({{x, (double)kLevelLedRows[0], x + g.pitch - 1, (double)kLevelLedRows[1]},
                        over ? Colors::kLedRed : hot ? Colors::kLedAmber : Colors::kLedGreen,
                        over ? Colors::kLedRedOff : hot ? Colors::kLedAmberOff : Colors::kLedGreenOff});
    }
    return leds;
}

// Gain-reduction meters: amber, reddening with depth.
std::vector<Led> reductionLeds(const SimpleLedGeometry& g, const ImageSpec& image, const Rect& view,
                               const int (&across)[2])
{
    const int count = simpleLedCount(g, view);
    std::vector<Led> leds;
    for (int j = 0; j < count; ++j) {
        const double along = simpleLedStart(g, image, j);
        const double depth = count > 1 ? (double)j / (count - 1) : 0.0;
        const Rect rect = g.mode == 2 ? Rect{(double)across[0], along, (double)across[1], along + g.pitch - 1}
                                      : Rect{along, (double)across[0], along + g.pitch - 1, (double)across[1]};
        leds.push_back({rect, mix(Colors::kLedAmber, Colors::kLedRed, depth * 0.75),
                        mix(Colors::kLedAmberOff, Colors::kLedRedOff, depth * 0.75)});
    }
    return leds;
}

std::vector<Led> compLeds()
{
    return reductionLeds(kCompMeterLeds, kCompMeterImage, kCompMeter, kCompLedRows);
}

std::vector<Led> limiterLeds()
{
    return reductionLeds(kLimiterMeterLeds, kLimiterMeterImage, kLimiterMeter, kLimiterLedColumns);
}

// The light that, added to the unlit colour, gives the lit one.
CanvasColor addedLight(const Led& led)
{
    auto d = [](uint8_t lit, uint8_t off) { return std::max(0, (int)lit - (int)off); };
    return rgba(d(led.lit.r, led.off.r), d(led.lit.g, led.off.g), d(led.lit.b, led.off.b));
}

ArtImage litImage(const ImageSpec& spec, const Fonts& fonts, const std::vector<Led>& leds, bool additive)
{
    ArtImage image(spec.width, spec.height);
    Painter p(image, fonts);
    for (const Led& led : leds) {
        if (additive) {
            p.fillRect(led.rect, addedLight(led));
        } else {
            p.fillRect(led.rect, led.lit);
            // A lighter top row and a darker bottom row round the LED.
            p.fillRect({led.rect.left, led.rect.top, led.rect.right, led.rect.top + 1},
                       mix(led.lit, rgba(255, 255, 255), 0.35));
            p.fillRect({led.rect.left, led.rect.bottom - 1, led.rect.right, led.rect.bottom},
                       mix(led.lit, rgba(0, 0, 0), 0.25));
        }
    }
    return image;
}

void drawOff(Painter& p, Point origin, const std::vector<Led>& leds)
{
    for (const Led& led : leds)
        p.fillRect(led.rect.moved(origin.x, origin.y), led.off);
}

// The clip light: a red glow around the LED's centre, strongest in the middle.
constexpr double kClipLedRadius = 5.5;

ArtImage clipImage(const Fonts& fonts)
{
    ArtImage image(kClipImage.width, kClipImage.height);
    Painter p(image, fonts);
    const double c = kClipImage.width * 0.5;
    const Led led{{}, Colors::kLedRed, Colors::kLedRedOff};
    p.radialCircle(c, c, c - 0.5, c, c, c - 0.5, withAlpha(addedLight(led), 150), rgba(0, 0, 0, 0));
    p.fillCircle(c, c, kClipLedRadius, addedLight(led));
    p.radialCircle(c, c, kClipLedRadius - 1.0, c - 1.0, c - 1.5, kClipLedRadius, rgba(120, 90, 80), rgba(0, 0, 0, 0));
    return image;
}

}  // namespace

void drawMeters(const Fonts& fonts, ImageSet& images)
{
    images[kLeftVuImage.name] = litImage(kLeftVuImage, fonts, vuLeds(0), false);
    images[kRightVuImage.name] = litImage(kRightVuImage, fonts, vuLeds(1), false);
    images[kLevelMeterImage.name] = litImage(kLevelMeterImage, fonts, levelLeds(), true);
    images[kCompMeterImage.name] = litImage(kCompMeterImage, fonts, compLeds(), true);
    images[kLimiterMeterImage.name] = litImage(kLimiterMeterImage, fonts, limiterLeds(), true);
    images[kClipImage.name] = clipImage(fonts);
}

void drawUnlitLeds(Painter& p)
{
    for (const Rect& meter : {kInputMeterLeft, kOutputMeterLeft})
        drawOff(p, meter.origin(), vuLeds(0));
    for (const Rect& meter : {kInputMeterRight, kOutputMeterRight})
        drawOff(p, meter.origin(), vuLeds(1));
    for (int band = 0; band < kBandCount; ++band) {
        const double x = kBandPanel.left + kBandColumnWidth * band, y = kBandPanel.top;
        for (int channel = 0; channel < kLevelMeterLeds.channels; ++channel) {
            const Point at = simpleLedChannelOrigin(kLevelMeter, kLevelMeterImage, kLevelMeterLeds, channel);
            drawOff(p, {x + at.x, y + at.y}, levelLeds());
        }
        drawOff(p, {x + kCompMeter.left, y + kCompMeter.top}, compLeds());
        drawOff(p, {x + kLimiterMeter.left, y + kLimiterMeter.top}, limiterLeds());
        // The clip LED in its bezel.
        const double cx = x + (kClipLight.left + kClipLight.right) * 0.5;
        const double cy = y + (kClipLight.top + kClipLight.bottom) * 0.5;
        p.fillCircle(cx, cy, kClipLedRadius + 1.6, rgba(0, 0, 0));
        p.strokeCircle(cx, cy, kClipLedRadius + 1.6, rgba(161, 163, 193, 60), 1.0);
        p.fillCircle(cx, cy, kClipLedRadius, Colors::kLedRedOff);
        p.radialCircle(cx, cy, kClipLedRadius, cx - 1.5, cy - 2.0, kClipLedRadius, rgba(255, 255, 255, 30),
                       rgba(255, 255, 255, 0));
    }
}

}  // namespace Artwork
