/*
 * Each call adds the context's offset to its coordinates and passes the result to the canvas;
 * without a canvas, drawing calls do nothing. Rectangles, ellipses and arcs first send the stored
 * colours through applyStyle, while lines, polygons and polylines use the colours the canvas
 * already has. Text goes through drawStringLine, which narrows the clip for one line and puts it
 * back. The clip and the pen are kept with the offset included, so the offset has to be set before
 * them.
 */
#include "toolkit/drawing/CPaintContext.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPathBuilder.h"
#include "toolkit/drawing/CWin32Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vesto;

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

CanvasColor toCanvas(const CRgba& c)
{
    return CanvasColor{c.red, c.green, c.blue, c.alpha};
}

// The longest line drawMultiLineString hands the canvas at once (cut at a character boundary).
constexpr size_t kMaxLineBytes = 1023;

} // namespace

// The constructor and frameSize, which read the frame, live with it (toolkit/views/CPaintContextFrame.cpp).

CPaintContext::~CPaintContext()
{
    freeOwnCanvas();
}

void CPaintContext::freeOwnCanvas()
{
    if (!ownsCanvas)
        return;
    deleteOffscreen(offscreen, canvas);
    ownsCanvas = false;
}

void CPaintContext::setCanvas(VectorCanvas* newCanvas)
{
    // The own canvas has to go first, since the assignment below overwrites the pointer needed to
    // free it.
    freeOwnCanvas();
    canvas = newCanvas;
}

void CPaintContext::copyToScreen(PlatSurface* deviceContext)
{
    PlatSurface* target = deviceContext != nullptr ? deviceContext : systemContext;
    if (offscreen != nullptr && target != nullptr)
        offscreen->blit(target, nullptr, nullptr);
}

// ---- State ----

CViewRect& CPaintContext::getClipRect(CViewRect& out) const
{
    // The offset subtracted is the current one: a clip set as (0, 0, 40, 40) under offset (10, 10)
    // is stored as (10, 10, 50, 50) and reads back unchanged only while that offset stands.
    out = clipRect;
    out.offset(-offset.x, -offset.y);
    return out;
}

void CPaintContext::setLineWidth(double width)
{
    lineWidth = width;
    if (canvas != nullptr)
        canvas->setLineWidth(width);
}

void CPaintContext::setLineColor(const CRgba& color)
{
    if (canvas == nullptr)
        return;
    // Stored only when the canvas gets it too, unlike the line width and draw mode, which are kept
    // even without a canvas.
    lineColor = color;
    canvas->setLineColor(toCanvas(color));
}

void CPaintContext::setFillColor(const CRgba& color)
{
    if (canvas == nullptr)
        return;
    fillColor = color;
    canvas->setFillColor(toCanvas(color));
}

void CPaintContext::setDrawMode(int mode)
{
    drawMode = mode;
    if (canvas != nullptr)
        canvas->setBlendMode(mode == 4 ? kCompPlus : kBlendAlpha);
}

void CPaintContext::setGlobalAlpha(float alpha)
{
    if (canvas != nullptr)
        canvas->setMasterAlpha(alpha);
}

void CPaintContext::setCanvasClip(const CViewRect& r)
{
    if (canvas != nullptr)
        canvas->setClipBox(r.left, r.top, r.right, r.bottom);
}

void CPaintContext::setClipRect(const CViewRect& rect)
{
    clipRect = rect;
    clipRect.offset(offset);
    setCanvasClip(clipRect);
}

double CPaintContext::lastClipColumn(double clipRight) const
{
    // The rounding happens in canvas pixels, hence the offset added first and removed last. With
    // offset 10 a clip ending at 60.5 gives ceil(70.5) - 1 - 10 = 60; with offset 0.5 one ending
    // at 60 gives 59.5, which is canvas column 60 once the offset is added.
    return std::ceil(clipRight + offset.x) - 1.0 - offset.x;
}

void CPaintContext::resetClipRect()
{
    CViewRect r = frameSize();
    clipRect = r;
    r.offset(offset);
    setCanvasClip(r);
}

void CPaintContext::setFont(CFontDesc* newFont, const double& size, const int& style)
{
    if (canvas == nullptr || newFont == nullptr)
        return;
    font = newFont;
    // The style must be in the description before selectCanvasFont runs, because the description
    // picks both the bytes and the name by it.
    font->setStyle(style);
    if (size != 0.0) {
        font->setSize(size);
        fontSize = size;
    } else {
        fontSize = font->getSize();
    }
    selectCanvasFont();
}

void CPaintContext::selectCanvasFont()
{
    // The face the font's style selects at fontSize; a face without data leaves the canvas font as it was.
    const void* data = nullptr;
    int dataSize = 0;
    font->getFontData(data, dataSize);
    if (data != nullptr)
        canvas->setFont(font->getName(), data, dataSize, fontSize, font->getGlyphCacheType(), 0.0);
}

void CPaintContext::clear()
{
    if (canvas != nullptr)
        canvas->clearAll(0, 0, 0, 0);
}

// ---- Shapes ----

void CPaintContext::applyStyle(int style)
{
    // The colours are sent again on each call because an earlier style may have switched the line
    // or the fill off on the canvas. Any other style leaves the canvas colours as they are.
    switch (style) {
    case 0:
        canvas->noFill();
        canvas->setLineColor(toCanvas(lineColor));
        break;
    case 1:
        canvas->noLine();
        canvas->setFillColor(toCanvas(fillColor));
        break;
    case 2:
        canvas->setFillColor(toCanvas(fillColor));
        canvas->setLineColor(toCanvas(lineColor));
        break;
    default:
        break;
    }
}

void CPaintContext::drawLine(double x1, double y1, double x2, double y2)
{
    if (canvas != nullptr)
        canvas->drawLine(x1 + offset.x, y1 + offset.y, x2 + offset.x, y2 + offset.y);
}

void CPaintContext::moveTo(const CViewPoint& p)
{
    // The pen is kept in canvas coordinates, so changing the offset between moveTo and lineTo
    // moves the line's end but not its start.
    penPosition = CViewPoint(p.x + offset.x, p.y + offset.y);
}

void CPaintContext::lineTo(const CViewPoint& p)
{
    const CViewPoint to(p.x + offset.x, p.y + offset.y);
    if (canvas != nullptr)
        canvas->drawLine(penPosition.x, penPosition.y, to.x, to.y);
    // The pen advances even without a canvas, so a chain of lineTo calls stays connected.
    penPosition = to;
}

void CPaintContext::drawRect(const CViewRect& rect, int style)
{
    if (canvas == nullptr)
        return;
    applyStyle(style);
    canvas->drawRectangle(rect.left + offset.x, rect.top + offset.y, rect.right + offset.x, rect.bottom + offset.y);
}

void CPaintContext::drawRoundRect(const CViewRect& rect, float radius, int style)
{
    if (canvas == nullptr)
        return;
    applyStyle(style);
    canvas->drawRoundedRect(rect.left + offset.x, rect.top + offset.y, rect.right + offset.x,
                            rect.bottom + offset.y, radius);
}

void CPaintContext::drawRoundRectRadii(const CViewRect& rect, float r1, float r2, float r3, float r4, int style)
{
    if (canvas == nullptr)
        return;
    double x1 = rect.left + offset.x, y1 = rect.top + offset.y;
    double x2 = rect.right + offset.x, y2 = rect.bottom + offset.y;
    // Snapping comes after the offset is added, because it is the canvas's pixels that the corners
    // must meet.
    canvas->alignPoint(&x1, &y1);
    canvas->alignPoint(&x2, &y2);
    applyStyle(style);
    canvas->drawRoundedRectCorners(x1, y1, x2, y2, r1, r2, r3, r4);
}

void CPaintContext::drawEllipse(const CViewRect& rect, int style)
{
    if (canvas == nullptr)
        return;
    applyStyle(style);
    const CViewPoint c = rect.getCenter();
    // The canvas takes a centre and two radii: a rectangle (0, 0, 10, 20) gives centre (5, 10) and
    // radii 5 and 10.
    canvas->drawEllipse(c.x + offset.x, c.y + offset.y, rect.getWidth() * 0.5, rect.getHeight() * 0.5);
}

void CPaintContext::drawArc(const CViewRect& rect, float startDegrees, float sweepDegrees, int style)
{
    if (canvas == nullptr)
        return;
    applyStyle(style);
    const CViewPoint c = rect.getCenter();
    canvas->drawArc(c.x + offset.x, c.y + offset.y, rect.getWidth() * 0.5, rect.getHeight() * 0.5,
                    startDegrees * kDegreesToRadians, sweepDegrees * kDegreesToRadians);
}

void CPaintContext::drawPolygon(const CViewPoint* points, int count, int style, bool close, bool alignToPixels)
{
    if (canvas == nullptr || points == nullptr || count <= 0)
        return;
    // The canvas has one current path, so points left by an earlier caller would otherwise join
    // this polygon.
    canvas->resetPath();
    for (int i = 0; i < count; ++i) {
        double x = points[i].x + offset.x;
        double y = points[i].y + offset.y;
        if (alignToPixels)
            canvas->alignPoint(&x, &y);
        if (i == 0)
            canvas->moveTo(x, y);
        // The first point is sent as a line as well as the start, so the path opens with a segment
        // of no length.
        canvas->lineTo(x, y);
    }
    if (close)
        canvas->closePolygon();
    // The canvas numbers its modes differently from the styles: 1 strokes, 0 fills and 2 does
    // both. An unknown style draws nothing, but the path is still emptied below.
    switch (style) {
    case 0:
        canvas->drawPath(1);
        break;
    case 1:
        canvas->drawPath(0);
        break;
    case 2:
        canvas->drawPath(2);
        break;
    default:
        break;
    }
    canvas->resetPath();
}

void CPaintContext::drawPolyline(const CViewPoint* points, const int& count)
{
    if (canvas == nullptr || points == nullptr || count <= 0)
        return;
    canvas->resetPath();
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x + offset.x;
        const double y = points[i].y + offset.y;
        if (i == 0)
            canvas->moveTo(x, y);
        else
            canvas->lineTo(x, y);
    }
    // Stroke only, and the path is left open: the last point is not joined to the first.
    canvas->drawPath(1);
    canvas->resetPath();
}

void CPaintContext::drawNormalizedPath(const CViewPoint* points, int count, const CViewRect& rect, int style)
{
    if (canvas == nullptr || points == nullptr || count <= 0)
        return;
    const float left = static_cast<float>(rect.left);
    const float top = static_cast<float>(rect.top);
    const float width = static_cast<float>(rect.getWidth());
    const float height = static_cast<float>(rect.getHeight());
    // The builder adds the context's offset itself, so the points below must not include it.
    CPathBuilder path(this);
    for (int i = 0; i < count; ++i) {
        // In a rectangle (10, 20, 110, 60) the point (0.5, 0.25) lands at (10 + 0.5 * 100, 20 +
        // 0.25 * 40) = (60, 30).
        const CViewPoint p(left + static_cast<float>(points[i].x) * width,
                           top + static_cast<float>(points[i].y) * height);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closePolygon();
    path.draw(style);
}

void CPaintContext::blendPixel(double x, double y, const CRgba& color)
{
    if (canvas != nullptr)
        canvas->blendPixel(x + offset.x, y - 1.0 + offset.y, toCanvas(color));
}

CRgba CPaintContext::getPixel(double x, double y) const
{
    // Written as a negated comparison so that a NaN coordinate is turned away too, before it is
    // cast to an integer below.
    if (canvas == nullptr || !(x >= 0.0) || !(y >= 0.0))
        return CRgba(0, 0, 0, 0);
    CanvasImage image;
    canvas->getTargetImage(&image);
    if (image.firstRow == nullptr || x >= image.width || y >= image.height)
        return CRgba(0, 0, 0, 0);
    // Four bytes a pixel with blue first, so the first and third are exchanged on return. An x of
    // 3.7 reads column 3, at byte 12 of the row.
    const unsigned char* p = image.row(static_cast<int>(y)) + 4 * static_cast<size_t>(x);
    return CRgba(p[2], p[1], p[0], p[3]);
}

// ---- Text ----

double CPaintContext::getStringWidth(const char* utf8)
{
    if (canvas == nullptr || utf8 == nullptr)
        return 0.0;
    return canvas->getTextWidth(utf8);
}

void CPaintContext::drawString(const char* utf8, const CViewRect& rect, bool useFontColor, int align)
{
    if (utf8 == nullptr || canvas == nullptr)
        return;
    drawStringLine(utf8, strlen(utf8), rect, useFontColor, align);
}

// Draws one line of text. The byte at utf8[length] must be readable, as it decides whether the
// line has to be copied. The canvas clip and, with useFontColor, the canvas colours are put back
// before returning.
void CPaintContext::drawStringLine(const char* utf8, size_t length, const CViewRect& rect, bool useFontColor,
                                   int align)
{
    CViewRect saved;
    getClipRect(saved);
    CViewRect r = rect;
    r.intersect(saved);
    // The canvas clip box holds its far column: the string's own rectangle keeps it, while the clip it is drawn in
    // (the view, its containers, a redrawn area) ends the string in the last column the clip reaches into, where a
    // bitmap drawn in that clip ends too. So a redraw renews every column its text may ink, and a glyph (with the
    // LCD filter's spill) keeps the column its rectangle only partly covers.
    r.right = std::min(r.right, lastClipColumn(saved.right));
    // The clip box includes its far row, so a bottom of 20 becomes 19 to keep glyphs out of row
    // 20.
    r.bottom -= 1.0;
    clipRect = r;
    clipRect.offset(offset);
    setCanvasClip(clipRect);
    if (!r.isEmpty()) {
        // The text as the canvas needs it: terminated; a line that is not gets a copy on the stack.
        char line[kMaxLineBytes + 1];
        const char* text = utf8;
        // True for a line of a longer text, where the byte after it is '\n'. Text that already
        // ends here is passed on directly and is not subject to the length limit.
        if (utf8[length] != '\0') {
            size_t n = std::min(length, kMaxLineBytes);
            // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to the start of the
            // character that the cut would split. When the whole line fits, n equals length and
            // nothing is dropped.
            while (n > 0 && n < length && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
                --n; // never cut a character in two
            memcpy(line, utf8, n);
            line[n] = '\0';
            text = line;
        }
        // The position comes from the full rectangle, not the clipped one, so text that is partly
        // hidden does not shift.
        const double x = align == 0 ? rect.left : align == 2 ? rect.right : rect.getCenter().x;
        const double y = rect.getCenter().y;
        CanvasColor oldLine{}, oldFill{};
        if (useFontColor) {
            // Taken from the canvas rather than from lineColor and fillColor, since a shape's
            // style may have left the canvas with something else.
            oldLine = canvas->getLineColor();
            oldFill = canvas->getFillColor();
            canvas->setFillColor(toCanvas(fontColor));
            canvas->setLineColor(toCanvas(fontColor));
        }
        // The canvas counts 0 left, 1 right and 2 centred, so styles 1 and 2 trade places; the x
        // chosen above is the matching edge or centre.
        const int alignX = align == 0 ? 0 : align == 2 ? 1 : 2;
        canvas->setTextAlignment(alignX, 2);
        canvas->drawText(x + offset.x, y + offset.y, text, false, 0.0, 0.0);
        if (useFontColor) {
            canvas->setFillColor(oldFill);
            canvas->setLineColor(oldLine);
        }
    }
    // Runs for an empty clip as well, because the narrowed clip was already set. The saved clip is
    // in caller coordinates, so the offset goes back on.
    clipRect = saved;
    clipRect.offset(offset);
    setCanvasClip(clipRect);
}

void CPaintContext::drawMultiLineString(const char* utf8, const CViewRect& rect, bool useFontColor, int align)
{
    if (utf8 == nullptr || canvas == nullptr)
        return;
    int lines = 1;
    // A trailing '\n' counts as one more, empty line: "a\n" is two lines and is centred as such.
    for (const char* p = utf8; *p != '\0'; ++p)
        lines += *p == '\n' ? 1 : 0;
    const int h = static_cast<int>(canvas->getFontHeight());
    // A font under one pixel fits no line (and must not divide by zero).
    if (h <= 0)
        return;
    const int fit = static_cast<int>((rect.bottom - rect.top) / h);
    CViewRect box(rect.left, rect.top, rect.right, rect.top + h + 2);
    if (lines <= fit) {
        // In a rectangle from 0 to 50 with h = 16 three lines fit; two lines leave 18 pixels, so
        // pad is 9 and the boxes run 9 to 27 and 25 to 43.
        const double pad = 0.5 * static_cast<float>(rect.bottom - lines * h - rect.top);
        box.top += pad;
        box.bottom += pad;
    }
    // Zero or negative when the rectangle is lower than one line or upside down, and then the loop
    // draws nothing.
    const int n = std::min(fit, lines);
    const char* p = utf8;
    for (int i = 0; i < n; ++i) {
        const char* end = strchr(p, '\n');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        CViewRect lineRect = box;
        // The two extra pixels of a box can reach past the rectangle: three lines of 16 in a
        // height of 48 end at 50, which is cut to 48.
        lineRect.intersect(rect);
        drawStringLine(p, length, lineRect, useFontColor, align);
        if (end == nullptr)
            break;
        p = end + 1;
        box.offset(0.0, h);
    }
}
