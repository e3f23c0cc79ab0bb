// The look the toolkit gives the native stand-ins it draws itself on the display (pop-up menus, message boxes):
// their face, colours and a few drawing steps on the vector canvas.
//
// [UI thread] Drawing belongs to the UI thread.
#pragma once

#include "canvas/VectorCanvas.h"

struct PlatRect;

namespace Vesto {

namespace NativeLook {

inline constexpr double kFontSize = 12.0;
inline constexpr CanvasColor kFrameColor{128, 128, 128, 255};
inline constexpr CanvasColor kBackColor{244, 244, 244, 255};
inline constexpr CanvasColor kTextColor{0, 0, 0, 255};
inline constexpr CanvasColor kGrayedColor{160, 160, 160, 255};
inline constexpr CanvasColor kHotColor{51, 122, 204, 255};
inline constexpr CanvasColor kHotTextColor{255, 255, 255, 255};
inline constexpr CanvasColor kSeparatorColor{200, 200, 200, 255};

// Selects the stand-ins' face (the toolkit's grey-scale face, regular or bold) at size; false when it has no data.
bool selectFont(VectorCanvas& canvas, double size = kFontSize, bool bold = false);
// A canvas for measuring text only: attached to one pixel of its own, with the face selected.
class TextMeasure {
public:
    TextMeasure();
    double width(const char* utf8) { return hasFont ? canvas.getTextWidth(utf8) : 0.0; }
    VectorCanvas& getCanvas() { return canvas; }

private:
    uint32_t pixel = 0;
    VectorCanvas canvas;
    bool hasFont = false;
};
// Fills r (window pixels, half-open) with colour, no line.
void fillRect(VectorCanvas& canvas, const PlatRect& r, CanvasColor colour);
// A one-pixel frame in colour just inside r, the inside filled with fill.
void framedRect(VectorCanvas& canvas, const PlatRect& r, CanvasColor frame, CanvasColor fill);

} // namespace NativeLook

} // namespace Vesto
