// The window's background and the images cut from it: the top bar's background, the scope's image (its last
// column the gain-reduction column source) and the DPC panel. The background holds the panels, a title, section
// titles and a label by each control (never under a view), wells where views draw their own contents, dark fields
// under texts drawn without a background, and every meter's LEDs unlit.
#include "tools/make_artwork/Artwork.h"
#include "tools/make_artwork/Palette.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Artwork {

using namespace EditorLayout;

namespace {

constexpr double kHeaderBottom = 36.0;
constexpr Rect kInputPlate{4, 40, 112, 302};
constexpr Rect kOutputPlate{726, 40, 834, 302};
constexpr double kBandPlateRight = 208.0;  // band-local; the band plates are 204 wide with 5 pixels between
constexpr double kBandPlateBottom = 684.0; // frame

#define kMinus "\xE2\x88\x92"  // U+2212

// Label sizes.
constexpr double kTitleSize = 9.0;
constexpr double kLabelSize = 7.0;
constexpr double kSmallLabelSize = 6.5;

// The display-type buttons: the scope's two displays and the DPC panel.
constexpr const char* kDisplayTypeLabels[kDisplayTypeButtons] = {"WAVE", "GR", "DPC"};

// Keeps every label clear of the views' rectangles (frame coordinates).
class LabelPlacer {
public:
    LabelPlacer(Painter& painter, std::string& error) : p(painter), error_(error) {}

    void view(const Rect& r, const std::string& name) { views_.push_back({r, name}); }

    // A one-line label; align 0 starts at x, 1 ends at x, 2 is centred on x; y is the baseline.
    void label(double x, double baseline, const char* text, double size, bool bold, CanvasColor colour, int align)
    {
        const double width = p.textWidth(text, size, bold);
        const double left = align == 2 ? x - width * 0.5 : align == 1 ? x - width : x;
        const Rect box{left, baseline - size * 0.75, left + width, baseline + size * 0.05};
        for (const auto& [rect, name] : views_) {
            if (box.left < rect.right && rect.left < box.right && box.top < rect.bottom && rect.top < box.bottom &&
                error_.empty()) {
                char where[160];
                snprintf(where, sizeof(where), " (%.1f, %.1f, %.1f, %.1f) ", box.left, box.top, box.right, box.bottom);
                error_ = std::string("the label \"") + text + "\"" + where + "lies under the view " + name;
            }
        }
        p.text(x, baseline, text, size, bold, colour, align);
    }

    Painter& p;

private:
    std::string& error_;
    std::vector<std::pair<Rect, std::string>> views_;
};

// Where the DPC panel covers the display-type bar's right end: from the column after the bar to the panel's edge.
// The zoom dial's label and the strength dial's label (on that patch) are centred there.
int dpcPatchLeft()
{
    return (int)(kDisplayTypeBar.x + kScopeButtonsImage.width - kScopeArea.left) + 1;
}
double dialLabelCentre()
{
    return (dpcPatchLeft() + kDpcBackImage.width) * 0.5;
}

Rect bandRect(const Rect& local, int band)
{
    return local.moved(kBandPanel.left + kBandColumnWidth * band, kBandPanel.top);
}

Rect dialRect(Point at, const ImageSpec& spec)
{
    return rectAt(at, spec.width, spec.height);
}

// Every view that the background's labels must keep clear of.
void registerViews(LabelPlacer& labels)
{
    const Rect display = kMultibandDisplay;
    labels.view(kMainDisplay.moved(display.left, display.top), "main display");
    labels.view(kMuteSoloStrip.moved(display.left, display.top), "mute/solo strip");
    labels.view(kSystemPage, "system page");
    for (int i = 0; i < 5; ++i) {
        labels.view(kTopBarItems[i].click.moved(display.left, display.top), "top bar item");
        labels.view(kTopBarItems[i].bitmap.moved(display.left, display.top), "top bar item image");
    }
    labels.view(kSystemButton, "system button");
    labels.view(kReadoutDisplay, "readout");
    labels.view(kInputDensitySwitch, "input density switch");
    labels.view(kOutputDensitySwitch, "output density switch");
    labels.view(kInputMeter, "input meter");
    labels.view(kOutputMeter, "output meter");
    labels.view(dialRect(kMasterDryWet, kMixDialImage), "master Dry/Wet");
    labels.view(kMasterDryWetValue, "master Dry/Wet value");
    labels.view(dialRect(kInputPan, kPanDialImage), "input pan");
    labels.view(dialRect(kInputGain, kGainDialImage), "input gain");
    labels.view(kInputGainValue, "input gain value");
    labels.view(dialRect(kOutputPan, kPanDialImage), "output pan");
    labels.view(dialRect(kOutputGain, kGainDialImage), "output gain");
    labels.view(kOutputGainValue, "output gain value");
    labels.view(kPresetBrowser, "preset browser");
    labels.view(rectAt(kPresetMenuButton, kMemoryButtonImage.width, kMemoryButtonImage.height), "preset menu");
    labels.view(rectAt(kUpdateIcon, 40, 36), "update notification");
    for (int band = 0; band < kBandCount; ++band) {
        auto local = [&](const Rect& r, const std::string& name) { labels.view(bandRect(r, band), name); };
        auto frame = [&](const Rect& r, const std::string& name) {
            labels.view(r.moved(kBandColumnWidth * band, 0), name);
        };
        local(kCompPresetBrowser, "compressor preset browser");
        for (const BandDial& dial : kBandDials) {
            local(dialRect(dial.at, kSmallDialImage), std::string(dial.label) + " dial");
            if (dial.readout)
                local(smallDialReadout(dial.at), std::string(dial.label) + " dial readout");
        }
        local(kLevelMeter, "level meter");
        local(kThresholdSlider, "threshold");
        local(kClipLight, "clip light");
        local(kCompMeter, "compressor meter");
        local(kTransferCurve, "transfer curve");
        local(kSoftKneeSwitch, "soft knee");
        local(kLimiterMeter, "limiter meter");
        local(rectAt(band == 3 ? kLimiterPowerBand4 : kLimiterPower, kPowerButtonImage.width,
                     kPowerButtonImage.height),
              "limiter power");
        local(rectAt(kCompPower, kPowerButtonImage.width, kPowerButtonImage.height), "compressor power");
        frame(rectAt(kDisplayTypeBar, kScopeButtonsImage.width, kScopeButtonsImage.height), "display type");
        frame(kScope.moved(kScopeArea.left, kScopeArea.top), "scope");
        frame(dialRect(kScopeZoomDial, kZoomDialImage).moved(kScopeArea.left, kScopeArea.top), "scope zoom");
        frame(rectAt(kBandPower, kPowerButtonImage.width, kPowerButtonImage.height), "band power");
    }
}

// ---- Header -----------------------------------------------------------------------------------------------

void drawHeader(LabelPlacer& labels)
{
    Painter& p = labels.p;
    p.canvas().noLine();
    p.canvas().setFillLinearGradient(0, 0, 0, kHeaderBottom, Colors::kHeaderTop, Colors::kHeaderBottom, 1.0);
    p.canvas().drawRectangle(0, 0, kWindowWidth, kHeaderBottom);
    p.fillRect({0, kHeaderBottom, kWindowWidth, kHeaderBottom + 1}, rgba(0, 0, 0, 200));
    p.fillRect({0, kHeaderBottom + 1, kWindowWidth, kHeaderBottom + 2}, rgba(255, 255, 255, 14));

    // The mark: four band levels.
    const double heights[4] = {12, 18, 9, 14};
    for (int i = 0; i < 4; ++i) {
        const double x = 22 + i * 8.0;
        p.fillRoundRect({x, 29 - heights[i], x + 5, 29}, 1.2, i == 1 ? Colors::kAmber : Colors::kPaleBlue130);
    }

    // The preset name field with the browser's arrows at its right end.
    const Rect field{kPresetBrowser.left - 3, 8, kPresetBrowser.right + 2, 33};
    p.field(field, 3.0);

    // The title, right-aligned.
    const double right = kWindowWidth - 12;
    labels.label(right, 22, "MULTIBAND COMPRESSOR", 12.0, true, Colors::kLabel, 1);
    const double titleWidth = p.textWidth("MULTIBAND COMPRESSOR", 12.0, true);
    labels.label(right - titleWidth - 5, 22, "OXR", 12.0, true, Colors::kTitle, 1);
    labels.label(right, 31, "MASTERING DYNAMICS  \xC2\xB7  FOUR BANDS  \xC2\xB7  DPC", 6.5, false, Colors::kLabelDim,
                 1);
}

// ---- Input and output sections ---------------------------------------------------------------------------

// The dB scale beside a stereo meter: at each mark, the row of the segment that the level first lights.
void meterScale(LabelPlacer& labels, const Rect& meter, double x, int align)
{
    struct Mark {
        double db;
        const char* text;
    };
    // Minus signs, not hyphens: they stay legible at this size.
    const Mark marks[] = {{6, "+6"}, {0, "0"}, {-6, kMinus "6"}, {-12, kMinus "12"}, {-18, kMinus "18"},
                          {-24, kMinus "24"}, {-36, kMinus "36"}, {-47, kMinus "48"}};
    const int b = kLedVu.segments - 1;
    const int above = (int)(b * (1.0 - 0.8571429));
    const int below = b - above;
    for (const Mark& m : marks) {
        const double position = m.db >= 0 ? below + std::min(m.db / kLedVuTopLevel, 1.0) * above
                                           : (m.db + kLedVuRange) / kLedVuRange * below;
        const int index = kLedVu.segments - (int)position - 1;
        const double y = meter.top + ledVuSegmentTop(index) + (kLedVu.pitch - 1) * 0.5;
        labels.label(x, std::floor(y + 3), m.text, 7.0, false, m.db == 0 ? Colors::kAmber : Colors::kLabel,
                     align);
    }
}

void drawSideSection(LabelPlacer& labels, bool input)
{
    Painter& p = labels.p;
    const Rect plate = input ? kInputPlate : kOutputPlate;
    const Rect meter = input ? kInputMeter : kOutputMeter;
    const Rect dip = input ? kInputDensitySwitch : kOutputDensitySwitch;
    const Point pan = input ? kInputPan : kOutputPan;
    const Point gain = input ? kInputGain : kOutputGain;
    p.plate(plate, 5.0, Colors::kPlateTop, Colors::kPlateBottom);

    // Title and density switch label on one row.
    const double row = dip.bottom - 1.5;
    if (input) {
        labels.label(plate.left + 6, row, "INPUT", kTitleSize, true, Colors::kTitle, 0);
        labels.label(dip.right + 3, row - 1, "DENSITY", kSmallLabelSize, true, Colors::kLabelDim, 0);
    } else {
        labels.label(plate.right - 6, row, "OUTPUT", kTitleSize, true, Colors::kTitle, 1);
        labels.label(dip.left - 3, row - 1, "DENSITY", kSmallLabelSize, true, Colors::kLabelDim, 1);
    }

    // The meter housing and its scale.
    p.well({meter.left - 1, meter.top - 1, meter.right + 1, meter.bottom + 1}, 2.0);
    meterScale(labels, meter, input ? meter.left - 4 : meter.right + 4, input ? 1 : 0);
    p.fillRect({meter.left + 23, meter.top + 1, meter.left + 32, meter.bottom - 1}, rgba(0, 0, 0, 90));

    // Socket of the pan ring and gain knob.
    const double cx = gain.x + kGainDialImage.width / 2.0, cy = gain.y + kGainDialImage.height / 2.0;
    p.fillCircle(cx, cy + 1, 30.5, rgba(255, 255, 255, 12));
    p.fillCircle(cx, cy, 30.5, rgba(0, 0, 0, 150));
    p.linearCircle(cx, cy, 29.5, cx, cy - 30, cx, cy + 30, rgba(12, 13, 16), rgba(24, 25, 30));
    const double bottom = pan.y + kPanDialImage.height;
    labels.label(pan.x - 1, bottom - 6, "L", kSmallLabelSize, true, Colors::kLabelDim, 1);
    labels.label(pan.x + kPanDialImage.width + 1, bottom - 6, "R", kSmallLabelSize, true, Colors::kLabelDim, 0);
    labels.label(cx, bottom + 9, "GAIN  \xC2\xB7  PAN", kLabelSize, true, Colors::kLabel, 2);
}

// ---- Multiband display ----------------------------------------------------------------------------------

void drawMultibandWell(LabelPlacer& labels)
{
    Painter& p = labels.p;
    const Rect d = kMultibandDisplay;
    p.well({d.left - 1, d.top - 1, d.right + 1, d.bottom + 1}, 4.0);
    // The top bar: a raised strip with the crossover preset's name field and the master Dry/Wet label.
    const Rect bar = kTopBar.moved(d.left, d.top);
    p.canvas().noLine();
    p.canvas().setFillLinearGradient(0, bar.top, 0, bar.bottom, rgba(44, 46, 55), rgba(28, 29, 35), 1.0);
    p.canvas().drawRoundedRectCorners(bar.left, bar.top, bar.right, bar.bottom, 3.5, 3.5, 0, 0);
    p.fillRect({bar.left, bar.bottom - 1, bar.right, bar.bottom}, rgba(0, 0, 0, 200));
    p.line(bar.left + 4, bar.top + 0.5, bar.right - 4, bar.top + 0.5, Colors::kHighlight, 1.0);
    const Rect name = kTopBarItems[0].click.moved(d.left, d.top);
    p.field({name.left - 2, name.top - 1, name.right + 2, name.bottom + 1}, 2.5);
    const Rect dial = dialRect(kMasterDryWet, kMixDialImage);
    labels.label(dial.left - 5, bar.top + 15, "DRY/WET", kLabelSize, true, Colors::kLabel, 1);
    // The light plate under the master Dry/Wet value.
    const Rect plate = kMasterDryWetValue;
    p.fillRoundRect(plate.moved(0, 1), 2.5, rgba(0, 0, 0, 160));
    p.gradientRoundRect(plate, 2.5, Colors::kLightPlateTop, Colors::kLightPlateBottom);
    p.strokeRoundRect({plate.left + 0.5, plate.top + 0.5, plate.right - 0.5, plate.bottom - 0.5}, 2.5,
                      rgba(255, 255, 255, 120), 1.0);
}

// ---- Band panels --------------------------------------------------------------------------------------------

void bandPlate(Painter& p, int band)
{
    const Rect plate = bandRect({4, 0, kBandPlateRight, kBandPlateBottom - kBandPanel.top}, band);
    p.plate(plate, 5.0, Colors::kPlateTop, Colors::kPlateBottom);
}

void drawBand(LabelPlacer& labels, int band)
{
    Painter& p = labels.p;
    const double X = kBandPanel.left + kBandColumnWidth * band, Y = kBandPanel.top;
    auto at = [&](const Rect& r) { return r.moved(X, Y); };
    auto label = [&](double x, double baseline, const char* text, double size, bool bold, CanvasColor c, int align) {
        labels.label(X + x, Y + baseline, text, size, bold, c, align);
    };
    bandPlate(p, band);

    // Header: the compressor preset field and the band's name.
    const Rect name = at(kCompPresetBrowser);
    p.field({name.left - 1.5, name.top - 1, name.right + 1.5, name.bottom + 1}, 3.0);
    char title[24];
    snprintf(title, sizeof(title), "BAND %d", band + 1);
    label((kCompPresetBrowser.left + kCompPresetBrowser.right) * 0.5, 39, title, kTitleSize, true, Colors::kTitle, 2);

    // Level meter, threshold and clip light in one housing.
    const Rect meter = at(kLevelMeter);
    p.well({meter.left - 2, meter.top - 2, at(kClipLight).right, meter.bottom + 6}, 3.0);
    const double trackY = meter.bottom + 2.5;
    const double h0 = X + kThresholdSlider.left + kThresholdHandleLeft + kThresholdHandleImage.width * 0.5;
    const double h1 = X + kThresholdSlider.left + kThresholdHandleRight + kThresholdHandleImage.width * 0.5;
    p.line(h0, trackY, h1, trackY, rgba(161, 163, 193, 70), 1.0);
    for (int i = 0; i <= 4; ++i) {
        const double x = std::floor(h0 + (h1 - h0) * i / 4.0) + 0.5;
        p.line(x, meter.bottom + 7, x, meter.bottom + 9, Colors::kPaleBlue120, 1.0);
    }
    label(kThresholdSlider.left + kThresholdHandleLeft + 1, 88, kMinus "48", 6.0, false, Colors::kLabelDim, 0);
    label(kThresholdSlider.left + kThresholdHandleRight + kThresholdHandleImage.width - 1, 88, "0", 6.0, false,
          Colors::kLabelDim, 1);
    label((kThresholdSlider.left + kThresholdSlider.right) * 0.5 - 10, 88, "THRESHOLD", kSmallLabelSize, true,
          Colors::kLabel, 2);
    label((kClipLight.left + kClipLight.right) * 0.5, 88, "CLIP", kSmallLabelSize, true, Colors::kLabel, 2);

    // Compressor gain-reduction meter.
    const Rect comp = at(kCompMeter);
    p.well({comp.left - 1, comp.top - 1, comp.right + 1, comp.bottom + 1}, 2.0);
    label(kCompMeter.left - 5, 99.5, "GAIN RED.", kSmallLabelSize, true, Colors::kLabel, 1);

    // The compressor's and the limiter's sections.
    const Rect compSection = at({8, 112, 114, 241});
    const Rect limSection = at({118, 112, 204, 241});
    for (const Rect& s : {compSection, limSection}) {
        p.gradientRoundRect(s, 4.0, rgba(34, 36, 43), rgba(28, 29, 35));
        p.strokeRoundRect({s.left + 0.5, s.top + 0.5, s.right - 0.5, s.bottom - 0.5}, 4.0,
                          rgba(161, 163, 193, 34), 1.0);
    }
    label(14, 131, "COMPRESSOR", kLabelSize + 0.5, true, Colors::kTitle, 0);
    label(123, 131, "LIMITER", kLabelSize + 0.5, true, Colors::kTitle, 0);

    const Rect curve = at(kTransferCurve);
    p.well({curve.left - 1, curve.top - 1, curve.right + 1, curve.bottom + 1}, 2.0);
    label((kSoftKneeSwitch.left + kSoftKneeSwitch.right) * 0.5, 183, "KNEE", kSmallLabelSize, true, Colors::kLabel,
          2);
    // Every band dial's label, the header's Dry/Wet among them.
    for (const BandDial& dial : kBandDials)
        label(dial.at.x + kSmallDialImage.width * 0.5, dial.labelBaseline, dial.label, kSmallLabelSize, true,
              Colors::kLabel, 2);

    const Rect limiter = at(kLimiterMeter);
    p.well({limiter.left - 1, limiter.top - 1, limiter.right + 1, limiter.bottom + 1}, 2.0);
    const double first = kLimiterMeter.top + kLimiterMeterLeds.startMargin + 2;
    const double step = kLimiterMeterLeds.pitch * simpleLedCount(kLimiterMeterLeds, kLimiterMeter) / 2.0;
    label(kLimiterMeter.right + 3, first + 2, "0", 6.0, false, Colors::kLabelDim, 0);
    label(kLimiterMeter.right + 3, first + step + 2, "6", 6.0, false, Colors::kLabelDim, 0);
    label(kLimiterMeter.right + 3, first + 2 * step - 3, "12", 6.0, false, Colors::kLabelDim, 0);

    // The scope's well, the display-type buttons (unlit) and the zoom dial's label.
    const Rect scope = kScope.moved(kScopeArea.left + X, kScopeArea.top);
    p.well({scope.left - 1, scope.top - 1, scope.right + 1, scope.bottom + 1}, 2.0);
    const Rect bar = kDisplayTypeBarMouse.moved(X, 0);
    p.well({bar.left - 1, bar.top - 1, bar.right + 2, bar.bottom + 1}, 3.0);
    const double w = (1.0 + bar.right - bar.left) / kDisplayTypeButtons;
    for (int k = 0; k < kDisplayTypeButtons; ++k) {
        const double x0 = bar.left + w * k;
        if (k > 0)
            p.line(std::floor(x0) + 0.5, bar.top + 2, std::floor(x0) + 0.5, bar.bottom - 2, rgba(161, 163, 193, 40),
                   1.0);
        // The unlit buttons' labels lie under the bar, whose images only add light to them.
        p.text(x0 + w * 0.5, bar.bottom - 6, kDisplayTypeLabels[k], kLabelSize, true, Colors::kLabelDim, 2);
    }
    const Rect zoom = dialRect(kScopeZoomDial, kZoomDialImage).moved(kScopeArea.left + X, kScopeArea.top);
    labels.label(X + kScopeArea.left + dialLabelCentre(), zoom.bottom + 10, "ZOOM", 6.0, true, Colors::kLabel, 2);
}

void drawFooter(LabelPlacer& labels)
{
    Painter& p = labels.p;
    const Rect r = kReadoutDisplay;
    p.field({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, 3.0);
}

// ---- Images cut from the background ------------------------------------------------------------------------

// The scope's image: the background under the scope, and in its last column the colour of the gain-reduction
// history's columns, amber at the top deepening to red.
ArtImage scopeImage(const ArtImage& background, const Fonts& fonts)
{
    const Rect scope = kScope.moved(kScopeArea.left, kScopeArea.top);
    ArtImage image = background.cropped((int)scope.left, (int)scope.top, kScopeImage.width, kScopeImage.height);
    Painter p(image, fonts);
    p.canvas().noLine();
    p.canvas().setFillLinearGradient(0, 0, 0, kScopeImage.height, rgba(250, 200, 60), rgba(230, 70, 40), 1.0);
    p.canvas().drawRectangle(kScopeColumnSourceX, 0, kScopeColumnSourceX + 1, kScopeImage.height);
    return image;
}

// The DPC panel that covers the scope while the display type is DPC: name field, pattern editor well and the
// switch column above; below it the display-type bar stays visible (transparent), except at the right end where
// the strength dial's label replaces the zoom dial's.
bool dpcBackImage(const Fonts& fonts, ArtImage& image, std::string& error)
{
    image = ArtImage(kDpcBackImage.width, kDpcBackImage.height);
    // The band plate beneath, for the label patch.
    ArtImage plate((int)kWindowWidth, (int)kWindowHeight);
    {
        Painter p(plate, fonts);
        bandPlate(p, 0);
    }
    const int patchLeft = dpcPatchLeft();
    const int patchTop = (int)(kDpcCover.bottom) + 3;
    image.copyFrom(plate, (int)kScopeArea.left + patchLeft, (int)kScopeArea.top + patchTop,
                   kDpcBackImage.width - patchLeft, kDpcBackImage.height - patchTop, patchLeft, patchTop);

    Painter p(image, fonts);
    LabelPlacer labels(p, error);
    labels.view(kDpcPresetBrowser, "DPC preset browser");
    labels.view(kDpcPatternEditor, "DPC pattern editor");
    for (int i = 0; i < kDpcSwitchCount; ++i)
        labels.view(
            rectAt(kDpcFirstSwitch, kDpcButtonImage.width, kDpcButtonImage.height).moved(0, kDpcSwitchPitch * i),
            "DPC switch");
    labels.view(dialRect(kDpcStrengthDial, kZoomDialImage), "DPC strength");
    labels.view(rectAt(kDpcPower, kPowerButtonImage.width, kPowerButtonImage.height), "DPC power");

    const Rect panel{0, 0, (double)kDpcBackImage.width, kDpcCover.bottom + 2};
    p.fillRoundRect(panel, 3.0, rgba(8, 9, 11));
    p.gradientRoundRect({panel.left + 1, panel.top + 1, panel.right - 1, panel.bottom - 1}, 2.5, rgba(38, 40, 48),
                        rgba(27, 28, 34));
    p.field({kDpcPresetBrowser.left - 1, kDpcPresetBrowser.top - 1, kDpcPresetBrowser.right + 1,
             kDpcPresetBrowser.bottom + 1},
            2.0);
    p.well({kDpcPatternEditor.left - 1, kDpcPatternEditor.top - 1, kDpcPatternEditor.right + 1,
            kDpcPatternEditor.bottom + 1},
           2.0);
    const Rect dial = dialRect(kDpcStrengthDial, kZoomDialImage);
    labels.label(dialLabelCentre(), dial.bottom + 10, "DEPTH", 6.0, true, Colors::kLabel, 2);
    return error.empty();
}

// The display-type bar's lit images: image k adds an amber light to button k's label and an LED line beneath it.
ArtImage scopeButtonsImage(const Fonts& fonts)
{
    ArtImage image(kScopeButtonsImage.width, kScopeButtonsImage.height * kScopeButtonsImage.frames);
    for (int k = 0; k < kScopeButtonsImage.frames; ++k) {
        ArtImage frame(kScopeButtonsImage.width, kScopeButtonsImage.height);
        Painter p(frame, fonts);
        p.setOffset(-kDisplayTypeBar.x, -kDisplayTypeBar.y);
        const Rect bar = kDisplayTypeBarMouse;
        const double w = (1.0 + bar.right - bar.left) / kDisplayTypeButtons;
        const double x0 = bar.left + w * k;
        const Rect led{std::floor(x0 + 9), bar.bottom - 3, std::floor(x0 + w - 9), bar.bottom - 2};
        p.glow(led, 2.0, 200, true, [&](Painter& g) { g.fillRect(led, rgba(250, 170, 40)); });
        p.fillRect(led, rgba(250, 200, 60));
        p.glow(bar, 1.5, 140, true, [&](Painter& g) {
            g.text(x0 + w * 0.5, bar.bottom - 6, kDisplayTypeLabels[k], kLabelSize, true, rgba(250, 190, 60), 2);
        });
        p.text(x0 + w * 0.5, bar.bottom - 6, kDisplayTypeLabels[k], kLabelSize, true, rgba(110, 80, 0), 2);
        image.copyFrom(frame, 0, 0, frame.width(), frame.height(), 0, k * kScopeButtonsImage.height);
    }
    return image;
}

}  // namespace

bool drawBackgrounds(const Fonts& fonts, ImageSet& images, std::string& error)
{
    ArtImage background(kBackgroundImage.width, kBackgroundImage.height);
    {
        Painter p(background, fonts);
        LabelPlacer labels(p, error);
        registerViews(labels);
        p.canvas().noLine();
        p.canvas().setFillLinearGradient(0, 0, 0, kWindowHeight, Colors::kWindowTop, Colors::kWindowBottom, 1.0);
        p.canvas().drawRectangle(0, 0, kWindowWidth, kWindowHeight);
        drawHeader(labels);
        drawSideSection(labels, true);
        drawSideSection(labels, false);
        drawMultibandWell(labels);
        for (int band = 0; band < kBandCount; ++band)
            drawBand(labels, band);
        drawFooter(labels);
        drawUnlitLeds(p);
    }
    if (!error.empty())
        return false;
    const Rect bar = kTopBar.moved(kMultibandDisplay.left, kMultibandDisplay.top);
    images[kTopBarImage.name] =
        background.cropped((int)bar.left, (int)bar.top, kTopBarImage.width, kTopBarImage.height);
    images[kScopeImage.name] = scopeImage(background, fonts);
    ArtImage dpcBack;
    if (!dpcBackImage(fonts, dpcBack, error))
        return false;
    images[kDpcBackImage.name] = std::move(dpcBack);
    images[kScopeButtonsImage.name] = scopeButtonsImage(fonts);
    images[kBackgroundImage.name] = std::move(background);
    return true;
}

}  // namespace Artwork
