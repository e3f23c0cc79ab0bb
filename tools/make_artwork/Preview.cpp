// The preview: the background with every image where its view draws it, the knobs mid-way and the meters lit,
// and sample texts where the views draw theirs (in the views' fonts and colours), to judge the artwork before
// the editor exists. Images that the views add ("plus") are added here too.
#include "tools/make_artwork/Artwork.h"
#include "tools/make_artwork/Palette.h"

#include <cmath>

namespace Artwork {

using namespace EditorLayout;

namespace {

// Places parts of the finished images on the preview. All image drawing goes through part, with
// frame and knob only choosing what to copy; the painter is public so that the functions below can
// add text and shapes to the same canvas. The image set is held by reference and must outlive the
// composer.
class Composer {
public:
    Composer(ArtImage& target, const Fonts& fonts, ImageSet& images) : p(target, fonts), images_(images) {}

    // A part of frame `frame` of an image (image pixels within the frame), its top left at (x, y).
    void part(const ImageSpec& spec, int frame, int x1, int y1, int x2, int y2, double x, double y,
              unsigned alpha = 255, bool additive = false)
    {
        // Callers compute some of these ranges, and an empty one would turn into a last pixel
        // before the first one in the call below.
        if (x2 <= x1 || y2 <= y1)
            return;
        ArtImage& image = images_.at(spec.name);
        // Frames are stacked downwards in one image: with a height of 20, frame 2 starts at row
        // 40.
        const int top = frame * spec.height;
        p.canvas().setBlendMode(additive ? 12 : 28);
        // x2 and y2 lie one past the part, while the canvas is given the last pixel itself: 0 to
        // 16 becomes 0 to 15.
        p.canvas().blendImageRect(image.canvasImage(), x1, top + y1, x2 - 1, top + y2 - 1, x, y, alpha);
        p.canvas().setBlendMode(28);
    }
    void frame(const ImageSpec& spec, int frame, double x, double y, unsigned alpha = 255, bool additive = false)
    {
        part(spec, frame, 0, 0, spec.width, spec.height, x, y, alpha, additive);
    }
    void knob(const ImageSpec& spec, double x, double y, double value)
    {
        // The value must lie in 0..1, which spans the first to the last frame: with 31 frames, 0.5
        // selects frame 15. A value outside would address rows outside the strip.
        frame(spec, (int)std::lround(value * (spec.frames - 1)), x, y);
    }

    Painter p;

private:
    ImageSet& images_;
};

// The stereo meter's bar: every segment from the bottom up to the level lit, the peak segment at 0.8.
void vuChannel(Composer& c, const ImageSpec& spec, const Rect& area, int litFromTop, int peakFromTop)
{
    // Segments count from the top, so a smaller litFromTop means a taller bar. With 7 and 5,
    // segments 7 and below are fully lit, 6 stays dark and 5 shows the peak. A peak inside the lit
    // part makes no difference, because the lit test comes first.
    for (int i = 0; i < kLedVu.segments; ++i) {
        const unsigned alpha = i >= litFromTop ? 255 : i == peakFromTop ? 204 : 0;
        if (alpha == 0)
            continue;
        // The first and last segments reach to the image's edges so that its margins are drawn
        // with them. One in between takes pitch - 1 rows: with a pitch of 5, four rows are copied
        // and the fifth keeps the background.
        const int top = i == 0 ? 0 : ledVuSegmentTop(i);
        const int bottom = i == kLedVu.segments - 1 ? spec.height : ledVuSegmentTop(i) + kLedVu.pitch - 1;
        c.part(spec, 0, 0, top, spec.width, bottom, area.left, area.top + top, alpha);
    }
}

// A band meter lit over `lit` LEDs from its start edge (added, as the meter draws it).
void bandMeter(Composer& c, const ImageSpec& spec, const SimpleLedGeometry& g, Point at, int lit)
{
    // The margin before the first LED counts as lit: a margin of 2, a pitch of 4 and 3 LEDs give
    // 14 pixels. Mode 1 fills from the left, mode 2 from the top, and other modes from the right,
    // where source and target shift by the same amount so the LEDs stay in their places.
    const int length = g.startMargin + lit * g.pitch;
    if (g.mode == 1)
        c.part(spec, 0, 0, 0, length, spec.height, at.x, at.y, 255, true);
    else if (g.mode == 2)
        c.part(spec, 0, 0, 0, spec.width, length, at.x, at.y, 255, true);
    else
        c.part(spec, 0, spec.width - length, 0, spec.width, spec.height, at.x + spec.width - length, at.y, 255, true);
}

void text(Composer& c, const Rect& r, const char* s, double size, bool bold, CanvasColor colour, int align = 2)
{
    c.p.textIn(r, s, size, bold, colour, align);
}

// Draws one band's column, with band counted from 0. The sample states differ between bands so
// that one picture shows several looks, and band 3 is the one that gets the DPC panel instead of
// the scope.
void band(Composer& c, int band)
{
    // Positions passed through at and local count from the band panel's corner. Those that add
    // only X, such as the display-type bar and the scope area, already count from the top of the
    // window.
    const double X = kBandColumnWidth * band, Y = kBandPanel.top;
    auto at = [&](Point pt) { return Point{pt.x + X, pt.y + Y}; };
    auto local = [&](const Rect& r) { return r.moved(X, Y); };
    const bool dpc = band == 3;

    text(c, local(kCompPresetName), band == 1 ? "Vocal Presence" : " - Select -", 12, false, Colors::kAmber);
    const Point arrows = at({kCompPresetBrowser.left + kCompPresetBrowserButtons.x,
                             kCompPresetBrowser.top + kCompPresetBrowserButtons.y});
    c.frame(kArrowLeftImage, 0, arrows.x, arrows.y);
    c.frame(kArrowRightImage, 0, arrows.x + kArrowLeftImage.width + 1, arrows.y);
    c.frame(kArrowDownImage, 0, arrows.x + 2 * kArrowLeftImage.width, arrows.y);

    // LEDs lit per band and channel; the four rows limit band to 0..3.
    const int levels[4][2] = {{30, 27}, {35, 36}, {26, 24}, {33, 31}};
    for (int ch = 0; ch < 2; ++ch) {
        const Point origin = simpleLedChannelOrigin(local(kLevelMeter), kLevelMeterImage, kLevelMeterLeds, ch);
        bandMeter(c, kLevelMeterImage, kLevelMeterLeds, origin, levels[band][ch]);
    }
    const double threshold = 0.55 + 0.1 * band;
    const double travel = kThresholdHandleRight - kThresholdHandleLeft;
    // The threshold is a fraction of the way between the handle's two end positions: with ends at
    // 10 and 110, band 1's 0.65 puts it at 75.
    c.frame(kThresholdHandleImage, 0, X + kThresholdSlider.left + kThresholdHandleLeft + travel * threshold,
            Y + kThresholdSlider.top);
    if (band == 1)
        c.frame(kClipImage, 0, local(kClipLight).left, local(kClipLight).top, 255, true);
    bandMeter(c, kCompMeterImage, kCompMeterLeds, local(kCompMeter).origin(), 4 + 3 * band);
    bandMeter(c, kLimiterMeterImage, kLimiterMeterLeds, local(kLimiterMeter).origin(), band + 1);

    for (const BandDial& dial : kBandDials) {
        c.knob(kSmallDialImage, at(dial.at).x, at(dial.at).y, 0.5);
        if (!dial.readout)
            continue;
        // The value readouts above the dials, shown while "Show Readouts" is on.
        const Rect readout = local(smallDialReadout(dial.at));
        c.p.fillRect(readout, rgba(0, 0, 0, 90));
        text(c, readout, dial.parameterRow == MBCParam::kRatio ? " 1 : 3.16" : "12.5 ms", 8, false, Colors::kAmber);
    }
    c.frame(kHorizontalDipImage, band % 2, local(kSoftKneeSwitch).left, local(kSoftKneeSwitch).top);
    c.frame(kPowerButtonImage, 1, at(kCompPower).x, at(kCompPower).y);
    const Point limiterPower = at(band == 3 ? kLimiterPowerBand4 : kLimiterPower);
    // Band 2 shows its limiter button in frame 0, so both frames of the button appear in the
    // preview.
    c.frame(kPowerButtonImage, band == 2 ? 0 : 1, limiterPower.x, limiterPower.y);
    c.frame(kPowerButtonImage, 1, X + kBandPower.x, kBandPower.y);

    // The display-type bar and the scope or the DPC panel.
    const int type = dpc ? 2 : band == 1 ? 1 : 0;
    // The type doubles as the frame number: band 3 uses 2, band 1 uses 1, the others 0.
    c.frame(kScopeButtonsImage, type, X + kDisplayTypeBar.x, kDisplayTypeBar.y, 255, true);
    const Rect area = kScopeArea.moved(X, 0);
    if (!dpc) {
        // Only the scope-sized top left of the image is drawn, because the image also holds the
        // source column used for the history.
        c.part(kScopeImage, 0, 0, 0, (int)kScope.width(), (int)kScope.height(), area.left, area.top);
        if (type == 1) {
            // The gain-reduction history cuts its columns from the image's last column, at alpha 128.
            for (int i = 0; i < (int)kScope.width() - 1; ++i) {
                // The product of the sines stays within -1..1, so the depth runs from 0.05 to 0.45
                // of the scope's height, and each column hangs down from the top edge.
                const double depth = 0.25 + 0.2 * std::sin(i * 0.11) * std::sin(i * 0.037);
                c.part(kScopeImage, 0, kScopeColumnSourceX, 0, kScopeColumnSourceX + 1,
                       (int)(depth * kScope.height()), area.left + i, area.top, 128);
            }
        }
        c.knob(kZoomDialImage, area.left + kScopeZoomDial.x, area.top + kScopeZoomDial.y, 0.5);
        // Everything below belongs to the DPC panel and places itself relative to area.
        return;
    }
    c.frame(kDpcBackImage, 0, area.left, area.top);
    text(c, kDpcPresetName.moved(area.left, area.top), "Four on the Floor", 10, false, Colors::kAmber);
    const Point dpcArrows{area.left + kDpcPresetBrowser.left + kDpcPresetBrowserButtons.x,
                          area.top + kDpcPresetBrowser.top + kDpcPresetBrowserButtons.y};
    c.frame(kArrowLeftImage, 0, dpcArrows.x, dpcArrows.y);
    c.frame(kArrowRightImage, 1, dpcArrows.x + kArrowLeftImage.width + 1, dpcArrows.y);
    c.frame(kArrowDownImage, 0, dpcArrows.x + 2 * kArrowLeftImage.width, dpcArrows.y);
    const char* labels[kDpcSwitchCount] = {"1/16", "x 2", "pre Lim", "Flip"};
    const bool on[kDpcSwitchCount] = {false, true, false, false};
    for (int i = 0; i < kDpcSwitchCount; ++i) {
        const double dy = kDpcSwitchPitch * i;
        // A switch that is on takes frame 1, and its label turns dark to stay readable on it.
        c.frame(kDpcButtonImage, on[i] ? 1 : 0, area.left + kDpcFirstSwitch.x, area.top + kDpcFirstSwitch.y + dy);
        const Rect mouse = kDpcFirstSwitchMouse.moved(area.left, area.top + dy);
        text(c, {mouse.left, mouse.top, mouse.right, mouse.bottom - 2}, labels[i], 10, false,
             on[i] ? rgba(56, 56, 17) : rgba(188, 188, 188));
    }
    // A pattern in the editor: four falling steps with their handles.
    const Rect editor = kDpcPatternEditor.moved(area.left, area.top);
    const double w = editor.width() / 4.0, mid = (editor.top + editor.bottom) * 0.5;
    for (int k = 0; k < 4; ++k) {
        const double x0 = editor.left + w * k, x1 = x0 + w;
        c.p.line(x0, mid - 28, x1, mid + 20, Colors::kOlive, 1.5);
        // The line's midpoint lies at mid - 4, halfway between mid - 28 and mid + 20. The further
        // 8 pixels left and up place the handle's top left corner relative to that point.
        c.frame(kEnvelopeHandleImage, 1, x0 + w * 0.5 - 8, mid - 4 - 8);
    }
    c.knob(kZoomDialImage, area.left + kDpcStrengthDial.x, area.top + kDpcStrengthDial.y, 0.5);
    c.frame(kPowerButtonImage, 1, area.left + kDpcPower.x, area.top + kDpcPower.y);
}

}  // namespace

// Paints from back to front into an image the size of the background: the background must come
// first, since everything else is blended over it.
ArtImage drawPreview(const Fonts& fonts, ImageSet& images)
{
    ArtImage preview(kBackgroundImage.width, kBackgroundImage.height);
    Composer c(preview, fonts, images);
    c.frame(kBackgroundImage, 0, 0, 0);

    // Header: preset name and browser, preset menu and system buttons.
    text(c, kPresetName, "Init Preset", 14, false, Colors::kAmber);
    const Point big{kPresetBrowser.left + kPresetBrowserButtons.x, kPresetBrowser.top + kPresetBrowserButtons.y};
    c.frame(kArrowLeftBigImage, 0, big.x, big.y);
    c.frame(kArrowRightBigImage, 0, big.x + kArrowLeftBigImage.width + 1, big.y);
    c.frame(kArrowDownBigImage, 0, big.x + 2 * kArrowLeftBigImage.width, big.y);
    c.frame(kSystemButtonImage, 0, kSystemButton.left, kSystemButton.top);
    c.frame(kMemoryButtonImage, 0, kPresetMenuButton.x, kPresetMenuButton.y);

    // The multiband display's top bar: its background, the items' buttons (the spectrum switch on), their texts.
    const Rect d = kMultibandDisplay;
    c.frame(kTopBarImage, 0, d.left, d.top);
    const char* items[5] = {"4 Band Default", "Filter 48dB", "4 Bands", "Input FFT", nullptr};
    // Item 0 has a text but no button, and item 4 a button but no text, so this loop runs from 1
    // to 4 and the text loop from 0 to 3. The item that is on gets frame 1 laid over frame 0.
    for (int i = 1; i < 5; ++i) {
        const ImageSpec& spec = i == 4 ? kTopSmallButtonImage : kTopBigButtonImage;
        const Rect r = kTopBarItems[i].bitmap.moved(d.left, d.top);
        c.frame(spec, 0, r.left, r.top);
        if (i == 3)
            c.frame(spec, 1, r.left, r.top);
    }
    for (int i = 0; i < 4; ++i) {
        const Rect r = kTopBarItems[i].click.moved(d.left, d.top - 2);
        text(c, r, items[i], 12, true, i == 0 ? Colors::kAmber : i == 3 ? rgba(56, 56, 17) : rgba(188, 188, 188));
    }
    // The Mute/Solo strip as the multiband display draws it: a translucent block per band, outlined boxes.
    const Rect strip = kMuteSoloStrip.moved(d.left, d.top);
    const CanvasColor bandColours[4] = {rgba(10, 20, 90, 80), rgba(60, 40, 100, 80), rgba(120, 60, 110, 80),
                                        rgba(180, 90, 120, 80)};
    // Whole-pixel block widths keep the blocks' edges sharp; a strip 801 pixels wide gives four
    // blocks of 200 and leaves the last pixel bare.
    const double bw = std::floor(strip.width() / 4);
    for (int b = 0; b < 4; ++b) {
        const double x = strip.left + bw * b;
        c.p.fillRect({x, strip.top, x + bw, strip.bottom - 1}, bandColours[b]);
        for (int box = 0; box < 2; ++box) {
            const double bx = x + (box == 0 ? 30 : 80);
            // Edges on half pixels: with bx at 230 the box runs from 230.5 to 243.5. Only the
            // third band's Solo box is filled, as a sample of the lit state.
            const Rect r{std::floor(bx) + 0.5, strip.top + 5.5, std::floor(bx + 14) - 0.5, strip.top + 18.5};
            if (b == 2 && box == 1)
                c.p.fillRoundRect(r, 2.0, Colors::kPaleBlue130);
            c.p.strokeRoundRect(r, 2.0, Colors::kPaleBlue130, 0.5);
            text(c, {r.right + 3, r.top + 1, r.right + 53, r.top + 13}, box == 0 ? "Mute" : "Solo", 10, true,
                 Colors::kPaleBlue200, 0);
        }
    }
    c.knob(kMixDialImage, kMasterDryWet.x, kMasterDryWet.y, 0.5);
    text(c, kMasterDryWetValue.moved(0, -2), "50%", 9, false, rgba(0, 0, 0));

    // Input and output: density switches, lit meters, pan rings and gain knobs with their values.
    c.frame(kVerticalDipImage, 0, kInputDensitySwitch.left, kInputDensitySwitch.top);
    c.frame(kVerticalDipImage, 1, kOutputDensitySwitch.left, kOutputDensitySwitch.top);
    // Both numbers count segments from the top, so each peak here sits above its bar with one dark
    // segment between.
    vuChannel(c, kLeftVuImage, kInputMeterLeft, 7, 5);
    vuChannel(c, kRightVuImage, kInputMeterRight, 9, 6);
    vuChannel(c, kLeftVuImage, kOutputMeterLeft, 5, 3);
    vuChannel(c, kRightVuImage, kOutputMeterRight, 6, 4);
    for (bool input : {true, false}) {
        const Point pan = input ? kInputPan : kOutputPan, gain = input ? kInputGain : kOutputGain;
        c.knob(kPanDialImage, pan.x, pan.y, 0.5);
        c.knob(kGainDialImage, gain.x, gain.y, 0.5);
        const Rect value = input ? kInputGainValue : kOutputGainValue;
        text(c, {value.left, value.top, value.right, value.top + 6}, "+0.0", 7, false, Colors::kAmber);
        text(c, {value.left, value.top + 6, value.right, value.bottom}, "dB", 7, false, Colors::kAmber);
    }

    // band reads tables with four rows, so kBandCount must not exceed 4.
    for (int b = 0; b < kBandCount; ++b)
        band(c, b);
    text(c, kReadoutDisplay, "B2 Threshold: -18.00 dB", 13, false, Colors::kAmber);
    return preview;
}

}  // namespace Artwork
