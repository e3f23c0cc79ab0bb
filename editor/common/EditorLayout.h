// The editor's layout: where every view of the 838 x 727 window lies, the images the views draw and the geometry
// of the LED meters. The editor's GUI build places its views from these constants, and the build-time artwork
// generator draws the background and the images to fit them, so the two always agree.
//
// Coordinates are pixels of the editor window, origin top left, x to the right, y down; rectangles are (left, top,
// right, bottom). Rectangles marked "band-local" are relative to a band panel's container, those marked
// "DPC-local" to a band's DPC area; "frame" rectangles of a band are given for band 1 and move right by
// kBandColumnWidth per band.
//
// Header only, with no dependency beyond the effect's parameter ids (which name the parameter of each band dial):
// the editor, the generator and the tests include it.
#pragma once

#include "engine/effect/MBCParamTable.h"

namespace EditorLayout {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Rect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    constexpr double width() const { return right - left; }
    constexpr double height() const { return bottom - top; }
    constexpr Rect moved(double dx, double dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    constexpr Point origin() const { return {left, top}; }
};

constexpr Rect rectAt(Point at, double width, double height)
{
    return {at.x, at.y, at.x + width, at.y + height};
}

// ---- Images: name, size of one frame, frames stacked vertically (the off or released frame on top) ----------

struct ImageSpec {
    const char* name;
    int width;   // pixels
    int height;  // pixels of one frame
    int frames;  // frames stacked vertically; the file is width x (height * frames)
};

inline constexpr ImageSpec kBackgroundImage{"MBCBackground.png", 838, 727, 1};
// Knob strips: frame k shows the value k / (frames - 1).
inline constexpr ImageSpec kSmallDialImage{"SmallCompDialsFilmstrip.png", 30, 30, 128};
inline constexpr ImageSpec kMixDialImage{"MixDialFilmstrip.png", 28, 28, 128};
inline constexpr ImageSpec kZoomDialImage{"ZoomDial.png", 18, 18, 128};
inline constexpr ImageSpec kGainDialImage{"GainDialsFilmstrip.png", 34, 34, 93};
inline constexpr ImageSpec kPanDialImage{"PanDialsFilmstrip.png", 64, 64, 93};
// Two-state images: off (or released) above, on (or pressed) below.
inline constexpr ImageSpec kPowerButtonImage{"MainSmallButtons.png", 24, 23, 2};
inline constexpr ImageSpec kSystemButtonImage{"SystemButton.png", 85, 67, 2};
inline constexpr ImageSpec kMemoryButtonImage{"MemoryButton.png", 76, 50, 2};
inline constexpr ImageSpec kVerticalDipImage{"VerticalDip.png", 19, 10, 2};
inline constexpr ImageSpec kHorizontalDipImage{"HorizontalDip.png", 11, 19, 2};
inline constexpr ImageSpec kDpcButtonImage{"DPCButtonSmall.png", 45, 18, 2};
inline constexpr ImageSpec kEnvelopeHandleImage{"EnvelopeHandles.png", 16, 16, 2};
inline constexpr ImageSpec kArrowLeftImage{"ArrowLeft.png", 9, 11, 2};
inline constexpr ImageSpec kArrowRightImage{"ArrowRight.png", 9, 11, 2};
inline constexpr ImageSpec kArrowDownImage{"ArrowDown.png", 9, 11, 2};
inline constexpr ImageSpec kArrowLeftBigImage{"ArrowLeftBig.png", 12, 17, 2};
inline constexpr ImageSpec kArrowRightBigImage{"ArrowRightBig.png", 12, 17, 2};
inline constexpr ImageSpec kArrowDownBigImage{"ArrowDownBig.png", 12, 17, 2};
inline constexpr ImageSpec kTopBigButtonImage{"TopDisplayBigButton.png", 103, 40, 2};
inline constexpr ImageSpec kTopSmallButtonImage{"TopDisplaySmallButton.png", 48, 39, 2};
// The display-type bar: image k lights button k.
inline constexpr ImageSpec kScopeButtonsImage{"ScopeButtons.png", 160, 25, 3};
// Single images.
inline constexpr ImageSpec kDpcBackImage{"DPC Back.png", 179, 128, 1};
inline constexpr ImageSpec kTopBarImage{"TopButtonBackgroundBar.png", 604, 23, 1};
inline constexpr ImageSpec kScopeImage{"GainReductionScope.png", 180, 88, 1};
inline constexpr ImageSpec kLeftVuImage{"LeftVUFull.png", 32, 147, 1};
inline constexpr ImageSpec kRightVuImage{"RightVUFull.png", 32, 147, 1};
inline constexpr ImageSpec kLevelMeterImage{"ThresholdMeterFull.png", 183, 10, 1};
inline constexpr ImageSpec kCompMeterImage{"HorizontalGainReductionMeterFull.png", 135, 14, 1};
inline constexpr ImageSpec kLimiterMeterImage{"VerticalGainReductionMeterFull.png", 14, 98, 1};
inline constexpr ImageSpec kClipImage{"ClipOn.png", 24, 24, 1};
inline constexpr ImageSpec kThresholdHandleImage{"ThresholdHandle.png", 10, 24, 1};

// Every image of the editor, as the resource archive carries it.
inline constexpr ImageSpec kAllImages[] = {
    kBackgroundImage,     kSmallDialImage,      kMixDialImage,        kZoomDialImage,       kGainDialImage,
    kPanDialImage,        kPowerButtonImage,    kSystemButtonImage,   kMemoryButtonImage,   kVerticalDipImage,
    kHorizontalDipImage,  kDpcButtonImage,      kEnvelopeHandleImage, kArrowLeftImage,      kArrowRightImage,
    kArrowDownImage,      kArrowLeftBigImage,   kArrowRightBigImage,  kArrowDownBigImage,   kTopBigButtonImage,
    kTopSmallButtonImage, kScopeButtonsImage,   kDpcBackImage,        kTopBarImage,         kScopeImage,
    kLeftVuImage,         kRightVuImage,        kLevelMeterImage,     kCompMeterImage,      kLimiterMeterImage,
    kClipImage,           kThresholdHandleImage,
};
inline constexpr int kImageCount = sizeof(kAllImages) / sizeof(kAllImages[0]);

// Column of the scope image from which the gain-reduction history cuts its columns.
inline constexpr int kScopeColumnSourceX = 179;

// ---- Knob sweep: value 0 at the lower left, turning clockwise over three quarters of a turn --------------------

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kKnobStartAngle = 5.0 * kPi / 4.0;  // radians, counterclockwise from +x with y up
inline constexpr double kKnobRangeAngle = -3.0 * kPi / 2.0; // negative: the value grows clockwise on screen

// ---- Main window ---------------------------------------------------------------------------------------------

inline constexpr double kWindowWidth = 838.0;
inline constexpr double kWindowHeight = 727.0;

inline constexpr Rect kMultibandDisplay{117, 54, 721, 297};
inline constexpr Rect kSystemPage{117, 70, 721, 298};
inline constexpr Rect kSystemButton{330, -10, 415, 56};
inline constexpr Rect kSystemButtonMouse{340, 6, 405, 40};
inline constexpr Rect kReadoutDisplay{299, 694, 539, 715};

inline constexpr Rect kInputDensitySwitch{52, 47, 71, 57};
inline constexpr Rect kOutputDensitySwitch{763, 47, 782, 57};
inline constexpr Rect kInputMeter{34, 64, 89, 211};
inline constexpr Rect kInputMeterLeft{34, 64, 66, 211};
inline constexpr Rect kInputMeterRight{57, 64, 89, 211};
inline constexpr Rect kOutputMeter{746, 64, 801, 211};
inline constexpr Rect kOutputMeterLeft{746, 64, 778, 211};
inline constexpr Rect kOutputMeterRight{769, 64, 801, 211};

inline constexpr Point kMasterDryWet{404, 48};
// The master Dry/Wet value, drawn in black on a light plate right of the dial, wide enough for "100.00%".
inline constexpr Rect kMasterDryWetValue{432, 51, 472, 69};

inline constexpr Point kInputPan{22, 211};
inline constexpr Point kInputGain{37, 227};
inline constexpr Rect kInputGainValue{40, 246, 80, 258};
inline constexpr Point kOutputPan{735, 211};
inline constexpr Point kOutputGain{750, 227};
inline constexpr Rect kOutputGainValue{753, 246, 793, 258};
inline constexpr double kGainKnobHitRadius = 17.0;

inline constexpr Rect kPresetName{75, 10, 240, 31};
inline constexpr Rect kPresetBrowser{75, 10, 267, 31};
inline constexpr Point kPresetBrowserButtons{156, 4};  // first button, from the browser's top left
inline constexpr Point kPresetMenuButton{264, -10};
inline constexpr Rect kPresetMenuMouse{274, 6, 339, 33};

inline constexpr Point kUpdateIcon{560, 684};

// ---- Band panels --------------------------------------------------------------------------------------------

inline constexpr int kBandCount = 4;
inline constexpr double kBandColumnWidth = 209.0;  // band n (0..3) lies kBandColumnWidth * n to the right
inline constexpr Rect kBandPanel{0, 312, 209, 552}; // frame; the container of the band-local rectangles

// Band-local.
inline constexpr Rect kCompPresetName{47.5, 6, 141.5, 24};
inline constexpr Rect kCompPresetBrowser{47.5, 6, 176.5, 24};
inline constexpr Point kCompPresetBrowserButtons{97, 4};
inline constexpr Rect kLevelMeter{9, 50, 192, 72};
inline constexpr Rect kThresholdSlider{44, 52, 201, 76}; // 52 + the handle's height
inline constexpr Rect kThresholdSliderMouse{44, 68, 201, 76};
inline constexpr int kThresholdHandleLeft = 2;           // handle left edge at the value 0
inline constexpr int kThresholdHandleRight = 127;        // handle left edge at the value 1
inline constexpr Rect kClipLight{182, 49, 206, 73};
inline constexpr Rect kCompMeter{58, 90, 193, 104};
inline constexpr Rect kTransferCurve{50.5, 144, 88.5, 182};
inline constexpr Rect kSoftKneeSwitch{93, 155, 104, 174};
inline constexpr Rect kCompCoverUpper{4, 0, 210, 116};
inline constexpr Rect kCompCoverLower{4, 118, 114, 237};
inline constexpr Rect kLimiterMeter{133, 136, 147, 234};
inline constexpr Rect kLimiterCover{117, 118, 210, 236};
inline constexpr Point kCompPower{88, 117};
inline constexpr Point kLimiterPower{184, 117};
inline constexpr Point kLimiterPowerBand4{183, 117};

// The value readout above a small dial (visible while "Show Readouts" is on), band-local.
constexpr Rect smallDialReadout(Point dial)
{
    return {dial.x - 6.5, dial.y - 11.5, dial.x + kSmallDialImage.width + 6.5, dial.y - 3.5};
}

// Where the build places a band dial among the panel's other views (a later view draws above an earlier one):
// with the header, after the compressor preset browser; with the compressor, after its meter and before its
// covers; with the limiter, after the compressor's covers and before the limiter's meter and cover.
enum class BandDialGroup { kHeader, kCompressor, kLimiter };

// A small dial of a band panel: everything the build and the artwork need to know of it.
struct BandDial {
    Point at;              // band-local top left of the dial
    const char* label;     // the background's label, centred under the dial
    double labelBaseline;  // band-local
    int parameterRow;      // the band's parameter it turns: MBCParam's band row k
    bool readout;          // a value readout above it (smallDialReadout)
    bool detent;           // a detent at the parameter's default
    BandDialGroup group;
};

// The band panel's small dials, in building order within each group. A new band dial is one row here: the build,
// the background's labels and the preview follow this table.
inline constexpr BandDial kBandDials[] = {
    {{16, 5}, "MIX", 45, MBCParam::kDryWet, false, false, BandDialGroup::kHeader},
    {{16, 151}, "RATIO", 188, MBCParam::kRatio, true, false, BandDialGroup::kCompressor},
    {{16, 201}, "ATTACK", 238, MBCParam::kAttack, true, false, BandDialGroup::kCompressor},
    {{51, 201}, "RELEASE", 238, MBCParam::kRelease, true, false, BandDialGroup::kCompressor},
    {{86, 201}, "BOOST", 238, MBCParam::kBoost, true, true, BandDialGroup::kCompressor},
    {{176, 151}, "RELEASE", 188, MBCParam::kLimiterRelease, true, false, BandDialGroup::kLimiter},
    {{176, 201}, "GAIN", 238, MBCParam::kGain, true, true, BandDialGroup::kLimiter},
};

// Frame (band 1).
inline constexpr Point kDisplayTypeBar{12, 647};
inline constexpr Rect kDisplayTypeBarMouse{16, 652, 169, 670};
inline constexpr int kDisplayTypeButtons = 3;
inline constexpr Rect kScopeArea{17, 555, 196, 683}; // the DPC area covers the same rectangle
inline constexpr Rect kBandCover{4, 312, 210, 684};
inline constexpr Point kBandPower{183, 312};

// Relative to the scope area.
inline constexpr Rect kScope{0, 0, 179, 88};
inline constexpr Point kScopeZoomDial{161, 94};

// DPC-local.
inline constexpr Rect kDpcPresetName{17, 3, 147, 14};
inline constexpr Rect kDpcPresetBrowser{17, 3, 174, 14};
inline constexpr Point kDpcPresetBrowserButtons{128, 0};
inline constexpr Rect kDpcPatternEditor{2, 17, 136, 87};
inline constexpr Point kDpcFirstSwitch{134, 15};
inline constexpr double kDpcSwitchPitch = 18.0;
inline constexpr Rect kDpcFirstSwitchMouse{139, 19, 177, 34};
inline constexpr int kDpcSwitchCount = 4;
inline constexpr Point kDpcStrengthDial{161, 94};
inline constexpr Rect kDpcCover{0, 0, 180, 89};
inline constexpr Point kDpcPower{-3, -3};

// ---- Multiband display: its children, relative to the display ------------------------------------------------

inline constexpr Rect kTopBar{0, 0, 604, 23};
inline constexpr Rect kMuteSoloStrip{0, 220, 604, 244};
inline constexpr Rect kMainDisplay{0, 24, 604, 220};

// Top bar items: where the item is hit and its text drawn, and where its button image is drawn.
struct TopBarItem {
    Rect click;
    Rect bitmap;
};
inline constexpr TopBarItem kTopBarItems[5] = {
    {{27, 3, 130, 18}, {27, 3, 130, 18}},     // crossover preset name (no image)
    {{136, 2, 227, 19}, {133, -9, 236, 31}},  // splitter type
    {{379, 2, 470, 19}, {376, -9, 479, 31}},  // band count
    {{472, 2, 563, 19}, {469, -9, 572, 31}},  // input spectrum switch
    {{565, 2, 595, 19}, {556, -9, 604, 30}},  // mute indicator
};

// ---- LED meters -------------------------------------------------------------------------------------------

// The stereo level meters beside the multiband display: segment i (0 at the top) of a channel image lies at rows
// firstOffset + pitch * i to that + pitch - 2 (pitch - 1 rows), with one dark row between segments.
struct LedVuGeometry {
    int segments;
    int pitch;
    int firstOffset;
    int spare;
};
inline constexpr LedVuGeometry kLedVu{28, 5, 2, 2};
inline constexpr double kLedVuTopLevel = 6.0;  // dB of the topmost segment
inline constexpr double kLedVuRange = 48.0;    // dB below 0 of the bottom segment
// Segments at and above 0 dB, counted from the top (the rest lie below 0 dB).
inline constexpr int kLedVuSegmentsAtOrAbove0dB = 4;

// The band LED meters: LED j (0 at the start edge: left for mode 1, top for mode 2, right for mode 3) covers the
// pixels startMargin + pitch * j to that + pitch - 2 along the meter, with one dark pixel between LEDs.
struct SimpleLedGeometry {
    int channels;
    int mode;  // 1 level from the left, 2 gain reduction from the top, 3 gain reduction from the right
    int pitch;
    int startMargin;
    int endMargin;
    double range;      // dB across the meter
    double smoothing;  // share of the remaining distance per update
};
inline constexpr SimpleLedGeometry kLevelMeterLeds{2, 1, 4, 6, 6, 90.0, 0.3};
inline constexpr SimpleLedGeometry kCompMeterLeds{1, 3, 4, 7, 5, 48.0, 0.2};
inline constexpr SimpleLedGeometry kLimiterMeterLeds{1, 2, 5, 7, 7, 12.0, 0.2};

// LEDs along a meter view of the given length (its width for modes 1 and 3, its height for mode 2).
constexpr int simpleLedCount(const SimpleLedGeometry& g, int length)
{
    return (length - (g.startMargin + g.endMargin)) / g.pitch;
}
constexpr int simpleLedCount(const SimpleLedGeometry& g, const Rect& view)
{
    return simpleLedCount(g, (int)(g.mode == 2 ? view.height() : view.width()));
}

// Where a channel's image lies: the first at the view's top left, the second at the far edge across the meter
// (moved down for modes 1 and 3, right for mode 2).
constexpr Point simpleLedChannelOrigin(const Rect& view, const ImageSpec& image, const SimpleLedGeometry& g,
                                       int channel)
{
    if (channel == 0)
        return view.origin();
    return g.mode == 2 ? Point{view.left + view.width() - image.width, view.top}
                       : Point{view.left, view.top + view.height() - image.height};
}

// Pixels along the image (from its left edge for modes 1 and 3, its top edge for mode 2) where LED j begins;
// it is pitch - 1 pixels long.
constexpr int simpleLedStart(const SimpleLedGeometry& g, const ImageSpec& image, int j)
{
    const int fromEdge = g.startMargin + g.pitch * j;
    return g.mode == 3 ? image.width - fromEdge - (g.pitch - 1) : fromEdge;
}

// Rows of the stereo meter images where segment i (0 at the top) begins; it is pitch - 1 rows high.
constexpr int ledVuSegmentTop(int i)
{
    return kLedVu.firstOffset + kLedVu.pitch * i;
}

}  // namespace EditorLayout
