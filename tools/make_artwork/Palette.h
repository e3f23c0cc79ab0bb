// The colours of the artwork: the editor's shared palette (amber texts, one pale blue-grey in five strengths for
// lines, an olive for the DPC envelope) and the dark tones of panels, wells and LEDs built around it. Red, green,
// blue, alpha, not premultiplied.
#pragma once

#include "canvas/VectorCanvas.h"

#include <cstdint>

namespace Artwork {

constexpr CanvasColor rgba(int r, int g, int b, int a = 255)
{
    return {(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a};
}
constexpr CanvasColor withAlpha(CanvasColor c, int a)
{
    return {c.r, c.g, c.b, (uint8_t)a};
}

namespace Colors {
// The editor's shared palette.
inline constexpr CanvasColor kAmber = rgba(250, 200, 60, 225);
inline constexpr CanvasColor kPaleBlue = rgba(161, 163, 193, 255);
inline constexpr CanvasColor kPaleBlue20 = rgba(161, 163, 193, 20);
inline constexpr CanvasColor kPaleBlue60 = rgba(161, 163, 193, 60);
inline constexpr CanvasColor kPaleBlue120 = rgba(161, 163, 193, 120);
inline constexpr CanvasColor kPaleBlue130 = rgba(161, 163, 193, 130);
inline constexpr CanvasColor kPaleBlue200 = rgba(161, 163, 193, 200);
inline constexpr CanvasColor kOlive = rgba(162, 152, 43, 225);

// Light amber of lit switch faces, under texts that turn dark when lit.
inline constexpr CanvasColor kAmberFace = rgba(246, 198, 84);
inline constexpr CanvasColor kAmberFaceDeep = rgba(214, 150, 40);

// Window and panels.
inline constexpr CanvasColor kWindowTop = rgba(38, 40, 48);
inline constexpr CanvasColor kWindowBottom = rgba(22, 23, 28);
inline constexpr CanvasColor kHeaderTop = rgba(46, 48, 57);
inline constexpr CanvasColor kHeaderBottom = rgba(30, 31, 38);
inline constexpr CanvasColor kPlateTop = rgba(45, 47, 56);
inline constexpr CanvasColor kPlateBottom = rgba(33, 34, 41);
inline constexpr CanvasColor kSectionTop = rgba(39, 41, 49);
inline constexpr CanvasColor kSectionBottom = rgba(30, 31, 38);
inline constexpr CanvasColor kHighlight = rgba(255, 255, 255, 22);
inline constexpr CanvasColor kShadow = rgba(0, 0, 0, 110);

// Wells and dark fields (where views draw their own contents or amber text without a background).
inline constexpr CanvasColor kWellTop = rgba(11, 12, 16);
inline constexpr CanvasColor kWellBottom = rgba(16, 17, 22);
inline constexpr CanvasColor kField = rgba(7, 8, 10);
inline constexpr CanvasColor kFieldEdge = rgba(161, 163, 193, 48);
// The light plate under the master Dry/Wet value (drawn in black).
inline constexpr CanvasColor kLightPlateTop = rgba(214, 216, 224);
inline constexpr CanvasColor kLightPlateBottom = rgba(182, 184, 194);

// Texts of the artwork.
inline constexpr CanvasColor kLabel = rgba(161, 163, 193, 210);
inline constexpr CanvasColor kLabelDim = rgba(161, 163, 193, 140);
inline constexpr CanvasColor kTitle = kAmber;

// LEDs: the lit colours of the meter images and the unlit look the background holds beneath them.
inline constexpr CanvasColor kLedHousing = rgba(6, 7, 9);
inline constexpr CanvasColor kLedGreen = rgba(86, 226, 118);
inline constexpr CanvasColor kLedAmber = rgba(250, 196, 60);
inline constexpr CanvasColor kLedRed = rgba(250, 72, 52);
inline constexpr CanvasColor kLedGreenOff = rgba(24, 40, 29);
inline constexpr CanvasColor kLedAmberOff = rgba(44, 37, 18);
inline constexpr CanvasColor kLedRedOff = rgba(46, 22, 20);

// Knobs.
inline constexpr CanvasColor kKnobRim = rgba(92, 95, 108);
inline constexpr CanvasColor kKnobTop = rgba(70, 72, 82);
inline constexpr CanvasColor kKnobBottom = rgba(28, 29, 34);
inline constexpr CanvasColor kKnobFace = rgba(17, 18, 22);
inline constexpr CanvasColor kKnobTrack = rgba(161, 163, 193, 46);
inline constexpr CanvasColor kPointer = rgba(246, 246, 250);
}  // namespace Colors

}  // namespace Artwork
