/*
 * Gives a canvas the shared face and draws plain and framed rectangles, with TextMeasure attaching
 * a canvas to a single pixel so text can be measured without a window.
 */
#include "toolkit/platform/CNativeLook.h"

#include "platform/plat_window.h"
#include "toolkit/drawing/CFontDesc.h"

namespace Vesto {

namespace NativeLook {

bool selectFont(VectorCanvas& canvas, double size, bool bold)
{
    CFontDesc* font = grayFont;
    // The style must be set before getFontData, since the font description is shared and the data
    // is fetched for its current state.
    font->setStyle(bold ? 1 : 0);
    const void* data = nullptr;
    int dataSize = 0;
    font->getFontData(data, dataSize);
    const bool selected =
        data != nullptr && canvas.setFont(font->getName(), data, dataSize, size, font->getGlyphCacheType(), 0.0);
    font->setStyle(0); // the shared description as others expect it
    return selected;
}

TextMeasure::TextMeasure()
{
    canvas.attach(reinterpret_cast<unsigned char*>(&pixel), 1, 1, 4);
    hasFont = selectFont(canvas);
}

void fillRect(VectorCanvas& canvas, const PlatRect& r, CanvasColor colour)
{
    canvas.noLine();
    canvas.setFillColor(colour);
    canvas.drawRectangle(r.left, r.top, r.right, r.bottom);
}

void framedRect(VectorCanvas& canvas, const PlatRect& r, CanvasColor frame, CanvasColor fill)
{
    // All of r takes the frame colour first; the inset fill then leaves a one-pixel ring.
    fillRect(canvas, r, frame);
    fillRect(canvas, PlatRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, fill);
}

} // namespace NativeLook

} // namespace Vesto
